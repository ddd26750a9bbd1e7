// The polygon fillers of every depth hand whole blocks of eight or sixteen pixels to the vector
// unit when the processor has one; the picture must be the same bit for bit as the pixel-by-pixel
// loop draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/settings_state.h"
#include "raster/fillers.h"
#include "raster/palette.h"
#include "shell/shell_state.h"
#include "tests/raster/raster_fixture.h"

using namespace raster_test;

namespace {

struct Random {
    uint32_t state = 19438;
    uint32_t Next() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
    int32_t In(int32_t lo, int32_t hi) { return lo + int32_t(Next() % uint32_t(hi - lo + 1)); }
};

class WideSpanTest : public RasterTest {};

TEST_F(WideSpanTest, SamePicturesAsThePixelLoop) {
    InitColourRamps();
    if (!WideSpanFill) GTEST_SKIP() << "this processor has no vector unit for the fillers";
    Random rnd;
    for (int depth : {15, 16, 8}) {
        TestPage page(depth);
        // Every texel value occurs, keys included; at 15 bits also texels of a 16-bit page.
        const uint32_t key = depth == 8 ? 0 : depth == 15 ? 0x03E0 : 0x07C0;
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 256; ++u)
                page.Set(u, v, rnd.Next() % 7 == 0 ? key : rnd.Next() & (depth == 8 ? 0xFF : 0xFFFF));
        // A view inside a wider row, and one as wide as its rows, whose last blocks of a run meet
        // either end of a row; and rows narrower than a block of sixteen.
        struct Layout {
            int pitch, left, right;
        };
        for (const Layout layout : {Layout{80, 3, 66}, Layout{72, 0, 71}, Layout{14, 0, 13}}) {
            Canvas c(depth, std::min(72, layout.pitch), 40, layout.pitch);
            InitColourRamps();
            if (depth == 8) {
                // Every table of a palette of random colours, so that the look-ups differ texel by
                // texel.
                uint8_t palette[PALETTE_BYTES];
                for (uint8_t& channel : palette) channel = uint8_t(rnd.Next());
                InstallPalette(palette, PALETTE_BUILD_ALL);
            }
            SetView(layout.left, 2, layout.right, 37);
            std::vector<uint32_t> background(size_t(layout.pitch) * 40);
            for (uint32_t& p : background) p = rnd.Next() & 0xFFFF;
            for (int i = 0; i < 1500; ++i) {
                const Role role = ALL_ROLES[i % std::size(ALL_ROLES)];
                // A fifth of the polygons spread the page over several texels a pixel; a fifth stay
                // in a few texels, mostly inside one texel row across a block; a fifth keep one row
                // of texels (V the same at every corner) near a wrap of the page; a fifth take
                // coordinates at the ends of their range, with steps of many pages a pixel; a fifth
                // span the view with U under a texel every two pixels, rising or falling, and V
                // crossing a texel row now and then, for the long blocks of narrow runs.
                const int spread = i / 3 % 5;
                const int32_t rowV = rnd.In(-(300 << 16), 300 << 16);
                const int32_t nearU = (rnd.In(-2, 2) << 24) + rnd.In(-(40 << 16), 40 << 16);
                DrawListPrim prim{};
                for (DrawListVertex& v : prim.v) {
                    v.x = rnd.In(-30, 100);
                    v.y = rnd.In(-10, 50);
                    v.R = rnd.In(0, 2097151);
                    v.G = rnd.In(0, 2097151);
                    v.B = rnd.In(0, 2097151);
                    if (spread == 0) {
                        v.U = rnd.In(-(300 << 16), 300 << 16);
                        v.V = rnd.In(-(300 << 16), 300 << 16);
                    } else if (spread == 1) {
                        v.U = nearU + rnd.In(-(20 << 16), 20 << 16);
                        v.V = rowV + rnd.In(-(3 << 16), 3 << 16);
                    } else if (spread == 2) {
                        v.U = nearU + rnd.In(-(60 << 16), 60 << 16);
                        v.V = rowV;
                    } else if (spread == 4) {
                        v.x = rnd.Next() & 1 ? rnd.In(-30, 10) : rnd.In(60, 100);
                        v.U = nearU + rnd.In(-(30 << 16), 30 << 16);
                        v.V = rowV + rnd.In(-(2 << 16), 2 << 16);
                    } else {
                        v.U = rnd.Next() & 1 ? rnd.In(INT32_MIN, INT32_MIN / 2)
                                             : rnd.In(INT32_MAX / 2, INT32_MAX);
                        v.V = rnd.Next() % 3 ? rowV : rnd.In(INT32_MAX / 2, INT32_MAX);
                    }
                }
                prim.flags =
                    uint16_t((rnd.Next() & (PRIM_QUAD | PRIM_KEY)) | RoleLevel(role) << PRIM_LEVEL_SHIFT);
                GameSettings.Interlace = rnd.Next() % 5 == 0;
                std::vector<uint32_t> pictures[2];
                for (int wide = 0; wide < 2; ++wide) {
                    for (int y = 0; y < 40; ++y)
                        for (int x = 0; x < layout.pitch; ++x)
                            c.Set(x, y, background[size_t(y) * layout.pitch + x]);
                    WideSpanFill = wide != 0;
                    FillerFor(depth, role)(&prim);
                    pictures[wide] = c.Snapshot();
                }
                ASSERT_EQ(pictures[0], pictures[1])
                    << depth << "-bit " << RoleName(role) << " polygon " << i << ", rows of " << layout.pitch;
            }
        }
        GameSettings.Interlace = 0;
    }
}

