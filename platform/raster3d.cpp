#include "platform/raster3d.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/vector_paths.h"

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

#define INLINE inline __attribute__((always_inline))

const bool HAS_AVX2 = plat::ProcessorHasAvx2();
bool wideSpans = HAS_AVX2;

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

#if ZARVOR_VECTOR_PATHS
#define WIDE_TARGET __attribute__((target("avx2")))

// The vector unit's span: eight pixels a step, each lane computed as ShadePixel computes its pixel.
// Colours are worked on as 16-bit channels, four to a pixel (blue, green, red, alpha), in two
// halves: "lo" holds pixels 0, 1, 4, 5 and "hi" pixels 2, 3, 6, 7 (the order the byte unpacking of
// eight 32-bit pixels gives); packing the two halves back gives the pixels in order.

WIDE_TARGET INLINE __m256i Splat(uint32_t v) {
    return _mm256_set1_epi32(static_cast<int32_t>(v));
}
WIDE_TARGET INLINE __m256i Splat16(uint16_t v) {
    return _mm256_set1_epi16(static_cast<int16_t>(v));
}

// ClampF lane by lane: below lo or not a number gives lo, above hi gives hi.
WIDE_TARGET INLINE __m256 ClampWide(__m256 v, float lo, float hi) {
    return _mm256_min_ps(_mm256_set1_ps(hi), _mm256_max_ps(v, _mm256_set1_ps(lo)));
}

// FloorInt lane by lane.
WIDE_TARGET INLINE __m256i FloorWide(__m256 v) {
    const __m256i i = _mm256_cvttps_epi32(v);
    const __m256i above = _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(i), v, _CMP_GT_OQ));
    return _mm256_add_epi32(i, above); // above is -1 where the truncation rounded up
}

// An Axis step lane by lane, for clamped or power-of-two axes (the only ones the wide span takes);
// clamp is the axis's.
WIDE_TARGET INLINE __m256i AxisWide(__m256i i, const Axis& axis, bool clamp) {
    if (clamp) return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), Splat(axis.size - 1));
    return _mm256_and_si256(i, Splat(static_cast<uint32_t>(axis.mask)));
}

// The same for one value.
INLINE int32_t AxisAt(int32_t i, const Axis& axis, bool clamp) {
    if (clamp) return i < 0 ? 0 : i >= axis.size ? axis.size - 1 : i;
    return i & axis.mask;
}

// Lanes whose texel is keyed.
WIDE_TARGET INLINE __m256i KeyedWide(const Texture& t, __m256i index) {
    const __m256i word =
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(t.keyBits), _mm256_srli_epi32(index, 5), 4);
    const __m256i bit = _mm256_srlv_epi32(word, _mm256_and_si256(index, Splat(31)));
    return _mm256_cmpeq_epi32(_mm256_and_si256(bit, Splat(1)), Splat(1));
}

// Eight 32-bit pixels as 16-bit channels, and back.
WIDE_TARGET INLINE void Unpack(__m256i argb, __m256i& lo, __m256i& hi) {
    lo = _mm256_unpacklo_epi8(argb, _mm256_setzero_si256());
    hi = _mm256_unpackhi_epi8(argb, _mm256_setzero_si256());
}
WIDE_TARGET INLINE __m256i Pack(__m256i lo, __m256i hi) {
    return _mm256_packus_epi16(lo, hi);
}

// Mul255 and Div255 on 16-bit channels; every product and sum here stays below 2^16.
WIDE_TARGET INLINE __m256i Div255Wide(__m256i x) {
    x = _mm256_add_epi16(x, Splat16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}
WIDE_TARGET INLINE __m256i Mul255Wide(__m256i a, __m256i b) {
    return Div255Wide(_mm256_mullo_epi16(a, b));
}

// Each pixel's alpha channel in all four of its channels.
WIDE_TARGET INLINE __m256i SpreadAlpha(__m256i x) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x, 0xFF), 0xFF);
}

// Source over screen with alpha a in every channel (keep = 255 - a), as the scalar blend.
WIDE_TARGET INLINE __m256i MixWide(__m256i s, __m256i d, __m256i a) {
    const __m256i keep = _mm256_sub_epi16(Splat16(255), a);
    return Div255Wide(_mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, keep)));
}

// Eight 16-bit pixels of a row, of which the first `lanes` are the span's: only those are read
// or written.
WIDE_TARGET INLINE __m128i LoadRow(const uint16_t* p, int lanes) {
    if (lanes == 8) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    alignas(16) uint16_t part[8] = {};
    for (int l = 0; l < lanes; ++l) part[l] = p[l];
    return _mm_load_si128(reinterpret_cast<const __m128i*>(part));
}
WIDE_TARGET INLINE void StoreRow(uint16_t* p, __m128i v, int lanes) {
    if (lanes == 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        return;
    }
    alignas(16) uint16_t part[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(part), v);
    for (int l = 0; l < lanes; ++l) p[l] = part[l];
}

// Eight lanes below 2^16 as eight 16-bit values.
WIDE_TARGET INLINE __m128i Narrow16(__m256i v) {
    return _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// Lanes passing the depth function (depths are below 2^16, so signed compares serve).
WIDE_TARGET INLINE __m256i DepthPassesWide(uint32_t func, __m256i z, __m256i stored) {
    const __m256i ones = _mm256_set1_epi32(-1);
    const __m256i eq = _mm256_cmpeq_epi32(z, stored), gt = _mm256_cmpgt_epi32(z, stored);
    switch (func) {
    case D3DCMP_LESSEQUAL:
        return _mm256_xor_si256(gt, ones);
    case D3DCMP_LESS:
        return _mm256_xor_si256(_mm256_or_si256(gt, eq), ones);
    case D3DCMP_NEVER:
        return _mm256_setzero_si256();
    case D3DCMP_EQUAL:
        return eq;
    case D3DCMP_GREATER:
        return gt;
    case D3DCMP_NOTEQUAL:
        return _mm256_xor_si256(eq, ones);
    case D3DCMP_GREATEREQUAL:
        return _mm256_or_si256(gt, eq);
    default:
        return ones;
    }
}

// 16-bit screen pixels widened as Widen16 widens them, as 32-bit pixels.
WIDE_TARGET INLINE __m256i WidenWide(__m256i screen, bool is565) {
    const __m256i m5 = Splat(31);
    __m256i r = _mm256_and_si256(_mm256_srli_epi32(screen, is565 ? 11 : 10), m5);
    __m256i g = _mm256_and_si256(_mm256_srli_epi32(screen, 5), Splat(is565 ? 63 : 31));
    __m256i b = _mm256_and_si256(screen, m5);
    r = _mm256_or_si256(_mm256_slli_epi32(r, 3), _mm256_srli_epi32(r, 2));
    b = _mm256_or_si256(_mm256_slli_epi32(b, 3), _mm256_srli_epi32(b, 2));
    g = is565 ? _mm256_or_si256(_mm256_slli_epi32(g, 2), _mm256_srli_epi32(g, 4))
              : _mm256_or_si256(_mm256_slli_epi32(g, 3), _mm256_srli_epi32(g, 2));
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(g, 8)), b);
}

