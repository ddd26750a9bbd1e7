// The row walk every polygon filler shares must find, row for row, the same two ends with the same
// attributes as the edge-by-edge walk into a row table that it replaced, kept here as the
// reference: ties keep the earlier edge, x is clamped to 32 bits after a 64-bit walk, interlace
// leaves out the odd rows, the top clip advances an edge by whole steps, the last row is in or out
// by the coverage, and non-convex, self-crossing and degenerate polygons walk as any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "core/settings_state.h"
#include "raster/fill_core.h"
#include "tests/raster/raster_fixture.h"

namespace {

using fill::ATTR_NONE;
using fill::ATTR_UV;
using fill::ATTR_UVRGB;
using fill::Attrs;
using fill::Clip;
using fill::Corner;

// One row's ends as either walk leaves them.
struct Row {
    bool used = false;
    int32_t leftX = 0, rightX = 0;
    int32_t left[ATTR_UVRGB] = {}, right[ATTR_UVRGB] = {};
    bool operator==(const Row&) const = default;
};
using Rows = std::vector<Row>;

void SetAttrs(int32_t* to, const Attrs& a) {
    const int32_t v[ATTR_UVRGB] = {a.u, a.v, a.r, a.g, a.b};
    std::copy(v, v + ATTR_UVRGB, to);
}

// The reference: every edge in turn walked into the table, whose rows are cleared first; the first
// edge on a row sets both ends, a later one the left end if further left, else the right end if
// further right.
template <int NA, bool Closed>
void ReferenceEdge(const Corner& P, const Corner& Q, const Clip& clip, bool interlace, Rows& rows) {
    if (P.y == Q.y) return;
    const Corner& A = P.y < Q.y ? P : Q;
    const Corner& B = P.y < Q.y ? Q : P;
    if (A.y > clip.bottom || B.y < clip.top) return;
    const int64_t dy = int64_t(B.y) - A.y;
    const int64_t dx10 = (int64_t(B.x) - A.x) * 1024;
    int64_t xStep;
    int32_t d[ATTR_UVRGB] = {};
    if (dy <= INT32_MAX && dx10 >= INT32_MIN && dx10 <= INT32_MAX) {
        const fill::Divisor divisor{int32_t(dy)};
        xStep = divisor.Divide(int32_t(dx10));
        for (int i = 0; i < NA; ++i) d[i] = divisor.Divide(B.a[i] - A.a[i]);
    } else {
        xStep = dx10 / dy;
        for (int i = 0; i < NA; ++i) d[i] = int32_t((int64_t(B.a[i]) - A.a[i]) / dy);
    }
    int64_t x = int64_t(A.x) * 1024 + 512;
    int32_t a[ATTR_UVRGB] = {};
    for (int i = 0; i < NA; ++i) a[i] = A.a[i];
    int32_t y = A.y;
    if (y < clip.top) {
        const int64_t k = int64_t(clip.top) - y;
        x += k * xStep;
        for (int i = 0; i < NA; ++i) a[i] += int32_t(k * d[i]);
        y = clip.top;
    }
    int32_t last = Closed ? std::min(B.y, clip.bottom) : std::min(B.y - 1, clip.bottom);
    if (last < y) last = y;
    for (;;) {
        if (!(interlace && (y & 1))) {
            Row& r = rows[size_t(y)];
            const int32_t xi = fill::ClampTo32(x);
            if (!r.used) {
                r.used = true;
                r.leftX = r.rightX = xi;
                std::copy(a, a + ATTR_UVRGB, r.left);
                std::copy(a, a + ATTR_UVRGB, r.right);
            } else if (xi < r.leftX) {
                r.leftX = xi;
                std::copy(a, a + ATTR_UVRGB, r.left);
            } else if (xi > r.rightX) {
                r.rightX = xi;
                std::copy(a, a + ATTR_UVRGB, r.right);
            }
        }
        if (y == last) break;
        x += xStep;
        for (int i = 0; i < NA; ++i) a[i] += d[i];
        ++y;
    }
}

template <int NA, bool Closed> Rows ReferenceWalk(const Corner* c, int n, const Clip& clip, bool interlace) {
    Rows rows(EDGETABLE_ROWS);
    int32_t minY = c[0].y, maxY = c[0].y;
    for (int i = 1; i < n; ++i) {
        minY = std::min(minY, c[i].y);
        maxY = std::max(maxY, c[i].y);
    }
    if (std::max(minY, clip.top) > std::min(maxY, clip.bottom)) return rows;
    for (int i = 0; i < n; ++i) ReferenceEdge<NA, Closed>(c[i], c[(i + 1) % n], clip, interlace, rows);
    return rows;
}

template <int NA, bool Closed> Rows RowWalk(const Corner* c, int n, const Clip& clip) {
    Rows rows(EDGETABLE_ROWS);
    int32_t previous = INT32_MIN;
    fill::WalkPolygonRows<NA, Closed>(c, n, clip, [&](int32_t y, const fill::RowEnds& e) {
        // Rows come top to bottom, each once, inside the clip.
        EXPECT_GT(y, previous);
        EXPECT_GE(y, clip.top);
        EXPECT_LE(y, clip.bottom);
        previous = y;
        Row& r = rows.at(size_t(y));
        r.used = true;
        r.leftX = e.left;
        r.rightX = e.right;
        SetAttrs(r.left, *e.leftAttrs);
        SetAttrs(r.right, *e.rightAttrs);
    });
    return rows;
}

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
        for (size_t y = 0; y < want.size(); ++y) {
            if (want[y] == got[y]) continue;
            ADD_FAILURE() << "case " << i << " of seed " << seed << ", " << n << " corners, row " << y
                          << ": used " << got[y].used << " for " << want[y].used << ", x " << got[y].leftX
                          << ".." << got[y].rightX << " for " << want[y].leftX << ".." << want[y].rightX;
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
