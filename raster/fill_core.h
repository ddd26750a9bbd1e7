// The scan converter every polygon filler shares. A polygon's edges are walked down the screen
// together; each row's leftmost and rightmost crossing, with its attributes, gives the span drawn
// through a pixel operation before the walk moves on. Integer fixed point, affine, no depth buffer.
//
// Internal to the rasteriser: included by the filler files of each depth only.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/tpage_state.h"
#include "raster/raster_state.h"

namespace fill {

// Closed coverage draws both ends of every edge and span; half-open leaves out the bottom row of
// each edge and the right end of each span, so polygons sharing an edge never touch a pixel twice;
// checkerboard is closed coverage that writes only pixels where x and y have the same parity.
enum class Cover { Closed, HalfOpen, Checker };

// Interpolated attributes: none (flat), U and V (unlit), U, V, R, G and B (lit).
constexpr int ATTR_NONE = 0;
constexpr int ATTR_UV = 2;
constexpr int ATTR_UVRGB = 5;

constexpr int32_t LIGHT_MAX = 2097151;
// Texture coordinates are kept this far inside the 32-bit range (16 times the page size either
// way, far beyond any wrap a producer uses), so that no sum or difference of them can overflow.
constexpr int32_t UV_LIMIT = 1 << 28;

struct Corner {
    int32_t x;
    int32_t y;
    int32_t a[ATTR_UVRGB]; // U, V, R, G, B
};

struct Attrs {
    int32_t u, v, r, g, b;
};

// The view's clip rectangle, bounded to the rows EdgeTable has (the tallest screen drawn).
struct Clip {
    int32_t left, top, right, bottom;
    int32_t left10, right10;
};

inline Clip CurrentClip() {
    Clip c;
    c.left = ViewClipLeft;
    c.right = ViewClipRight;
    c.top = std::max<int32_t>(ViewClipTop, 0);
    c.bottom = std::min<int32_t>(ViewClipBottom, EDGETABLE_ROWS - 1);
    c.left10 = ViewClipLeft10;
    c.right10 = ViewClipRight10;
    return c;
}

inline int32_t ClampTo32(int64_t x) {
    return static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
}

// Truncating division by a span width or edge height without a divide: ceil(2^62 / n) times |a|,
// shifted back, is exact for every |a| <= 2^31 and 1 <= n < 2^31 (the error stays below 2^-31,
// less than the distance 1/n of a non-integer quotient from the next integer).
constexpr int RECIPROCAL_COUNT = 4096;
struct ReciprocalTable {
    uint64_t m[RECIPROCAL_COUNT];
};
constexpr ReciprocalTable MakeReciprocals() {
    ReciprocalTable t{};
    for (uint64_t n = 1; n < RECIPROCAL_COUNT; ++n) t.m[n] = ((uint64_t(1) << 62) + n - 1) / n;
    return t;
}
inline constexpr ReciprocalTable RECIPROCALS = MakeReciprocals();

struct Divisor {
    int32_t n;
    uint64_t m; // 0 when n is past the table: divide
    explicit Divisor(int32_t divisor)
        : n(divisor), m(divisor < RECIPROCAL_COUNT ? RECIPROCALS.m[divisor] : 0) {}
    __attribute__((always_inline)) int32_t Divide(int32_t a) const {
        if (!m) return a / n;
        const uint32_t s = uint32_t(a >> 31);
        const uint32_t magnitude = (uint32_t(a) ^ s) - s;
        // The magnitude moved up by two bits makes the quotient the high word of the product.
        const uint32_t q = uint32_t((static_cast<unsigned __int128>(uint64_t(magnitude) << 2) * m) >> 64);
        return int32_t((q ^ s) - s);
    }
};

// The prim's page, or null when the page number is past the table or the page is not loaded.
inline const uint8_t* PrimPage(const DrawListPrim* prim) {
    return prim->page < SOFTTPAGE_COUNT ? SoftTPages[prim->page] : nullptr;
}

template <int NA> inline void LoadCorner(const DrawListVertex& v, Corner& c) {
    c.x = v.x;
    c.y = v.y;
    if constexpr (NA >= ATTR_UV) {
        c.a[0] = std::clamp(v.U, -UV_LIMIT, UV_LIMIT);
        c.a[1] = std::clamp(v.V, -UV_LIMIT, UV_LIMIT);
    }
    if constexpr (NA == ATTR_UVRGB) {
        // Light outside its range would index past the ramps and light tables.
        c.a[2] = std::clamp(v.R, 0, LIGHT_MAX);
        c.a[3] = std::clamp(v.G, 0, LIGHT_MAX);
        c.a[4] = std::clamp(v.B, 0, LIGHT_MAX);
    }
}

// The attributes of a corner: U, V and, when lit, R, G, B.
template <int NA> inline Attrs CornerAttrs(const Corner& c) {
    Attrs a{};
    if constexpr (NA >= ATTR_UV) a.u = c.a[0], a.v = c.a[1];
    if constexpr (NA == ATTR_UVRGB) a.r = c.a[2], a.g = c.a[3], a.b = c.a[4];
    return a;
}

// a += k x d for the attributes in use (k x d never exceeds the difference of two corners).
template <int NA, typename K> inline void Advance(Attrs& a, const Attrs& d, K k) {
    if constexpr (NA >= ATTR_UV) a.u += int32_t(k * d.u), a.v += int32_t(k * d.v);
    if constexpr (NA == ATTR_UVRGB) a.r += int32_t(k * d.r), a.g += int32_t(k * d.g), a.b += int32_t(k * d.b);
}

// divide(B - A) for each attribute in use, 0 for the others.
template <int NA, class Divide> inline Attrs AttrSteps(const Corner& A, const Corner& B, Divide divide) {
    Attrs d{};
    if constexpr (NA >= ATTR_UV) d.u = divide(B.a[0] - A.a[0]), d.v = divide(B.a[1] - A.a[1]);
    if constexpr (NA == ATTR_UVRGB)
        d.r = divide(B.a[2] - A.a[2]), d.g = divide(B.a[3] - A.a[3]), d.b = divide(B.a[4] - A.a[4]);
    return d;
}

// One edge as the row walk steps it: rows first..last, x carried in 64 bits so that vertices far
// outside the view cannot overflow the walk, the attributes stepped with it.
template <int NA> struct EdgeWalk {
    int64_t x, xStep;
    Attrs a, d;
    int32_t first, last;
};

// Sets up the walk of edge P-Q from its upper end. False when it is level or crosses no row of the
// view.
template <int NA, bool Closed>
__attribute__((always_inline)) inline bool StartEdge(const Corner& P, const Corner& Q, const Clip& clip,
                                                     EdgeWalk<NA>& e) {
    if (P.y == Q.y) return false;
    const Corner& A = P.y < Q.y ? P : Q;
    const Corner& B = P.y < Q.y ? Q : P;
    if (A.y > clip.bottom || B.y < clip.top) return false;

    const int64_t dy = int64_t(B.y) - A.y;
    const int64_t dx10 = (int64_t(B.x) - A.x) * 1024;
    // The steps go straight into their fields: gathered in an array first, they would be stored
    // one by one and read back together, which the processor cannot forward.
    if (dy <= INT32_MAX && dx10 >= INT32_MIN && dx10 <= INT32_MAX) {
        const Divisor n{int32_t(dy)};
        e.xStep = n.Divide(int32_t(dx10));
        e.d = AttrSteps<NA>(A, B, [n](int32_t diff) { return n.Divide(diff); });
    } else {
        e.xStep = dx10 / dy;
        e.d = AttrSteps<NA>(A, B, [dy](int32_t diff) { return int32_t(diff / dy); });
    }

    e.x = int64_t(A.x) * 1024 + 512;
    e.a = CornerAttrs<NA>(A);
    int32_t y = A.y;
    if (y < clip.top) {
        const int64_t k = int64_t(clip.top) - y;
        e.x += k * e.xStep;
        Advance<NA>(e.a, e.d, k);
        y = clip.top;
    }
    // The first row is always visited, also when the top clip has moved it onto B's row.
    int32_t last = Closed ? std::min(B.y, clip.bottom) : std::min(B.y - 1, clip.bottom);
    if (last < y) last = y;
    e.first = y;
    e.last = last;
    return true;
}

// The ends of one row of a polygon: the leftmost and rightmost crossing with their attributes.
struct RowEnds {
    int32_t left, right; // x in 1/1024 of a pixel
    const Attrs* leftAttrs;
    const Attrs* rightAttrs;
};

// Walks the N edges of a polygon (corner i to corner i + 1, the last back to the first) down the
// rows of the view and hands each row some edge crosses to row(y, ends), top to bottom. The first
// edge to cross a row gives both ends; a later one replaces the left end when it lies further left,
// otherwise the right end when it lies further right, so ties keep the earlier edge. Interlace
// leaves out the odd rows. Nothing is drawn when no corner row lies in the view.
template <int NA, bool Closed, int N, class Row>
inline void WalkRows(const Corner* c, const Clip& clip, Row row) {
    int32_t minY = c[0].y, maxY = c[0].y;
    for (int i = 1; i < N; ++i) {
        minY = std::min(minY, c[i].y);
        maxY = std::max(maxY, c[i].y);
    }
    if (std::max(minY, clip.top) > std::min(maxY, clip.bottom)) return;
    // An edge that crosses no row of the view keeps an empty range and is never visited.
    EdgeWalk<NA> e[N];
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    for (int i = 0; i < N; ++i) {
        if (StartEdge<NA, Closed>(c[i], c[i + 1 == N ? 0 : i + 1], clip, e[i])) {
            top = std::min(top, e[i].first);
            bottom = std::max(bottom, e[i].last);
        } else {
            e[i].first = INT32_MAX;
            e[i].last = INT32_MIN;
        }
    }
    if (top > bottom) return;
    const bool interlace = GameSettings.Interlace != 0;
    for (int32_t y = top;; ++y) {
        if (!(interlace && (y & 1))) {
            int li = -1, ri = 0;
            int32_t lx = 0, rx = 0;
#pragma GCC unroll 4
            for (int i = 0; i < N; ++i) {
                if (y < e[i].first || y > e[i].last) continue;
                const int32_t xi = ClampTo32(e[i].x);
                if (li < 0) {
                    li = ri = i;
                    lx = rx = xi;
                } else if (xi < lx) {
                    li = i;
                    lx = xi;
                } else if (xi > rx) {
                    ri = i;
                    rx = xi;
                }
            }
            if (li >= 0) row(y, RowEnds{lx, rx, &e[li].a, &e[ri].a});
        }
        if (y == bottom) break;
#pragma GCC unroll 4
        for (int i = 0; i < N; ++i) {
            if (y < e[i].first || y >= e[i].last) continue;
            e[i].x += e[i].xStep;
            Advance<NA>(e[i].a, e[i].d, 1);
        }
    }
}

// WalkRows for a triangle or a quadrilateral.
template <int NA, bool Closed, class Row>
inline void WalkPolygonRows(const Corner* c, int n, const Clip& clip, Row row) {
    if (n == 4)
        WalkRows<NA, Closed, 4>(c, clip, row);
    else
        WalkRows<NA, Closed, 3>(c, clip, row);
}

// The attributes of a run packed for the pixel loop, each group stepped by one 64-bit add:
//   uv: U + 2^30 in the low word and V + 2^30 in the high word. The bias keeps both words
//       positive without touching bits 16..23, the texel bits.
//   rgb: R | G << 21 | B << 42. Light stays within 0..2^21 - 1 at every pixel of a run, so no
//       field ever borrows from or carries into its neighbour.
// The sums are exact at every pixel visited; what follows the last one is never used.
struct Packed {
    uint64_t uv, rgb;
};
constexpr int32_t UV_BIAS = 1 << 30;

inline Packed Pack(const Attrs& a) {
    return {uint64_t(uint32_t(a.u + UV_BIAS)) | uint64_t(uint32_t(a.v + UV_BIAS)) << 32,
            uint64_t(uint32_t(a.r)) | uint64_t(uint32_t(a.g)) << 21 | uint64_t(uint32_t(a.b)) << 42};
}
// The steps are signed; their fields are summed modulo 2^64, in unsigned arithmetic, because a
// step of 2^21 or more (the checkerboard's doubled ones) puts B << 42 past the signed range.
inline Packed PackSteps(const Attrs& d) {
    const auto wide = [](int32_t v) { return uint64_t(int64_t(v)); };
    return {wide(d.u) + (wide(d.v) << 32), wide(d.r) + (wide(d.g) << 21) + (wide(d.b) << 42)};
}

// Light levels of a packed rgb: the value of a channel shifted right by 15, 16 or 18.
inline uint32_t RedShifted(uint64_t rgb, int shift) {
    return uint32_t(rgb >> shift) & (0x1FFFFF >> shift);
}
inline uint32_t GreenShifted(uint64_t rgb, int shift) {
    return uint32_t(rgb >> (21 + shift)) & (0x1FFFFF >> shift);
}
inline uint32_t BlueShifted(uint64_t rgb, int shift) {
    return uint32_t(rgb >> (42 + shift));
}

// Texel (U >> 16, V >> 16) of a 256 x 256 page, both wrapped to the page.
template <typename Pixel> inline Pixel Texel(const Pixel* page, uint64_t uv) {
    return page[(uint32_t(uv >> 40) & 0xFF00) | (uint32_t(uv >> 16) & 0xFF)];
}

// One run of count pixels, stride apart, from dst on. The attributes step once per pixel
// visited (stride 2 for the checkerboard, whose steps come doubled), key texels included.
template <class Op, bool Keyed, int NA, int Stride>
inline void RunSpan(typename Op::Pixel* dst, int32_t count, const typename Op::Pixel* page, Packed a,
                    const Packed d, const Op op) {
    using Pixel = typename Op::Pixel;
    for (; count > 0; --count) {
        const Pixel t = Texel(page, a.uv);
        if (!Keyed || t != Op::KEY) {
            if constexpr (NA == ATTR_UVRGB)
                *dst = op.Lit(t, *dst, a.rgb);
            else
                *dst = op.Unlit(t, *dst);
        }
        dst += Stride;
        a.uv += d.uv;
        if constexpr (NA == ATTR_UVRGB) a.rgb += d.rgb;
    }
}

// Draws the span of row y between its ends.
template <Cover C, class Op, bool Keyed, int NA>
__attribute__((always_inline)) inline void
DrawSpan(int32_t y, const RowEnds& r, const Clip& clip, typename Op::Pixel* const row,
         const typename Op::Pixel* page, const Op& op, ptrdiff_t pitch) {
    if (r.left > clip.right10 || r.right < clip.left10) return;
    const int32_t xl = r.left >> 10;
    const int32_t xr = r.right >> 10;
    if (xl == xr) {
        if constexpr (C == Cover::HalfOpen) return;
        if constexpr (C == Cover::Checker)
            if ((xl ^ y) & 1) return;
        Attrs a = *r.leftAttrs;
        if constexpr (NA == ATTR_UVRGB && Op::SINGLE_LIGHT_FROM_RIGHT) {
            a.r = r.rightAttrs->r;
            a.g = r.rightAttrs->g;
            a.b = r.rightAttrs->b;
        }
        RunSpan<Op, Keyed, NA, 1>(row + xl, 1, page, Pack(a), Packed{}, op);
        return;
    }
    int32_t first = std::max(xl, clip.left);
    int32_t last;
    if constexpr (C == Cover::HalfOpen)
        last = xr > clip.right ? clip.right : xr - 1;
    else
        last = std::min(xr, clip.right);
    int32_t count = last - first + 1;
    if (count <= 0) return;
    // The steps are needed from the second pixel on, or to reach a first pixel left of the clip.
    const Attrs& left = *r.leftAttrs;
    const Attrs& right = *r.rightAttrs;
    Attrs a = left;
    Attrs d{};
    if (count > 1 || xl < clip.left) {
        const Divisor n(xr - xl);
        if constexpr (NA >= ATTR_UV) {
            d.u = n.Divide(right.u - left.u);
            d.v = n.Divide(right.v - left.v);
        }
        if constexpr (NA == ATTR_UVRGB) {
            d.r = n.Divide(right.r - left.r);
            d.g = n.Divide(right.g - left.g);
            d.b = n.Divide(right.b - left.b);
        }
        if (xl < clip.left) Advance<NA>(a, d, clip.left - xl);
    }
    // Runs go to the vector unit in blocks of eight or sixteen when the operation has a wide form; it
    // computes every pixel from the same attributes, so the result is the same bit for bit.
    if constexpr (Op::HAS_WIDE) {
        if (WideSpanFill && count >= Op::WIDE_MIN) {
            // The checkerboard writes the pixels whose column has the row's parity.
            const uint32_t skip = C != Cover::Checker ? 0 : ((first ^ y) & 1) ? 0x55 : 0xAA;
            op.template RunWide<Keyed, C == Cover::Checker, NA>(row + first, count, page, a, d, skip, row,
                                                                row + pitch);
            return;
        }
    }
    if constexpr (C == Cover::Checker) {
        if ((first ^ y) & 1) {
            ++first;
            --count;
            Advance<NA>(a, d, 1);
        }
        if (count <= 0) return;
        const Attrs d2{d.u * 2, d.v * 2, d.r * 2, d.g * 2, d.b * 2};
        RunSpan<Op, Keyed, NA, 2>(row + first, (count + 1) / 2, page, Pack(a), PackSteps(d2), op);
    } else {
        RunSpan<Op, Keyed, NA, 1>(row + first, count, page, Pack(a), PackSteps(d), op);
    }
}

// A textured polygon: the whole filler once the pixel operation and its rules are chosen.
template <Cover C, int NA, class Op>
inline void DrawTexturedPolygon(const DrawListPrim* prim, const Op& op, bool keyed) {
    using Pixel = typename Op::Pixel;
    const uint8_t* page = PrimPage(prim);
    if (!page || !FrameBufferPtr) return;
    Corner c[4];
    const int n = (prim->flags & PRIM_QUAD) ? 4 : 3;
    for (int i = 0; i < n; ++i) LoadCorner<NA>(prim->v[i], c[i]);
    const Clip clip = CurrentClip();
    const Pixel* texels = reinterpret_cast<const Pixel*>(page);
    Pixel* const frame = reinterpret_cast<Pixel*>(FrameBufferPtr);
    const ptrdiff_t pitch = TWIDTH;
    const auto walk = [&]<bool Keyed>() {
        WalkPolygonRows<NA, C != Cover::HalfOpen>(
            c, n, clip, [&](int32_t y, const RowEnds& r) __attribute__((always_inline)) {
                DrawSpan<C, Op, Keyed, NA>(y, r, clip, frame + y * pitch, texels, op, pitch);
            });
    };
    if (keyed)
        walk.template operator()<true>();
    else
        walk.template operator()<false>();
}

// The solid quadrilateral: closed rows, one-pixel spans left out. fillRun(y, first, count) fills
// one run of a row with the colour.
template <class FillRun>
inline void DrawFlatPolygon(const DrawListVertex* v0, const DrawListVertex* v1, const DrawListVertex* v2,
                            const DrawListVertex* v3, FillRun fillRun) {
    if (!FrameBufferPtr) return;
    Corner c[4];
    LoadCorner<ATTR_NONE>(*v0, c[0]);
    LoadCorner<ATTR_NONE>(*v1, c[1]);
    LoadCorner<ATTR_NONE>(*v2, c[2]);
    LoadCorner<ATTR_NONE>(*v3, c[3]);
    const Clip clip = CurrentClip();
    WalkRows<ATTR_NONE, true, 4>(c, clip, [&](int32_t y, const RowEnds& r) {
        if (r.left > clip.right10 || r.right < clip.left10) return;
        const int32_t xl = r.left >> 10;
        const int32_t xr = r.right >> 10;
        if (xl == xr) return;
        const int32_t first = std::max(xl, clip.left);
        const int32_t last = std::min(xr, clip.right);
        if (last >= first) fillRun(y, first, last - first + 1);
    });
}

} // namespace fill