// 32-bit pixels as 5-6-5 or 5-5-5.
WIDE_TARGET INLINE __m256i Narrow565(__m256i argb, bool is565) {
    const __m256i b = _mm256_and_si256(_mm256_srli_epi32(argb, 3), Splat(0x1F));
    if (is565)
        return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(argb, 8), Splat(0xF800)),
                                               _mm256_and_si256(_mm256_srli_epi32(argb, 5), Splat(0x07E0))),
                               b);
    return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(argb, 9), Splat(0x7C00)),
                                           _mm256_and_si256(_mm256_srli_epi32(argb, 6), Splat(0x03E0))),
                           b);
}

// Pairs of 16-bit values times pairs of weights, summed, >> 16.
WIDE_TARGET INLINE __m256i Down(__m256i pairs, __m256i weights) {
    return _mm256_srai_epi32(_mm256_madd_epi16(pairs, weights), 16);
}

// The bilinear blend of four texels a pixel (top left, top right, bottom left, bottom right) by
// the weights wu, wv in 0..255, as SampleBilinearFast: sum(texel x weight) >> 16 per channel with
// the weights (256 - wu)(256 - wv), wu (256 - wv), (256 - wu) wv and wu wv. The sum is taken
// across, 256 t0 + wu (t1 - t0) (below 2^16, so exact in wrapping 16-bit steps), then down,
// (256 - wv) h0 + wv h1, with the across sums offset by 2^15 to serve as signed multiplicands.
WIDE_TARGET INLINE void BilinearWide(const __m256i texel[4], __m256i wu, __m256i wv, __m256i& lo,
                                     __m256i& hi) {
    const __m256i spreadLo = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1, 0, -1,
                                              0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1);
    const __m256i spreadHi = _mm256_setr_epi8(8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1, 8,
                                              -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1);
    const __m256i wuLo = _mm256_shuffle_epi8(wu, spreadLo), wuHi = _mm256_shuffle_epi8(wu, spreadHi);
    const __m256i offset = Splat16(0x8000);
    __m256i h[2][2]; // row, half
    for (int row = 0; row < 2; ++row) {
        __m256i l0, h0, l1, h1;
        Unpack(texel[2 * row], l0, h0);
        Unpack(texel[2 * row + 1], l1, h1);
        h[row][0] = _mm256_xor_si256(
            _mm256_add_epi16(_mm256_slli_epi16(l0, 8), _mm256_mullo_epi16(wuLo, _mm256_sub_epi16(l1, l0))),
            offset);
        h[row][1] = _mm256_xor_si256(
            _mm256_add_epi16(_mm256_slli_epi16(h0, 8), _mm256_mullo_epi16(wuHi, _mm256_sub_epi16(h1, h0))),
            offset);
    }
    const __m256i pair = _mm256_or_si256(_mm256_slli_epi32(wv, 16), _mm256_sub_epi32(Splat(256), wv));
    // (256 - wv)(h0 - 2^15) + wv (h1 - 2^15) = sum - 2^23, so the channel is (that >> 16) + 128.
    const __m256i p0 = Down(_mm256_unpacklo_epi16(h[0][0], h[1][0]), _mm256_shuffle_epi32(pair, 0x00));
    const __m256i p1 = Down(_mm256_unpackhi_epi16(h[0][0], h[1][0]), _mm256_shuffle_epi32(pair, 0x55));
    const __m256i p2 = Down(_mm256_unpacklo_epi16(h[0][1], h[1][1]), _mm256_shuffle_epi32(pair, 0xAA));
    const __m256i p3 = Down(_mm256_unpackhi_epi16(h[0][1], h[1][1]), _mm256_shuffle_epi32(pair, 0xFF));
    lo = _mm256_add_epi16(_mm256_packs_epi32(p0, p1), Splat16(128));
    hi = _mm256_add_epi16(_mm256_packs_epi32(p2, p3), Splat16(128));
}

// The per-lane attributes of a block of eight pixels.
struct BlockLanes {
    __m256i r, g, b, a, z;
    __m256 rhw, uw, vw;
    // The texture blend as channels set to 255 before the modulation (Mul255(x, 255) is x): every
    // vertex channel for a decal, the vertex or the texel alpha where the other alpha is taken.
    __m256i texelForce, colourForce;
};

// Channels 255 for BlockLanes' forces: every channel, or only the alpha ones.
constexpr uint16_t FORCE_NONE = 0, FORCE_ALPHA = 1, FORCE_ALL = 2;
WIDE_TARGET INLINE __m256i ForceChannels(int which) {
    if (which == FORCE_ALL) return Splat16(255);
    if (which == FORCE_ALPHA) return _mm256_set1_epi64x(static_cast<int64_t>(0x00FF000000000000));
    return _mm256_setzero_si256();
}

