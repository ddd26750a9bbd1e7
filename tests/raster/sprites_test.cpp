// Screen sprites: coverage, clipping, the modes chosen by the flags, the colour key, interlace and
// the faded sprites, on a coded test page.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/settings_state.h"
#include "raster/fillers.h"
#include "shell/shell_state.h"
#include "tests/raster/raster_fixture.h"

namespace raster_test {
namespace {

using SpriteTest = RasterTest;

// Draws screen sprites with the 8-, 15- and 16-bit fillers and compares the pixels left on a
// canvas with worked values or with a second drawing. A test builds a Canvas and a TestPage, makes
// a primitive with Sprite and hands it to a filler, often the one SpriteFor picks for the depth.
// The filler is given only that primitive: canvas, texels, view, interlace, fade level and vector
// switch reach it as shared state, so they must be set before the call. Where a test builds two
// canvases, the first picture must be drawn before the second canvas exists.
PrimFiller SpriteFor(int depth) {
    return depth == 8 ? S3D_BlitSprite8 : depth == 15 ? S3D_BlitSprite15 : S3D_BlitSprite16;
}
// The key is a value in the depth's own format: 0x03E0 is green 31 at 15 bits, 0x07C0 is green 62
// at 16 bits, with the lowest green bit clear.
uint32_t KeyFor(int depth) {
    return depth == 8 ? 0 : depth == 15 ? 0x03E0 : 0x07C0;
}

// A sprite from screen (x0, y0) to (x2, y2) with texels (u0, v0) to (u2, v2) at its corners.
DrawListPrim Sprite(int x0, int y0, int x2, int y2, int u0, int v0, int u2, int v2, uint16_t flags = 0) {
    // The corners run round the rectangle from the top left, so v[2] is the bottom right one,
    // holding x2, y2, u2 and v2.
    return MakePrim({{x0, y0, u0, v0}, {x2, y0, u2, v0}, {x2, y2, u2, v2}, {x0, y2, u0, v2}},
                    uint16_t(PRIM_SPRITE | flags));
}

// A pixel drawn in the background's own value is not counted, so callers need texels that differ
// from the background.
int CountWritten(const Canvas& c, uint32_t background) {
    int n = 0;
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) n += c.Get(x, y) != background;
    return n;
}

TEST_F(SpriteTest, CornersAtOnePointCoverTwoByTwoAtEveryDepth) {
    for (int depth : DEPTHS) {
        Canvas c(depth, 32, 32, 40);
        c.Fill(0xFF);
        TestPage page(depth);
        page.Fill(depth == 8 ? 5 : 0x1234);
        DrawListPrim p = Sprite(10, 10, 10, 10, 0, 0, 0, 0);
        SpriteFor(depth)(&p);
        // Four changed pixels in all, together with the four checked below, prove that nothing
        // else on the canvas changed.
        EXPECT_EQ(CountWritten(c, 0xFF), 4) << depth;
        for (int y = 10; y <= 11; ++y)
            for (int x = 10; x <= 11; ++x) EXPECT_NE(c.Get(x, y), 0xFFu) << depth;
        EXPECT_TRUE(c.GuardsIntact());
    }
}

TEST_F(SpriteTest, ClippedSpriteShowsTheTexelsOfTheUnclippedOne) {
    for (int depth : DEPTHS) {
        Canvas whole(depth, 64, 48, 64);
        TestPage page(depth);
        page.Code();
        // 40 x 30 pixels from 48 x 33 texels: fractional steps in both directions.
        DrawListPrim p = Sprite(2, 3, 42, 33, 10, 20, 58, 53);
        SpriteFor(depth)(&p);

        Canvas clipped(depth, 64, 48, 64);
        // The view cuts seven columns and eight rows off the sprite, so the texel walk has to
        // start further in. At about 48 / 40 = 1.2 texels a column, x = 9 shows a U near 10 + 7 *
        // 1.2 = 18.4, not 10.
        SetView(9, 11, 42, 40); // the right edge exactly on the sprite's last column
        SpriteFor(depth)(&p);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                // The left, top and right limits come from the view; the bottom one is the
                // sprite's own last row, 33, as the view reaches down to 40.
                const bool inside = x >= 9 && x <= 42 && y >= 11 && y <= 33;
                ASSERT_EQ(clipped.Get(x, y), inside ? whole.Get(x, y) : 0u) << depth << " " << x << "," << y;
            }
        // The comparison above would also pass if both drawings left out the last column; this
        // pixel shows that it is drawn.
        EXPECT_NE(clipped.Get(42, 20), 0u);
    }
}

