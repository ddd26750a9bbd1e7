// Screen passes: the whole-screen clear, split-screen separators, the three-player window, the
// interlace start-up rows, the fade and its palette, and the iris wipe.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/app_state.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/tables.h"
#include "raster/fillers.h"
#include "raster/polygon_tables.h"
#include "raster/screen_passes.h"
#include "shell/shell_state.h"
#include "tests/raster/raster_fixture.h"

namespace raster_test {
namespace {

class ScreenPassTest : public RasterTest {
  protected:
    // Puts back the globals these tests change on top of the fixture's own, then lets the base
    // class reset the rest, so no view count or running fade leaks into the next test.
    void TearDown() override {
        VIEWCOUNT = 1;
        SplitSideBySide = 1;
        FadeLevel = 0, FadeState = 0, FadeStep = 0;
        ScreenClearFrames = 0;
        TotalFrames = 0;
        RasterTest::TearDown();
    }
};

// Not zero, so an untouched pixel never counts as black. The 8-bit cases paint with 0x12 instead,
// since a fill value has to fit the pixel for the guard check to hold.
constexpr uint32_t PAINT = 0x1234;

// Rows and columns of the canvas that are wholly black.
std::vector<int> BlackRows(const Canvas& c) {
    std::vector<int> rows;
    for (int y = 0; y < c.Height(); ++y) {
        bool all = true;
        // One pixel that is not 0 rules the row out, so a vertical border alone never makes a row
        // count.
        for (int x = 0; x < c.Width(); ++x) all &= c.Get(x, y) == 0;
        if (all) rows.push_back(y);
    }
    return rows;
}
std::vector<int> BlackColumns(const Canvas& c) {
    std::vector<int> cols;
    for (int x = 0; x < c.Width(); ++x) {
        bool all = true;
        for (int y = 0; y < c.Height(); ++y) all &= c.Get(x, y) == 0;
        if (all) cols.push_back(x);
    }
    return cols;
}
int CountBlack(const Canvas& c) {
    int n = 0;
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) n += c.Get(x, y) == 0;
    return n;
}

TEST_F(ScreenPassTest, ClearSoftwareScreenClearsEveryPixelAndCountsDown) {
    for (int depth : DEPTHS) {
        // The pitch is 8 pixels wider than the picture. The clear has to skip that gap on every
        // row, or GuardsIntact fails.
        Canvas c(depth, 64, 20, 72);
        c.Fill(depth == 8 ? 0x12 : PAINT);
        ScreenClearFrames = 2;
        ClearSoftwareScreen();
        EXPECT_EQ(CountBlack(c), 64 * 20) << depth;
        EXPECT_EQ(ScreenClearFrames, 1);
        EXPECT_TRUE(c.GuardsIntact());
    }
}

TEST_F(ScreenPassTest, SplitScreenBordersAtTheirSizes) {
    struct Case {
        int views, sideBySide, width, height;
        std::vector<int> rows, cols;
    };
    // The expected borders straddle the middle and grow with the screen: at 240 rows they are 119
    // and 120, at 480 rows 238 to 241. With two views only one direction is split; with three or
    // four both are.
    const Case cases[] = {
        {2, 1, 640, 480, {}, {318, 319, 320, 321}},
        {2, 0, 320, 240, {119, 120}, {}},
        {2, 0, 640, 480, {238, 239, 240, 241}, {}},
        {4, 1, 320, 240, {119, 120}, {159, 160}},
        {3, 0, 640, 480, {238, 239, 240, 241}, {318, 319, 320, 321}},
        {1, 1, 640, 480, {}, {}},
    };
    for (int depth : {8, 16})
        for (const Case& k : cases) {
            Canvas c(depth, k.width, k.height, k.width + 8);
            c.Fill(depth == 8 ? 0x12 : PAINT);
            VIEWCOUNT = k.views;
            SplitSideBySide = k.sideBySide;
            (depth == 8 ? ClearSplitScreenBorders8 : ClearSplitScreenBorders)();
            EXPECT_EQ(BlackRows(c), k.rows) << k.views << " views " << k.width << "x" << k.height;
            EXPECT_EQ(BlackColumns(c), k.cols) << k.views << " views " << k.width << "x" << k.height;
            // Where a black row crosses a black column the pixels would be counted twice, so the
            // crossing is taken off once. Four views at 320 x 240 give 2 x 320 + 2 x 240 - 4 =
            // 1116. The total also catches black pixels that complete no row or column.
            const int expected = int(k.rows.size()) * k.width + int(k.cols.size()) * k.height -
                                 int(k.rows.size() * k.cols.size());
            EXPECT_EQ(CountBlack(c), expected);
            EXPECT_TRUE(c.GuardsIntact());
        }
}

TEST_F(ScreenPassTest, WindowAndViewportClearsCutRowsToWholeWords) {
    for (int depth : {8, 16})
        for (int interlace : {0, 1}) {
            Canvas c(depth, 320, 240, 320);
            c.Fill(depth == 8 ? 0x12 : PAINT);
            GameSettings.Interlace = interlace;
            // The view covers columns 35 to 284 and rows 20 to 219 with its centre at (160, 120).
            // Half of it is 125 x 100, the size of the window whose rows are checked below.
            MainViewLeft = 35, MainViewTop = 20, MainViewWidth = 250, MainViewHeight = 200;
            ScreenCentreX = 160, ScreenCentreY = 120;
            ClearWindowArea();
            const int perRow = 124; // 125 cut to whole words at either depth
            int rows = 0;
            for (int y = 0; y < 240; ++y) {
                int n = 0;
                for (int x = 0; x < 320; ++x) n += c.Get(x, y) == 0;
                if (n) {
                    EXPECT_EQ(n, perRow) << y;
                    EXPECT_EQ(c.Get(160, y), 0u);
                    // Rows above the centre must stay painted. With interlace on, only every
                    // second row from 120 is cleared, which halves the count from 100 to 50.
                    EXPECT_TRUE(y >= 120 && (!interlace || (y - 120) % 2 == 0)) << y;
                    ++rows;
                }
            }
            EXPECT_EQ(rows, interlace ? 50 : 100);

            // Painted again so that the black left by the window clear is not counted for the
            // viewport.
            c.Fill(depth == 8 ? 0x12 : PAINT);
            ClearViewportArea();
            rows = 0;
            for (int y = 0; y < 240; ++y) {
                int n = 0;
                for (int x = 0; x < 320; ++x) n += c.Get(x, y) == 0;
                if (n) {
                    // A word holds four 8-bit pixels or two 16-bit ones, so 250 is cut to 248 at 8
                    // bits and stays 250 at 16.
                    EXPECT_EQ(n, 248 + (depth == 8 ? 0 : 2)) << y; // 250 is already even
                    EXPECT_EQ(c.Get(35, y), 0u);
                    // Every second row starting one below the view's top, whether interlace is on
                    // or off: 21, 23 and so on to 219, which makes 100.
                    EXPECT_EQ((y - 21) % 2, 0) << y;
                    ++rows;
                }
            }
            EXPECT_EQ(rows, 100);
            EXPECT_TRUE(c.GuardsIntact());
        }
}

TEST_F(ScreenPassTest, StepFadeEndsOneStepAfterReachingTheEnd) {
    struct Case {
        int32_t state, level, step;
        int32_t level1, state1, level2, state2;
    };
    const Case cases[] = {
        {1, -8, 8, 0, 1, 0, 0},          // lands on 0: ends on the next step
        {1, -5, 8, 0, 0, 8, 1},          // passes 0: clamped and ended (a further call restarts nothing)
        {2, -248, 8, -256, 2, -256, 0},  // lands on -256
        {2, -250, 12, -256, 0, -268, 2}, // passes -256
    };
    // At 8 bits StepFade also sends a palette to the display, and this test installs none.
    SBPP = 16;
    for (const Case& k : cases) {
        FadeState = k.state, FadeLevel = k.level, FadeStep = k.step;
        StepFade();
        EXPECT_EQ(FadeLevel, k.level1);
        EXPECT_EQ(FadeState, k.state1);
        // Only a fade that lands exactly on its limit is still running here and gets a second
        // step. From -8 with step 8 the level is 0 with state 1; the next step would pass 0, so it
        // is held there and the state drops to 0.
        if (k.state1 == 0) continue;
        StepFade();
        EXPECT_EQ(FadeLevel, k.level2);
        EXPECT_EQ(FadeState, k.state2);
    }
    // A fade-out from 0 with step 12: 22 steps reach -264, clamped to -256 with the fade ended.
    FadeState = 2, FadeLevel = 0, FadeStep = 12;
    // 21 steps only reach -252, so the limit is first passed on the 22nd.
    int steps = 0;
    while (FadeState) ++steps, StepFade();
    EXPECT_EQ(steps, 22);
    EXPECT_EQ(FadeLevel, -256);
    // A fade-in from -256 with step 8 reaches 0 after 32 steps and ends on the 33rd.
    FadeState = 1, FadeLevel = -256, FadeStep = 8;
    steps = 0;
    while (FadeState) ++steps, StepFade();
    EXPECT_EQ(steps, 33);
}

// A display palette that records what is sent to it.
class RecordingPalette : public plat::Palette {
  public:
    int32_t GetEntries(uint32_t, uint32_t, uint32_t, plat::PALETTEENTRY*) override { return 0; }
    int32_t SetEntries(uint32_t flags, uint32_t start, uint32_t count, const plat::PALETTEENTRY* e) override {
        // Each call replaces what the last one recorded, and the entries are copied so they can be
        // checked after the caller's array is gone. The starting value 99 differs from the
        // expected flags and start, so a missing call shows up.
        sentFlags = flags, sentStart = start;
        sent.assign(e, e + count);
        return 0;
    }
    uint32_t EntryCount() const override { return 256; }
    uint32_t sentFlags = 99, sentStart = 99;
    std::vector<plat::PALETTEENTRY> sent;
};

TEST_F(ScreenPassTest, FadePalette8SubtractsTheLevelFromEveryChannel) {
    auto* palette = new RecordingPalette;
    ZarvoRPalette = palette;
    // Red rises, green falls and blue stays level, so a swapped channel or shifted index changes
    // the result.
    for (int i = 0; i < PALETTE_ENTRIES; ++i) PaletteRGB[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(100)};
    for (int32_t level : {0, -40, -256}) {
        FadeLevel = level;
        FadePalette8();
        // Entry 0 is not sent: 255 entries go out starting at 1, so sent[i - 1] holds entry i. The
        // size is asserted because the loop below indexes by it.
        ASSERT_EQ(palette->sent.size(), 255u);
        EXPECT_EQ(palette->sentStart, 1u);
        EXPECT_EQ(palette->sentFlags, 0u);
        for (int i = 1; i < PALETTE_ENTRIES; ++i) {
            const plat::PALETTEENTRY& e = palette->sent[i - 1];
            // Channels stop at 0 instead of wrapping. At level -40 entry 10 turns from (10, 245,
            // 100) into (0, 205, 60).
            EXPECT_EQ(e.peRed, std::max(0, i + level));
            EXPECT_EQ(e.peGreen, std::max(0, 255 - i + level));
            EXPECT_EQ(e.peBlue, std::max(0, 100 + level));
        }
    }
    // StepFade sends it at 8 bits.
    SBPP = 8;
    // One step takes the level to -16. sent[9] is entry 10, whose red would be -6 and stops at 0;
    // sent[99] is entry 100, whose red becomes 84.
    FadeState = 2, FadeLevel = 0, FadeStep = 16;
    StepFade();
    EXPECT_EQ(palette->sent[9].peRed, 0);
    EXPECT_EQ(palette->sent[99].peRed, 100 - 16);
    // The global is cleared before the release, so it is not left pointing at a released palette.
    ZarvoRPalette = nullptr;
    palette->Release();
}

TEST_F(ScreenPassTest, IrisRingPointsLieOnTheirRadii) {
    // A full turn has 32 points, 11.25 degrees apart, with fractions cut towards zero: point 4
    // lies at 45 degrees, where 400 x 0.7071 = 282.8 gives 282. Past point 0 the axis points come
    // out one short, at 399.
    const std::array<std::array<int32_t, 2>, 9> inner = {{{0, 400},
                                                          {-78, 392},
                                                          {-153, 369},
                                                          {-222, 332},
                                                          {-282, 282},
                                                          {-332, 222},
                                                          {-369, 153},
                                                          {-392, 78},
                                                          {-399, 0}}};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(IrisRingPoints[k][0], inner[k][0]) << k;
        EXPECT_EQ(IrisRingPoints[k][1], inner[k][1]) << k;
    }
    EXPECT_EQ(IrisRingPoints[16][1], -399);
    EXPECT_EQ(IrisRingPoints[24][0], 399);
    const int32_t outer[][3] = {{0, 0, 500},  {1, -97, 490}, {4, -353, 353},
                                {8, -499, 0}, {16, 0, -499}, {24, 499, 0}};
    // The outer ring, of radius 500, follows the 32 inner points, hence the offset of 32.
    for (const auto& o : outer) {
        EXPECT_EQ(IrisRingPoints[32 + o[0]][0], o[1]) << o[0];
        EXPECT_EQ(IrisRingPoints[32 + o[0]][1], o[2]) << o[0];
    }
}