// Eight pixels of a span from pixel i, of which the first `lanes` are drawn. Returns the lanes left
// to ShadePixel (bilinear samples touching a keyed texel, which take the general sample). Game: the
// row's state is the game's own (see GameState), known here rather than tested block by block.
template <bool Textured, bool Blend, int DepthBits, int Sample, bool Game>
WIDE_TARGET INLINE uint32_t ShadeBlock(const Row& w, int i, int lanes, const BlockLanes& k) {
    constexpr bool key = Sample == SAMPLE_NEAREST_KEYED || Sample == SAMPLE_BILINEAR_KEYED;
    constexpr bool bilinear = Sample == SAMPLE_BILINEAR || Sample == SAMPLE_BILINEAR_KEYED;
    const bool zTest = Game || w.zTest, zWrite = Game || w.zWrite, clamp = Game || w.clamp;
    const bool alphaTest = Game || w.alphaTest, is565 = Game || w.is565;
    const uint32_t zFunc = Game ? D3DCMP_LESSEQUAL : w.zFunc;
    __m256i draw =
        _mm256_cmpgt_epi32(Splat(static_cast<uint32_t>(lanes)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    __m256i scalar = _mm256_setzero_si256();
    __m256i zc = _mm256_setzero_si256(), stored = _mm256_setzero_si256();
    if constexpr (DepthBits == 16) {
        zc = _mm256_srli_epi32(k.z, 14);
        stored = _mm256_cvtepu16_epi32(LoadRow(w.z16 + i, lanes));
        if (zTest) draw = _mm256_and_si256(draw, DepthPassesWide(zFunc, zc, stored));
        if (_mm256_testz_si256(draw, draw)) return 0;
    }
    // The vertex colour as channels: the integer part of each attribute is its upper 16 bits.
    const __m256i bg = _mm256_blend_epi16(_mm256_srli_epi32(k.b, 16), k.g, 0xAA);
    const __m256i ra = _mm256_blend_epi16(_mm256_srli_epi32(k.r, 16), k.a, 0xAA);
    const __m256i colourLo = _mm256_unpacklo_epi32(bg, ra), colourHi = _mm256_unpackhi_epi32(bg, ra);
    __m256i lo, hi; // the source colour
    if constexpr (Textured) {
        const Texture& t = *w.tex;
        const __m256 inv = _mm256_div_ps(_mm256_set1_ps(1.0f), k.rhw);
        const __m256 fu = _mm256_mul_ps(k.uw, inv);
        const __m256 fv = _mm256_mul_ps(k.vw, inv);
        const __m256i width = Splat(static_cast<uint32_t>(t.width));
        if constexpr (!bilinear) {
            __m256i col, row;
            if (clamp) {
                col = _mm256_cvttps_epi32(ClampWide(fu, 0.0f, w.lastColumn));
                row = _mm256_cvttps_epi32(ClampWide(fv, 0.0f, w.lastRow));
            } else {
                col = AxisWide(FloorWide(ClampWide(fu, -16777216.0f, 16777216.0f)), w.across, false);
                row = AxisWide(FloorWide(ClampWide(fv, -16777216.0f, 16777216.0f)), w.down, false);
            }
            const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(row, width), col);
            if constexpr (key) draw = _mm256_andnot_si256(KeyedWide(t, index), draw);
            Unpack(_mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(t.argb),
                                               index, draw, 4),
                   lo, hi);
        } else {
            const __m256 u = ClampWide(_mm256_sub_ps(fu, _mm256_set1_ps(0.5f)), -16777216.0f, 16777216.0f);
            const __m256 v = ClampWide(_mm256_sub_ps(fv, _mm256_set1_ps(0.5f)), -16777216.0f, 16777216.0f);
            const __m256i u0 = FloorWide(u), v0 = FloorWide(v);
            const __m256 scale = _mm256_set1_ps(256.0f);
            const __m256i wu = _mm256_min_epi32(
                _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(u, _mm256_cvtepi32_ps(u0)), scale)),
                Splat(255));
            const __m256i wv = _mm256_min_epi32(
                _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(v, _mm256_cvtepi32_ps(v0)), scale)),
                Splat(255));
            const __m256i one = Splat(1);
            const __m256i c0 = AxisWide(u0, w.across, clamp),
                          c1 = AxisWide(_mm256_add_epi32(u0, one), w.across, clamp);
            __m256i texel[4];
            bool window = false;
            if constexpr (!key) {
                // Magnified, the drawn lanes mostly read the same two texel rows, in columns within
                // eight of each other: two loads of eight texels and four permutes then stand for
                // the four gathers. The eight start at the lower of the first and last lanes'
                // columns (at most the width less eight); every drawn lane must fall within them
                // and have the first lane's row.
                if (t.width >= 8) {
                    const int32_t row = _mm256_cvtsi256_si32(v0);
                    const int32_t base = std::min(
                        std::min(_mm256_cvtsi256_si32(c0), _mm256_extract_epi32(c0, 7)), t.width - 8);
                    const __m256i i0 = _mm256_sub_epi32(c0, Splat(static_cast<uint32_t>(base))),
                                  i1 = _mm256_sub_epi32(c1, Splat(static_cast<uint32_t>(base)));
                    const __m256i stray =
                        _mm256_or_si256(_mm256_andnot_si256(Splat(7), _mm256_or_si256(i0, i1)),
                                        _mm256_xor_si256(v0, Splat(static_cast<uint32_t>(row))));
                    if (_mm256_testz_si256(stray, draw)) {
                        const uint32_t* top =
                            t.argb + static_cast<size_t>(AxisAt(row, w.down, clamp)) * t.width + base;
                        const uint32_t* bottom =
                            t.argb + static_cast<size_t>(AxisAt(row + 1, w.down, clamp)) * t.width + base;
                        const __m256i above = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top));
                        const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom));
                        texel[0] = _mm256_permutevar8x32_epi32(above, i0);
                        texel[1] = _mm256_permutevar8x32_epi32(above, i1);
                        texel[2] = _mm256_permutevar8x32_epi32(below, i0);
                        texel[3] = _mm256_permutevar8x32_epi32(below, i1);
                        window = true;
                    }
                }
            }
            if (!window) {
                const __m256i r0 = _mm256_mullo_epi32(AxisWide(v0, w.down, clamp), width);
                const __m256i r1 =
                    _mm256_mullo_epi32(AxisWide(_mm256_add_epi32(v0, one), w.down, clamp), width);
                const __m256i index[4] = {_mm256_add_epi32(r0, c0), _mm256_add_epi32(r0, c1),
                                          _mm256_add_epi32(r1, c0), _mm256_add_epi32(r1, c1)};
                if constexpr (key) {
                    __m256i any = _mm256_setzero_si256();
#pragma GCC unroll 4
                    for (const __m256i& ix : index) any = _mm256_or_si256(any, KeyedWide(t, ix));
                    scalar = _mm256_and_si256(any, draw);
                    draw = _mm256_andnot_si256(any, draw);
                }
#pragma GCC unroll 4
                for (int q = 0; q < 4; ++q)
                    texel[q] = _mm256_mask_i32gather_epi32(
                        _mm256_setzero_si256(), reinterpret_cast<const int*>(t.argb), index[q], draw, 4);
            }
            BilinearWide(texel, wu, wv, lo, hi);
        }
        lo = Mul255Wide(_mm256_or_si256(lo, k.texelForce), _mm256_or_si256(colourLo, k.colourForce));
        hi = Mul255Wide(_mm256_or_si256(hi, k.texelForce), _mm256_or_si256(colourHi, k.colourForce));
    } else {
        lo = colourLo, hi = colourHi;
    }
    __m256i argb = Pack(lo, hi);
    if (alphaTest)
        draw = _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_srli_epi32(argb, 24), _mm256_setzero_si256()),
                                   draw);
    const __m128i screen = LoadRow(w.px + i, lanes);
    if constexpr (Blend) {
        const __m256i opaque = _mm256_cmpeq_epi32(_mm256_srli_epi32(argb, 24), Splat(255));
        if (!_mm256_testc_si256(opaque, draw)) {
            // Opaque pixels come out as they went in: the mix of a channel c at alpha 255 is c.
            __m256i dLo, dHi;
            Unpack(WidenWide(_mm256_cvtepu16_epi32(screen), is565), dLo, dHi);
            argb = Pack(MixWide(lo, dLo, SpreadAlpha(lo)), MixWide(hi, dHi, SpreadAlpha(hi)));
        }
    }
    const __m128i drawn = _mm_packs_epi32(_mm256_castsi256_si128(draw), _mm256_extracti128_si256(draw, 1));
    StoreRow(w.px + i, _mm_blendv_epi8(screen, Narrow16(Narrow565(argb, is565)), drawn), lanes);
    if constexpr (DepthBits == 16)
        if (zWrite) StoreRow(w.z16 + i, _mm_blendv_epi8(Narrow16(stored), Narrow16(zc), drawn), lanes);
    return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(scalar)));
}

