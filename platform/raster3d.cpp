#include "platform/raster3d.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace plat::raster {
namespace {

constexpr int32_t Z_MAX = (1 << 30) - 1;        // depth 1.0 in 2.30 fixed point
constexpr int32_t C_MAX = (255 << 16) | 0xFFFF; // colour 255.99 in 16.16 fixed point

enum Attribute { AZ, AR, AG, AB, AA, ARHW, AU, AV, ATTRIBUTES };

// The plane of every attribute: value = a0 + dx * (x - x0) + dy * (y - y0).
struct Plane {
    double x0 = 0, y0 = 0;
    double a0[ATTRIBUTES] = {}, dx[ATTRIBUTES] = {}, dy[ATTRIBUTES] = {};
    bool bilinear = false;
};

struct Span {
    const Target* target;
    const Depth* depth;
    const State* state;
    const Texture* texture;
    const Plane* plane;
};

inline uint32_t Div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline bool DepthPasses(uint32_t func, uint32_t z, uint32_t stored) {
    switch (func) {
    case D3DCMP_LESSEQUAL:
        return z <= stored;
    case D3DCMP_LESS:
        return z < stored;
    case D3DCMP_NEVER:
        return false;
    case D3DCMP_EQUAL:
        return z == stored;
    case D3DCMP_GREATER:
        return z > stored;
    case D3DCMP_NOTEQUAL:
        return z != stored;
    case D3DCMP_GREATEREQUAL:
        return z >= stored;
    default:
        return true;
    }
}

inline double Clamp(double v, double lo, double hi) {
    return !(v >= lo) ? lo : v > hi ? hi : v;
}

// Integer start and step along a span of n + 1 pixels, both ends kept within lo..hi (lo >= 0, so
// adding a half and truncating rounds to nearest).
inline void Steps(double start, double step, int n, int32_t lo, int32_t hi, int32_t& value, int32_t& delta) {
    int64_t s = static_cast<int64_t>(Clamp(start, lo, hi) + 0.5);
    int64_t e = static_cast<int64_t>(Clamp(start + step * n, lo, hi) + 0.5);
    value = static_cast<int32_t>(s);
    delta = n ? static_cast<int32_t>((e - s) / n) : 0;
}

inline float ClampF(float v, float lo, float hi) {
    return !(v >= lo) ? lo : v > hi ? hi : v;
}

// floor(v) for |v| <= 2^24 (every caller clamps first), without a call into the C library.
inline int32_t FloorInt(float v) {
    int32_t i = static_cast<int32_t>(v);
    return static_cast<float>(i) > v ? i - 1 : i;
}

// i modulo size, non-negative; a mask when size is a power of two (the same result).
inline int32_t Modulo(int32_t i, int32_t size) {
    if ((size & (size - 1)) == 0) return i & (size - 1);
    i %= size;
    return i < 0 ? i + size : i;
}

// Texel column or row for nearest sampling.
inline int32_t Texel(float t, int32_t size, bool clamp) {
    if (clamp) return static_cast<int32_t>(ClampF(t, 0.0f, static_cast<float>(size - 1)));
    return Modulo(FloorInt(ClampF(t, -16777216.0f, 16777216.0f)), size);
}

inline int32_t Wrap(int32_t i, int32_t size, bool clamp) {
    if (clamp) return i < 0 ? 0 : i >= size ? size - 1 : i;
    return Modulo(i, size);
}

inline bool Keyed(const Texture& t, size_t index) {
    return (t.keyBits[index >> 5] >> (index & 31)) & 1;
}

// A texel row or column stepped to its neighbour: clamped, masked (a power-of-two size) or wrapped.
struct Axis {
    int32_t size;
    int32_t mask; // size - 1 for a power of two, else -1
    bool clamp;
    explicit Axis(int32_t n, bool c) : size(n), mask((n & (n - 1)) == 0 ? n - 1 : -1), clamp(c) {}
    int32_t operator()(int32_t i) const {
        if (clamp) return i < 0 ? 0 : i >= size ? size - 1 : i;
        if (mask >= 0) return i & mask;
        i %= size;
        return i < 0 ? i + size : i;
    }
};

// The common bilinear sample: no keyed texel among the four, so all count and the weights sum to
// 65536. Gives what SampleBilinear gives there.
// With a colour key, a sample none of whose four texels is keyed is the same as without one; the
// rest go the general way (false: SampleBilinear decides).
template <bool Key>
inline __attribute__((always_inline)) bool
SampleBilinearFast(const Texture& t, const Axis& across, const Axis& down, float u, float v, uint32_t& out) {
    u = ClampF(u - 0.5f, -16777216.0f, 16777216.0f);
    v = ClampF(v - 0.5f, -16777216.0f, 16777216.0f);
    int32_t u0 = FloorInt(u), v0 = FloorInt(v);
    uint32_t wu = std::min(static_cast<uint32_t>((u - static_cast<float>(u0)) * 256.0f), 255u);
    uint32_t wv = std::min(static_cast<uint32_t>((v - static_cast<float>(v0)) * 256.0f), 255u);
    const size_t r0 = static_cast<size_t>(down(v0)) * t.width,
                 r1 = static_cast<size_t>(down(v0 + 1)) * t.width;
    const int32_t c0 = across(u0), c1 = across(u0 + 1);
    if (Key && (Keyed(t, r0 + c0) || Keyed(t, r0 + c1) || Keyed(t, r1 + c0) || Keyed(t, r1 + c1)))
        return false;
    const uint32_t texels[4] = {t.argb[r0 + c0], t.argb[r0 + c1], t.argb[r1 + c0], t.argb[r1 + c1]};
    const uint32_t weights[4] = {(256 - wu) * (256 - wv), wu * (256 - wv), (256 - wu) * wv, wu * wv};
    uint64_t br = 0, ga = 0;
    for (int k = 0; k < 4; ++k) {
        uint32_t texel = texels[k];
        br += ((texel & 0xFFu) | static_cast<uint64_t>(texel & 0xFF0000u) << 16) * weights[k];
        ga += ((texel >> 8 & 0xFFu) | static_cast<uint64_t>(texel >> 24) << 32) * weights[k];
    }
    out = static_cast<uint32_t>(br >> 16 & 0xFF) | static_cast<uint32_t>(ga >> 16 & 0xFF) << 8 |
          static_cast<uint32_t>(br >> 48 & 0xFF) << 16 | static_cast<uint32_t>(ga >> 48 & 0xFF) << 24;
    return true;
}

// A bilinear sample at texel position (u, v); false when keyed texels cover most of it.
inline bool SampleBilinear(const Texture& t, bool key, bool clamp, float u, float v, uint32_t& out) {
    u = ClampF(u - 0.5f, -16777216.0f, 16777216.0f);
    v = ClampF(v - 0.5f, -16777216.0f, 16777216.0f);
    int32_t u0 = FloorInt(u), v0 = FloorInt(v);
    float fu = static_cast<float>(u0), fv = static_cast<float>(v0);
    uint32_t wu = static_cast<uint32_t>((u - fu) * 256.0f), wv = static_cast<uint32_t>((v - fv) * 256.0f);
    wu = std::min(wu, 255u);
    wv = std::min(wv, 255u);
    int32_t us[2] = {Wrap(u0, t.width, clamp), Wrap(u0 + 1, t.width, clamp)};
    int32_t vs[2] = {Wrap(v0, t.height, clamp), Wrap(v0 + 1, t.height, clamp)};
    uint32_t weights[4] = {(256 - wu) * (256 - wv), wu * (256 - wv), (256 - wu) * wv, wu * wv};
    // Channels two to a 64-bit word, 32 bits apart: blue and red, green and alpha. Each lane sums
    // at most 255 * 65536, so none carries into the next.
    uint32_t cover = 0;
    uint64_t br = 0, ga = 0;
    for (int k = 0; k < 4; ++k) {
        size_t index = static_cast<size_t>(vs[k >> 1]) * t.width + us[k & 1];
        if (key && Keyed(t, index)) continue;
        uint32_t texel = t.argb[index], w = weights[k];
        cover += w;
        br += ((texel & 0xFFu) | static_cast<uint64_t>(texel & 0xFF0000u) << 16) * w;
        ga += ((texel >> 8 & 0xFFu) | static_cast<uint64_t>(texel >> 24) << 32) * w;
    }
    if (cover < 32768) return false;
    uint32_t sum[4] = {static_cast<uint32_t>(br & 0xFFFFFFFFu), static_cast<uint32_t>(ga & 0xFFFFFFFFu),
                       static_cast<uint32_t>(br >> 32), static_cast<uint32_t>(ga >> 32)};
    out = 0;
    if (cover == 65536) {
        for (int ch = 0; ch < 4; ++ch) out |= (sum[ch] >> 16) << (8 * ch);
    } else {
        for (int ch = 0; ch < 4; ++ch) out |= std::min(sum[ch] / cover, 255u) << (8 * ch);
    }
    return true;
}

// How a textured span samples: nearest or bilinear, with or without the colour key.
enum Sampling { SAMPLE_NEAREST, SAMPLE_NEAREST_KEYED, SAMPLE_BILINEAR, SAMPLE_BILINEAR_KEYED };

template <bool Textured, bool Blend, int DepthBits, int Sample>
void DrawSpan(const Span& c, int32_t y, int32_t xs, int32_t xe) {
    const Plane& p = *c.plane;
    const State& st = *c.state;
    const int n = xe - xs;
    const double dx = xs - p.x0, dy = y - p.y0;
    auto at = [&](int i) { return p.a0[i] + dx * p.dx[i] + dy * p.dy[i]; };

    int32_t r, dr, g, dg, b, db, a, da, z = 0, dz = 0;
    Steps(at(AR), p.dx[AR], n, 0, C_MAX, r, dr);
    Steps(at(AG), p.dx[AG], n, 0, C_MAX, g, dg);
    Steps(at(AB), p.dx[AB], n, 0, C_MAX, b, db);
    Steps(at(AA), p.dx[AA], n, 0, C_MAX, a, da);
    if (DepthBits) Steps(at(AZ), p.dx[AZ], n, 0, Z_MAX, z, dz);
    float rhw = 0, drhw = 0, uw = 0, duw = 0, vw = 0, dvw = 0;
    if (Textured) {
        rhw = static_cast<float>(at(ARHW)), drhw = static_cast<float>(p.dx[ARHW]);
        uw = static_cast<float>(at(AU)), duw = static_cast<float>(p.dx[AU]);
        vw = static_cast<float>(at(AV)), dvw = static_cast<float>(p.dx[AV]);
    }

    uint16_t* px =
        reinterpret_cast<uint16_t*>(c.target->pixels + static_cast<ptrdiff_t>(y) * c.target->pitch) + xs;
    uint8_t* zrow = DepthBits ? c.depth->pixels + static_cast<ptrdiff_t>(y) * c.depth->pitch : nullptr;
    uint16_t* z16 = DepthBits == 16 ? reinterpret_cast<uint16_t*>(zrow) + xs : nullptr;
    uint32_t* z32 = DepthBits == 32 ? reinterpret_cast<uint32_t*>(zrow) + xs : nullptr;
    const bool is565 = c.target->is565;
    const bool depth24 = DepthBits == 32 && c.depth->bits == 24;
    const bool zTest = st.zTest, zWrite = st.zWrite;
    const uint32_t zFunc = st.zFunc;
    const Texture* tex = c.texture;
    constexpr bool key = Textured && (Sample == SAMPLE_NEAREST_KEYED || Sample == SAMPLE_BILINEAR_KEYED);
    constexpr bool bilinear = Textured && (Sample == SAMPLE_BILINEAR || Sample == SAMPLE_BILINEAR_KEYED);
    const bool clamp = st.clampAddress;
    const uint32_t tblend = st.textureBlend;
    const bool texAlpha = Textured && tex->hasAlpha;
    const bool alphaTest = st.alphaTest;
    const Axis across(Textured ? tex->width : 1, clamp), down(Textured ? tex->height : 1, clamp);

    for (int i = 0; i <= n;
         ++i, r += dr, g += dg, b += db, a += da, z += dz, rhw += drhw, uw += duw, vw += dvw) {
        uint32_t zc = 0;
        if (DepthBits == 16) {
            zc = static_cast<uint32_t>(z) >> 14;
            if (zTest && !DepthPasses(zFunc, zc, z16[i])) continue;
        } else if (DepthBits == 32) {
            zc = depth24 ? static_cast<uint32_t>(z) >> 6 : static_cast<uint32_t>(z) << 2;
            if (zTest && !DepthPasses(zFunc, zc, z32[i])) continue;
        }
        uint32_t cr = static_cast<uint32_t>(r) >> 16, cg = static_cast<uint32_t>(g) >> 16;
        uint32_t cb = static_cast<uint32_t>(b) >> 16, ca = static_cast<uint32_t>(a) >> 16;
        uint32_t R, G, B, A;
        if (Textured) {
            float w = 1.0f / rhw;
            float fu = uw * w, fv = vw * w;
            uint32_t t;
            if (!bilinear) {
                size_t index = static_cast<size_t>(Texel(fv, tex->height, clamp)) * tex->width +
                               Texel(fu, tex->width, clamp);
                if (key && Keyed(*tex, index)) continue;
                t = tex->argb[index];
            } else if (!key) {
                SampleBilinearFast<false>(*tex, across, down, fu, fv, t);
            } else if (!SampleBilinearFast<true>(*tex, across, down, fu, fv, t) &&
                       !SampleBilinear(*tex, key, clamp, fu, fv, t)) {
                continue;
            }
            uint32_t tA = t >> 24, tR = (t >> 16) & 255, tG = (t >> 8) & 255, tB = t & 255;
            if (tblend == D3DTBLEND_DECAL) {
                R = tR, G = tG, B = tB, A = tA;
            } else {
                R = Mul255(tR, cr), G = Mul255(tG, cg), B = Mul255(tB, cb);
                A = tblend == D3DTBLEND_MODULATE ? (texAlpha ? tA : ca) : Mul255(tA, ca);
            }
        } else {
            R = cr, G = cg, B = cb, A = ca;
        }
        if (alphaTest && A == 0) continue;
        // The game blends everything; full alpha is the common case and needs no read.
        if (Blend && A != 255) {
            uint32_t d = Widen16(px[i], is565);
            uint32_t dR = d >> 16, dG = (d >> 8) & 255, dB = d & 255;
            uint32_t keep = 255 - A;
            R = Div255(R * A + dR * keep);
            G = Div255(G * A + dG * keep);
            B = Div255(B * A + dB * keep);
        }
        px[i] = static_cast<uint16_t>(is565 ? (R >> 3) << 11 | (G >> 2) << 5 | B >> 3
                                            : (R >> 3) << 10 | (G >> 3) << 5 | B >> 3);
        if (DepthBits == 16 && zWrite) z16[i] = static_cast<uint16_t>(zc);
        if (DepthBits == 32 && zWrite) z32[i] = zc;
    }
}

using SpanFunction = void (*)(const Span&, int32_t, int32_t, int32_t);

template <bool Textured, bool Blend, int Sample> SpanFunction PickDepth(int bits) {
    if (bits == 16) return DrawSpan<Textured, Blend, 16, Sample>;
    if (bits == 32) return DrawSpan<Textured, Blend, 32, Sample>;
    return DrawSpan<Textured, Blend, 0, Sample>;
}

template <bool Blend> SpanFunction PickSampling(int sample, int bits) {
    switch (sample) {
    case SAMPLE_NEAREST_KEYED:
        return PickDepth<true, Blend, SAMPLE_NEAREST_KEYED>(bits);
    case SAMPLE_BILINEAR:
        return PickDepth<true, Blend, SAMPLE_BILINEAR>(bits);
    case SAMPLE_BILINEAR_KEYED:
        return PickDepth<true, Blend, SAMPLE_BILINEAR_KEYED>(bits);
    default:
        return PickDepth<true, Blend, SAMPLE_NEAREST>(bits);
    }
}

SpanFunction PickSpan(bool textured, bool blend, int bits, bool bilinear, bool key) {
    if (textured) {
        int sample = (bilinear ? SAMPLE_BILINEAR : SAMPLE_NEAREST) + (key ? 1 : 0);
        return blend ? PickSampling<true>(sample, bits) : PickSampling<false>(sample, bits);
    }
    return blend ? PickDepth<false, true, SAMPLE_NEAREST>(bits)
                 : PickDepth<false, false, SAMPLE_NEAREST>(bits);
}

} // namespace