TEST_F(SpriteTest, TwoColumnSpriteStartingOnTheRightClipEdgeWritesOneColumn) {
    Canvas c(16, 32, 16, 32);
    TestPage page(16);
    page.Fill(0x1111);
    SetView(0, 0, 20, 15);
    DrawListPrim p = Sprite(20, 2, 20, 5, 0, 0, 0, 0);
    S3D_BlitSprite16(&p);
    // Rows 2 to 5 in column 20 make four pixels; a column 21 drawn past the view would make eight.
    EXPECT_EQ(CountWritten(c, 0), 4);
    for (int y = 2; y <= 5; ++y) EXPECT_EQ(c.Get(20, y), 0x1111u);
}

TEST_F(SpriteTest, WhollyOutsideTheViewDrawsNothing) {
    Canvas c(16, 32, 32, 32);
    TestPage page(16);
    page.Fill(0x1111);
    SetView(8, 8, 23, 23);
    // The rectangles lie left of, right of, above and below the view, each ending or starting one
    // pixel outside it, so a limit wrong by one shows up in the count.
    for (const auto& r : {std::array{0, 0, 7, 30}, std::array{24, 0, 31, 30}, std::array{0, 0, 30, 7},
                          std::array{0, 24, 30, 31}}) {
        DrawListPrim p = Sprite(r[0], r[1], r[2], r[3], 0, 0, 255, 255);
        S3D_BlitSprite16(&p);
    }
    EXPECT_EQ(CountWritten(c, 0), 0);
}

// Flags select the mode, additive first; screen 0x4210 (16 in every channel at 15 bits) under
// texel 0x5294 (20 in every channel).
TEST_F(SpriteTest, FlagsSelectTheModeWithAdditiveFirst) {
    struct Case {
        uint16_t flags;
        uint16_t expect15;
        uint16_t expect16;
    };
    const uint16_t d15 = 0x4210, t15 = 0x5294; // 16,16,16 and 20,20,20
    const uint16_t d16 = 0x8410, t16 = 0xA514; // 16,32,16 and 20,40,20 at 16 bits
    // Half mode halves both words and adds them. The mask drops the bit that each channel's shift
    // pushes into its neighbour: at 15 bits 0x2108 + 0x294A = 0x4A52, which is 18 in every
    // channel, the mean of 16 and 20. Adding gives 36, above the limit of 31, and subtracting the
    // texel from the screen gives -4, held at 0.
    const Case cases[] = {
        {0, t15, t16},
        {PRIM_ADD, 0x7FFF, 0xFFFF},            // every channel clamps
        {PRIM_SUB, 0, 0},                      // every channel below a unit
        {PRIM_SUB | PRIM_ADD, 0x7FFF, 0xFFFF}, // additive wins
        {PRIM_HALF, uint16_t(((d15 >> 1) & 0x3DEF) + ((t15 >> 1) & 0x3DEF)),
         uint16_t(((d16 >> 1) & 0x7BEF) + ((t16 >> 1) & 0x7BEF))},
        {uint16_t(PRIM_HALF | PRIM_SUB), 0, 0}, // subtractive before half
    };
    for (const Case& k : cases)
        for (int depth : {15, 16}) {
            Canvas c(depth, 8, 8, 8);
            c.Fill(0);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) c.Set(x, y, depth == 15 ? d15 : d16);
            TestPage page(depth);
            page.Fill(depth == 15 ? t15 : t16);
            DrawListPrim p = Sprite(1, 1, 3, 3, 0, 0, 4, 4, k.flags);
            SpriteFor(depth)(&p);
            EXPECT_EQ(c.Get(2, 2), depth == 15 ? k.expect15 : k.expect16)
                << "flags " << k.flags << " depth " << depth;
            // The sprite starts at (1, 1), so this corner must keep the background in every mode.
            EXPECT_EQ(c.Get(0, 0), depth == 15 ? d15 : d16);
        }
}

TEST_F(SpriteTest, SubtractiveKeepsChannelsAboveOneUnit) {
    Canvas c(16, 4, 4, 4);
    c.Set(1, 1, 0xFFFF);
    TestPage page(16);
    page.Fill(0x0841); // one unit in every channel
    DrawListPrim p = Sprite(1, 1, 1, 1, 0, 0, 0, 0, PRIM_SUB);
    S3D_BlitSprite16(&p);
    // No channel borrows from the next, so subtracting whole words equals subtracting by channel:
    // 31, 63, 31 less 1, 2, 1 leaves 30, 61, 30.
    EXPECT_EQ(c.Get(1, 1), 0xFFFFu - 0x0841u);
}