// The lanes of a block given to ShadePixel, with the attributes the block gave them.
template <bool Textured, bool Blend, int DepthBits, int Sample>
WIDE_TARGET __attribute__((noinline)) void ShadeLanes(const Row& w, int i, uint32_t lanes,
                                                      const BlockLanes& k) {
    alignas(32) int32_t r[8], g[8], b[8], a[8], z[8];
    alignas(32) float rhw[8], uw[8], vw[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(r), k.r),
        _mm256_store_si256(reinterpret_cast<__m256i*>(g), k.g);
    _mm256_store_si256(reinterpret_cast<__m256i*>(b), k.b),
        _mm256_store_si256(reinterpret_cast<__m256i*>(a), k.a);
    _mm256_store_si256(reinterpret_cast<__m256i*>(z), k.z);
    _mm256_store_ps(rhw, k.rhw), _mm256_store_ps(uw, k.uw), _mm256_store_ps(vw, k.vw);
    for (; lanes; lanes &= lanes - 1) {
        const int l = __builtin_ctz(lanes);
        ShadePixel<Textured, Blend, DepthBits, Sample>(w, i + l, r[l], g[l], b[l], a[l], z[l], rhw[l], uw[l],
                                                       vw[l]);
    }
}

// Four attributes from i at a pixel dx, dy from the plane's origin, as StartSpan computes each.
WIDE_TARGET INLINE __m256d PlaneAt(const Plane& p, int i, __m256d dx, __m256d dy) {
    return _mm256_add_pd(
        _mm256_add_pd(_mm256_loadu_pd(p.a0 + i), _mm256_mul_pd(dx, _mm256_loadu_pd(p.dx + i))),
        _mm256_mul_pd(dy, _mm256_loadu_pd(p.dy + i)));
}

// Two 4-lane registers as the low and high halves of one.
WIDE_TARGET INLINE __m256 Join(__m128 low, __m128 high) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// Steps on four attributes at once (the clamp as Clamp gives it: not a number gives lo): the
// first pixel's values and the steps, each within lo..hi.
WIDE_TARGET INLINE void StepsWide(__m256d start, __m256d step, __m256d steps, int n, __m256d hi,
                                  __m128i& value, __m128i& delta) {
    const __m256d lo = _mm256_setzero_pd(), half = _mm256_set1_pd(0.5);
    const __m256d end = _mm256_add_pd(start, _mm256_mul_pd(step, steps));
    value = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_min_pd(hi, _mm256_max_pd(start, lo)), half));
    const __m128i last = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_min_pd(hi, _mm256_max_pd(end, lo)), half));
    // (last - value) / n truncated, exactly, in double: |last - value| < 2^31 and n below 2^22.
    delta = n ? _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm_sub_epi32(last, value)), steps))
              : _mm_setzero_si128();
}

// Lane k of value + k x step in lane k of a vector.
template <int K> WIDE_TARGET INLINE __m256i LanesOf(__m128i value, __m128i step) {
    // Wrapping as the scalar sums do.
    const __m128i v = _mm_shuffle_epi32(value, K * 0x55), d = _mm_shuffle_epi32(step, K * 0x55);
    return _mm256_add_epi32(
        _mm256_broadcastd_epi32(v),
        _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_broadcastd_epi32(d)));
}

