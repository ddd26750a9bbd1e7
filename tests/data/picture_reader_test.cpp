// Page, picture, ground and sky readers at every screen depth and on the 3D device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/framework_state.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "data/data_state.h"
#include "data/ground.h"
#include "data/sky.h"
#include "data/texture_readers.h"
#include "data/wallpaper.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"
#include "scene/scene_state.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"

namespace {

using testing_support::BuildDir;

// A picture of w x h texels whose colour is given by fn(x, y) -> {r, g, b}.
template <typename Fn> std::vector<uint8_t> Picture(int w, int h, Fn fn) {
    std::vector<uint8_t> p(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::array<uint8_t, 3> c = fn(x, y);
            std::memcpy(&p[(size_t(y) * w + x) * 3], c.data(), 3);
        }
    return p;
}

// Reads one 16-bit texel through memcpy, since the page is only a byte pointer. The pitch is
// counted in texels, not bytes: 256 for a page, 32 for a ground tile.
uint16_t Texel16(const uint8_t* page, int x, int y, int pitch = 256) {
    uint16_t t;
    std::memcpy(&t, page + 2 * (y * pitch + x), 2);
    return t;
}

// Gives the readers a made-up inverse colour table and puts back the global depth and render mode
// afterwards, because tests overwrite them. InverseColourTable points into the fixture object, so
// TearDown must clear it before the object goes.
class PictureReader : public testing_support::HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        savedBpp_ = SBPP;
        savedMode_ = RenderMode;
        for (int i = 0; i < INVERSECOLOUR_BYTES; ++i) inverse_[i] = static_cast<uint8_t>(i * 7 + 3);
        InverseColourTable = inverse_.data();
        TextureMemoryClass = 8;
    }
    void TearDown() override {
        InverseColourTable = nullptr;
        FreeSoftTPages();
        FreeTPageBuffers();
        SBPP = savedBpp_;
        RenderMode = savedMode_;
        TextureMemoryClass = 8;
        HeadlessTest::TearDown();
    }
    void Write(const std::string& gamePath, const std::vector<uint8_t>& bytes) {
        std::string host = gamePath;
        for (char& c : host)
            if (c == '\\') c = '/';
        const size_t slash = host.rfind('/');
        if (slash != std::string::npos) {
            std::string dir;
            for (size_t i = 0; i <= slash; ++i) {
                dir += host[i];
                if (host[i] == '/') plat::MakeFolder(dir.c_str());
            }
        }
        testing_support::WriteBytes(HostPath(host), bytes);
    }
    std::vector<uint8_t> inverse_ = std::vector<uint8_t>(INVERSECOLOUR_BYTES);
    int savedBpp_ = 16, savedMode_ = RENDER_SOFT;
};

TEST_F(PictureReader, PagePackingAndTheColourKeyAtEveryDepth) {
    EXPECT_EQ(PackTexel15(0, 255, 0), 0x03E0);
    // Green is cut to five bits and placed at the top of the six-bit field, leaving bit 5 clear:
    // 31 << 6 = 0x07C0. White therefore packs to 0xFFDF and not 0xFFFF.
    EXPECT_EQ(PackTexel16(0, 255, 0), 0x07C0);
    EXPECT_EQ(PackTexel8(0, 255, 0), 0);
    // 248 and 7 lose their low three bits and become 31 and 0, so this near-green packs like pure
    // green and is the colour key as well. At 247 the green is 30, which is no longer the key.
    EXPECT_EQ(PackTexel15(7, 248, 7), 0x03E0);
    EXPECT_EQ(PackTexel16(7, 248, 7), 0x07C0);
    EXPECT_EQ(PackTexel8(7, 248, 7), 0);
    EXPECT_EQ(PackTexel16(0, 247, 0), 0x0780);
    EXPECT_EQ(PackTexel8(0, 247, 0), inverse_[30 * 32]);
    EXPECT_EQ(PackTexel15(255, 255, 255), 0x7FFF);
    EXPECT_EQ(PackTexel16(255, 255, 255), 0xFFDF);
}