TEST_F(SpriteTest, EightBitModesUseThePaletteTables) {
    InstallGreyPalette();
    struct Case {
        uint16_t flags;
        const uint8_t* table;
        // Tells which index picks the row of 256 entries. Subtraction is not symmetric, so the
        // order of screen and texel matters.
        bool screenFirst;
    };
    const Case cases[] = {
        {PRIM_ADD, AddTable, false}, {PRIM_SUB, SubTable, true}, {PRIM_HALF, BlendTables[2], false}};
    for (const Case& k : cases) {
        Canvas c(8, 8, 8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) c.Set(x, y, GreyIndex(96));
        TestPage page(8);
        page.Fill(GreyIndex(200));
        DrawListPrim p = Sprite(1, 1, 2, 2, 0, 0, 4, 4, k.flags);
        S3D_BlitSprite8(&p);
        const int d = GreyIndex(96), t = GreyIndex(200);
        // The subtractive table takes the screen pixel as its row and the texel as its column; the
        // other two take the texel as the row.
        EXPECT_EQ(c.Get(1, 1), k.table[k.screenFirst ? d * 256 + t : t * 256 + d]) << k.flags;
    }
}

TEST_F(SpriteTest, KeyTexelLeavesTheScreenInEveryMode) {
    InstallGreyPalette();
    for (int depth : DEPTHS)
        for (uint16_t flags : {uint16_t(0), PRIM_HALF, PRIM_ADD, PRIM_SUB}) {
            Canvas c(depth, 8, 8, 8);
            // The background differs from the key at each depth, so a key texel copied to the
            // screen would be counted.
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) c.Set(x, y, depth == 8 ? 7 : 0x2345);
            TestPage page(depth);
            page.Fill(KeyFor(depth));
            DrawListPrim p = Sprite(0, 0, 7, 7, 0, 0, 255, 255, flags);
            SpriteFor(depth)(&p);
            EXPECT_EQ(CountWritten(c, depth == 8 ? 7 : 0x2345), 0) << depth << " " << flags;
        }
}

TEST_F(SpriteTest, InterlaceSkipsOddRowsButKeepsTheTextureRows) {
    for (int depth : DEPTHS) {
        TestPage page(depth);
        page.Code();
        Canvas full(depth, 16, 16, 16);
        // V moves by some 23 texels a row, so neighbouring rows show different texels and a row
        // drawn from the wrong V is noticed.
        DrawListPrim p = Sprite(2, 4, 9, 8, 0, 0, 77, 93); // five rows high from an even row
        SpriteFor(depth)(&p);
        Canvas laced(depth, 16, 16, 16);
        GameSettings.Interlace = 1;
        SpriteFor(depth)(&p);
        // The next depth draws its full picture first, which needs interlace off again.
        GameSettings.Interlace = 0;
        int rows = 0;
        for (int y = 0; y < 16; ++y) {
            bool any = false;
            for (int x = 0; x < 16; ++x) {
                // A drawn row must match the same row of the full picture. If V advanced only on
                // drawn rows, row 6 would show the texels of row 5.
                const uint32_t expect = (y & 1) ? 0 : full.Get(x, y);
                ASSERT_EQ(laced.Get(x, y), expect) << depth << " " << x << "," << y;
                any |= laced.Get(x, y) != 0;
            }
            rows += any;
        }
        // Rows 4, 6 and 8 remain of rows 4 to 8; the count also fails if both pictures are empty.
        EXPECT_EQ(rows, 3) << depth;
    }
}

TEST_F(SpriteTest, FadedSpritesDarkenByTheFadeLevelAndIgnoreFlags) {
    struct Case {
        int depth;
        int32_t level;
        uint16_t texel, expect;
    };
    // Eight levels take one unit off a five-bit channel and two off the six-bit green. Level -256
    // takes off 32 and 64, more than the largest channel values 31 and 63, so even white ends at
    // 0.
    const Case cases[] = {
        {15, 0, 0x5294, 0x5294},   {15, -256, 0x5294, 0},
        {15, -80, 0x5294, 0x294A}, // 10 units off every channel: 20 -> 10
        {16, 0, 0xA514, 0xA514},   {16, -256, 0xFFFF, 0},
        {16, -80, 0xA514, 0x528A}, // red and blue lose 10, green 20: 20,40,20 -> 10,20,10
    };
    for (const Case& k : cases) {
        Canvas c(k.depth, 8, 8, 8);
        TestPage page(k.depth);
        page.Fill(k.texel);
        // Pixel (1, 0) shows this texel: 4 texels over 3 pixels make a step of about 1.33, which
        // still falls in texel 1.
        page.Set(1, 0, KeyFor(k.depth));
        c.Fill(0x7777);
        FadeLevel = k.level;
        GameSettings.Interlace = 1; // the faded sprites draw every row
        DrawListPrim p = Sprite(0, 0, 3, 3, 0, 0, 4, 4, PRIM_ADD);
        (k.depth == 15 ? S3D_BlitSpriteFaded15 : S3D_BlitSpriteFaded16)(&p);
        // This pixel lies on an odd row, which interlace would skip, and an additive draw would
        // mix in the 0x7777 background.
        EXPECT_EQ(c.Get(0, 1), k.expect) << k.depth << " " << k.level;
        EXPECT_EQ(c.Get(1, 0), 0x7777u) << "key texel";
    }
    FadeLevel = 0;
}