template <bool Textured, bool Blend, int DepthBits, int Sample, bool Game>
WIDE_TARGET void DrawSpanWide(const Span& c, int32_t y, int32_t xs, int32_t xe) {
    const int n = xe - xs;
    const Row w = MakeRow<Textured, DepthBits>(c, y, xs);
    // The starts as StartSpan computes them: depth, red, green, blue; then alpha (and, unused
    // here, the float attributes clamped as colours).
    const Plane& p = *c.plane;
    static_assert(AR == AZ + 1 && AG == AZ + 2 && AB == AZ + 3 && AA == AZ + 4 && ARHW == AA + 1 &&
                      AU == AA + 2 && AV == AA + 3,
                  "the attributes in the order the vectors take them");
    const __m256d dx = _mm256_set1_pd(xs - p.x0), dy = _mm256_set1_pd(y - p.y0), steps = _mm256_set1_pd(n);
    const __m256d first = PlaneAt(p, AZ, dx, dy), second = PlaneAt(p, AA, dx, dy);
    __m128i zrgb, zrgbStep, alpha, alphaStep;
    StepsWide(first, _mm256_loadu_pd(p.dx + AZ), steps, n, _mm256_setr_pd(Z_MAX, C_MAX, C_MAX, C_MAX), zrgb,
              zrgbStep);
    StepsWide(second, _mm256_loadu_pd(p.dx + AA), steps, n, _mm256_set1_pd(C_MAX), alpha, alphaStep);
    BlockLanes k;
    k.z = DepthBits ? LanesOf<0>(zrgb, zrgbStep) : _mm256_setzero_si256();
    k.r = LanesOf<1>(zrgb, zrgbStep), k.g = LanesOf<2>(zrgb, zrgbStep), k.b = LanesOf<3>(zrgb, zrgbStep);
    k.a = LanesOf<0>(alpha, alphaStep);
    const __m256i eight = Splat(8);
    const __m256i stepZ = _mm256_mullo_epi32(_mm256_broadcastd_epi32(zrgbStep), eight),
                  stepR =
                      _mm256_mullo_epi32(_mm256_broadcastd_epi32(_mm_shuffle_epi32(zrgbStep, 0x55)), eight),
                  stepG =
                      _mm256_mullo_epi32(_mm256_broadcastd_epi32(_mm_shuffle_epi32(zrgbStep, 0xAA)), eight),
                  stepB =
                      _mm256_mullo_epi32(_mm256_broadcastd_epi32(_mm_shuffle_epi32(zrgbStep, 0xFF)), eight),
                  stepA = _mm256_mullo_epi32(_mm256_broadcastd_epi32(alphaStep), eight);
    int texel = FORCE_NONE, colour = FORCE_NONE;
    const uint32_t tblend = Game ? D3DTBLEND_MODULATEALPHA : w.tblend;
    if (tblend == D3DTBLEND_DECAL)
        colour = FORCE_ALL;
    else if (tblend == D3DTBLEND_MODULATE)
        (w.texAlpha ? colour : texel) = FORCE_ALPHA;
    k.texelForce = ForceChannels(texel), k.colourForce = ForceChannels(colour);
    // The float attributes summed one pixel at a time, as the pixel loop sums them, three to a
    // 4-lane register (rhw, u * rhw, v * rhw, and alpha unused), and then laid out a lane each.
    __m128 sum = _mm_setzero_ps(), step = _mm_setzero_ps();
    if constexpr (Textured) {
        sum = _mm_shuffle_ps(_mm256_cvtpd_ps(second), _mm256_cvtpd_ps(second), _MM_SHUFFLE(0, 3, 2, 1));
        const __m128 d = _mm256_cvtpd_ps(_mm256_loadu_pd(p.dx + AA));
        step = _mm_shuffle_ps(d, d, _MM_SHUFFLE(0, 3, 2, 1));
    }
    for (int i = 0; i <= n; i += 8) {
        const int lanes = std::min(n + 1 - i, 8);
        if constexpr (Textured) {
            __m128 at[8];
#pragma GCC unroll 8
            for (int l = 0; l < 8; ++l) {
                at[l] = sum;
                sum = _mm_add_ps(sum, step);
            }
            const __m256 p04 = Join(at[0], at[4]), p15 = Join(at[1], at[5]), p26 = Join(at[2], at[6]),
                         p37 = Join(at[3], at[7]);
            const __m256 t0 = _mm256_unpacklo_ps(p04, p15), t1 = _mm256_unpacklo_ps(p26, p37);
            const __m256 t2 = _mm256_unpackhi_ps(p04, p15), t3 = _mm256_unpackhi_ps(p26, p37);
            k.rhw = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
            k.uw = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
            k.vw = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        }
        if (uint32_t rest = ShadeBlock<Textured, Blend, DepthBits, Sample, Game>(w, i, lanes, k))
            ShadeLanes<Textured, Blend, DepthBits, Sample>(w, i, rest, k);
        k.r = _mm256_add_epi32(k.r, stepR), k.g = _mm256_add_epi32(k.g, stepG);
        k.b = _mm256_add_epi32(k.b, stepB), k.a = _mm256_add_epi32(k.a, stepA);
        k.z = _mm256_add_epi32(k.z, stepZ);
    }
}

#endif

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

using SpanFunction = void (*)(const Span&, int32_t, int32_t, int32_t);

template <bool Textured, bool Blend, int Sample> SpanFunction PickDepth(int bits, bool game) {
    if constexpr (Blend)
        if (game && bits == 16) return DrawSpan<Textured, true, 16, Sample, true>;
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

// game: the state is the game's own (GameState).
SpanFunction PickSpan(bool textured, bool blend, int bits, bool bilinear, bool key, bool game) {
    if (textured) {
        int sample = (bilinear ? SAMPLE_BILINEAR : SAMPLE_NEAREST) + (key ? 1 : 0);
        return blend ? PickSampling<true>(sample, bits, game) : PickSampling<false>(sample, bits, game);
    }
    return blend ? PickDepth<false, true, SAMPLE_NEAREST>(bits, game)
                 : PickDepth<false, false, SAMPLE_NEAREST>(bits, game);
}

} // namespace

