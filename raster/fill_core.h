// The scan converter every polygon filler shares. A polygon's edges are walked into EdgeTable,
// one record per screen row holding the leftmost and rightmost crossing with its attributes, and
// the spans between them are then drawn row by row through a pixel operation. Integer fixed
// point, affine, no depth buffer.
//
// Internal to the rasteriser: included by the filler files of each depth only.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "raster/raster_state.h"
#include "scene/scene_state.h"
#include "shell/shell_state.h"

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

// The view's clip rectangle, bounded to the rows EdgeTable has.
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

// The prim's page, or null when the page number is past the table or the page is not loaded.
inline const uint8_t* PrimPage(const DrawListPrim* prim) {
    return prim->page < SOFTTPAGE_COUNT ? SoftTPages[prim->page] : nullptr;
}

template <int NA>
inline void LoadCorner(const DrawListVertex& v, Corner& c) {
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

template <int NA>
inline void SetEnd(EdgeEnd& e, int32_t x, const int32_t* a) {
    e.x = x;
    if constexpr (NA >= ATTR_UV) {
        e.U = a[0];
        e.V = a[1];
    }
    if constexpr (NA == ATTR_UVRGB) {
        e.R = a[2];
        e.G = a[3];
        e.B = a[4];
    }
}

// Walks one edge into the rows it crosses. x is carried in 64 bits, so vertices far outside the
// view cannot overflow the walk; what is stored is the 32-bit value the spans work with.
template <int NA, bool Closed>
inline void WalkEdge(const Corner& P, const Corner& Q, const Clip& clip, bool interlace) {
    if (P.y == Q.y) return;
    const Corner& A = P.y < Q.y ? P : Q;
    const Corner& B = P.y < Q.y ? Q : P;
    if (A.y > clip.bottom || B.y < clip.top) return;

    const int64_t dy = int64_t(B.y) - A.y;
    const int64_t dx10 = (int64_t(B.x) - A.x) * 1024;
    int64_t xStep;
    int32_t step[NA > 0 ? NA : 1];
    if (dy <= INT32_MAX && dx10 >= INT32_MIN && dx10 <= INT32_MAX) {
        const int32_t dy32 = int32_t(dy);
        xStep = int32_t(dx10) / dy32;
        for (int i = 0; i < NA; ++i) step[i] = (B.a[i] - A.a[i]) / dy32;
    } else {
        xStep = dx10 / dy;
        for (int i = 0; i < NA; ++i) step[i] = int32_t((int64_t(B.a[i]) - A.a[i]) / dy);
    }

    int64_t x = int64_t(A.x) * 1024 + 512;
    int32_t a[NA > 0 ? NA : 1];
    for (int i = 0; i < NA; ++i) a[i] = A.a[i];
    int32_t y = A.y;
    if (y < clip.top) {
        const int64_t k = int64_t(clip.top) - y;
        x += k * xStep;
        for (int i = 0; i < NA; ++i) a[i] += int32_t(k * step[i]);
        y = clip.top;
    }
    // The first row is always visited, also when the top clip has moved it onto B's row.
    int32_t last = Closed ? std::min(B.y, clip.bottom) : std::min(B.y - 1, clip.bottom);
    if (last < y) last = y;

    for (;;) {
        if (!(interlace && (y & 1))) {
            EdgeRecord& r = EdgeTable[y];
            const int32_t xi = ClampTo32(x);
            if (!r.used) {
                r.used = 1;
                SetEnd<NA>(r.left, xi, a);
                SetEnd<NA>(r.right, xi, a);
            } else if (xi < r.left.x) {
                SetEnd<NA>(r.left, xi, a);
            } else if (xi > r.right.x) {
                SetEnd<NA>(r.right, xi, a);
            }
        }
        if (y == last) break;
        x += xStep;
        for (int i = 0; i < NA; ++i) a[i] += step[i];
        ++y;
    }
}

// Clears the rows the polygon covers and walks its edges into them. False when no row of the
// polygon lies in the view.
template <int NA, bool Closed>
inline bool WalkPolygon(const Corner* c, int n, const Clip& clip, int32_t& top, int32_t& bottom) {
    int32_t minY = c[0].y, maxY = c[0].y;
    for (int i = 1; i < n; ++i) {
        minY = std::min(minY, c[i].y);
        maxY = std::max(maxY, c[i].y);
    }
    minY = std::max(minY, clip.top);
    maxY = std::min(maxY, clip.bottom);
    if (minY > maxY) return false;
    for (int32_t y = minY; y <= maxY; ++y) EdgeTable[y].used = 0;
    const bool interlace = GameSettings.Interlace != 0;
    for (int i = 0; i < n; ++i) WalkEdge<NA, Closed>(c[i], c[i + 1 == n ? 0 : i + 1], clip, interlace);
    top = minY;
    bottom = maxY;
    return true;
}

template <int NA>
inline Attrs EndAttrs(const EdgeEnd& e) {
    Attrs a{};
    if constexpr (NA >= ATTR_UV) {
        a.u = e.U;
        a.v = e.V;
    }
    if constexpr (NA == ATTR_UVRGB) {
        a.r = e.R;
        a.g = e.G;
        a.b = e.B;
    }
    return a;
}

// Texel (U >> 16, V >> 16) of a 256 x 256 page, both wrapped to the page.
template <typename Pixel>
inline Pixel Texel(const Pixel* page, int32_t u, int32_t v) {
    return page[((v >> 8) & 0xFF00) | ((u >> 16) & 0xFF)];
}

// One run of count pixels, stride apart, from dst on. The attributes step once per pixel
// visited (stride 2 for the checkerboard, whose steps come doubled), key texels included.
template <class Op, bool Keyed, int NA, int Stride>
inline void RunSpan(typename Op::Pixel* dst, int32_t count, const typename Op::Pixel* page, Attrs a,
                    const Attrs d, const Op op) {
    using Pixel = typename Op::Pixel;
    for (; count > 0; --count) {
        const Pixel t = Texel(page, a.u, a.v);
        if (!Keyed || t != Op::KEY) {
            if constexpr (NA == ATTR_UVRGB)
                *dst = op.Lit(t, *dst, a.r, a.g, a.b);
            else
                *dst = op.Unlit(t, *dst);
        }
        dst += Stride;
        a.u += d.u;
        a.v += d.v;
        if constexpr (NA == ATTR_UVRGB) {
            a.r += d.r;
            a.g += d.g;
            a.b += d.b;
        }
    }
}

// Draws the spans of rows top..bottom of EdgeTable.
template <Cover C, class Op, bool Keyed, int NA>
inline void DrawSpans(int32_t top, int32_t bottom, const Clip& clip, const typename Op::Pixel* page,
                      const Op& op) {
    using Pixel = typename Op::Pixel;
    Pixel* const frame = reinterpret_cast<Pixel*>(FrameBufferPtr);
    const ptrdiff_t pitch = TWIDTH;
    for (int32_t y = top; y <= bottom; ++y) {
        const EdgeRecord& r = EdgeTable[y];
        if (!r.used || r.left.x > clip.right10 || r.right.x < clip.left10) continue;
        const int32_t xl = r.left.x >> 10;
        const int32_t xr = r.right.x >> 10;
        Pixel* const row = frame + y * pitch;
        if (xl == xr) {
            if constexpr (C == Cover::HalfOpen) continue;
            if constexpr (C == Cover::Checker)
                if ((xl ^ y) & 1) continue;
            Attrs a = EndAttrs<NA>(r.left);
            if constexpr (NA == ATTR_UVRGB && Op::SINGLE_LIGHT_FROM_RIGHT) {
                a.r = r.right.R;
                a.g = r.right.G;
                a.b = r.right.B;
            }
            RunSpan<Op, Keyed, NA, 1>(row + xl, 1, page, a, Attrs{}, op);
            continue;
        }
        const int32_t n = xr - xl;
        Attrs a = EndAttrs<NA>(r.left);
        Attrs d{};
        if constexpr (NA >= ATTR_UV) {
            d.u = (r.right.U - r.left.U) / n;
            d.v = (r.right.V - r.left.V) / n;
        }
        if constexpr (NA == ATTR_UVRGB) {
            d.r = (r.right.R - r.left.R) / n;
            d.g = (r.right.G - r.left.G) / n;
            d.b = (r.right.B - r.left.B) / n;
        }
        int32_t first = xl;
        if (xl < clip.left) {
            const int32_t k = clip.left - xl;
            a.u += k * d.u;
            a.v += k * d.v;
            if constexpr (NA == ATTR_UVRGB) {
                a.r += k * d.r;
                a.g += k * d.g;
                a.b += k * d.b;
            }
            first = clip.left;
        }
        int32_t last;
        if constexpr (C == Cover::HalfOpen)
            last = xr > clip.right ? clip.right : xr - 1;
        else
            last = std::min(xr, clip.right);
        if constexpr (C == Cover::Checker) {
            if ((first ^ y) & 1) {
                ++first;
                a.u += d.u;
                a.v += d.v;
                a.r += d.r;
                a.g += d.g;
                a.b += d.b;
            }
            const int32_t count = last - first + 1;
            if (count <= 0) continue;
            const Attrs d2{d.u * 2, d.v * 2, d.r * 2, d.g * 2, d.b * 2};
            RunSpan<Op, Keyed, NA, 2>(row + first, (count + 1) / 2, page, a, d2, op);
        } else {
            const int32_t count = last - first + 1;
            if (count <= 0) continue;
            RunSpan<Op, Keyed, NA, 1>(row + first, count, page, a, d, op);
        }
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
    int32_t top, bottom;
    if (!WalkPolygon<NA, C != Cover::HalfOpen>(c, n, clip, top, bottom)) return;
    const Pixel* texels = reinterpret_cast<const Pixel*>(page);
    if (keyed)
        DrawSpans<C, Op, true, NA>(top, bottom, clip, texels, op);
    else
        DrawSpans<C, Op, false, NA>(top, bottom, clip, texels, op);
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
    int32_t top, bottom;
    if (!WalkPolygon<ATTR_NONE, true>(c, 4, clip, top, bottom)) return;
    for (int32_t y = top; y <= bottom; ++y) {
        const EdgeRecord& r = EdgeTable[y];
        if (!r.used || r.left.x > clip.right10 || r.right.x < clip.left10) continue;
        const int32_t xl = r.left.x >> 10;
        const int32_t xr = r.right.x >> 10;
        if (xl == xr) continue;
        const int32_t first = std::max(xl, clip.left);
        const int32_t last = std::min(xr, clip.right);
        if (last >= first) fillRun(y, first, last - first + 1);
    }
}

} // namespace fill