TEST_F(SpriteTest, PagePastTheTableOrNotLoadedDrawsNothing) {
    for (int depth : DEPTHS) {
        Canvas c(depth, 16, 16, 16);
        TestPage page(depth, 1);
        page.Fill(depth == 8 ? 5 : 0x1234);
        // None of these numbers is page 1, the one filled above, so a written pixel would mean
        // texels taken from somewhere else.
        for (uint8_t number : {uint8_t(0), uint8_t(33), uint8_t(255)}) {
            DrawListPrim p = Sprite(0, 0, 8, 8, 0, 0, 255, 255);
            p.page = number;
            SpriteFor(depth)(&p);
        }
        EXPECT_EQ(CountWritten(c, 0), 0) << depth;
    }
}

// The vector blits against the pixel loop, over random sprites in every 15- and 16-bit mode:
// magnified, minified and mirrored steps, wrapping page coordinates, rows shorter and longer than
// eight pixels, clipping on every side, frequent key texels and interlace.
TEST_F(SpriteTest, VectorBlitsDrawWhatThePixelLoopDraws) {
    InitColourRamps();
    // This has to be read before the loop below, which overwrites it. Each round ends with it set
    // to true, the value it had here.
    if (!WideSpanFill) GTEST_SKIP() << "this processor has no vector unit for the fillers";
    uint32_t seed = 4242;
    auto next = [&seed](uint32_t range) {
        // The seed is fixed, so the sequence repeats on every run. The low eight bits are dropped
        // because they repeat after short periods in a generator of this kind.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % range);
    };
    for (int depth : {15, 16}) {
        TestPage page(depth);
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 256; ++u)
                page.Set(u, v, next(6) == 0 ? KeyFor(depth) : uint32_t(next(0x10000)));
        constexpr int W = 120, H = 60;
        // Rows of 123 pixels take 246 bytes, not a multiple of 16, so row starts shift against the
        // vector unit's alignment from row to row.
        Canvas c(depth, W, H, W + 3);
        for (int round = 0; round < 300; ++round) {
            const uint16_t flags = std::array<uint16_t, 4>{0, PRIM_HALF, PRIM_ADD, PRIM_SUB}[size_t(next(4))];
            // The left edge falls between -10 and 129 and the top between -5 and 64, so some
            // sprites cross an edge of the canvas and some miss it altogether.
            const int x0 = next(W + 20) - 10, y0 = next(H + 10) - 5;
            const int x2 = x0 + next(60), y2 = y0 + next(20);
            // Texel ends up to four page widths apart either way: steps from tiny to several texels.
            const int u0 = next(256), v0 = next(256);
            const int u2 = u0 + (next(2) ? next(64) : next(2048) - 1024), v2 = v0 + next(512) - 256;
            DrawListPrim p = Sprite(x0, y0, x2, y2, u0, v0, u2, v2, flags);
            p.v[2].U += next(0x10000); // a step that is not a whole fraction of a texel
            // Each edge moves in by 0 to 7 pixels, which changes where clipped runs start and end
            // against blocks of eight.
            SetView(next(8), next(8), W - 1 - next(8), H - 1 - next(8));
            GameSettings.Interlace = next(4) == 0;
            std::vector<uint32_t> background(size_t(W) * H);
            for (uint32_t& b : background) b = uint32_t(next(0x10000));
            std::vector<uint32_t> pictures[2];
            for (int wide = 0; wide < 2; ++wide) {
                // Both drawings need the same background: the blending modes read the screen, and
                // key texels leave it showing, so the first picture would otherwise leak into the
                // second.
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) c.Set(x, y, background[size_t(y) * W + x]);
                WideSpanFill = wide != 0;
                SpriteFor(depth)(&p);
                pictures[wide] = c.Snapshot();
            }
            ASSERT_EQ(pictures[0], pictures[1])
                << "depth " << depth << " round " << round << " flags " << flags;
            ASSERT_TRUE(c.GuardsIntact());
        }
    }
    GameSettings.Interlace = 0;
}

} // namespace
} // namespace raster_test
