// The row walk every polygon filler shares must find, row for row, the same two ends with the same
// attributes as the edge-by-edge walk into a row table that it replaced (reference_walk.h): ties keep the
// earlier edge, x is clamped to 32 bits after a 64-bit walk, interlace leaves out the odd rows, the top clip
// advances an edge by whole steps, the last row is in or out by the coverage, and non-convex, self-crossing
// and degenerate polygons walk as any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "core/settings_state.h"
#include "raster/fill_core.h"
#include "tests/raster/raster_fixture.h"
#include "tests/raster/reference_walk.h"

namespace {

using fill::ATTR_NONE;
using fill::ATTR_UV;
using fill::ATTR_UVRGB;
using fill::Clip;
using fill::Corner;
using reference_walk::ReferenceWalk;
using reference_walk::Rows;
using reference_walk::RowWalk;

struct Random {
    uint32_t state;
    uint32_t Next() {
        state = state * 1103515245u + 12345u;
        return (state >> 8) ^ (state << 24);
    }
    int32_t In(int32_t lo, int32_t hi) {
        return int32_t(int64_t(lo) + int64_t(Next() % uint32_t(int64_t(hi) - lo + 1)));
    }
};

// A coordinate: mostly near the view, some far outside it, some at the ends of the 32-bit range.
int32_t Coordinate(Random& rnd, int32_t size) {
    switch (rnd.Next() % 8) {
    case 0:
        return rnd.In(-40000, 40000);
    case 1:
        return int32_t(rnd.Next() << 1);
    case 2:
        return rnd.Next() % 2 ? INT32_MAX - rnd.In(0, 3) : INT32_MIN + rnd.In(0, 3);
    default:
        return rnd.In(-8, size + 8);
    }
}

int32_t Attribute(Random& rnd, int i) {
    if (rnd.Next() % 8 == 0)
        return i < 2 ? rnd.In(-fill::UV_LIMIT, fill::UV_LIMIT) : rnd.In(0, fill::LIGHT_MAX);
    return i < 2 ? rnd.In(-(300 << 16), 300 << 16) : rnd.In(0, 31 << 16);
}

// A polygon of n corners: scattered, tiny (inside a few pixels), with repeated corners, or with
// level edges.
void MakeCorners(Random& rnd, Corner* c, int n, int32_t width, int32_t height) {
    const uint32_t kind = rnd.Next() % 5;
    const int32_t cx = rnd.In(-4, width + 4), cy = rnd.In(-4, height + 4);
    for (int i = 0; i < n; ++i) {
        if (kind == 0) {
            c[i].x = cx + rnd.In(-3, 3);
            c[i].y = cy + rnd.In(-3, 3);
        } else {
            c[i].x = Coordinate(rnd, width);
            c[i].y = Coordinate(rnd, height);
        }
        for (int a = 0; a < ATTR_UVRGB; ++a) c[i].a[a] = Attribute(rnd, a);
    }
    if (kind == 1) c[rnd.Next() % n] = c[rnd.Next() % n];
    if (kind == 2) c[rnd.Next() % n].y = c[rnd.Next() % n].y;
}

// The clip: the whole table, a small view inside it, one reaching past the table's rows or above
// row 0, or an empty one.
Clip MakeClip(Random& rnd, int32_t& width, int32_t& height) {
    Clip c{};
    switch (rnd.Next() % 6) {
    case 0:
        c = Clip{0, 0, 639, EDGETABLE_ROWS - 1, 0, 0};
        break;
    case 1:
        c = Clip{rnd.In(-5, 5), rnd.In(-20, 3), rnd.In(30, 60), rnd.In(700, 900), 0, 0};
        break;
    case 2:
        c = Clip{5, 30, 4, 29, 0, 0};
        break;
    default:
        c.left = rnd.In(0, 40);
        c.top = rnd.In(0, 40);
        c.right = c.left + rnd.In(0, 40);
        c.bottom = c.top + rnd.In(0, 40);
    }
    c.top = std::max<int32_t>(c.top, 0);
    c.bottom = std::min<int32_t>(c.bottom, EDGETABLE_ROWS - 1);
    c.left10 = c.left << 10;
    c.right10 = ((c.right + 1) << 10) - 1;
    width = std::max(c.right, 8);
    height = std::max(c.bottom, 8);
    return c;
}

class PolygonWalkTest : public raster_test::RasterTest {};

template <int NA, bool Closed> void CompareWalks(uint32_t seed, int cases) {
    Random rnd{seed};
    for (int i = 0; i < cases; ++i) {
        int32_t width, height;
        const Clip clip = MakeClip(rnd, width, height);
        const bool interlace = rnd.Next() % 3 == 0;
        GameSettings.Interlace = interlace;
        const int n = rnd.Next() % 2 ? 4 : 3;
        Corner c[4];
        MakeCorners(rnd, c, n, width, height);
        const Rows want = ReferenceWalk<NA, Closed>(c, n, clip, interlace);
        const Rows got = RowWalk<NA, Closed>(c, n, clip);
        ASSERT_TRUE(got.inOrder) << "case " << i << " of seed " << seed;
        for (size_t y = 0; y < want.row.size(); ++y) {
            const reference_walk::Row &w = want.row[y], &g = got.row[y];
            if (w == g) continue;
            ADD_FAILURE() << "case " << i << " of seed " << seed << ", " << n << " corners, row " << y
                          << ": used " << g.used << " for " << w.used << ", x " << g.leftX << ".." << g.rightX
                          << " for " << w.leftX << ".." << w.rightX;
            return;
        }
    }
}

TEST_F(PolygonWalkTest, RowsAsTheEdgeByEdgeWalkLeavesThem) {
    CompareWalks<ATTR_UVRGB, true>(1, 20000);
    CompareWalks<ATTR_UVRGB, false>(2, 20000);
    CompareWalks<ATTR_UV, true>(3, 8000);
    CompareWalks<ATTR_UV, false>(4, 8000);
    CompareWalks<ATTR_NONE, true>(5, 8000);
}

// Hand-picked shapes where the order of the edges decides an end: a bow tie whose edges cross, a
// quad folded back over itself, a triangle flattened onto one row, corners on one point, and an
// edge clipped at the top onto its lower row.
TEST_F(PolygonWalkTest, TiesAndFoldsKeepTheEarlierEdge) {
    const Clip clip{0, 4, 63, 47, 0, (64 << 10) - 1};
    struct Shape {
        const char* name;
        int n;
        int32_t xy[8];
    };
    const Shape shapes[] = {
        {"bow tie", 4, {2, 2, 30, 30, 30, 2, 2, 30}},
        {"folded quad", 4, {10, 5, 40, 20, 5, 20, 40, 5}},
        {"flat triangle", 3, {3, 9, 20, 9, 11, 9}},
        {"one point", 3, {7, 7, 7, 7, 7, 7}},
        {"two corners on a point", 4, {5, 6, 5, 6, 30, 40, 1, 20}},
        {"clipped onto the lower row", 3, {0, 0, 20, 4, 40, 0}},
        {"vertical edges", 4, {10, 10, 10, 30, 10, 20, 10, 40}},
    };
    for (const Shape& s : shapes) {
        Corner c[4]{};
        for (int i = 0; i < s.n; ++i) {
            c[i].x = s.xy[2 * i];
            c[i].y = s.xy[2 * i + 1];
            for (int a = 0; a < ATTR_UVRGB; ++a) c[i].a[a] = (i + 1) * (a + 3) << 16;
        }
        for (const bool interlace : {false, true}) {
            GameSettings.Interlace = interlace;
            EXPECT_EQ((RowWalk<ATTR_UVRGB, true>(c, s.n, clip)),
                      (ReferenceWalk<ATTR_UVRGB, true>(c, s.n, clip, interlace)))
                << s.name << (interlace ? ", interlaced" : "");
            EXPECT_EQ((RowWalk<ATTR_UVRGB, false>(c, s.n, clip)),
                      (ReferenceWalk<ATTR_UVRGB, false>(c, s.n, clip, interlace)))
                << s.name << " half-open" << (interlace ? ", interlaced" : "");
        }
    }
}

} // namespace