TEST_F(PictureReader, PagesLoadAtEachDepthAndMissingOrShortFilesLeaveThem) {
    Write("general\\page.raw", Picture(256, 256, [](int x, int y) {
              return std::array<uint8_t, 3>{uint8_t(x), uint8_t(y), uint8_t(x == 1 ? 0 : 40)};
          }));
    Write("general\\short.raw", std::vector<uint8_t>(196607, 9));
    for (int bpp : {15, 16}) {
        SCOPED_TRACE(bpp);
        SBPP = bpp;
        FreeSoftTPages();
        // In this loop 2 means the page was filled and 1 that it was left alone. The loads that
        // fail name the same page, so the old texel must still be there.
        EXPECT_EQ(LoadTPageRAW(3, "general\\page.raw"), 2);
        const uint16_t want = bpp == 15 ? PackTexel15(200, 100, 40) : PackTexel16(200, 100, 40);
        EXPECT_EQ(Texel16(SoftTPages[3], 200, 100), want);
        EXPECT_EQ(LoadTPageRAW(3, "general\\none.raw"), 1);
        EXPECT_EQ(LoadTPageRAW(3, "general\\short.raw"), 1);
        EXPECT_EQ(Texel16(SoftTPages[3], 200, 100), want);
    }
    SBPP = 8;
    FreeSoftTPages();
    std::vector<uint8_t> area(SOFTTPAGE_COUNT * 65536);
    // At 8 bits the pages point into one buffer owned by the test, one byte a texel. The pointers
    // are set back to null at the end, before TearDown calls FreeSoftTPages, because the buffer is
    // gone by then.
    for (int i = 0; i < SOFTTPAGE_COUNT; ++i) SoftTPages[i] = area.data() + i * 65536;
    EXPECT_EQ(LoadTPageRAW(3, "general\\page.raw"), 2);
    EXPECT_EQ(SoftTPages[3][100 * 256 + 200], PackTexel8(200, 100, 40));
    // The backdrop page at 8 bits takes the blue levels of the map instead.
    Write("general\\zarvor.bit", Picture(256, 256, [](int x, int) {
              // The blue bytes 190, 158, 134 and 135 come out as levels 3, 2, 1 and 0. Since 135
              // lies between 134 and 158 yet gives 0, the levels do not follow brightness. The
              // picture is asked for as .raw and found in the .bit file.
              const uint8_t blue[] = {190, 158, 134, 135};
              return std::array<uint8_t, 3>{0, 0, blue[x % 4]};
          }));
    EXPECT_EQ(LoadTPageRAW(4, "general\\zarvor.raw"), 1);
    EXPECT_EQ((std::vector<int>{SoftTPages[4][0], SoftTPages[4][1], SoftTPages[4][2], SoftTPages[4][3]}),
              (std::vector<int>{3, 2, 1, 0}));
    for (uint8_t*& p : SoftTPages) p = nullptr;
}

TEST_F(PictureReader, RectanglesLandAtTheirPlaceOnThePage) {
    Write("bin\\emap\\no1.raw", Picture(96, 80, [](int x, int y) {
              return std::array<uint8_t, 3>{uint8_t(x), uint8_t(y), 8};
          }));
    SBPP = 16;
    std::vector<uint8_t> soft(256 * 256 * 2, 0);
    EXPECT_NE(S3D_LoadTextureIntoTPageRAW("bin\\emap\\no1.raw", soft.data(), 96, 80, 128, 0), 0 - 1);
    EXPECT_EQ(Texel16(soft.data(), 128 + 95, 79), PackTexel16(95, 79, 8));
    EXPECT_EQ(Texel16(soft.data(), 127, 0), 0);
    std::vector<uint8_t> rgb(256 * 256 * 3, 0);
    EXPECT_EQ(D3D_LoadTextureIntoTPageRGB("bin\\emap\\no1.raw", rgb.data(), 96, 80, 128, 0), 0);
    EXPECT_EQ(rgb[(79 * 256 + 128 + 95) * 3], 95);
    EXPECT_EQ(S3D_LoadTextureIntoTPageRAW("bin\\emap\\none.raw", soft.data(), 96, 80, 128, 0), 0);
    // A rectangle that does not fit the page is not written.
    EXPECT_EQ(S3D_LoadTextureIntoTPageRAW("bin\\emap\\no1.raw", soft.data(), 96, 80, 200, 0), 0);
}

