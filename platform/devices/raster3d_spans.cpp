// The spans a triangle is drawn with (the pixel loop, or the vector unit's eight pixels a step),
// picked once per triangle, and the triangle's set-up.
#include "platform/devices/raster3d.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/devices/raster3d_spans.h"
#include "platform/devices/raster3d_wide.h"
#include "platform/devices/vector_paths.h"

namespace plat::raster {

namespace {
// Spans shorter than this are drawn pixel by pixel even where the vector unit could take them.
constexpr int WIDE_MIN_PIXELS = 3;

// Game: the span's state is the game's own (GameState).
template <bool Textured, bool Blend, int DepthBits, int Sample, bool Game = false>
void DrawSpan(const Span& c, int32_t y, int32_t xs, int32_t xe) {
    const int n = xe - xs;
    // The vector unit takes a span with a 16-bit or no depth buffer and, textured, texture axes
    // that clamp or have a power-of-two size; the picture is the same bit for bit.
#if ZARVOR_VECTOR_PATHS
    if constexpr (DepthBits != 32) {
        if (wideSpans && n + 1 >= WIDE_MIN_PIXELS &&
            (!Textured || c.state->clampAddress ||
             ((c.texture->width & (c.texture->width - 1)) == 0 &&
              (c.texture->height & (c.texture->height - 1)) == 0))) {
            DrawSpanWide<Textured, Blend, DepthBits, Sample, Game>(c, y, xs, xe);
            return;
        }
    }
#endif
    if constexpr (Game) {
        DrawSpan<Textured, Blend, DepthBits, Sample>(c, y, xs, xe); // the pixel loop tests the state
        return;
    }
    const Row w = MakeRow<Textured, DepthBits>(c, y, xs);
    Start s;
    StartSpan<Textured, DepthBits>(*c.plane, y, xs, n, s);
    int32_t r = s.r, g = s.g, b = s.b, a = s.a, z = s.z;
    float rhw = s.rhw, uw = s.uw, vw = s.vw;
    for (int i = 0; i <= n;
         ++i, r += s.dr, g += s.dg, b += s.db, a += s.da, z += s.dz, rhw += s.drhw, uw += s.duw, vw += s.dvw)
        ShadePixel<Textured, Blend, DepthBits, Sample>(w, i, r, g, b, a, z, rhw, uw, vw);
}

template <bool Textured, bool Blend, int Sample> SpanFunction PickDepth(int bits, bool game) {
    if (game && bits == 16) return DrawSpan<Textured, Blend, 16, Sample, true>;
    if (bits == 16) return DrawSpan<Textured, Blend, 16, Sample>;
    if (bits == 32) return DrawSpan<Textured, Blend, 32, Sample>;
    return DrawSpan<Textured, Blend, 0, Sample>;
}

template <bool Blend> SpanFunction PickSampling(int sample, int bits, bool game) {
    switch (sample) {
    case SAMPLE_NEAREST_KEYED:
        return PickDepth<true, Blend, SAMPLE_NEAREST_KEYED>(bits, game);
    case SAMPLE_BILINEAR:
        return PickDepth<true, Blend, SAMPLE_BILINEAR>(bits, game);
    case SAMPLE_BILINEAR_KEYED:
        return PickDepth<true, Blend, SAMPLE_BILINEAR_KEYED>(bits, game);
    default:
        return PickDepth<true, Blend, SAMPLE_NEAREST>(bits, game);
    }
}
} // namespace

// game: the state is the game's own (GameState).
SpanFunction PickSpan(bool textured, bool blend, int bits, bool bilinear, bool key, bool game) {
    if (textured) {
        int sample = (bilinear ? SAMPLE_BILINEAR : SAMPLE_NEAREST) + (key ? 1 : 0);
        return blend ? PickSampling<true>(sample, bits, game) : PickSampling<false>(sample, bits, game);
    }
    return blend ? PickDepth<false, true, SAMPLE_NEAREST>(bits, game)
                 : PickDepth<false, false, SAMPLE_NEAREST>(bits, game);
}

const Texture* UsableTexture(const State& state) {
    return state.texture && state.texture->argb && state.texture->width > 0 && state.texture->height > 0
               ? state.texture
               : nullptr;
}

// The attribute planes of a triangle; false when it is not drawn at all.
// area: twice the signed area, when wanted.
bool SetUp(const State& state, const Texture* tex, const TLVertex* const v[3], Plane& plane,
           double* areaOut) {
    const TLVertex &va = *v[0], &vb = *v[1], &vc = *v[2];
    for (int k = 0; k < 3; ++k) {
        const TLVertex* p = v[k];
        if (!std::isfinite(p->sx) || !std::isfinite(p->sy)) return false;
        if (tex &&
            (!(p->rhw > 0) || !std::isfinite(p->rhw) || !std::isfinite(p->tu) || !std::isfinite(p->tv)))
            return false;
    }
    const double x0 = va.sx, y0 = va.sy;
    const double dx1 = vb.sx - x0, dy1 = vb.sy - y0, dx2 = vc.sx - x0, dy2 = vc.sy - y0;
    const double area = dx1 * dy2 - dx2 * dy1; // above 0: clockwise on the screen
    if (area == 0 || !std::isfinite(area)) return false;
    if ((state.cull == D3DCULL_CW && area > 0) || (state.cull == D3DCULL_CCW && area < 0)) return false;
    if (areaOut) *areaOut = area;

    plane.x0 = x0;
    plane.y0 = y0;
    double values[3][ATTRIBUTES];
    for (int k = 0; k < 3; ++k) {
        const TLVertex& p = *v[k];
        double* a = values[k];
        a[AZ] = Clamp(p.sz, 0.0, 1.0) * Z_MAX;
        a[AA] = static_cast<double>((p.color >> 24) & 255) * 65536.0;
        a[AR] = static_cast<double>((p.color >> 16) & 255) * 65536.0;
        a[AG] = static_cast<double>((p.color >> 8) & 255) * 65536.0;
        a[AB] = static_cast<double>(p.color & 255) * 65536.0;
        a[ARHW] = tex ? p.rhw : 0;
        a[AU] = tex ? static_cast<double>(p.tu) * tex->width * p.rhw : 0;
        a[AV] = tex ? static_cast<double>(p.tv) * tex->height * p.rhw : 0;
    }
    for (int i = 0; i < ATTRIBUTES; ++i) {
        double d1 = values[1][i] - values[0][i], d2 = values[2][i] - values[0][i];
        plane.a0[i] = values[0][i];
        plane.dx[i] = (d1 * dy2 - d2 * dy1) / area;
        plane.dy[i] = (dx1 * d2 - dx2 * d1) / area;
    }
    if (tex) {
        uint32_t filter = state.magFilter;
        if (state.magFilter != state.minFilter) {
            // Texels per pixel at the centroid decide between magnification and minification.
            double cx = (dx1 + dx2) / 3, cy = (dy1 + dy2) / 3;
            double w = 1.0 / (plane.a0[ARHW] + cx * plane.dx[ARHW] + cy * plane.dy[ARHW]);
            double u = (plane.a0[AU] + cx * plane.dx[AU] + cy * plane.dy[AU]) * w;
            double t = (plane.a0[AV] + cx * plane.dx[AV] + cy * plane.dy[AV]) * w;
            double dudx = (plane.dx[AU] - u * plane.dx[ARHW]) * w,
                   dvdx = (plane.dx[AV] - t * plane.dx[ARHW]) * w;
            double dudy = (plane.dy[AU] - u * plane.dy[ARHW]) * w,
                   dvdy = (plane.dy[AV] - t * plane.dy[ARHW]) * w;
            double scale = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
            if (scale > 1.0) filter = state.minFilter;
        }
        plane.bilinear = filter == D3DFILTER_LINEAR;
    }
    return true;
}

bool TriangleShown(const State& state, const TLVertex& a, const TLVertex& b, const TLVertex& c,
                   bool* bilinear) {
    const TLVertex* v[3] = {&a, &b, &c};
    Plane plane;
    if (!SetUp(state, UsableTexture(state), v, plane)) return false;
    if (bilinear) *bilinear = plane.bilinear;
    return true;
}

} // namespace plat::raster
