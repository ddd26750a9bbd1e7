// The edge-by-edge walk of a polygon into a table of rows that the polygon fillers' row walk
// replaced, kept as the reference the row walk must match row for row, and the row walk's rows
// gathered into the same table. Shared by the walk's tests and the polygon fill fuzz harness.
#pragma once
#include <algorithm>
#include <climits>
#include <vector>

#include "raster/fill_core.h"

namespace reference_walk {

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
// The rows of the table, and whether the row walk handed them over top to bottom, each once,
// inside the clip.
struct Rows {
    std::vector<Row> row = std::vector<Row>(EDGETABLE_ROWS);
    bool inOrder = true;
    bool operator==(const Rows&) const = default;
};

inline void SetAttrs(int32_t* to, const Attrs& a) {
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
            Row& r = rows.row[size_t(y)];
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
    Rows rows;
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
    Rows rows;
    int32_t previous = INT32_MIN;
    fill::WalkPolygonRows<NA, Closed>(c, n, clip, [&](int32_t y, const fill::RowEnds& e) {
        if (y <= previous || y < clip.top || y > clip.bottom) {
            rows.inOrder = false;
            return;
        }
        previous = y;
        Row& r = rows.row[size_t(y)];
        r.used = true;
        r.leftX = e.left;
        r.rightX = e.right;
        SetAttrs(r.left, *e.leftAttrs);
        SetAttrs(r.right, *e.rightAttrs);
    });
    return rows;
}

} // namespace reference_walk