class IrisTest : public ScreenPassTest {
  protected:
    void SetUp() override {
        ScreenPassTest::SetUp();
        // The sine tables are filled before any wipe is drawn.
        InitSineTables();
    }
    // A 640 x 480 frame at `depth`, painted, the wipe drawn at `level` and frame `frame`.
    static std::vector<uint32_t> Wipe(Canvas& c, int32_t level, int32_t frame) {
        // Repainting first lets a test draw several wipes on one canvas without black left over
        // from the one before. The canvas must be the one built last, since the wipe draws through
        // the globals its constructor set.
        c.Fill(c.Depth() == 8 ? 0x12 : PAINT);
        InitColourRamps();
        InitPolygonPointers();
        FadeLevel = level;
        TotalFrames = frame;
        S3D_DrawIrisWipe();
        return c.Snapshot();
    }
};

TEST_F(IrisTest, ClearAtLevelZeroBlackAtTheEndNothingAtEightBits) {
    Canvas c(16, 640, 480, 640);
    Wipe(c, 0, 0);
    EXPECT_EQ(CountBlack(c), 0);
    // The two black cases use different frames, so full cover must not depend on how far the ring
    // has turned.
    Wipe(c, -256, 37);
    EXPECT_EQ(CountBlack(c), 640 * 480);
    Wipe(c, -219, 5); // the shrink reaches 256 here already
    EXPECT_EQ(CountBlack(c), 640 * 480);
    EXPECT_TRUE(c.GuardsIntact());
    Canvas c8(8, 640, 480, 640);
    Wipe(c8, -256, 0);
    // At 8 bits the wipe leaves the picture alone even at the final level, so the paint must
    // survive everywhere.
    EXPECT_EQ(CountBlack(c8), 0);
}