TEST_F(PictureReader, DevicePagesUseSubstitutesOnlyForTheirExactNames) {
    // 772 + 65536 = 66308: colours of three bytes each from the start, then one index a texel from
    // byte 772. Each index is 5, so the page should show the colour at byte 15, which is 10, 20,
    // 30.
    std::vector<uint8_t> sub(66308, 0);
    sub[5 * 3] = 10, sub[5 * 3 + 1] = 20, sub[5 * 3 + 2] = 30;
    for (size_t i = 772; i < sub.size(); ++i) sub[i] = 5;
    Write("general\\player00.256", sub);
    Write("general\\player00.raw", Picture(256, 256, [](int, int) {
              return std::array<uint8_t, 3>{1, 2, 3};
          }));
    TextureMemoryClass = 4;
    D3D_LoadTPageRGB(7, "general\\player00.raw");
    // Format 1 marks a page that came from a substitute with a palette, 2 a plain RGB page. TPage
    // holds three bytes a texel in both cases, so the last texel's blue is at 65535 * 3 + 2.
    EXPECT_EQ(d3dappi.TPageFormat[7], 1);
    EXPECT_EQ(d3dappi.TPageStatus[7], 1);
    EXPECT_EQ(TPage[7][0], 10);
    EXPECT_EQ(TPage[7][65535 * 3 + 2], 30);
    // Only the case of one letter differs. The name no longer matches a substitute, yet the
    // picture itself is still found, as the red value 1 shows.
    D3D_LoadTPageRGB(8, "general\\Player00.raw");
    EXPECT_EQ(d3dappi.TPageFormat[8], 2);
    EXPECT_EQ(TPage[8][0], 1);
    // A missing substitute leaves an RGB page.
    D3D_LoadTPageRGB(9, "general\\misc01.raw");
    EXPECT_EQ(d3dappi.TPageFormat[9], 2);
    TextureMemoryClass = 8;
    D3D_LoadTPageRGB(7, "general\\player00.raw");
    EXPECT_EQ(d3dappi.TPageFormat[7], 2);
    EXPECT_EQ(TPage[7][0], 1);
}

TEST_F(PictureReader, GeneratedPagesLoadOnBothBackEnds) {
    plat::SetProgramFolder(BuildDir());
    SBPP = 16;
    const char* pages[] = {"island\\island00.raw", "general\\zarvor.raw", "general\\rainbow.raw"};
    for (const char* name : pages) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoadTPageRAW(0, name), 2);
        D3D_LoadTPageRGB(0, name);
        std::vector<uint8_t> file;
        ASSERT_TRUE(plat::ReadWholeFile(name, file));
        EXPECT_EQ(std::memcmp(TPage[0], file.data(), file.size()), 0);
        EXPECT_EQ(Texel16(SoftTPages[0], 17, 33),
                  PackTexel16(file[(33 * 256 + 17) * 3], file[(33 * 256 + 17) * 3 + 1],
                              file[(33 * 256 + 17) * 3 + 2]));
    }
}

TEST_F(PictureReader, TexturesForTheRainbowAreNeverKeyedAt8Bits) {
    Write("general\\green.raw", Picture(4, 1, [](int, int) { return std::array<uint8_t, 3>{0, 255, 0}; }));
    SBPP = 8;
    uint8_t dst[4] = {};
    EXPECT_TRUE(LoadTextureRAW("general\\green.raw", dst, 4));
    // PackTexel8 would give 0 for pure green; this reader looks it up in the table like another
    // colour, at entry 31 * 32 = 992.
    EXPECT_EQ(dst[0], inverse_[31 * 32]);
}