namespace {

const Texture* UsableTexture(const State& state) {
    return state.texture && state.texture->argb && state.texture->width > 0 && state.texture->height > 0
               ? state.texture
               : nullptr;
}

// The attribute planes of a triangle; false when it is not drawn at all.
// area: twice the signed area, when wanted.
bool SetUp(const State& state, const Texture* tex, const TLVertex* const v[3], Plane& plane,
           double* areaOut = nullptr) {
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

} // namespace

bool TriangleShown(const State& state, const TLVertex& a, const TLVertex& b, const TLVertex& c,
                   bool* bilinear) {
    const TLVertex* v[3] = {&a, &b, &c};
    Plane plane;
    if (!SetUp(state, UsableTexture(state), v, plane)) return false;
    if (bilinear) *bilinear = plane.bilinear;
    return true;
}

namespace {

// Rows are dealt to the threads of a scene in bands of this many.
constexpr int32_t BAND_SHIFT = 3;

// What a queued batch draws into and with, copied: the caller's structures may be gone before the
// scene is drawn (the memory they point at may not).
struct QueuedBatch {
    Target target;
    Depth depth;
    State state; // state.texture unused: see textured
    Texture texture;
    bool textured = false;
    Rect clip;         // state.clip cut to the target
    int depthBits = 0; // 0, 16 or 32: the span's depth buffer
    // A fill of clip instead of triangles.
    bool fillColour = false, fillDepth = false;
    uint16_t pixel = 0;
    uint32_t depthValue = 0;
    bool gameState = false; // GameState: the wide spans' version of their own
};

// A triangle set up once for every thread that draws some of its rows: its planes, its edges and
// the rows it covers. A fill has rows and no span.
struct QueuedTriangle {
    Plane plane;
    double xt, yt, xm, ym, longSlope, upperSlope, lowerSlope;
    int32_t rowFirst, rowLast;
    SpanFunction span;
    uint32_t batch;
};

// Whether a batch draws with the state the game draws nearly everything with: into 5-6-5 with a
// 16-bit depth buffer tested less-or-equal and written, alpha tested and blended, textures clamped
// and modulated with the vertex alpha. The wide spans have a version of their own for it.
bool GameState(const QueuedBatch& b) {
    const State& s = b.state;
    return b.target.is565 && b.depthBits == 16 && s.zTest && s.zWrite && s.zFunc == D3DCMP_LESSEQUAL &&
           s.alphaTest && s.blend &&
           (!b.textured || (s.clampAddress && s.textureBlend == D3DTBLEND_MODULATEALPHA));
}

QueuedBatch MakeBatch(const Target& target, const Depth& depth, const State& state) {
    QueuedBatch b;
    b.target = target;
    b.depth = depth;
    b.state = state;
    b.state.texture = nullptr;
    if (const Texture* tex = UsableTexture(state)) {
        b.texture = *tex;
        b.textured = true;
    }
    b.clip = state.clip;
    b.clip.left = std::max(b.clip.left, 0);
    b.clip.top = std::max(b.clip.top, 0);
    b.clip.right = std::min(b.clip.right, target.width);
    b.clip.bottom = std::min(b.clip.bottom, target.height);
    b.depthBits = depth.pixels && (state.zTest || state.zWrite) ? (depth.bits == 16 ? 16 : 32) : 0;
    b.gameState = GameState(b);
    return b;
}

// Sets a triangle up; false when it is not drawn at all (as DrawTriangle returns). Its rows are
// empty (rowFirst > rowLast) when the clip leaves nothing of it. area: twice its area, in pixels.
bool SetUpTriangle(const QueuedBatch& b, const TLVertex* const v[3], QueuedTriangle& t, double* area) {
    const Texture* tex = b.textured ? &b.texture : nullptr;
    t.rowFirst = 0, t.rowLast = -1;
    if (!SetUp(b.state, tex, v, t.plane, area)) return false;
    const Rect& clip = b.clip;
    if (clip.left >= clip.right || clip.top >= clip.bottom) return true;
    t.span = PickSpan(tex != nullptr, b.state.blend, b.depthBits, t.plane.bilinear,
                      tex && b.state.colourKey && tex->keyed, b.gameState);

    // Rows from the top vertex down; each row's pixels between the two edges it crosses. A pixel
    // centre on a left or top edge is inside, on a right or bottom edge outside.
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int i, int j) { return v[i]->sy < v[j]->sy; });
    t.xt = v[order[0]]->sx, t.yt = v[order[0]]->sy;
    t.xm = v[order[1]]->sx, t.ym = v[order[1]]->sy;
    const double xb = v[order[2]]->sx, yb = v[order[2]]->sy;
    t.longSlope = (xb - t.xt) / (yb - t.yt);
    t.upperSlope = t.ym > t.yt ? (t.xm - t.xt) / (t.ym - t.yt) : 0;
    t.lowerSlope = yb > t.ym ? (xb - t.xm) / (yb - t.ym) : 0;
    t.rowFirst = static_cast<int32_t>(Clamp(std::ceil(t.yt), clip.top, clip.bottom));
    t.rowLast = static_cast<int32_t>(Clamp(std::ceil(yb) - 1, clip.top - 1, clip.bottom - 1));
    return true;
}

// ceil(v) for v within the range of int32_t.
inline int32_t CeilInt(double v) {
    const int32_t i = static_cast<int32_t>(v);
    return i + (static_cast<double>(i) < v);
}

#if ZARVOR_VECTOR_PATHS
// Count values from p on, 32 bytes a store on the vector unit.
template <typename T> WIDE_TARGET void FillWide(T* p, int32_t count, T value) {
    const __m256i v = sizeof(T) == 2 ? _mm256_set1_epi16(static_cast<int16_t>(value))
                                     : _mm256_set1_epi32(static_cast<int32_t>(value));
    constexpr int32_t STEP = 32 / sizeof(T);
    int32_t i = 0;
    for (; i + STEP <= count; i += STEP) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), v);
    for (; i < count; ++i) p[i] = value;
}
#endif

template <typename T> void Fill(T* p, int32_t count, T value) {
#if ZARVOR_VECTOR_PATHS
    if (wideSpans) {
        FillWide(p, count, value);
        return;
    }
#endif
    std::fill_n(p, count, value);
}

void DrawRow(const QueuedBatch& b, const QueuedTriangle& t, const Span& ctx, int32_t y) {
    if (!t.span) {
        const int32_t x = b.clip.left, n = b.clip.right - b.clip.left;
        if (b.fillColour)
            Fill(reinterpret_cast<uint16_t*>(b.target.pixels + static_cast<ptrdiff_t>(y) * b.target.pitch) +
                     x,
                 n, b.pixel);
        if (b.fillDepth) {
            uint8_t* row = b.depth.pixels + static_cast<ptrdiff_t>(y) * b.depth.pitch;
            if (b.depth.bits == 16)
                Fill(reinterpret_cast<uint16_t*>(row) + x, n, static_cast<uint16_t>(b.depthValue));
            else
                Fill(reinterpret_cast<uint32_t*>(row) + x, n, b.depthValue);
        }
        return;
    }
    const Rect& clip = b.clip;
    const double fy = y;
    double xLong = t.xt + (fy - t.yt) * t.longSlope;
    double xShort = fy < t.ym ? t.xt + (fy - t.yt) * t.upperSlope : t.xm + (fy - t.ym) * t.lowerSlope;
    double left = std::min(xLong, xShort), right = std::max(xLong, xShort);
    // The pixel centres from ceil(left) to ceil(right) - 1 within the clip; the clip is whole
    // pixels, so clamping first and then rounding up gives the same.
    const int32_t first = CeilInt(Clamp(left, clip.left, clip.right));
    const int32_t last = CeilInt(Clamp(right, clip.left, clip.right)) - 1;
    if (first > last) return;
    t.span(ctx, y, first, last);
}