// Polygons a few pixels across, whose runs are all short: every run of one to eight pixels, at
// either end of a row and of the view, clipped, keyed with key texels in most runs, interlaced.
TEST_F(WideSpanTest, TinyPolygonsAsThePixelLoop) {
    InitColourRamps();
    if (!WideSpanFill) GTEST_SKIP() << "this processor has no vector unit for the fillers";
    Random rnd{4711};
    constexpr int W = 40, H = 24;
    for (int depth : {15, 16, 8}) {
        TestPage page(depth);
        const uint32_t key = depth == 8 ? 0 : depth == 15 ? 0x03E0 : 0x07C0;
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 256; ++u)
                page.Set(u, v, rnd.Next() % 4 == 0 ? key : rnd.Next() & (depth == 8 ? 0xFF : 0xFFFF));
        // Rows as wide as the view, and wider.
        for (const int pitch : {W, W + 5}) {
            Canvas c(depth, W, H, pitch);
            InitColourRamps();
            SetView(0, 1, W - 1, H - 2);
            std::vector<uint32_t> background(size_t(pitch) * H);
            for (uint32_t& p : background) p = rnd.Next() & 0xFFFF;
            for (int i = 0; i < 3000; ++i) {
                const Role role = ALL_ROLES[i % std::size(ALL_ROLES)];
                const int size = 1 + i / 12 % 10;
                const int32_t x = rnd.In(-6, W + 4), y = rnd.In(-3, H + 2);
                DrawListPrim prim{};
                for (DrawListVertex& v : prim.v) {
                    v.x = x + rnd.In(0, size);
                    v.y = y + rnd.In(0, size);
                    v.U = rnd.In(-(300 << 16), 300 << 16);
                    v.V = rnd.Next() % 2 ? rnd.In(-(300 << 16), 300 << 16) : rnd.In(0, 3 << 16);
                    v.R = rnd.In(0, 2097151);
                    v.G = rnd.In(0, 2097151);
                    v.B = rnd.In(0, 2097151);
                }
                prim.flags =
                    uint16_t((rnd.Next() & (PRIM_QUAD | PRIM_KEY)) | RoleLevel(role) << PRIM_LEVEL_SHIFT);
                GameSettings.Interlace = rnd.Next() % 5 == 0;
                std::vector<uint32_t> pictures[2];
                for (int wide = 0; wide < 2; ++wide) {
                    for (int row = 0; row < H; ++row)
                        for (int col = 0; col < pitch; ++col)
                            c.Set(col, row, background[size_t(row) * pitch + col]);
                    WideSpanFill = wide != 0;
                    FillerFor(depth, role)(&prim);
                    pictures[wide] = c.Snapshot();
                }
                ASSERT_EQ(pictures[0], pictures[1])
                    << depth << "-bit " << RoleName(role) << " polygon " << i << ", rows of " << pitch;
            }
        }
        GameSettings.Interlace = 0;
    }
}

// The flat quad's wide stores continue the scalar fill's pattern: the colour's 32-bit word from each
// 4-byte boundary, the low half on a pixel before it and on the last one.
TEST_F(WideSpanTest, FlatQuadsFillAsThePixelLoopFills) {
    InitColourRamps();
    if (!WideSpanFill) GTEST_SKIP() << "this processor has no vector unit for the fillers";
    Random rnd;
    Canvas c(16, 150, 40, 151);
    SetView(1, 1, 147, 38);
    for (int i = 0; i < 300; ++i) {
        DrawListVertex v[4]{};
        for (DrawListVertex& p : v) p.x = rnd.In(-40, 190), p.y = rnd.In(-10, 50);
        const uint32_t colour = i % 2 ? 0x12345678u : 0x4321u * 0x10001u;
        std::vector<uint32_t> pictures[2];
        for (int wide = 0; wide < 2; ++wide) {
            c.Fill(0x77);
            WideSpanFill = wide != 0;
            S3D_DrawFlatQuad(&v[0], &v[1], &v[2], &v[3], colour);
            pictures[wide] = c.Snapshot();
        }
        ASSERT_EQ(pictures[0], pictures[1]) << "quad " << i;
    }
}

} // namespace