TEST_F(PictureReader, WallpapersAreCutIntoSixOpaquePages) {
    Write("bin\\titles\\titles.raw", Picture(640, 480, [](int x, int y) {
              if (x < 2 && y == 0) return std::array<uint8_t, 3>{0, 248, 0}; // 16-bit 0x07C0
              if (x == 2 && y == 0) return std::array<uint8_t, 3>{0, 255, 0};
              return std::array<uint8_t, 3>{uint8_t(x), uint8_t(y), uint8_t(x ^ y)};
          }));
    // The role gives the first of six pages, 20 to 25: three across and two down. 640 is 256 + 256
    // + 128 and 480 is 256 + 224, so the last picture texel lands on page 25 at (127, 223).
    TPageRoles[TPAGEROLE_PICTURE] = 20;
    for (int bpp : {15, 16}) {
        SCOPED_TRACE(bpp);
        SBPP = bpp;
        FreeSoftTPages();
        ASSERT_EQ(S3D_LoadWallpaper("bin\\titles\\titles.raw"), 1);
        if (bpp == 16) {
            // Wallpapers keep all six green bits, so 248 packs to 0x07C0, which is the colour key.
            // Setting the lowest blue bit makes it 0x07C1, and the texel stays opaque. Full green,
            // 0x07E0, becomes 0x07E1 in the same way.
            EXPECT_EQ(Texel16(SoftTPages[20], 0, 0), 0x07C1);
            EXPECT_EQ(Texel16(SoftTPages[20], 1, 0), 0x07C1);
            EXPECT_EQ(Texel16(SoftTPages[20], 2, 0), 0x07E1);
            EXPECT_EQ(Texel16(SoftTPages[25], 127, 223),
                      uint16_t((639 & 255) >> 3 << 11 | (479 & 255) >> 2 << 5 | ((639 ^ 479) & 255) >> 3));
        } else {
            EXPECT_EQ(Texel16(SoftTPages[20], 2, 0), 0x03E1);
        }
        EXPECT_EQ(S3D_LoadWallpaper("bin\\titles\\none.raw"), 0);
    }
    D3D_LoadWallpaper("bin\\titles\\titles.raw");
    for (int n = 0; n < 6; ++n) EXPECT_EQ(d3dappi.TPageStatus[20 + n], 1);
    // Texel 2 was written as 0, 255, 0. Blue is raised to 8, the smallest value that survives the
    // cut to five bits.
    EXPECT_EQ((std::vector<int>{TPage[20][6], TPage[20][7], TPage[20][8]}), (std::vector<int>{0, 255, 8}));
    EXPECT_EQ(TPage[25][(223 * 256 + 127) * 3], 639 & 255);
}

