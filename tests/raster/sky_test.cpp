// Sky and sea spans on a row- and column-coded panorama: placement, wrap, fill rows, the ripple
// per frame and in snow, interlace, and scroll values outside the picture.
#include <gtest/gtest.h>

#include <vector>

#include "core/core_state.h"
#include "core/settings_state.h"
#include "core/tables.h"
#include "data/data_state.h"
#include "raster/fillers.h"
#include "shell/shell_state.h"
#include "tests/raster/raster_fixture.h"

namespace raster_test {
namespace {

// Pixel (row r, column c) of the coded panorama: r in the top six bits, c + 1 below, so the fill
// colour (pixel 0, 0) is 1 and no pixel is 0.
uint16_t Coded(int r, int c) {
    return uint16_t(r << 10 | (c + 1));
}
int RowOf(uint32_t p) {
    return int(p >> 10);
}
int ColumnOf(uint32_t p) {
    return int(p & 1023) - 1;
}

class SkyTest : public RasterTest {
  protected:
    void SetUp() override {
        RasterTest::SetUp();
        InitSineTables();
        Use(100, 20);
        Course = COURSE_ISLAND;
        Weather = 0;
        FrameCounter = 0;
        Parallax2Ready = 0;
    }
    void TearDown() override {
        Parallax = nullptr;
        Parallax2 = nullptr;
        Parallax2Ready = 0;
        ParallaxWidth = ParallaxHeight = 0;
        RasterTest::TearDown();
    }
    // A coded panorama of w x h pixels (16-bit) installed as Parallax.
    void Use(int w, int h) {
        picture.assign(size_t(w) * h, 0);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) picture[size_t(r) * w + c] = Coded(r, c);
        Parallax = reinterpret_cast<uint8_t*>(picture.data());
        ParallaxWidth = w;
        ParallaxHeight = h;
    }
    std::vector<uint16_t> picture;
};

TEST_F(SkyTest, PictureEndsAboveTheHorizonWithFillAboveIt) {
    Canvas c(16, 64, 48, 64);
    c.Fill(0xFFFF);
    SkyView v{40, 7}; // the 20-row picture covers rows 20..39
    S3D_DrawSky(&v);
    for (int y = 0; y < 48; ++y) {
        const uint32_t p = c.Get(5, y);
        if (y < 20)
            EXPECT_EQ(p, 1u) << y;
        else if (y < 40) {
            EXPECT_EQ(RowOf(p), y - 20) << y;
            EXPECT_EQ(ColumnOf(p), 12) << y;
        } else
            EXPECT_EQ(p, 0xFFFFu) << "below the horizon untouched, row " << y;
    }
    EXPECT_TRUE(c.GuardsIntact());
}

TEST_F(SkyTest, ScrollAtTheLastColumnWrapsAfterOnePixel) {
    Canvas c(16, 64, 48, 64);
    SkyView v{40, 99};
    S3D_DrawSky(&v);
    EXPECT_EQ(ColumnOf(c.Get(0, 30)), 99);
    for (int x = 1; x < 64; ++x) ASSERT_EQ(ColumnOf(c.Get(x, 30)), x - 1) << x;
}

TEST_F(SkyTest, EmeraldCourseFillsBelowItsHorizonWithTheSkyColour) {
    Course = COURSE_EMERALD;
    Canvas c(16, 32, 48, 32);
    SkyView v{30, 0};
    S3D_DrawSky(&v);
    for (int y = 30; y < 48; ++y) EXPECT_EQ(c.Get(3, y), 1u) << y;
}

TEST_F(SkyTest, EightBitSkyCopiesBytesWithWrap) {
    std::vector<uint8_t> bytes(size_t(100) * 20);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 100; ++c) bytes[size_t(r) * 100 + c] = uint8_t(c + 1);
    Parallax = bytes.data();
    Canvas c(8, 61, 30, 64); // an odd width leaves a remainder after the groups of four
    SkyView v{25, 97};
    S3D_DrawSky8(&v);
    for (int x = 0; x < 61; ++x) ASSERT_EQ(c.Get(x, 10), uint32_t((97 + x) % 100 + 1)) << x;
    EXPECT_EQ(c.Get(0, 2), 1u);
    EXPECT_TRUE(c.GuardsIntact());
}

