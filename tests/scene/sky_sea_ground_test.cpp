// The Direct3D sky, sea and ground and the software sea picture: where the strips start, the
// horizon above or below the view, the still sea in snow, the ripple scale of split views, the
// one-page layout, the tinted sea picture at each depth, and the ground's tiles, depths and flash.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core/app_state.h"
#include "core/batch_state.h"
#include "core/framework_state.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "data/data_state.h"
#include "raster/raster_state.h"
#include "raster/sea_image.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/scene/course_fixture.h"

namespace course_testing {
namespace {

constexpr int SKYPAGE = 20;
// Sky and sea quads share pages, and these slightly different depths are what tells them apart in
// Quads. The fill below the sea carries the sky's value.
constexpr float SKY_RHW = 0.000100001f, SEA_RHW = 0.000100002f;

class SkyAndSea : public BatchTest {
  protected:
    void SetUp() override {
        BatchTest::SetUp();
        TPageRoles[TPAGEROLE_PARALLAX] = SKYPAGE;
        // Class 8 spreads the strips over four pages, two to a page; the one-page test switches to
        // class 4.
        TextureMemoryClass = 8;
        VIEWCOUNT = 1;
        SplitSideBySide = 1;
        Paused = 0;
        Weather = 0;
        std::copy(std::begin(START_PHASE), std::end(START_PHASE), SeaPhase);
    }
    // The quads queued on a page whose depth is rhw, in order, as their four corners.
    std::vector<std::array<plat::TLVertex, 4>> Quads(int page, float rhw) const {
        std::vector<std::array<plat::TLVertex, 4>> out;
        // A quad takes four vertices in a row, and its first vertex's depth decides for all four.
        // The comparison is exact, so the constants must match the drawn values bit for bit.
        for (int i = 0; i < VerticeCount[page]; i += 4)
            if (Vertice[page][i].rhw == rhw)
                out.push_back(
                    {Vertice[page][i], Vertice[page][i + 1], Vertice[page][i + 2], Vertice[page][i + 3]});
        return out;
    }
    // Counts sky, sea and fill quads together over the four pages, so a test that wants only one
    // kind has to compare the counts before and after a call.
    int AllQuads() const {
        int n = 0;
        for (int p = SKYPAGE; p < SKYPAGE + 4; ++p) n += VerticeCount[p] / 4;
        return n;
    }
    static constexpr int32_t START_PHASE[SEAPHASE_COUNT] = {75, 938, 2023, 1110, 3579};
};

TEST_F(SkyAndSea, StripsStartAtTheScrollColumn) {
    // The first value is the horizon's row, the second the scroll. Corner 0 is the lower left at
    // the horizon, corner 1 the upper left 128 rows above it and corner 2 lies on the right.
    SkyView view{120, 0};
    D3D_DrawSky(&view);
    auto strips = Quads(SKYPAGE, SKY_RHW);
    ASSERT_FALSE(strips.empty());
    EXPECT_FLOAT_EQ(strips[0][0].sx, float(ViewClipLeft)) << "scroll 0: strip 0 starts at the left edge";
    EXPECT_FLOAT_EQ(strips[0][0].sy, 120.0f);
    EXPECT_FLOAT_EQ(strips[0][1].sy, 120.0f - 128.0f);
    EXPECT_FLOAT_EQ(strips[0][1].tv, 1.0f / 256) << "strip 0 lies in the upper half of its page";
    EXPECT_FLOAT_EQ(strips[1][0].sx, 256.0f) << "strip 1 shares the page, in the lower half";
    EXPECT_FLOAT_EQ(strips[1][1].tv, 0.5f + 1.0f / 256);

    Restart();
    // 1600 is 6 * 256 + 64, so strip 6 is at the left edge with 64 texels already scrolled past.
    // It is 128 wide and ends at x 64, where strip 0 starts again: the panorama repeats after 6 *
    // 256 + 128 = 1664 texels.
    view.skyScroll = 1600;
    D3D_DrawSky(&view);
    strips = Quads(SKYPAGE + 3, SKY_RHW);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_FLOAT_EQ(strips[0][0].sx, -64.0f) << "strip 6, 64 texels in";
    EXPECT_FLOAT_EQ(strips[0][2].sx, 64.0f) << "strip 6 is half as wide";
    EXPECT_FLOAT_EQ(strips[0][2].tu, 0.5f);
    EXPECT_FLOAT_EQ(Quads(SKYPAGE, SKY_RHW)[0][0].sx, 64.0f) << "then strip 0 again";
}

TEST_F(SkyAndSea, TheHorizonDecidesBetweenSkyAndSea) {
    SkyView above{-10, 0};
    D3D_DrawSky(&above);
    EXPECT_EQ(AllQuads(), 0) << "no sky when the horizon lies above the view";
    D3D_DrawSea(&above);
    const auto sea = Quads(SKYPAGE, SEA_RHW);
    EXPECT_FALSE(sea.empty());
    // The fill uses the sky's depth, and the sky queued nothing for this view, so it is the only
    // quad found here.
    const auto fill = Quads(SKYPAGE, SKY_RHW);
    ASSERT_EQ(fill.size(), 1u) << "the fill below the sea";
    EXPECT_EQ(fill[0][0].color, SeaColours[8]);
    EXPECT_FLOAT_EQ(fill[0][2].sy, float(ViewClipBottom + 1));

    Restart();
    SkyView below{300, 0};
    D3D_DrawSky(&below);
    // The count is taken between the two calls, so any quad the sea added would make the later
    // count larger.
    const int sky = AllQuads();
    EXPECT_GT(sky, 0);
    D3D_DrawSea(&below);
    EXPECT_EQ(AllQuads(), sky) << "no sea when the horizon lies below the view";
}

TEST_F(SkyAndSea, TheSeaLiesStillInSnowAndWhilePaused) {
    SkyView view{100, 0};
    for (int weather : {0, 2}) {
        // The comparison needs Restart to bring SeaPhase back to START_PHASE: weather 0 runs first
        // and moves the phases, and the pass for weather 2 measures against the start values
        // again.
        Restart();
        Weather = weather;
        D3D_DrawSea(&view);
        const bool moved = !std::equal(std::begin(START_PHASE), std::end(START_PHASE), SeaPhase);
        EXPECT_EQ(moved, weather == 0) << weather;
    }
    Restart();
    Paused = 1;
    D3D_DrawSea(&view);
    EXPECT_TRUE(std::equal(std::begin(START_PHASE), std::end(START_PHASE), SeaPhase));
    EXPECT_EQ(SeaPhase[1], 938);
}

TEST_F(SkyAndSea, SideBySideViewsRippleAtTheMainViewsScale) {
    // Returns the x of corner 2 of each sea quad, the place where the ripple shows. The view count
    // and width are set after Restart so that they are the values in force when the sea is drawn,
    // while the main view's height stays at 480 in all three calls.
    auto seaCorners = [&](int viewCount, int viewWidth) {
        Restart();
        VIEWCOUNT = viewCount;
        ViewWidth = viewWidth;
        MainViewHeight = 480;
        SkyView view{100, 0};
        D3D_DrawSea(&view);
        std::vector<float> xs;
        for (const auto& q : Quads(SKYPAGE, SEA_RHW)) xs.push_back(q[2].sx);
        return xs;
    };
    const auto full = seaCorners(1, 640);
    EXPECT_EQ(seaCorners(2, 320), full) << "480 / 480: the same ripples as a full-width view";
    EXPECT_NE(seaCorners(1, 320), full) << "a quarter view ripples at half the size";
}

TEST_F(SkyAndSea, TheOnePageLayoutPutsEverythingOnTheFirstPage) {
    TextureMemoryClass = 4;
    // A scroll of 256 puts strip 1 at the left edge. With four pages it would lie in the lower
    // half of the first page; here it lies beside strip 0, at u 0.5 and the top of the page.
    SkyView view{120, 256};
    D3D_DrawSky(&view);
    D3D_DrawSea(&view);
    for (int p = SKYPAGE + 1; p < SKYPAGE + 4; ++p) EXPECT_EQ(VerticeCount[p], 0);
    const auto strips = Quads(SKYPAGE, SKY_RHW);
    ASSERT_FALSE(strips.empty());
    EXPECT_FLOAT_EQ(strips[0][0].tu, 0.5f) << "strip 1 lies in the right half of the page";
    EXPECT_FLOAT_EQ(strips[0][1].tv, 1.0f / 256);

    Restart();
    TextureMemoryClass = 4;
    d3dappi.TPageStatus[SKYPAGE] = 2;
    D3D_DrawSea(&view);
    EXPECT_TRUE(std::equal(std::begin(START_PHASE), std::end(START_PHASE), SeaPhase))
        << "without its page the one-page sea neither draws nor moves";
}

// The page left out is the first one the view needs, so quads on the third page show that the loop
// skips a missing page and does not stop at it.
TEST_F(SkyAndSea, StripsOfAPageNotReadyAreLeftOut) {
    d3dappi.TPageStatus[SKYPAGE + 1] = 0;
    SkyView view{120, 768}; // strip 3 (second page) at the left edge, then strip 4 (third page)
    D3D_DrawSky(&view);
    D3D_DrawSea(&view);
    EXPECT_EQ(VerticeCount[SKYPAGE + 1], 0);
    EXPECT_GT(VerticeCount[SKYPAGE + 2], 0);
}

// --- The software sea picture ---------------------------------------------------------------------

class SeaPicture : public ::testing::Test {
  protected:
    // This fixture has no base that restores the colour depth, so the value found here is kept and
    // written back in TearDown.
    void SetUp() override { depth = SBPP; }
    void TearDown() override {
        SBPP = depth;
        // The sea picture is an array that stays allocated between calls, so it is freed here and
        // the pointer cleared. Parallax only points into the fixture's vectors and must not be
        // freed, just dropped before they are destroyed.
        delete[] Parallax2;
        Parallax2 = nullptr;
        Parallax2Ready = 0;
        Parallax = nullptr;
        ParallaxWidth = ParallaxHeight = ParallaxBytes = 0;
        InverseColourTable = nullptr;
    }
    // Fills both vectors but points Parallax at the one that matches the pixel size. The pointer
    // is set after the assignments because they may move the storage, so a second call has to set
    // it again.
    void Use(int w, int h, int bytesPerPixel, uint16_t value) {
        picture.assign(size_t(w) * h, value);
        bytes.assign(size_t(w) * h, uint8_t(value));
        Parallax = bytesPerPixel == 2 ? reinterpret_cast<uint8_t*>(picture.data()) : bytes.data();
        ParallaxWidth = w;
        ParallaxHeight = h;
        ParallaxBytes = w * h * bytesPerPixel;
    }
    const uint16_t* Sea16() const { return reinterpret_cast<const uint16_t*>(Parallax2); }
    std::vector<uint16_t> picture;
    std::vector<uint8_t> bytes;
    int depth = 16;
};

TEST_F(SeaPicture, WhiteTurnsBlueGreenAtTheTopAndDarkensDownward) {
    SBPP = 16;
    Use(8, 128, 2, 0xFFFF);
    S3D_MakeSeaImage();
    ASSERT_EQ(Parallax2Ready, 1);
    // In 5-6-5 bits 0x95DE is red 18 of 31, green 46 of 63 and blue 30 of 31: red loses most and
    // blue hardly anything.
    EXPECT_EQ(Sea16()[0], 0x95DE);
    EXPECT_EQ(Sea16()[7], 0x95DE);
    EXPECT_LT(Sea16()[127 * 8] >> 11, Sea16()[0] >> 11) << "the bottom row is darker";
    // The table holds 150 / (64 + 1.5 * row): about 2.34 in the top row and 150 / 254.5, about
    // 0.59, in row 127.
    EXPECT_FLOAT_EQ(SeaDepthTable[0], 150.0f / 64.0f);
    EXPECT_NEAR(SeaDepthTable[127], 150.0f / (64.0f + 127 * 1.5f), 1e-4f);

    SBPP = 15;
    Use(8, 128, 2, 0x7FFF);
    const uint8_t* buffer = Parallax2;
    S3D_MakeSeaImage();
    // The sum is 0x4ADE, in 5-5-5 bits red 18, green 22 and blue 30, so red and blue match the
    // 16-bit result and only the narrower green differs.
    EXPECT_EQ(Sea16()[0], 0x0CEF + 0x3DEF);
    EXPECT_EQ(Parallax2, buffer) << "the picture's buffer is kept from one panorama to the next";
}

TEST_F(SeaPicture, EightBitSeaPullsRedAndGreenDownThroughThePalette) {
    SBPP = 8;
    std::vector<uint8_t> inverse(32768);
    // An easily computed pattern, the index times 7 kept to 8 bits, lets the test work out which
    // entry was looked up; neighbouring indexes give different values.
    for (size_t i = 0; i < inverse.size(); ++i) inverse[i] = uint8_t(i * 7);
    InverseColourTable = inverse.data();
    PaletteRGB[9] = {200, 20, 120};
    Use(4, 2, 1, 9);
    S3D_MakeSeaImage();
    ASSERT_EQ(Parallax2Ready, 1);
    // Red falls by 64 from 200 to 136, green 20 stops at 0 instead of wrapping, and blue 120
    // stays. With five bits a channel the index is 17 * 1024 + 0 + 15 = 17423, whose table entry
    // is 105.
    const int index = ((136 >> 3) << 10) + ((0 >> 3) << 5) + (120 >> 3);
    EXPECT_EQ(Parallax2[7], uint8_t(index * 7));
}

TEST_F(SeaPicture, AMissingPanoramaLeavesNoSeaPicture) {
    SBPP = 16;
    Use(0, 0, 2, 0);
    S3D_MakeSeaImage();
    EXPECT_EQ(Parallax2Ready, 0);
    SBPP = 8;
    S3D_MakeSeaImage();
    EXPECT_EQ(Parallax2Ready, 0) << "no palette tables either";
}

// --- The Direct3D ground plane --------------------------------------------------------------------

constexpr int GROUNDPAGE = 30;

// The map starts out with nothing to draw, so each test places the few tiles it needs. Tile (f, c)
// is entry f * 256 + c: 1 * 256 + 64 covers x 0 to 1 and z 1 to 2, just ahead of the camera.
class GroundPlane : public BatchTest {
  protected:
    void SetUp() override {
        BatchTest::SetUp();
        TPageRoles[TPAGEROLE_PLAYFIELD] = GROUNDPAGE;
        Course = COURSE_ISLAND;
        MakePlayfieldUVTable();
        std::fill_n(PlayfieldMap, PLAYFIELDMAP_SIZE, uint8_t(39)); // not drawn on course 1
        // One-unit tiles: tile (f, c) covers x c - 64 .. c - 63 and z f .. f + 1.
        quad = PlayfieldQuad{};
        // Corners 0 and 2 are opposite corners of the ground. They span 128 units each way,
        // divided into 128 tiles, which is what makes a tile one unit wide.
        quad.corner[0].worldX = -64, quad.corner[0].worldZ = 0;
        quad.corner[2].worldX = 64, quad.corner[2].worldZ = 128;
        camera = ViewCameraRecord{};
        // With an identity rotation, view coordinates are simply world coordinates less the camera
        // position. The tile in row 1 therefore starts at depth 1 + 0.1 = 1.1.
        for (int i = 0; i < 3; ++i) camera.frotation[i][i] = 1.0f;
        CameraFloatX = 0, CameraFloatY = 0.5f, CameraFloatZ = -0.1f;
    }
    void Draw() { D3D_DrawPlayfield(&quad, &quad.corner[2], &camera); }
    PlayfieldQuad quad;
    ViewCameraRecord camera;
};

TEST_F(GroundPlane, OnlyTilesWhoseCodeIsDrawnOnTheCourseAppear) {
    // Code 0 sits in the column that begins at x 0, so its corner 0 projects to the centre, 160.
    // Code 70 goes in the column to its left.
    PlayfieldMap[1 * 256 + 64] = 0;
    PlayfieldMap[1 * 256 + 63] = 70;
    Draw();
    ASSERT_EQ(VerticeCount[GROUNDPAGE], 4) << "code 0";
    ASSERT_EQ(VerticeCount[GROUNDPAGE + 1], 4) << "code 70 from the second page";
    const plat::TLVertex* a = Vertice[GROUNDPAGE];
    const plat::TLVertex* b = Vertice[GROUNDPAGE + 1];
    EXPECT_FLOAT_EQ(a[0].tu, 0.001f);
    // Codes run 64 to a page, so 70 is the second page's cell 6, in column 6 of the first row.
    EXPECT_FLOAT_EQ(b[0].tu, 6 * 0.125f + 0.001f) << "code 70 uses the cell of code 6";
    EXPECT_FLOAT_EQ(b[2].tv, 0.124f);
    EXPECT_FLOAT_EQ(a[0].sx, 160.0f);
    EXPECT_FLOAT_EQ(a[0].rhw, 1.0f / (1.1f + 64.0f)) << "pushed back 64 units";
    EXPECT_EQ(a[0].color, 0xFFD0D0D0u);
}

// Cells are 0.125 wide, eight to a row, and drawn in by 0.001 on each side: code 9 is column 1 of
// row 1 and runs from 0.126 to 0.249. An entry holds the u and v of four corners in the order (u0,
// v0), (u2, v0), (u2, v2), (u0, v2).
TEST_F(GroundPlane, TileCellsComeFromTheStartUpTable) {
    const struct {
        int code;
        float u0, v0, u2, v2;
    } cells[] = {
        {0, 0.001f, 0.001f, 0.124f, 0.124f},
        {9, 0.126f, 0.126f, 0.249f, 0.249f},
        {63, 0.876f, 0.876f, 0.999f, 0.999f},
        {70, 0.751f, 0.001f, 0.874f, 0.124f}, // codes 64..127 repeat 0..63
        {127, 0.876f, 0.876f, 0.999f, 0.999f},
    };
    for (const auto& c : cells) {
        const float* t = PlayfieldUVTable[c.code];
        EXPECT_FLOAT_EQ(t[0], c.u0) << c.code;
        EXPECT_FLOAT_EQ(t[1], c.v0) << c.code;
        EXPECT_FLOAT_EQ(t[2], c.u2) << c.code;
        EXPECT_FLOAT_EQ(t[3], c.v0) << c.code;
        EXPECT_FLOAT_EQ(t[4], c.u2) << c.code;
        EXPECT_FLOAT_EQ(t[5], c.v2) << c.code;
        EXPECT_FLOAT_EQ(t[6], c.u0) << c.code;
        EXPECT_FLOAT_EQ(t[7], c.v2) << c.code;
    }
    // The ground plane takes its corners from the table, not from a copy of its own.
    PlayfieldMap[1 * 256 + 64] = 9;
    // Element 5 is the v of corner 2. The changed value must turn up in that corner, while corner
    // 3 keeps its u of 0.126.
    PlayfieldUVTable[9][5] = 0.5f;
    Draw();
    ASSERT_EQ(VerticeCount[GROUNDPAGE], 4);
    EXPECT_FLOAT_EQ(Vertice[GROUNDPAGE][2].tv, 0.5f);
    EXPECT_FLOAT_EQ(Vertice[GROUNDPAGE][3].tu, 0.126f);
    // The table is global, so the changed entry is rebuilt before another test can read it.
    MakePlayfieldUVTable();
}

TEST_F(GroundPlane, ATileReachingInsideTheNearDepthIsNotDrawn) {
    PlayfieldMap[1 * 256 + 64] = 0;
    // At 1 - 0.1 = 0.9 the tile is dropped, while the same tile at depth 1.1 is drawn in the other
    // tests, so the near limit lies between the two.
    CameraFloatZ = 0.1f; // the tile's near corners now lie at depth 0.9
    Draw();
    EXPECT_EQ(VerticeCount[GROUNDPAGE], 0);
}

TEST_F(GroundPlane, TheFlashWhitensTheGroundNearTheCamera) {
    PlayfieldMap[1 * 256 + 64] = 0;
    FlashFrames = 1;
    FlashRGB[0] = FlashRGB[1] = FlashRGB[2] = 100;
    Draw();
    ASSERT_EQ(VerticeCount[GROUNDPAGE], 4);
    // Without the flash the same tile is 0xFFD0D0D0. Each channel has to rise from 208 to 255 and
    // stop there, without spilling into its neighbour.
    EXPECT_EQ(Vertice[GROUNDPAGE][0].color, 0xFFFFFFFFu);
}

TEST_F(GroundPlane, TheEmeraldCourseAndUnknownCodesDrawNoGround) {
    PlayfieldMap[1 * 256 + 64] = 0;
    PlayfieldMap[1 * 256 + 65] = 200;
    Course = COURSE_EMERALD;
    Draw();
    EXPECT_EQ(VerticeCount[GROUNDPAGE], 0);
    Course = COURSE_ISLAND;
    Draw();
    // At 64 codes to a page, code 200 would fall on the fourth page, so that page is counted too.
    // A total of 4 leaves room only for the tile with code 0.
    EXPECT_EQ(VerticeCount[GROUNDPAGE] + VerticeCount[GROUNDPAGE + 3], 4)
        << "code 200 lies past the tile set";
}

} // namespace
} // namespace course_testing
