// The vector unit's spans of the software rasteriser, eight pixels a step.
#pragma once
#include <cstring>

#include "platform/devices/raster3d_pixels.h"

namespace plat::raster {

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

// The 32-bit words at eight indices, each within the table, by eight loads: on the processors
// measured these beat one gather of eight.
WIDE_TARGET INLINE __m256i LoadWords(const uint32_t* words, __m256i index) {
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    // Each word loaded into every lane and blended into its own.
    __m256i v = Splat(words[at[0]]);
    v = _mm256_blend_epi32(v, Splat(words[at[1]]), 0x02);
    v = _mm256_blend_epi32(v, Splat(words[at[2]]), 0x04);
    v = _mm256_blend_epi32(v, Splat(words[at[3]]), 0x08);
    v = _mm256_blend_epi32(v, Splat(words[at[4]]), 0x10);
    v = _mm256_blend_epi32(v, Splat(words[at[5]]), 0x20);
    v = _mm256_blend_epi32(v, Splat(words[at[6]]), 0x40);
    return _mm256_blend_epi32(v, Splat(words[at[7]]), 0x80);
}

// Lanes whose texel is keyed.
WIDE_TARGET INLINE __m256i KeyedWide(const Texture& t, __m256i index) {
    const __m256i word = LoadWords(t.keyBits, _mm256_srli_epi32(index, 5));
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

// Mul255 and Div255 on 16-bit channels; every product and sum here is at most 255 x 255. With
// t = x + 128 below 2^16, (t + (t >> 8)) >> 8 is (t x 257) >> 16: one high multiply.
WIDE_TARGET INLINE __m256i Div255Wide(__m256i x) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, Splat16(128)), Splat16(257));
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
            Unpack(LoadWords(t.argb, index), lo, hi);
        } else {
            const __m256 u = ClampWide(_mm256_sub_ps(fu, _mm256_set1_ps(0.5f)), -16777216.0f, 16777216.0f);
            const __m256 v = ClampWide(_mm256_sub_ps(fv, _mm256_set1_ps(0.5f)), -16777216.0f, 16777216.0f);
            // floor(u) as a float and as an integer: exact, |u| being at most 2^24.
            const __m256 uFloor = _mm256_round_ps(u, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
            const __m256 vFloor = _mm256_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
            const __m256i u0 = _mm256_cvttps_epi32(uFloor), v0 = _mm256_cvttps_epi32(vFloor);
            const __m256 scale = _mm256_set1_ps(256.0f);
            const __m256i wu = _mm256_min_epi32(
                _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(u, uFloor), scale)), Splat(255));
            const __m256i wv = _mm256_min_epi32(
                _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(v, vFloor), scale)), Splat(255));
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
                for (int q = 0; q < 4; ++q) texel[q] = LoadWords(t.argb, index[q]);
            }
            BilinearWide(texel, wu, wv, lo, hi);
        }
        lo = Mul255Wide(_mm256_or_si256(lo, k.texelForce), _mm256_or_si256(colourLo, k.colourForce));
        hi = Mul255Wide(_mm256_or_si256(hi, k.texelForce), _mm256_or_si256(colourHi, k.colourForce));
    } else {
        lo = colourLo, hi = colourHi;
    }
    __m256i argb = Pack(lo, hi);
    // In the game's state a span without the blend draws an opaque triangle (see PickSpan): its
    // alpha is 255 at every pixel and the alpha test passes them all.
    if (alphaTest && !(Game && !Blend))
        draw = _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_srli_epi32(argb, 24), _mm256_setzero_si256()),
                                   draw);
    if constexpr (!Blend) {
        // Every lane drawn: the row is stored without being read first.
        if (lanes == 8 && _mm256_movemask_epi8(draw) == -1) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w.px + i), Narrow16(Narrow565(argb, is565)));
            if constexpr (DepthBits == 16)
                if (zWrite) _mm_storeu_si128(reinterpret_cast<__m128i*>(w.z16 + i), Narrow16(zc));
            return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(scalar)));
        }
    }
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

// Whether any of eight pixels must be drawn (Span::need).
INLINE bool NeededBlock(const uint8_t* need) {
    uint64_t bytes;
    std::memcpy(&bytes, need, sizeof bytes);
    return bytes != 0;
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
    // Eight steps a block, wrapping as the scalar sums do.
    const __m128i zrgb8 = _mm_slli_epi32(zrgbStep, 3), alpha8 = _mm_slli_epi32(alphaStep, 3);
    const __m256i stepZ = _mm256_broadcastd_epi32(zrgb8),
                  stepR = _mm256_broadcastd_epi32(_mm_shuffle_epi32(zrgb8, 0x55)),
                  stepG = _mm256_broadcastd_epi32(_mm_shuffle_epi32(zrgb8, 0xAA)),
                  stepB = _mm256_broadcastd_epi32(_mm_shuffle_epi32(zrgb8, 0xFF)),
                  stepA = _mm256_broadcastd_epi32(alpha8);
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
        if (!c.need || NeededBlock(c.need + (xs + i - c.needFirst))) {
            if (uint32_t rest = ShadeBlock<Textured, Blend, DepthBits, Sample, Game>(w, i, lanes, k))
                ShadeLanes<Textured, Blend, DepthBits, Sample>(w, i, rest, k);
        }
        k.r = _mm256_add_epi32(k.r, stepR), k.g = _mm256_add_epi32(k.g, stepG);
        k.b = _mm256_add_epi32(k.b, stepB), k.a = _mm256_add_epi32(k.a, stepA);
        k.z = _mm256_add_epi32(k.z, stepZ);
    }
}

#endif

} // namespace plat::raster