// Draws the rows of t in the bands of one thread of count: band index, index + count, ... (all
// rows for count 1). A triangle none of whose bands is the thread's costs it a test.
void DrawRows(const QueuedBatch& b, const QueuedTriangle& t, int32_t count, int32_t index) {
    const int32_t firstBand = t.rowFirst >> BAND_SHIFT, lastBand = t.rowLast >> BAND_SHIFT;
    int32_t band = firstBand + ((index - firstBand % count) % count + count) % count;
    if (band > lastBand) return;
    const Span ctx{&b.target, &b.depth, &b.state, b.textured ? &b.texture : nullptr, &t.plane};
    for (; band <= lastBand; band += count) {
        const int32_t end = std::min(t.rowLast, ((band + 1) << BAND_SHIFT) - 1);
        for (int32_t y = std::max(t.rowFirst, band << BAND_SHIFT); y <= end; ++y) DrawRow(b, t, ctx, y);
    }
}

int32_t DefaultThreads() {
    unsigned n = std::thread::hardware_concurrency();
    return static_cast<int32_t>(std::clamp(n, 1u, 4u));
}

std::atomic<int32_t> rowThreads{DefaultThreads()};

// The work of a queued triangle, in pixels, for the choice between one thread and several: its
// area (at most the clip's) and a row's set-up as much as this many pixels.
constexpr double ROW_PIXELS = 8;
// A fill costs this fraction of a drawn pixel.
constexpr double FILL_SHARE = 0.125;
// A scene with less work than this is drawn by the calling thread alone, as is one of fewer rows
// than a band for every thread: waking the others would cost more than they save. BM_SceneSplit in
// bench/ measured where four threads start to pay: sixteen 16 x 16 sprites (work 8192) took as
// long with four threads as with one, thirty-two half the time.
constexpr double SPLIT_PIXELS = 8192;
std::atomic<double> splitPixels{SPLIT_PIXELS};

// The triangles queued since the scene was last drawn, and the worker threads that share its rows:
// each draws every queued triangle in its own bands, so each pixel sees the same triangles in the
// same order as with one thread, and they are woken once a scene rather than once a batch. A
// scene handed out at its end is in flight while the next is queued; it is drawn whole before
// anything queued after it is drawn.
class RowScene {
  public:
    ~RowScene() { StopThreads(); }

    void Add(const Target& target, const Depth& depth, const State& state, const TLVertex* vertices,
             const uint16_t* indices, uint32_t indexCount) {
        std::lock_guard<std::mutex> g(queue_);
        Reserve();
        batches_.push_back(MakeBatch(target, depth, state));
        const QueuedBatch& b = batches_.back();
        const uint32_t batch = static_cast<uint32_t>(batches_.size() - 1);
        const double clipArea =
            double(std::max(0, b.clip.right - b.clip.left)) * std::max(0, b.clip.bottom - b.clip.top);
        QueuedTriangle t;
        t.batch = batch;
        for (uint32_t i = 0; i + 2 < indexCount; i += 3) {
            const TLVertex* v[3] = {&vertices[indices[i]], &vertices[indices[i + 1]],
                                    &vertices[indices[i + 2]]};
            double area = 0;
            if (!SetUpTriangle(b, v, t, &area) || t.rowFirst > t.rowLast) continue;
            Queue(t, std::min(std::fabs(area) / 2, clipArea) + ROW_PIXELS * (t.rowLast - t.rowFirst + 1));
        }
        if (triangles_.empty() || triangles_.back().batch != batch) batches_.pop_back();
    }

    void AddFill(const Target& target, const Depth& depth, const Rect& rect, bool colour, uint16_t pixel,
                 bool depthToo, uint32_t depthValue) {
        std::lock_guard<std::mutex> g(queue_);
        Reserve();
        State state;
        state.clip = rect;
        QueuedBatch b = MakeBatch(target, depth, state);
        b.fillColour = colour;
        b.fillDepth = depthToo && depth.pixels;
        b.pixel = pixel;
        b.depthValue = depthValue;
        if (b.clip.left >= b.clip.right || b.clip.top >= b.clip.bottom || !(b.fillColour || b.fillDepth))
            return;
        QueuedTriangle t{};
        t.span = nullptr;
        t.rowFirst = b.clip.top, t.rowLast = b.clip.bottom - 1;
        t.batch = static_cast<uint32_t>(batches_.size());
        const double area = double(b.clip.right - b.clip.left) * (b.clip.bottom - b.clip.top);
        batches_.push_back(b);
        Queue(t, area * FILL_SHARE);
    }

    bool InFlight() {
        std::lock_guard<std::mutex> g(queue_);
        return inFlight_;
    }

    // Draws the queue and waits for everything handed out before it.
    void Finish() {
        std::lock_guard<std::mutex> g(queue_);
        Land();
        if (triangles_.empty()) return;
        const int32_t threads = rowThreads.load();
        if (WorthSharing(threads) && Launch(threads))
            Land();
        else
            DrawShare(batches_, triangles_, 1, 0);
        Clear();
    }

    // At the end of a scene: a queue worth sharing out goes to the row threads, and the calling
    // thread goes on (building the next scene) while they draw it; a smaller one waits for what
    // comes after it.
    void EndScene() {
        std::lock_guard<std::mutex> g(queue_);
        const int32_t threads = rowThreads.load();
        if (triangles_.empty() || !WorthSharing(threads)) return;
        Land();
        if (!Launch(threads)) {
            DrawShare(batches_, triangles_, 1, 0);
            Clear();
        }
    }

