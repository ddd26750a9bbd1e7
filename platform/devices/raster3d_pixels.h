// The software rasteriser's pieces shared by its files: the triangle's planes, the span and the
// row it draws into, texture sampling and the pixel loop a span runs one pixel at a time.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/devices/raster3d.h"
#include "platform/devices/vector_paths.h"

namespace plat::raster {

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
    // Where not null, which pixels must be drawn: a byte each from column needFirst on, with eight
    // to spare after the last. The vector unit may then leave out eight pixels none of which is.
    const uint8_t* need = nullptr;
    int32_t needFirst = 0;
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

#define INLINE inline __attribute__((always_inline))

// Whether the processor has the vector unit, and whether spans use it (raster3d.cpp).
extern const bool HAS_AVX2;
extern bool wideSpans;

// The row a span draws into and the state its pixels read, fixed for the span.
struct Row {
    uint16_t* px;
    uint16_t* z16;
    uint32_t* z32;
    const Texture* tex;
    Axis across, down;
    bool is565, depth24, zTest, zWrite, clamp, texAlpha, alphaTest;
    uint32_t zFunc, tblend;
    float lastColumn, lastRow; // the texture's, for clamped nearest samples
};

template <bool Textured, int DepthBits> INLINE Row MakeRow(const Span& c, int32_t y, int32_t xs) {
    const State& st = *c.state;
    const Texture* tex = c.texture;
    uint8_t* zrow = DepthBits ? c.depth->pixels + static_cast<ptrdiff_t>(y) * c.depth->pitch : nullptr;
    return Row{
        reinterpret_cast<uint16_t*>(c.target->pixels + static_cast<ptrdiff_t>(y) * c.target->pitch) + xs,
        DepthBits == 16 ? reinterpret_cast<uint16_t*>(zrow) + xs : nullptr,
        DepthBits == 32 ? reinterpret_cast<uint32_t*>(zrow) + xs : nullptr,
        tex,
        Axis(Textured ? tex->width : 1, st.clampAddress),
        Axis(Textured ? tex->height : 1, st.clampAddress),
        c.target->is565,
        DepthBits == 32 && c.depth->bits == 24,
        st.zTest,
        st.zWrite,
        st.clampAddress,
        Textured && tex->hasAlpha,
        st.alphaTest,
        st.zFunc,
        st.textureBlend,
        Textured ? static_cast<float>(tex->width - 1) : 0.0f,
        Textured ? static_cast<float>(tex->height - 1) : 0.0f,
    };
}

// The attributes at a span's first pixel and their steps to the next: integer colour and depth,
// the float rhw, u * rhw and v * rhw (summed pixel by pixel).
struct Start {
    int32_t r, dr, g, dg, b, db, a, da, z, dz;
    float rhw, drhw, uw, duw, vw, dvw;
};

template <bool Textured, int DepthBits>
INLINE void StartSpan(const Plane& p, int32_t y, int32_t xs, int n, Start& s) {
    const double dx = xs - p.x0, dy = y - p.y0;
    auto at = [&](int i) { return p.a0[i] + dx * p.dx[i] + dy * p.dy[i]; };
    Steps(at(AR), p.dx[AR], n, 0, C_MAX, s.r, s.dr);
    Steps(at(AG), p.dx[AG], n, 0, C_MAX, s.g, s.dg);
    Steps(at(AB), p.dx[AB], n, 0, C_MAX, s.b, s.db);
    Steps(at(AA), p.dx[AA], n, 0, C_MAX, s.a, s.da);
    s.z = s.dz = 0;
    if (DepthBits) Steps(at(AZ), p.dx[AZ], n, 0, Z_MAX, s.z, s.dz);
    s.rhw = s.drhw = s.uw = s.duw = s.vw = s.dvw = 0;
    if (Textured) {
        s.rhw = static_cast<float>(at(ARHW)), s.drhw = static_cast<float>(p.dx[ARHW]);
        s.uw = static_cast<float>(at(AU)), s.duw = static_cast<float>(p.dx[AU]);
        s.vw = static_cast<float>(at(AV)), s.dvw = static_cast<float>(p.dx[AV]);
    }
}

// One pixel of a span, i pixels from its start, with the attributes of that pixel.
template <bool Textured, bool Blend, int DepthBits, int Sample>
INLINE void ShadePixel(const Row& w, int i, int32_t r, int32_t g, int32_t b, int32_t a, int32_t z, float rhw,
                       float uw, float vw) {
    constexpr bool key = Textured && (Sample == SAMPLE_NEAREST_KEYED || Sample == SAMPLE_BILINEAR_KEYED);
    constexpr bool bilinear = Textured && (Sample == SAMPLE_BILINEAR || Sample == SAMPLE_BILINEAR_KEYED);
    uint32_t zc = 0;
    if (DepthBits == 16) {
        zc = static_cast<uint32_t>(z) >> 14;
        if (w.zTest && !DepthPasses(w.zFunc, zc, w.z16[i])) return;
    } else if (DepthBits == 32) {
        zc = w.depth24 ? static_cast<uint32_t>(z) >> 6 : static_cast<uint32_t>(z) << 2;
        if (w.zTest && !DepthPasses(w.zFunc, zc, w.z32[i])) return;
    }
    uint32_t cr = static_cast<uint32_t>(r) >> 16, cg = static_cast<uint32_t>(g) >> 16;
    uint32_t cb = static_cast<uint32_t>(b) >> 16, ca = static_cast<uint32_t>(a) >> 16;
    uint32_t R, G, B, A;
    if (Textured) {
        const Texture& tex = *w.tex;
        float q = 1.0f / rhw;
        float fu = uw * q, fv = vw * q;
        uint32_t t;
        if (!bilinear) {
            size_t index = static_cast<size_t>(Texel(fv, tex.height, w.clamp)) * tex.width +
                           Texel(fu, tex.width, w.clamp);
            if (key && Keyed(tex, index)) return;
            t = tex.argb[index];
        } else if (!key) {
            SampleBilinearFast<false>(tex, w.across, w.down, fu, fv, t);
        } else if (!SampleBilinearFast<true>(tex, w.across, w.down, fu, fv, t) &&
                   !SampleBilinear(tex, key, w.clamp, fu, fv, t)) {
            return;
        }
        uint32_t tA = t >> 24, tR = (t >> 16) & 255, tG = (t >> 8) & 255, tB = t & 255;
        if (w.tblend == D3DTBLEND_DECAL) {
            R = tR, G = tG, B = tB, A = tA;
        } else {
            R = Mul255(tR, cr), G = Mul255(tG, cg), B = Mul255(tB, cb);
            A = w.tblend == D3DTBLEND_MODULATE ? (w.texAlpha ? tA : ca) : Mul255(tA, ca);
        }
    } else {
        R = cr, G = cg, B = cb, A = ca;
    }
    if (w.alphaTest && A == 0) return;
    // The game blends everything; full alpha is the common case and needs no read.
    if (Blend && A != 255) {
        uint32_t d = Widen16(w.px[i], w.is565);
        uint32_t dR = d >> 16, dG = (d >> 8) & 255, dB = d & 255;
        uint32_t keep = 255 - A;
        R = Div255(R * A + dR * keep);
        G = Div255(G * A + dG * keep);
        B = Div255(B * A + dB * keep);
    }
    w.px[i] = static_cast<uint16_t>(w.is565 ? (R >> 3) << 11 | (G >> 2) << 5 | B >> 3
                                            : (R >> 3) << 10 | (G >> 3) << 5 | B >> 3);
    if (DepthBits == 16 && w.zWrite) w.z16[i] = static_cast<uint16_t>(zc);
    if (DepthBits == 32 && w.zWrite) w.z32[i] = zc;
}

using SpanFunction = void (*)(const Span&, int32_t, int32_t, int32_t);

} // namespace plat::raster