// The sea row y below the horizon mirrors picture row H - 1 - r, r from the ripple formula.
TEST_F(SkyTest, SeaRowsMirrorThePictureWithTheRipple) {
    Canvas c(16, 64, 48, 64);
    c.Fill(0xFFFF);
    FrameCounter = 5;
    SkyView v{10, 30};
    S3D_DrawSea(&v);
    const int H = 20, W = 100, ps = 8192 / H, as = 2048 / H;
    int p = (127 - 5) * 32, a = 0;
    for (int y = 0; y < 48; ++y) {
        if (y < 10) {
            EXPECT_EQ(c.Get(0, y), 0xFFFFu);
            continue;
        }
        const int j = y - 10;
        int col = 30 + (((SinTable[p] >> 10) * (a >> 6)) >> 4);
        col = ((col % W) + W) % W;
        int r = std::max(j + 6 + (SinTable[(3 * p + 345) & 4095] >> 11), 0);
        if (r >= H)
            EXPECT_EQ(c.Get(0, y), 1u) << "fill row " << y;
        else {
            EXPECT_EQ(RowOf(c.Get(0, y)), H - 1 - r) << y;
            EXPECT_EQ(ColumnOf(c.Get(0, y)), col) << y;
        }
        p = (p + ps) & 4095;
        a += as;
    }
    EXPECT_EQ(c.Get(0, 47), 1u) << "deep rows run out of picture";
}

TEST_F(SkyTest, SeaUsesTheDarkenedCopyWhenReady) {
    std::vector<uint16_t> dark(picture.size(), 0x0042);
    Parallax2 = reinterpret_cast<uint8_t*>(dark.data());
    Parallax2Ready = 1;
    Canvas c(16, 32, 32, 32);
    SkyView v{0, 0};
    S3D_DrawSea(&v);
    EXPECT_EQ(c.Get(4, 4), 0x0042u);
}

TEST_F(SkyTest, SeaPatternMovesEveryFrameExceptInSnow) {
    Use(200, 60);
    auto draw = [](int frame) {
        FrameCounter = frame;
        Canvas c(16, 48, 70, 48);
        SkyView v{4, 50};
        S3D_DrawSea(&v);
        return c.Snapshot();
    };
    EXPECT_NE(draw(3), draw(4));
    EXPECT_EQ(draw(3), draw(3 + 128)) << "128 phases";
    Weather = 2;
    EXPECT_EQ(draw(3), draw(4));
    EXPECT_EQ(draw(3), draw(77));
}

TEST_F(SkyTest, HiddenRowsAboveTheViewKeepTheTrueDepth) {
    Use(200, 60);
    FrameCounter = 9;
    SkyView v{5, 40};
    Canvas full(16, 48, 64, 48);
    SetView(0, 5, 47, 63); // the view starts on the horizon
    S3D_DrawSea(&v);
    Canvas cut(16, 48, 64, 48);
    SetView(0, 17, 47, 63); // the view starts 12 rows below it
    S3D_DrawSea(&v);
    for (int y = 17; y < 64; ++y)
        for (int x = 0; x < 48; ++x) ASSERT_EQ(cut.Get(x, y), full.Get(x, y)) << x << "," << y;
}

TEST_F(SkyTest, InterlaceLeavesOddRowsInBothFillers) {
    GameSettings.Interlace = 1;
    Canvas c(16, 32, 48, 32);
    c.Fill(0xFFFF);
    SkyView v{24, 3};
    S3D_DrawSky(&v);
    S3D_DrawSea(&v);
    for (int y = 0; y < 48; ++y) EXPECT_EQ(c.Get(7, y) == 0xFFFF, (y & 1) == 1) << y;
}

TEST(SkyBadInput, ScrollAndWobbleOutsideThePictureStayInIt) {
    InitSineTables();
    std::vector<uint16_t> pic(size_t(40) * 16);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 40; ++c) pic[size_t(r) * 40 + c] = Coded(r, c);
    Parallax = reinterpret_cast<uint8_t*>(pic.data());
    ParallaxWidth = 40, ParallaxHeight = 16;
    Parallax2Ready = 0;
    Course = COURSE_ISLAND;
    Weather = 0;
    // A panorama narrower than the view, scrolls past either end, a horizon far above the view.
    for (const SkyView v :
         {SkyView{30, -7}, SkyView{30, 40 + 13}, SkyView{30, 1 << 30}, SkyView{-100000, 5}}) {
        Canvas c(16, 96, 40, 96);
        S3D_DrawSky(&v);
        S3D_DrawSea(&v);
        EXPECT_TRUE(c.GuardsIntact());
        for (int x = 0; x < 96; ++x) ASSERT_LT(ColumnOf(c.Get(x, 20)), 40);
    }
    Canvas c(16, 96, 40, 96);
    SkyView v{30, -7};
    S3D_DrawSky(&v);
    EXPECT_EQ(ColumnOf(c.Get(0, 20)), 33);
    EXPECT_EQ(ColumnOf(c.Get(50, 20)), (33 + 50) % 40);
    Parallax = nullptr;
    ParallaxWidth = ParallaxHeight = 0;
    FrameBufferPtr = nullptr;
}

} // namespace
} // namespace raster_test