namespace {

const Texture* UsableTexture(const State& state) {
    return state.texture && state.texture->argb && state.texture->width > 0 && state.texture->height > 0
               ? state.texture
               : nullptr;
}

// The attribute planes of a triangle; false when it is not drawn at all.
bool SetUp(const State& state, const Texture* tex, const TLVertex* const v[3], Plane& plane) {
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

} // namespace

bool TriangleShown(const State& state, const TLVertex& a, const TLVertex& b, const TLVertex& c,
                   bool* bilinear) {
    const TLVertex* v[3] = {&a, &b, &c};
    Plane plane;
    if (!SetUp(state, UsableTexture(state), v, plane)) return false;
    if (bilinear) *bilinear = plane.bilinear;
    return true;
}

bool DrawTriangle(const Target& target, const Depth& depth, const State& state, const TLVertex& va,
                  const TLVertex& vb, const TLVertex& vc) {
    const TLVertex* v[3] = {&va, &vb, &vc};
    const Texture* tex = UsableTexture(state);
    Plane plane;
    if (!SetUp(state, tex, v, plane)) return false;

    Rect clip = state.clip;
    clip.left = std::max(clip.left, 0);
    clip.top = std::max(clip.top, 0);
    clip.right = std::min(clip.right, target.width);
    clip.bottom = std::min(clip.bottom, target.height);
    if (clip.left >= clip.right || clip.top >= clip.bottom) return true;

    int depthBits = depth.pixels && (state.zTest || state.zWrite) ? (depth.bits == 16 ? 16 : 32) : 0;
    SpanFunction span = PickSpan(tex != nullptr, state.blend, depthBits, plane.bilinear,
                                 tex && state.colourKey && tex->keyed);
    Span ctx{&target, &depth, &state, tex, &plane};

    // Rows from the top vertex down; each row's pixels between the two edges it crosses. A pixel
    // centre on a left or top edge is inside, on a right or bottom edge outside.
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int i, int j) { return v[i]->sy < v[j]->sy; });
    const double xt = v[order[0]]->sx, yt = v[order[0]]->sy;
    const double xm = v[order[1]]->sx, ym = v[order[1]]->sy;
    const double xb = v[order[2]]->sx, yb = v[order[2]]->sy;
    const double longSlope = (xb - xt) / (yb - yt);
    const double upperSlope = ym > yt ? (xm - xt) / (ym - yt) : 0;
    const double lowerSlope = yb > ym ? (xb - xm) / (yb - ym) : 0;
    const int32_t rowFirst = static_cast<int32_t>(Clamp(std::ceil(yt), clip.top, clip.bottom));
    const int32_t rowLast = static_cast<int32_t>(Clamp(std::ceil(yb) - 1, clip.top - 1, clip.bottom - 1));
    for (int32_t y = rowFirst; y <= rowLast; ++y) {
        const double fy = y;
        double xLong = xt + (fy - yt) * longSlope;
        double xShort = fy < ym ? xt + (fy - yt) * upperSlope : xm + (fy - ym) * lowerSlope;
        double left = std::min(xLong, xShort), right = std::max(xLong, xShort);
        double first = Clamp(std::ceil(left), clip.left, clip.right);
        double last = Clamp(std::ceil(right) - 1, clip.left - 1, clip.right - 1);
        if (first > last) continue;
        span(ctx, y, static_cast<int32_t>(first), static_cast<int32_t>(last));
    }
    return true;
}