TEST_F(IrisTest, InnerEllipseRadiusFollowsTheLevel) {
    Canvas c(15, 640, 480, 640);
    // Level -110: shrink 128, scale 128, half-axes about 267 and 200 pixels; frame 0 is nearly
    // unrotated (angle index 4095).
    Wipe(c, -110, 0);
    // The probes sit on both sides of the expected edge: 255 and 280 pixels around 267 across, 190
    // and 212 around 200 down. The gaps leave room for the ring being a polygon and slightly
    // turned.
    EXPECT_NE(c.Get(320, 240), 0u);
    EXPECT_NE(c.Get(320 + 255, 240), 0u);
    EXPECT_EQ(c.Get(320 + 280, 240), 0u);
    EXPECT_NE(c.Get(320, 240 + 190), 0u);
    EXPECT_EQ(c.Get(320, 240 + 212), 0u);
    // An outer radius of 500 scaled alike ends near 333 x 250, short of the corners, so these two
    // pixels show that the black goes on beyond the ring.
    EXPECT_EQ(c.Get(0, 0), 0u);
    EXPECT_EQ(c.Get(639, 479), 0u);
}

TEST_F(IrisTest, WipeTurnsOnceEvery128Frames) {
    Canvas c(16, 640, 480, 640);
    // Wipe returns a copy of the pixels, so the first picture survives the redraws on the same
    // canvas.
    const auto a = Wipe(c, -150, 3);
    EXPECT_EQ(Wipe(c, -150, 3 + 128), a);
    // Without this check a wipe that never turned would pass too.
    EXPECT_NE(Wipe(c, -150, 4), a);
}

} // namespace
} // namespace raster_test