TEST_F(PictureReader, GroundTilesAndTheTileMap) {
    // Each texel carries its tile number in red and its place in the tile in green and blue.
    Write("island\\island.ply", Picture(320, 384, [](int x, int y) {
              // Ten tiles across and twelve down give numbers 0 to 119; tile 119 is row 11, column
              // 9.
              return std::array<uint8_t, 3>{uint8_t((y / 32) * 10 + x / 32), uint8_t((x % 32) * 8),
                                            uint8_t((y % 32) * 8)};
          }));
    SBPP = 16;
    LoadPlayfieldTilesRGB("island\\island.ply");
    auto tile = [](int t, int x, int y) { return Texel16(PlayfieldTiles + t * 2048, x, y, 32); };
    EXPECT_EQ(tile(0, 0, 0), PackTexel16(0, 0, 0));
    EXPECT_EQ(tile(10, 3, 4), PackTexel16(10, 24, 32));
    EXPECT_EQ(tile(119, 31, 31), PackTexel16(119, 248, 248));

    TPageRoles[TPAGEROLE_PLAYFIELD] = 30;
    D3D_LoadPlayfieldTilesRGB("island\\island.ply");
    auto texel = [](int page, int x, int y) { return TPage[page][(y * 256 + x) * 3]; };
    // A device page takes eight tiles a row, 64 in all. Tile 9 is therefore at (32, 32) on the
    // first page, and 119 = 64 + 6 * 8 + 7 at (224, 192) on the second.
    EXPECT_EQ(texel(30, 32, 32), 9);
    EXPECT_EQ(texel(31, 0, 0), 64);
    EXPECT_EQ(texel(31, 224, 192), 119);
    EXPECT_EQ(d3dappi.TPageStatus[31], 1);

    std::vector<uint8_t> map(65536);
    for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint8_t>(i);
    Write("island\\island.map", map);
    EXPECT_EQ(LoadPlayfieldMap("island\\island.map"), 0);
    EXPECT_EQ(PlayfieldMap[85], 85);
    EXPECT_EQ(PlayfieldMap[119], 119);
    // Numbers past the sheet name no tile and are taken as tile 0.
    EXPECT_EQ(PlayfieldMap[120], 0);
    EXPECT_EQ(PlayfieldMap[255], 0);
    // LoadPlayfieldMap gives 0 for good and bad files alike, so a known fill is needed to see that
    // the failed loads left the map as it was.
    std::memset(PlayfieldMap, 7, sizeof PlayfieldMap);
    Write("island\\short.map", std::vector<uint8_t>(100, 1));
    EXPECT_EQ(LoadPlayfieldMap("island\\short.map"), 0);
    EXPECT_EQ(LoadPlayfieldMap("island\\none.map"), 0);
    EXPECT_EQ(PlayfieldMap[0], 7);
}

TEST_F(PictureReader, GeneratedGroundFilesLoad) {
    plat::SetProgramFolder(BuildDir());
    SBPP = 16;
    std::vector<uint8_t> sheet;
    ASSERT_TRUE(plat::ReadWholeFile("city\\city.ply", sheet));
    LoadPlayfieldTilesRGB("city\\city.ply");
    const uint8_t* p = &sheet[(40 * 320 + 45) * 3]; // tile 11, texel (13, 8)
    EXPECT_EQ(Texel16(PlayfieldTiles + 11 * 2048, 13, 8, 32), PackTexel16(p[0], p[1], p[2]));
    for (const char* map :
         {"island\\island.map", "city\\city.map", "factory\\factory.map", "ruin\\ruin.map"}) {
        EXPECT_EQ(LoadPlayfieldMap(map), 0) << map;
        for (uint8_t cell : PlayfieldMap) ASSERT_LT(cell, 120);
    }
}

TEST_F(PictureReader, PanoramaSizeFollowsTheView) {
    RenderMode = RENDER_SOFT;
    VIEWCOUNT = 1;
    Viewport[0].width = 640, Viewport[0].height = 480;
    SetParallaxSize();
    // The width is 5.2 times the view's width and the height 8/15 of its height: 640 gives 3328,
    // 480 gives 256. The pitch is in bytes, two a texel.
    EXPECT_EQ(ParallaxWidth, 3328);
    EXPECT_EQ(ParallaxHeight, 256);
    EXPECT_EQ(ParallaxPitch, 6656);
    Viewport[0].width = 320, Viewport[0].height = 240;
    SetParallaxSize();
    EXPECT_EQ(ParallaxWidth, 1664);
    EXPECT_EQ(ParallaxHeight, 128);
    Viewport[0].width = 0, Viewport[0].height = 1;
    SetParallaxSize();
    EXPECT_EQ(ParallaxWidth, 1);
    EXPECT_EQ(ParallaxHeight, 1);
    RenderMode = RENDER_D3D;
    // On the device the size is that of the picture file, 1664 by 128, whatever the view; the
    // viewport still holds 0 by 1.
    SetParallaxSize();
    EXPECT_EQ(ParallaxWidth, 1664);
    EXPECT_EQ(ParallaxHeight, 128);
}