    // Ends the worker threads; the next scene that wants them starts them again.
    void StopThreads() {
        std::lock_guard<std::mutex> q(queue_);
        Land();
        {
            std::lock_guard<std::mutex> g(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
        std::lock_guard<std::mutex> g(lock_);
        stop_ = false;
    }

  private:
    // Room for a race frame from the first, so that the race frames allocate nothing.
    void Reserve() {
        if (triangles_.capacity()) return;
        triangles_.reserve(16384);
        batches_.reserve(1024);
    }

    void Queue(const QueuedTriangle& t, double work) {
        triangles_.push_back(t);
        work_ += work;
        top_ = std::min(top_, t.rowFirst);
        bottom_ = std::max(bottom_, t.rowLast);
    }

    void Clear() {
        batches_.clear();
        triangles_.clear();
        work_ = 0;
        top_ = INT32_MAX, bottom_ = INT32_MIN;
    }

    bool WorthSharing(int32_t threads) const {
        return threads > 1 && work_ >= splitPixels.load() && bottom_ - top_ + 1 >= threads << BAND_SHIFT;
    }

    static void DrawShare(const std::vector<QueuedBatch>& batches,
                          const std::vector<QueuedTriangle>& triangles, int32_t count, int32_t index) {
        for (const QueuedTriangle& t : triangles) DrawRows(batches[t.batch], t, count, index);
    }

    // Hands the queue out as `threads` shares of rows to the helpers (started as needed), taken
    // one at a time by whichever thread is free, the calling one too once it waits (Land); false
    // when the helpers could not be started (nothing handed out). Nothing may be in flight.
    bool Launch(int32_t threads) {
        const int32_t helpers = threads - 1;
        try {
            while (static_cast<int32_t>(threads_.size()) < helpers) {
                // A thread started after earlier scenes (the threads were stopped) waits for the next.
                const uint64_t seen = generation_;
                const int32_t own = static_cast<int32_t>(threads_.size()) + 1;
                threads_.emplace_back([this, own, seen] { Work(own, seen); });
            }
        } catch (const std::system_error&) {
            return false;
        }
        flightBatches_.swap(batches_);
        flightTriangles_.swap(triangles_);
        Clear();
        inFlight_ = true;
        {
            std::lock_guard<std::mutex> g(lock_);
            shareCount_ = threads;
            untaken_ = (1u << threads) - 1;
            pending_ = threads;
            ++generation_;
        }
        wake_.notify_all();
        return true;
    }

    // Draws shares not yet taken, then waits until the scene in flight is drawn.
    void Land() {
        if (!inFlight_) return;
        std::unique_lock<std::mutex> g(lock_);
        TakeShares(g, generation_, 0);
        done_.wait(g, [this] { return pending_ == 0; });
        g.unlock();
        flightBatches_.clear();
        flightTriangles_.clear();
        inFlight_ = false;
    }

    // Draws the shares of generation `seen` that no thread took yet, with the lock held between:
    // first share `own` (each thread keeps the same rows from scene to scene, and with them the
    // target's and depth buffer's cache lines), then any left.
    void TakeShares(std::unique_lock<std::mutex>& g, uint64_t seen, int32_t own) {
        while (generation_ == seen && untaken_) {
            const uint32_t ownBit = own < shareCount_ ? 1u << own : 0;
            const int32_t index = __builtin_ctz(untaken_ & ownBit ? ownBit : untaken_), count = shareCount_;
            untaken_ &= ~(1u << index);
            g.unlock();
            DrawShare(flightBatches_, flightTriangles_, count, index);
            g.lock();
            if (--pending_ == 0) done_.notify_one();
        }
    }

    void Work(int32_t own, uint64_t seen) {
        std::unique_lock<std::mutex> g(lock_);
        for (;;) {
            wake_.wait(g, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            TakeShares(g, seen, own);
        }
    }

    std::mutex queue_; // the queue, and a scene handed out at a time
    std::vector<QueuedBatch> batches_;
    std::vector<QueuedTriangle> triangles_;
    double work_ = 0;
    int32_t top_ = INT32_MAX, bottom_ = INT32_MIN;
    // The scene the row threads draw: the calling thread's to change only when none is in flight.
    std::vector<QueuedBatch> flightBatches_;
    std::vector<QueuedTriangle> flightTriangles_;
    bool inFlight_ = false;

    std::mutex lock_; // the hand-over to the workers
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    int32_t shareCount_ = 0, pending_ = 0;
    uint32_t untaken_ = 0; // a bit for every share no thread took yet
    uint64_t generation_ = 0;
    bool stop_ = false;
};

RowScene& Scene() {
    static RowScene scene; // platform bookkeeping, not game state
    return scene;
}

} // namespace

bool DrawTriangle(const Target& target, const Depth& depth, const State& state, const TLVertex& va,
                  const TLVertex& vb, const TLVertex& vc) {
    FinishTriangles(); // after whatever was queued before it
    const QueuedBatch b = MakeBatch(target, depth, state);
    const TLVertex* v[3] = {&va, &vb, &vc};
    QueuedTriangle t;
    if (!SetUpTriangle(b, v, t, nullptr)) return false;
    if (t.rowFirst <= t.rowLast) DrawRows(b, t, 1, 0);
    return true;
}

void DrawTriangles(const Target& target, const Depth& depth, const State& state, const TLVertex* vertices,
                   const uint16_t* indices, uint32_t indexCount) {
    QueueTriangles(target, depth, state, vertices, indices, indexCount);
    FinishTriangles();
}

void QueueTriangles(const Target& target, const Depth& depth, const State& state, const TLVertex* vertices,
                    const uint16_t* indices, uint32_t indexCount) {
    Scene().Add(target, depth, state, vertices, indices, indexCount);
}

void QueueFill(const Target& target, const Depth& depth, const Rect& rect, bool colour, uint16_t pixel,
               bool depthToo, uint32_t depthValue) {
    Scene().AddFill(target, depth, rect, colour, pixel, depthToo, depthValue);
}

bool SceneInFlight() {
    return Scene().InFlight();
}

void FinishTriangles() {
    Scene().Finish();
}

void EndTriangleScene() {
    Scene().EndScene();
}

void StopRowThreads() {
    Scene().StopThreads();
}

namespace {

#if ZARVOR_VECTOR_PATHS
// Eight pixels at a time on the vector unit, each lane as Widen16 computes it.
template <bool Is565>
__attribute__((target("avx2"))) void Widen16RowWide(const uint16_t* p, int32_t count, uint32_t* out) {
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i px = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), WidenWide(px, Is565));
    }
    for (; i < count; ++i) out[i] = Widen16(p[i], Is565);
}
#endif

} // namespace

void Widen16Row(const uint16_t* pixels, int32_t count, bool is565, uint32_t* out) {
#if ZARVOR_VECTOR_PATHS
    if (HAS_AVX2) {
        if (is565)
            Widen16RowWide<true>(pixels, count, out);
        else
            Widen16RowWide<false>(pixels, count, out);
        return;
    }
#endif
    for (int32_t i = 0; i < count; ++i) out[i] = Widen16(pixels[i], is565);
}

bool WideSpans() {
    return wideSpans;
}

void SetWideSpans(bool on) {
    wideSpans = on && HAS_AVX2;
}

int32_t RowThreads() {
    return rowThreads.load();
}

void SetRowThreads(int32_t threads) {
    rowThreads = threads > 0 ? std::min(threads, MAX_ROW_THREADS) : DefaultThreads();
}

void SetSplitPixels(double pixels) {
    splitPixels = pixels >= 0 ? pixels : SPLIT_PIXELS;
}

} // namespace plat::raster