namespace {

// Eight pixels at a time on the vector unit, each lane as Widen16 computes it.
template <bool Is565>
__attribute__((target("avx2"))) void Widen16RowWide(const uint16_t* p, int32_t count, uint32_t* out) {
    const __m256i five = _mm256_set1_epi32(31);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i px = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        __m256i r = _mm256_and_si256(_mm256_srli_epi32(px, Is565 ? 11 : 10), five);
        __m256i g = _mm256_and_si256(_mm256_srli_epi32(px, 5), _mm256_set1_epi32(Is565 ? 63 : 31));
        __m256i b = _mm256_and_si256(px, five);
        r = _mm256_or_si256(_mm256_slli_epi32(r, 3), _mm256_srli_epi32(r, 2));
        b = _mm256_or_si256(_mm256_slli_epi32(b, 3), _mm256_srli_epi32(b, 2));
        g = Is565 ? _mm256_or_si256(_mm256_slli_epi32(g, 2), _mm256_srli_epi32(g, 4))
                  : _mm256_or_si256(_mm256_slli_epi32(g, 3), _mm256_srli_epi32(g, 2));
        const __m256i xrgb =
            _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(g, 8)), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), xrgb);
    }
    for (; i < count; ++i) out[i] = Widen16(p[i], Is565);
}

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
const bool HAS_AVX2 = HasAvx2();

} // namespace

void Widen16Row(const uint16_t* pixels, int32_t count, bool is565, uint32_t* out) {
    if (HAS_AVX2) {
        if (is565)
            Widen16RowWide<true>(pixels, count, out);
        else
            Widen16RowWide<false>(pixels, count, out);
        return;
    }
    for (int32_t i = 0; i < count; ++i) out[i] = Widen16(pixels[i], is565);
}

} // namespace plat::raster