TEST_F(PictureReader, PanoramaDoublesColumnsAtFullWidthAndIsReusedOnReload) {
    Write("island\\parallax\\_i_dd.raw", Picture(1664, 128, [](int x, int y) {
              return std::array<uint8_t, 3>{uint8_t(x), uint8_t(x >> 8 << 3), uint8_t(y * 2)};
          }));
    SBPP = 16;
    Course = COURSE_ISLAND, Weather = 0, LightVariant = 0;
    ASSERT_EQ(S3D_LoadAndScaleParallax("island\\parallax\\_i_dd.raw", 3328, 256), 1);
    uint8_t* image = Parallax;
    auto texel = [](int x, int y) { return Texel16(Parallax, x, y, 3328); };
    EXPECT_EQ(texel(10, 0), texel(11, 0));
    EXPECT_EQ(texel(10, 0), uint16_t((5 >> 3) << 11 | (0 >> 2) << 5));
    // The corner comes from column 1663, row 127 of the file. Red is 127 >> 3 = 15, green 48 >> 2
    // = 12, blue 254 >> 3 = 31.
    EXPECT_EQ(texel(3327, 255),
              uint16_t((1663 & 255) >> 3 << 11 | ((1663 >> 8 << 3) >> 2) << 5 | (254 >> 3)));
    EXPECT_EQ(ParallaxBytes, 2 * 3328 * 256);
    ASSERT_EQ(S3D_LoadAndScaleParallax("island\\parallax\\_i_dd.raw", 1664, 128), 1);
    EXPECT_EQ(Parallax, image);
    EXPECT_EQ(Texel16(Parallax, 7, 5, 1664), uint16_t((7 >> 3) << 11 | (10 >> 3)));
    // A missing picture keeps the panorama.
    EXPECT_EQ(S3D_LoadAndScaleParallax("island\\parallax\\_x.raw", 1664, 128), 0);
    EXPECT_EQ(Texel16(Parallax, 7, 5, 1664), uint16_t((7 >> 3) << 11 | (10 >> 3)));
}

TEST_F(PictureReader, RainbowCopiesStartOppositeTheSun) {
    Write("island\\parallax\\_i_r.raw", std::vector<uint8_t>(1664 * 128 * 3, 0));
    Write("general\\rainbow.raw", std::vector<uint8_t>(256 * 256 * 3, 100));
    Course = COURSE_ISLAND, Weather = 1, LightVariant = 1;
    TPageRoles[TPAGEROLE_PARALLAX] = 13;
    TPageRoles[TPAGEROLE_PARALLAXPAGES] = 4;
    D3D_LoadAndScaleParallax("island\\parallax\\_i_r.raw");
    // Row 0 of the panorama: file columns 314..441 and 1530..1657 carry the rainbow.
    auto column = [](int c) {
        // The 1664 columns are cut into strips of 256, two to a page, one above the other. Column
        // 1530 is strip 5: page 15, lower half, x = 250. Column 1657 is strip 6: page 16, upper
        // half, x = 121, so the second rainbow copy runs across two pages.
        const int strip = c / 256;
        return TPage[13 + strip / 2][((strip % 2) * 128) * 768 + (c % 256) * 3];
    };
    EXPECT_EQ(column(313), 0);
    // Black sky and a rainbow of 100 give 50, the mean of the two. Each copy is 128 columns wide,
    // and the columns on either side stay black.
    EXPECT_EQ(column(314), 50);
    EXPECT_EQ(column(441), 50);
    EXPECT_EQ(column(442), 0);
    EXPECT_EQ(column(1529), 0);
    EXPECT_EQ(column(1530), 50);
    EXPECT_EQ(column(1657), 50);
    // The last page repeats the first columns after the seam.
    EXPECT_EQ(TPage[16][128 * 3], TPage[13][0]);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(d3dappi.TPageFormat[13 + n], 2);
}

TEST_F(PictureReader, SkyLightStretchesTheCourseColour) {
    struct Case {
        int course, weather, variant, sun, r, g, b;
    } cases[] = {
        {1, 0, 1, 1576, 0, 67, 255},
        {1, 1, 1, 1972, 0, 255, 77},
        {5, 2, 3, 832, 255, 255, 255},
        {4, 2, 3, 1681, 153, 0, 255},
    };
    for (const Case& c : cases) {
        Course = c.course, Weather = c.weather, LightVariant = c.variant;
        // Takes its input from Course, Weather and LightVariant and leaves the result in SunAngle
        // and LightColour. In the expected colours the strongest channel is 255 and the weakest 0,
        // except for the third, where the three are equal at 255.
        SetParallaxLightSource();
        EXPECT_EQ(SunAngle, c.sun) << c.course;
        EXPECT_EQ((std::vector<int>{LightColour[0], LightColour[1], LightColour[2]}),
                  (std::vector<int>{c.r, c.g, c.b}))
            << c.course;
    }
}

// Malformed and short pictures are treated as missing: the destination keeps what it held.
TEST(PictureReaderBadInput, ShortPicturesLeaveTheirDestinations) {
    testing_support::TempFolder folder;
    plat::SetProgramFolder(folder.Path());
    SBPP = 16;
    for (const char* rel : {"page.raw", "wall.raw", "sky.raw", "sheet.ply", "map.map", "pal.256"})
        testing_support::WriteBytes(folder / rel, std::vector<uint8_t>(1000, 0x5A));
    std::vector<uint8_t> page(256 * 256 * 3, 1);
    EXPECT_EQ(LoadRGBFile("page.raw", page.data(), 65536), 1);
    EXPECT_FALSE(LoadPaletteImage("pal.256", page.data()));
    EXPECT_EQ(page[999], 1);
    TPageRoles[TPAGEROLE_PICTURE] = 0;
    EXPECT_EQ(S3D_LoadWallpaper("wall.raw"), 0);
    std::memset(PlayfieldTiles, 3, sizeof PlayfieldTiles);
    LoadPlayfieldTilesRGB("sheet.ply");
    EXPECT_EQ(PlayfieldTiles[0], 3);
    std::memset(PlayfieldMap, 4, sizeof PlayfieldMap);
    EXPECT_EQ(LoadPlayfieldMap("map.map"), 0);
    EXPECT_EQ(PlayfieldMap[0], 4);
    // A first panorama that cannot be read still leaves a picture for the sky spans.
    delete[] Parallax;
    // Drops the panorama earlier tests may have left, so the loader must take the path for a first
    // picture. It still gives 0, but leaves a blank image the spans can read.
    Parallax = nullptr;
    EXPECT_EQ(S3D_LoadAndScaleParallax("sky.raw", 64, 16), 0);
    ASSERT_NE(Parallax, nullptr);
    EXPECT_EQ(Parallax[0], 0);
    FreeSoftTPages();
    // The program folder is reset before the TempFolder goes out of scope, so later tests are not
    // left pointing at it.
    plat::SetProgramFolder(".");
}

// A page that cannot be opened is reported with the system's own reason.
TEST(PictureReaderBadInput, APageThatCannotBeOpenedIsLoggedWithItsReason) {
    testing_support::TempFolder folder;
    plat::SetProgramFolder(folder.Path());
    // A folder under the picture's name exists but cannot be read as a file, which gives another
    // system reason than a missing one.
    std::filesystem::create_directories(folder / "folder.raw");
    std::vector<uint8_t> page(256 * 256 * 3, 1);
    const struct {
        const char* name;
        const char* line;
    } cases[] = {
        {"missing.raw", "DebugPrintf(ERROR : File missing.raw error No such file or directory\n)"},
        {"folder.raw", "DebugPrintf(ERROR : File folder.raw error Is a directory\n)"},
    };
    for (const auto& c : cases) {
        plat::StartCallLog();
        EXPECT_EQ(LoadRGBFile(c.name, page.data(), 65536), 1);
        const std::vector<std::string> log = plat::CallLog();
        plat::StopCallLog();
        EXPECT_NE(std::find(log.begin(), log.end(), c.line), log.end()) << c.name;
        EXPECT_EQ(page[0], 1);
    }
    plat::SetProgramFolder(".");
}

} // namespace
