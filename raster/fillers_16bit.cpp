// The polygon fillers of the 15- and 16-bit tables and their light ramps. Both depths run the same
// scan conversion; they differ only in the field layout of a pixel, the key and the blend masks.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/calllog.h"
#include "platform/devices/vector_paths.h"
#include "raster/fill_core.h"
#include "raster/fill_wide.h"
#include "raster/fillers.h"

namespace {

using fill::ATTR_UV;
using fill::ATTR_UVRGB;
using fill::Cover;

// x555: red bits 10-14, green 5-9, blue 0-4.
struct Format15 {
    static constexpr uint16_t KEY = 0x03E0;
    static constexpr uint32_t M1 = 0x3DEF; // keeps each channel whole after >> 1
    static constexpr uint32_t M2 = 0x1CE7; // and after >> 2
    static constexpr uint32_t RED = 0x7C00, GREEN = 0x03E0, BLUE = 0x001F;
    static uint32_t LitColour(const ColourRampSet& s, uint32_t t, uint64_t rgb) {
        return s.red[(t >> 10) + fill::RedShifted(rgb, 16)] +
               s.green[((t >> 5) & 31) + fill::GreenShifted(rgb, 16)] +
               s.blue[(t & 31) + fill::BlueShifted(rgb, 16)];
    }
};

// 565: red bits 11-15, six bits of green 5-10, blue 0-4; the light index of green has twice the
// scale to match its doubled ramp.
struct Format16 {
    static constexpr uint16_t KEY = 0x07C0;
    static constexpr uint32_t M1 = 0x7BEF;
    static constexpr uint32_t M2 = 0x39E7;
    static constexpr uint32_t RED = 0xF800, GREEN = 0x07E0, BLUE = 0x001F;
    static uint32_t LitColour(const ColourRampSet& s, uint32_t t, uint64_t rgb) {
        return s.red[(t >> 11) + fill::RedShifted(rgb, 16)] +
               s.green[((t >> 5) & 63) + fill::GreenShifted(rgb, 15)] +
               s.blue[(t & 31) + fill::BlueShifted(rgb, 16)];
    }
};

// A light ramp entry before its shift into the pixel: texel channel plus light level, less the
// neutral level, held to the channel's range and scaled by the ramp set's share (in 32nds for the
// five-bit channels, 64ths for six-bit green; set 0 keeps it whole).
struct RampChannel {
    int neutral, max, bits;
    int scale[COLOURRAMP_SETS];
};
constexpr RampChannel FIVE_BIT_RAMP = {12, 31, 5, {32, 10, 17, 25}};
constexpr RampChannel SIX_BIT_RAMP = {24, 63, 6, {64, 18, 33, 49}};
constexpr uint16_t RampValue(const RampChannel& ch, int set, int i) {
    return uint16_t(std::clamp(i - ch.neutral, 0, ch.max) * ch.scale[set] >> ch.bits);
}

// The screen's share of a blend: 3/4, 1/2 or 1/4 at levels 1, 2, 3.
template <class F, int L> inline uint32_t ScreenShare(uint32_t d) {
    if constexpr (L == 1) return ((d >> 1) & F::M1) + ((d >> 2) & F::M2);
    if constexpr (L == 2) return (d >> 1) & F::M1;
    if constexpr (L == 3) return (d >> 2) & F::M2;
}

// The texel's share of an unlit blend: 1/4, 1/2 or 3/4 at levels 1, 2, 3.
template <class F, int L> inline uint32_t SourceShare(uint32_t t) {
    if constexpr (L == 1) return (t >> 2) & F::M2;
    if constexpr (L == 2) return (t >> 1) & F::M1;
    if constexpr (L == 3) return ((t >> 1) & F::M1) + ((t >> 2) & F::M2);
}

// --- Whole blocks of eight pixels on the vector unit ------------------------------------------------
// Every lane computes its pixel from the same integer attributes as the scalar loop (a + k x d for
// pixel k), and every operation below is the scalar one lane by lane, so both give the same bits.

#if ZARVOR_VECTOR_PATHS
#define WIDE_TARGET __attribute__((target("avx2")))

WIDE_TARGET inline __m256i Splat(uint32_t v) {
    return _mm256_set1_epi32(int32_t(v));
}

// Texel index row x 256 + column of eight lanes: byte 2 of V (the row) to byte 1 and byte 2 of U
// (the column) to byte 0.
WIDE_TARGET inline __m256i TexelIndex(__m256i u, __m256i v) {
    const __m256i column = _mm256_setr_epi8(2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1, 2,
                                            -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1);
    const __m256i row = _mm256_setr_epi8(-1, 2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1, 2,
                                         -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1);
    return _mm256_or_si256(_mm256_shuffle_epi8(u, column), _mm256_shuffle_epi8(v, row));
}

using fill::BlockUV;
using fill::FirstBlock;

// The texels of eight lanes of a page, lane k's U and V in u and v. U and V are monotonic across a
// block, so its first and last lanes tell where it lies: inside one texel row and, for a narrow
// run, the 16 columns from an 8-texel boundary, it takes them from the two 8-texel pieces there;
// inside one row and 32 neighbouring columns, from the two aligned 16-texel pieces that hold it;
// anywhere else it reads its texels one by one. Every read stays inside the page. Lanes come out
// with stray bits above the texel when it is picked from a pair.
WIDE_TARGET inline __attribute__((always_inline)) __m256i FetchTexels(const uint16_t* page, __m256i u,
                                                                      __m256i v, const BlockUV& s) {
    const int64_t first = s.u >> 16, last = (s.u + s.u7) >> 16;
    const int64_t low = std::min(first, last), high = std::max(first, last);
    const bool oneRow = (s.v >> 16) == ((s.v + s.v7) >> 16);
    if (s.narrow && oneRow) return fill::NarrowRowTexels(page, u, s, low);
    if (!s.narrow && oneRow && high - (low & ~int64_t(15)) < 32) {
        const uint16_t* line = page + (uint32_t(s.v >> 8) & 0xFF00);
        const uint32_t base = uint32_t(low) & 0xF0, next = (base + 16) & 0xF0;
        // Bit 4 of a lane's column picks the piece: the one at base or the one after it.
        const bool baseOdd = (base & 16) != 0;
        const __m256i even =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + (baseOdd ? next : base)));
        const __m256i odd =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + (baseOdd ? base : next)));
        // The pair of a column is its bits 1-3 (the permute reads only those), bit 4 moved to the
        // sign bit picks the piece, bit 0 the half.
        const __m256i pair = _mm256_srli_epi32(u, 17);
        const __m256i both =
            _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(even, pair)),
                                                 _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(odd, pair)),
                                                 _mm256_castsi256_ps(_mm256_slli_epi32(u, 11))));
        const __m256i half = _mm256_and_si256(_mm256_srli_epi32(u, 12), Splat(16));
        return _mm256_srlv_epi32(both, half);
    }
    return fill::LanesOneByOne(page, TexelIndex(u, v));
}

// The texels of eight lanes of a page from their indices, for blocks of eight: inside one texel row
// and 32 neighbouring columns, from the two aligned 16-texel pieces of the row that hold them,
// tested lane by lane (a lone block reaches its texels sooner so than through the scalar test
// above); anywhere else they are read one by one. `start` is the lane whose column the window
// starts from (lane 0 when U rises, lane 7 when it falls). Every read stays inside the page.
WIDE_TARGET inline __attribute__((always_inline)) __m256i FetchTexelsAt(const uint16_t* page, __m256i idx,
                                                                        uint32_t start) {
    const __m256i columns = _mm256_and_si256(idx, Splat(0xFF));
    const __m256i rows = _mm256_andnot_si256(Splat(0xFF), idx);
    const uint32_t base = start & 0xF0;
    const __m256i offset = _mm256_and_si256(_mm256_sub_epi32(columns, Splat(base)), Splat(0xFF));
    const __m256i sameRow = _mm256_cmpeq_epi32(rows, Splat(start & 0xFF00));
    const __m256i inWindow = _mm256_cmpeq_epi32(_mm256_max_epu32(offset, Splat(31)), Splat(31));
    if (_mm256_movemask_epi8(_mm256_and_si256(sameRow, inWindow)) == -1) {
        const uint16_t* line = page + (start & 0xFF00);
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + base));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + ((base + 16) & 0xF0)));
        const __m256i pair = _mm256_srli_epi32(offset, 1);
        // Bit 3 of the pair number, moved to the sign bit, picks the upper piece.
        const __m256i both =
            _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(lo, pair)),
                                                 _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(hi, pair)),
                                                 _mm256_castsi256_ps(_mm256_slli_epi32(pair, 28))));
        const __m256i half = _mm256_slli_epi32(_mm256_and_si256(offset, Splat(1)), 4);
        return _mm256_and_si256(_mm256_srlv_epi32(both, half), Splat(0xFFFF));
    }
    return fill::LanesOneByOne(page, idx);
}

// The light lanes of the vector unit are held less the neutral level (12 at 15 bits, 24 at the
// 16-bit format's doubled green scale, both 12 << 16), so that shifting a lane down gives the light
// level less the neutral one and the ramp index needs no subtraction.
constexpr int32_t LIGHT_BIAS = 12 << 16;
static_assert(FIVE_BIT_RAMP.neutral << 16 == LIGHT_BIAS && SIX_BIT_RAMP.neutral << 15 == LIGHT_BIAS);

// The ramp entries of eight indices less the neutral level, computed as InitColourRamps computes
// the table.
template <const RampChannel& Ch, int Set> WIDE_TARGET inline __m256i RampWide(__m256i i) {
    __m256i c = _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), Splat(Ch.max));
    if constexpr (Ch.scale[Set] != 1 << Ch.bits)
        c = _mm256_srli_epi32(_mm256_mullo_epi16(c, Splat(Ch.scale[Set])), Ch.bits);
    return c;
}

// The lit colour with ramp set Set: the light level added to each channel through the ramps. The
// light lanes carry LIGHT_BIAS.
template <class F, int Set>
WIDE_TARGET inline __m256i LitColourWide(__m256i t, __m256i r, __m256i g, __m256i b) {
    constexpr bool sixBitGreen = F::GREEN == 0x07E0;
    constexpr int redShift = sixBitGreen ? 11 : 10;
    const __m256i ir = _mm256_add_epi32(_mm256_srli_epi32(t, redShift), _mm256_srai_epi32(r, 16));
    const __m256i ig =
        _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(t, 5), Splat(sixBitGreen ? 63 : 31)),
                         _mm256_srai_epi32(g, sixBitGreen ? 15 : 16));
    const __m256i ib = _mm256_add_epi32(_mm256_and_si256(t, Splat(31)), _mm256_srai_epi32(b, 16));
    const __m256i green = sixBitGreen ? RampWide<SIX_BIT_RAMP, Set>(ig) : RampWide<FIVE_BIT_RAMP, Set>(ig);
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(RampWide<FIVE_BIT_RAMP, Set>(ir), redShift),
                                           _mm256_slli_epi32(green, 5)),
                           RampWide<FIVE_BIT_RAMP, Set>(ib));
}

template <class F, int L> WIDE_TARGET inline __m256i ScreenShareWide(__m256i d) {
    const __m256i half = _mm256_and_si256(_mm256_srli_epi32(d, 1), Splat(F::M1));
    const __m256i quarter = _mm256_and_si256(_mm256_srli_epi32(d, 2), Splat(F::M2));
    if constexpr (L == 1) return _mm256_add_epi32(half, quarter);
    if constexpr (L == 2) return half;
    if constexpr (L == 3) return quarter;
}

template <class F, int L> WIDE_TARGET inline __m256i SourceShareWide(__m256i t) {
    const __m256i half = _mm256_and_si256(_mm256_srli_epi32(t, 1), Splat(F::M1));
    const __m256i quarter = _mm256_and_si256(_mm256_srli_epi32(t, 2), Splat(F::M2));
    if constexpr (L == 1) return quarter;
    if constexpr (L == 2) return half;
    if constexpr (L == 3) return _mm256_add_epi32(half, quarter);
}

WIDE_TARGET inline __m256i LoadPixels(const uint16_t* p) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
// Every operation's result fits 16 bits (the masks and ramps are made so that no channel carries),
// so the saturating pack stores exactly what the scalar loop stores.
WIDE_TARGET inline void StorePixels(uint16_t* p, __m256i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

// Lanes of an eight-bit mask (bit k for lane k) as all-ones lanes.
WIDE_TARGET inline __m256i LaneMask(uint32_t bits) {
    const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    return _mm256_cmpeq_epi32(_mm256_and_si256(Splat(bits), bit), bit);
}

// value + k x step in lane k.
WIDE_TARGET inline __m256i FirstLanes(int32_t value, int32_t step) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_add_epi32(Splat(uint32_t(value)), _mm256_mullo_epi32(lane, Splat(uint32_t(step))));
}

// Copies count < 8 pixels in at most three fixed-size moves.
template <typename Pixel>
inline __attribute__((always_inline)) void CopyFew(Pixel* to, const Pixel* from, int32_t count) {
    if (count & 4) std::memcpy(to, from, 4 * sizeof(Pixel)), to += 4, from += 4;
    if (count & 2) std::memcpy(to, from, 2 * sizeof(Pixel)), to += 2, from += 2;
    if (count & 1) *to = *from;
}

// count pixels from dst on, in blocks of eight; lanes set in `skip` keep the screen (the
// checkerboard's other parity). Op::Wide(t, d, r, g, b) gives eight results from texels, screen
// and light. A last block of fewer than eight pixels is worked out on the eight pixels of the row
// from its first on (or up to its last, near the row's end, rowBegin..rowEnd), of which those
// outside the run keep the screen and are stored back as they were read; in a row narrower than
// eight, on a copy of its pixels, of which only those of the run go back.
template <class Op, bool Keyed, bool Masked, int NA>
WIDE_TARGET void RunWideSpan8(uint16_t* dst, int32_t count, const uint16_t* page, const fill::Attrs& a,
                              const fill::Attrs& d, uint32_t skip, const uint16_t* rowBegin,
                              const uint16_t* rowEnd, const Op& op) {
    // When V steps a texel row or more every seven pixels, no block lies inside one texel row: each
    // reads its texels one by one without the window test.
    const int64_t v7 = int64_t(d.v) * 7;
    const bool rowEveryBlock = (v7 < 0 ? -v7 : v7) >= 1 << 16;
    __m256i u = FirstLanes(a.u, d.u), v = FirstLanes(a.v, d.v);
    __m256i r = FirstLanes(a.r - LIGHT_BIAS, d.r), g = FirstLanes(a.g - LIGHT_BIAS, d.g),
            b = FirstLanes(a.b - LIGHT_BIAS, d.b);
    const __m256i du = Splat(uint32_t(d.u) * 8), dv = Splat(uint32_t(d.v) * 8);
    const __m256i dr = Splat(uint32_t(d.r) * 8), dg = Splat(uint32_t(d.g) * 8), db = Splat(uint32_t(d.b) * 8);
    const __m256i key = Splat(Op::KEY);
    // Tail: some lanes (those in hold) keep the screen whatever the pixel operation.
    auto block = [&](uint16_t * p, __m256i hold, auto tail) __attribute__((always_inline, target("avx2"))) {
        constexpr bool Hold = Keyed || Masked || decltype(tail)::value;
        const __m256i idx = TexelIndex(u, v);
        const uint32_t start = uint32_t(d.u < 0 ? _mm256_extract_epi32(idx, 7) : _mm256_cvtsi256_si32(idx));
        const __m256i t = rowEveryBlock ? fill::LanesOneByOne(page, idx) : FetchTexelsAt(page, idx, start);
        const __m256i screen = Op::READS_SCREEN || Hold ? LoadPixels(p) : _mm256_setzero_si256();
        __m256i out = op.Wide(t, screen, r, g, b);
        if constexpr (Hold) {
            if constexpr (Keyed) hold = _mm256_or_si256(hold, _mm256_cmpeq_epi32(t, key));
            out = _mm256_blendv_epi8(out, screen, hold);
        }
        StorePixels(p, out);
    };
    auto step = [&]() __attribute__((always_inline, target("avx2"))) {
        u = _mm256_add_epi32(u, du);
        v = _mm256_add_epi32(v, dv);
        if constexpr (NA == ATTR_UVRGB) {
            r = _mm256_add_epi32(r, dr);
            g = _mm256_add_epi32(g, dg);
            b = _mm256_add_epi32(b, db);
        }
    };
    const __m256i keep = LaneMask(skip);
    for (; count >= 8; count -= 8, dst += 8) {
        block(dst, keep, std::false_type{});
        step();
    }
    if (count <= 0) return;
    // The lanes move back by `back` pixels when the eight would pass the row's end.
    const int32_t back = rowEnd - dst >= 8 ? 0 : 8 - count;
    if (dst - rowBegin >= back) {
        const uint32_t n = uint32_t(back);
        u = _mm256_sub_epi32(u, Splat(uint32_t(d.u) * n));
        v = _mm256_sub_epi32(v, Splat(uint32_t(d.v) * n));
        r = _mm256_sub_epi32(r, Splat(uint32_t(d.r) * n));
        g = _mm256_sub_epi32(g, Splat(uint32_t(d.g) * n));
        b = _mm256_sub_epi32(b, Splat(uint32_t(d.b) * n));
        // Moved by an odd number of lanes, the checkerboard's lanes change parity.
        const uint32_t parity = Masked && (back & 1) ? skip ^ 0xFF : skip;
        const uint32_t outside = ~(((1u << count) - 1) << back) & 0xFF;
        block(dst - back, LaneMask((parity | outside) & 0xFF), std::true_type{});
        return;
    }
    alignas(16) uint16_t copy[8] = {};
    CopyFew(copy, dst, count);
    block(copy, keep, std::false_type{});
    CopyFew(dst, copy, count);
}

// A run of one to eight pixels of an operation that does not read the screen, outside the
// checkerboard: one block of eight worked out from the run's first pixel on, of which only the
// run's pixels are stored (the first and the last four, two or one, overlapping where the run is
// shorter), so the screen is never read; the key texels of a keyed run, when there are any, keep
// their pixels one by one.
WIDE_TARGET inline __m128i PixelsFrom(__m128i x, int32_t first) {
    alignas(16) static constexpr uint8_t SHIFTS[8][16] = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
        {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x80, 0x80},
        {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x80, 0x80, 0x80, 0x80},
        {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
        {8, 9, 10, 11, 12, 13, 14, 15, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
        {10, 11, 12, 13, 14, 15, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
        {12, 13, 14, 15, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
        {14, 15, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
    };
    return _mm_shuffle_epi8(x, _mm_load_si128(reinterpret_cast<const __m128i*>(SHIFTS[first])));
}

template <class Op, bool Keyed, int NA>
WIDE_TARGET void RunShortSpan(uint16_t* dst, int32_t count, const uint16_t* page, const fill::Attrs& a,
                              const fill::Attrs& d, const Op& op) {
    static_assert(!Op::READS_SCREEN);
    const __m256i u = FirstLanes(a.u, d.u), v = FirstLanes(a.v, d.v);
    __m256i r = _mm256_setzero_si256(), g = r, b = r;
    if constexpr (NA == ATTR_UVRGB) {
        r = FirstLanes(a.r - LIGHT_BIAS, d.r);
        g = FirstLanes(a.g - LIGHT_BIAS, d.g);
        b = FirstLanes(a.b - LIGHT_BIAS, d.b);
    }
    const __m256i idx = TexelIndex(u, v);
    const uint32_t start = uint32_t(d.u < 0 ? _mm256_extract_epi32(idx, 7) : _mm256_cvtsi256_si32(idx));
    const __m256i t = FetchTexelsAt(page, idx, start);
    const __m256i out = op.Wide(t, _mm256_setzero_si256(), r, g, b);
    const __m128i x = _mm_packus_epi32(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1));
    if constexpr (Keyed) {
        const uint32_t keys =
            uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(t, Splat(Op::KEY))))) &
            ((1u << count) - 1);
        if (keys) {
            alignas(16) uint16_t pixels[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(pixels), x);
            for (int32_t k = 0; k < count; ++k)
                if (!(keys >> k & 1)) dst[k] = pixels[k];
            return;
        }
    }
    if (count >= 4) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), x);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + count - 4), PixelsFrom(x, count - 4));
    } else if (count >= 2) {
        const uint32_t firstTwo = uint32_t(_mm_cvtsi128_si32(x));
        const uint32_t lastTwo = uint32_t(_mm_cvtsi128_si32(PixelsFrom(x, count - 2)));
        std::memcpy(dst, &firstTwo, 4);
        std::memcpy(dst + count - 2, &lastTwo, 4);
    } else {
        *dst = uint16_t(_mm_cvtsi128_si32(x));
    }
}

// --- Whole blocks of sixteen pixels in 16-bit lanes ---------------------------------------------
// Every result and every ramp index fits 16 bits, so sixteen pixels share one pass of the pixel
// operation, in pixel order. Light and U are held in 32-bit lanes for the even pixels of a block
// and for its odd ones, so that the high halves of the two merge into that order.

WIDE_TARGET inline __m256i Splat16(uint16_t v) {
    return _mm256_set1_epi16(int16_t(v));
}

// The high halves (a lane shifted down by 16) of the even pixels' and the odd pixels' lanes as one
// block.
WIDE_TARGET inline __m256i HighHalves(__m256i even, __m256i odd) {
    return _mm256_blend_epi16(_mm256_srli_epi32(even, 16), odd, 0xAA);
}
// Sixteen 16-bit values from the low halves of the lanes of the first eight pixels and of the next
// eight.
WIDE_TARGET inline __m256i PixelOrder(__m256i first, __m256i next) {
    const __m256i low = Splat(0xFFFF);
    return _mm256_permute4x64_epi64(
        _mm256_packus_epi32(_mm256_and_si256(first, low), _mm256_and_si256(next, low)), 0xD8);
}

WIDE_TARGET inline __m256i LoadPixels16(const uint16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
WIDE_TARGET inline void StorePixels16(uint16_t* p, __m256i x) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x);
}

// The vector constants of the sixteen-lane loops, made once a run and hidden from the compiler:
// seen as constants, they would be built anew from scalar registers inside the loop whenever the
// vector registers run short; held so, they stay in a register or are read back from the stack.
struct Consts16 {
    __m256i five, six;          // 31 and 63: the masks and tops of the five- and six-bit channels
    __m256i four;               // 15: a column's place in the 16 columns of a narrow block
    __m256i pairStep, pairHigh; // the byte shuffle's indices of a texel's two bytes from its place
    __m256i m1, m2;             // the format's blend masks
};
template <class F> WIDE_TARGET inline Consts16 MakeConsts16() {
    Consts16 k{Splat16(31),     Splat16(63),    Splat16(15),   Splat16(0x0202),
               Splat16(0x0100), Splat16(F::M1), Splat16(F::M2)};
    asm(""
        : "+x"(k.five), "+x"(k.six), "+x"(k.four), "+x"(k.pairStep), "+x"(k.pairHigh), "+x"(k.m1),
          "+x"(k.m2));
    return k;
}

// The texels of a block of sixteen inside one row and the 16 columns from the 8-texel boundary at
// or below column `low`, from the columns of its lanes: each 128-bit half holds either 8-texel
// piece, and the byte shuffle picks a texel's two bytes out of both, bit 3 of the column then
// choosing the piece.
WIDE_TARGET inline __m256i NarrowTexels16(const uint16_t* line, uint32_t low, __m256i columns,
                                          const Consts16& k) {
    const __m256i even = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + fill::EvenPiece(low))));
    const __m256i odd = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + fill::OddPiece(low))));
    // Bytes 2c and 2c + 1 for column c of 0..15; the shuffle reads the low four bits of each, bit 4
    // (the column's bit 3) moved to bit 7 picks the piece.
    const __m256i bytes =
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(columns, k.four), k.pairStep), k.pairHigh);
    return _mm256_blendv_epi8(_mm256_shuffle_epi8(even, bytes), _mm256_shuffle_epi8(odd, bytes),
                              _mm256_slli_epi16(bytes, 3));
}

// Lanes of a sixteen-bit mask (bit k for pixel k of a block of sixteen) as all-ones lanes.
WIDE_TARGET inline __m256i LaneMask16(uint32_t bits) {
    const __m256i bit = _mm256_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192,
                                          16384, int16_t(32768));
    return _mm256_cmpeq_epi16(_mm256_and_si256(Splat16(uint16_t(bits)), bit), bit);
}

// The ramp entries of sixteen indices less the neutral level, as RampWide.
template <const RampChannel& Ch, int Set> WIDE_TARGET inline __m256i Ramp16(__m256i i, const Consts16& k) {
    __m256i c = _mm256_min_epi16(_mm256_max_epi16(i, _mm256_setzero_si256()), Ch.max == 63 ? k.six : k.five);
    if constexpr (Ch.scale[Set] != 1 << Ch.bits)
        c = _mm256_srli_epi16(_mm256_mullo_epi16(c, Splat16(uint16_t(Ch.scale[Set]))), Ch.bits);
    return c;
}

// The lit colour of sixteen pixels; r, g and b are the light levels less the neutral one.
template <class F, int Set>
WIDE_TARGET inline __m256i LitColour16(__m256i t, __m256i r, __m256i g, __m256i b, const Consts16& k) {
    constexpr bool sixBitGreen = F::GREEN == 0x07E0;
    constexpr int redShift = sixBitGreen ? 11 : 10;
    const __m256i ir = _mm256_add_epi16(_mm256_srli_epi16(t, redShift), r);
    const __m256i ig =
        _mm256_add_epi16(_mm256_and_si256(_mm256_srli_epi16(t, 5), sixBitGreen ? k.six : k.five), g);
    const __m256i ib = _mm256_add_epi16(_mm256_and_si256(t, k.five), b);
    const __m256i green = sixBitGreen ? Ramp16<SIX_BIT_RAMP, Set>(ig, k) : Ramp16<FIVE_BIT_RAMP, Set>(ig, k);
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(Ramp16<FIVE_BIT_RAMP, Set>(ir, k), redShift),
                                           _mm256_slli_epi16(green, 5)),
                           Ramp16<FIVE_BIT_RAMP, Set>(ib, k));
}

template <int L> WIDE_TARGET inline __m256i ScreenShare16(__m256i d, const Consts16& k) {
    const __m256i half = _mm256_and_si256(_mm256_srli_epi16(d, 1), k.m1);
    const __m256i quarter = _mm256_and_si256(_mm256_srli_epi16(d, 2), k.m2);
    if constexpr (L == 1) return _mm256_add_epi16(half, quarter);
    if constexpr (L == 2) return half;
    if constexpr (L == 3) return quarter;
}

template <int L> WIDE_TARGET inline __m256i SourceShare16(__m256i t, const Consts16& k) {
    const __m256i half = _mm256_and_si256(_mm256_srli_epi16(t, 1), k.m1);
    const __m256i quarter = _mm256_and_si256(_mm256_srli_epi16(t, 2), k.m2);
    if constexpr (L == 1) return quarter;
    if constexpr (L == 2) return half;
    if constexpr (L == 3) return _mm256_add_epi16(half, quarter);
}

// The whole blocks of sixteen of a run of more than eight, then what is left as one block of
// sixteen or in blocks of eight as above.
// Op::Wide16(t, d, r, g, b, k) gives sixteen results; r and b are the light levels (the lanes
// shifted down by 16) less the neutral level, g the same at the green ramp's scale, k the loop's
// constants.
template <class Op, bool Keyed, bool Masked, int NA>
WIDE_TARGET void RunWideSpan(uint16_t* dst, int32_t count, const uint16_t* page, const fill::Attrs& a,
                             const fill::Attrs& d, uint32_t skip, const uint16_t* rowBegin,
                             const uint16_t* rowEnd, const Op& op) {
    // The six-bit green ramp takes the light shifted down by 15: its lanes are held doubled.
    constexpr int greenScale = Op::SIX_BIT_GREEN ? 2 : 1;
    // The lanes of the even pixels, two steps apart; the odd pixels' are one step on.
    const auto twice = [](int32_t step) { return int32_t(uint32_t(step) * 2); };
    __m256i u = FirstLanes(a.u, twice(d.u));
    __m256i r = FirstLanes(a.r - LIGHT_BIAS, twice(d.r)),
            g = FirstLanes((a.g - LIGHT_BIAS) * greenScale, twice(d.g * greenScale)),
            b = FirstLanes(a.b - LIGHT_BIAS, twice(d.b));
    const __m256i du = Splat(uint32_t(d.u));
    const __m256i dr = Splat(uint32_t(d.r)), dg = Splat(uint32_t(d.g * greenScale)),
                  db = Splat(uint32_t(d.b));
    const __m256i du16 = Splat(uint32_t(d.u) * 16);
    const __m256i dr16 = Splat(uint32_t(d.r) * 16), dg16 = Splat(uint32_t(d.g * greenScale) * 16),
                  db16 = Splat(uint32_t(d.b) * 16);
    BlockUV s = FirstBlock(a, d);
    const Consts16 k = MakeConsts16<typename Op::Format>();
    const int64_t su = int64_t(d.u) * 8, sv = int64_t(d.v) * 8;
    // U steps less than 8/15 of a texel a pixel: a block of sixteen spans at most nine columns.
    const int64_t u15 = int64_t(d.u) * 15, v15 = int64_t(d.v) * 15;
    const bool narrow16 = (u15 < 0 ? -u15 : u15) < 8 << 16;
    // From a block's first U to its lowest: its last when U falls.
    const int64_t lowest = d.u < 0 ? u15 : 0;
    // The lanes of a block's even pixels (those kept in u, r, g and b) and of its odd ones.
    struct Lanes {
        __m256i u, u1, r1, g1, b1;
    };
    // The texels of a block inside one texel row and a narrow run's sixteen columns.
    auto narrowTexels = [&](const Lanes& l) __attribute__((always_inline, target("avx2"))) {
        return NarrowTexels16(page + (uint32_t(s.v >> 8) & 0xFF00), uint32_t((s.u + lowest) >> 16),
                              HighHalves(l.u, l.u1), k);
    };
    // The texels of any block, eight pixels after another; their lanes follow from the block's
    // first U and V.
    auto anyTexels = [&](const Lanes&) __attribute__((always_inline, target("avx2"))) {
        const __m256i u0 = FirstLanes(int32_t(uint32_t(s.u)), d.u),
                      v0 = FirstLanes(int32_t(uint32_t(s.v)), d.v);
        const __m256i t0 = FetchTexels(page, u0, v0, s);
        const __m256i t1 = FetchTexels(page, _mm256_add_epi32(u0, Splat(uint32_t(d.u) * 8)),
                                       _mm256_add_epi32(v0, Splat(uint32_t(d.v) * 8)),
                                       BlockUV{s.u + su, s.v + sv, s.u7, s.v7, s.narrow});
        return PixelOrder(t0, t1);
    };
    // Lanes set in hold keep the screen whatever the pixel operation.
    auto block = [&](uint16_t * p, const Lanes& l, __m256i t, __m256i hold, auto tail)
        __attribute__((always_inline, target("avx2"))) {
        constexpr bool Hold = Keyed || Masked || decltype(tail)::value;
        const __m256i screen = Op::READS_SCREEN || Hold ? LoadPixels16(p) : _mm256_setzero_si256();
        __m256i out;
        if constexpr (NA == ATTR_UVRGB)
            out = op.Wide16(t, screen, HighHalves(r, l.r1), HighHalves(g, l.g1), HighHalves(b, l.b1), k);
        else
            out = op.Wide16(t, screen, t, t, t, k);
        if constexpr (Hold) {
            if constexpr (Keyed) hold = _mm256_or_si256(hold, _mm256_cmpeq_epi16(t, Splat16(Op::KEY)));
            out = _mm256_blendv_epi8(out, screen, hold);
        }
        StorePixels16(p, out);
    };
    auto lanes = [&]() __attribute__((always_inline, target("avx2"))) {
        Lanes l{u, _mm256_add_epi32(u, du), r, g, b};
        if constexpr (NA == ATTR_UVRGB) {
            l.r1 = _mm256_add_epi32(r, dr);
            l.g1 = _mm256_add_epi32(g, dg);
            l.b1 = _mm256_add_epi32(b, db);
        }
        return l;
    };
    // On by sixteen pixels.
    auto step = [&](const Lanes&) __attribute__((always_inline, target("avx2"))) {
        u = _mm256_add_epi32(u, du16);
        s.u += 2 * su;
        s.v += 2 * sv;
        if constexpr (NA == ATTR_UVRGB) {
            r = _mm256_add_epi32(r, dr16);
            g = _mm256_add_epi32(g, dg16);
            b = _mm256_add_epi32(b, db16);
        }
    };
    // The checkerboard's pixels keep the same parity in either half of a block.
    const __m256i keep = LaneMask16(skip | skip << 8);
    int32_t done = 0;
    if (narrow16) {
        for (; count >= 16; count -= 16, dst += 16, done += 16) {
            const Lanes l = lanes();
            const bool oneRow = (s.v >> 16) == ((s.v + v15) >> 16);
            block(dst, l, oneRow ? narrowTexels(l) : anyTexels(l), keep, std::false_type{});
            step(l);
        }
    } else {
        for (; count >= 16; count -= 16, dst += 16, done += 16) {
            const Lanes l = lanes();
            block(dst, l, anyTexels(l), keep, std::false_type{});
            step(l);
        }
    }
    if (count <= 0) return;
    // Nine to fifteen left: one block of sixteen, moved back by `back` pixels when it would pass
    // the row's end, whose lanes outside the run keep the screen.
    const int32_t back = rowEnd - dst >= 16 ? 0 : 16 - count;
    if (count > 8 && dst - rowBegin >= back) {
        const uint32_t n = uint32_t(back);
        u = _mm256_sub_epi32(u, Splat(uint32_t(d.u) * n));
        s.u -= int64_t(d.u) * back;
        s.v -= int64_t(d.v) * back;
        r = _mm256_sub_epi32(r, Splat(uint32_t(d.r) * n));
        g = _mm256_sub_epi32(g, Splat(uint32_t(d.g * greenScale) * n));
        b = _mm256_sub_epi32(b, Splat(uint32_t(d.b) * n));
        // Moved by an odd number of lanes, the checkerboard's lanes change parity.
        const uint32_t parity = Masked && (back & 1) ? skip ^ 0xFF : skip;
        const uint32_t outside = ~(((1u << count) - 1) << back) & 0xFFFF;
        const Lanes l = lanes();
        const bool oneRow = narrow16 && (s.v >> 16) == ((s.v + v15) >> 16);
        block(dst - back, l, oneRow ? narrowTexels(l) : anyTexels(l),
              LaneMask16((parity | parity << 8 | outside) & 0xFFFF), std::true_type{});
        return;
    }
    // The rest starts from the attributes of its first pixel, which lies inside the run.
    fill::Attrs rest = a;
    fill::Advance<NA>(rest, d, done);
    RunWideSpan8<Op, Keyed, Masked, NA>(dst, count, page, rest, d, skip, rowBegin, rowEnd, op);
}

#endif

#if ZARVOR_VECTOR_PATHS
inline bool RowEveryBlock(const fill::Attrs& d) {
    const int64_t v7 = int64_t(d.v) * 7;
    return (v7 < 0 ? -v7 : v7) >= 1 << 16;
}
#endif

// Checks the processor once; the result decides nothing but the speed.
const bool PROCESSOR_HAS_AVX2 = plat::ProcessorHasAvx2();

template <class F, class Derived> struct OpBase {
    using Pixel = uint16_t;
    using Format = F;
    static constexpr Pixel KEY = F::KEY;
    static constexpr bool SINGLE_LIGHT_FROM_RIGHT = false;
    static constexpr bool SIX_BIT_GREEN = F::GREEN == 0x07E0;
    static constexpr bool HAS_WIDE = ZARVOR_VECTOR_PATHS;
    static constexpr int32_t WIDE_MIN = 4; // shorter runs are cheaper pixel by pixel
#if ZARVOR_VECTOR_PATHS
    template <bool Keyed, bool Masked, int NA>
    void RunWide(uint16_t* dst, int32_t count, const uint16_t* page, const fill::Attrs& a,
                 const fill::Attrs& d, uint32_t skip, const uint16_t* rowBegin,
                 const uint16_t* rowEnd) const {
        // Runs of up to eight skip the set-up of the blocks of sixteen, and so do runs whose V steps
        // a texel row or more every seven pixels: each of their blocks reads its texels one by one.
        const Derived& op = static_cast<const Derived&>(*this);
        if constexpr (!Derived::READS_SCREEN && !Masked)
            if (count <= 8) return RunShortSpan<Derived, Keyed, NA>(dst, count, page, a, d, op);
        if (count <= 8 || RowEveryBlock(d))
            RunWideSpan8<Derived, Keyed, Masked, NA>(dst, count, page, a, d, skip, rowBegin, rowEnd, op);
        else
            RunWideSpan<Derived, Keyed, Masked, NA>(dst, count, page, a, d, skip, rowBegin, rowEnd, op);
    }
#endif
};

template <class F> struct OpTex : OpBase<F, OpTex<F>> {
    static constexpr bool READS_SCREEN = false;
    uint16_t Unlit(uint16_t t, uint16_t) const { return t; }
#if ZARVOR_VECTOR_PATHS
    WIDE_TARGET __m256i Wide(__m256i t, __m256i, __m256i, __m256i, __m256i) const {
        return t;
    }
    WIDE_TARGET __m256i Wide16(__m256i t, __m256i, __m256i, __m256i, __m256i, const Consts16&) const {
        return t;
    }
#endif
};

template <class F, int L> struct OpTexBlend : OpBase<F, OpTexBlend<F, L>> {
    static constexpr bool READS_SCREEN = true;
    uint16_t Unlit(uint16_t t, uint16_t d) const {
        return uint16_t(ScreenShare<F, L>(d) + SourceShare<F, L>(t));
    }
#if ZARVOR_VECTOR_PATHS
    WIDE_TARGET __m256i Wide(__m256i t, __m256i d, __m256i, __m256i, __m256i) const {
        return _mm256_add_epi32(ScreenShareWide<F, L>(d), SourceShareWide<F, L>(t));
    }
    WIDE_TARGET __m256i Wide16(__m256i t, __m256i d, __m256i, __m256i, __m256i, const Consts16& k) const {
        return _mm256_add_epi16(ScreenShare16<L>(d, k), SourceShare16<L>(t, k));
    }
#endif
};

template <class F> struct OpLit : OpBase<F, OpLit<F>> {
    static constexpr bool READS_SCREEN = false;
    const ColourRampSet* ramp;
    explicit OpLit(const ColourRampSet* set) : ramp(set) {}
    uint16_t Lit(uint16_t t, uint16_t, uint64_t rgb) const { return uint16_t(F::LitColour(*ramp, t, rgb)); }
#if ZARVOR_VECTOR_PATHS
    WIDE_TARGET __m256i Wide(__m256i t, __m256i, __m256i r, __m256i g, __m256i b) const {
        return LitColourWide<F, 0>(t, r, g, b);
    }
    WIDE_TARGET __m256i Wide16(__m256i t, __m256i, __m256i r, __m256i g, __m256i b, const Consts16& k) const {
        return LitColour16<F, 0>(t, r, g, b, k);
    }
#endif
};

// The lit source comes through the ramp set of the level, already scaled to its share.
template <class F, int L> struct OpLitBlend : OpBase<F, OpLitBlend<F, L>> {
    static constexpr bool READS_SCREEN = true;
    const ColourRampSet* ramp;
    explicit OpLitBlend(const ColourRampSet* set) : ramp(set) {}
    uint16_t Lit(uint16_t t, uint16_t d, uint64_t rgb) const {
        return uint16_t(ScreenShare<F, L>(d) + F::LitColour(*ramp, t, rgb));
    }
#if ZARVOR_VECTOR_PATHS
    WIDE_TARGET __m256i Wide(__m256i t, __m256i d, __m256i r, __m256i g, __m256i b) const {
        return _mm256_add_epi32(ScreenShareWide<F, L>(d), LitColourWide<F, L>(t, r, g, b));
    }
    WIDE_TARGET __m256i Wide16(__m256i t, __m256i d, __m256i r, __m256i g, __m256i b,
                               const Consts16& k) const {
        return _mm256_add_epi16(ScreenShare16<L>(d, k), LitColour16<F, L>(t, r, g, b, k));
    }
#endif
};

template <class F> struct OpAdd : OpBase<F, OpAdd<F>> {
    static constexpr bool READS_SCREEN = true;
    static uint32_t Channel(uint32_t d, uint32_t t, uint32_t mask) {
        return std::min((d & mask) + (t & mask), mask);
    }
    uint16_t Unlit(uint16_t t, uint16_t d) const {
        return uint16_t(Channel(d, t, F::RED) + Channel(d, t, F::GREEN) + Channel(d, t, F::BLUE));
    }
#if ZARVOR_VECTOR_PATHS
    WIDE_TARGET static __m256i ChannelWide(__m256i d, __m256i t, uint32_t mask) {
        const __m256i m = Splat(mask);
        return _mm256_min_epu32(_mm256_add_epi32(_mm256_and_si256(d, m), _mm256_and_si256(t, m)), m);
    }
    WIDE_TARGET __m256i Wide(__m256i t, __m256i d, __m256i, __m256i, __m256i) const {
        return _mm256_add_epi32(_mm256_add_epi32(ChannelWide(d, t, F::RED), ChannelWide(d, t, F::GREEN)),
                                ChannelWide(d, t, F::BLUE));
    }
    // A sum past 16 bits (red at the top of the pixel) saturates, and is past the mask all the same.
    WIDE_TARGET static __m256i Channel16(__m256i d, __m256i t, uint16_t mask) {
        const __m256i m = Splat16(mask);
        return _mm256_min_epu16(_mm256_adds_epu16(_mm256_and_si256(d, m), _mm256_and_si256(t, m)), m);
    }
    WIDE_TARGET __m256i Wide16(__m256i t, __m256i d, __m256i, __m256i, __m256i, const Consts16&) const {
        return _mm256_add_epi16(_mm256_add_epi16(Channel16(d, t, F::RED), Channel16(d, t, F::GREEN)),
                                Channel16(d, t, F::BLUE));
    }
#endif
};

// Screen minus texel per channel; a channel that is not positive becomes 0.
template <class F> struct OpSub : OpBase<F, OpSub<F>> {
    static constexpr bool READS_SCREEN = true;
    static uint32_t Channel(uint32_t d, uint32_t t, uint32_t mask) {
        const int32_t c = int32_t(d & mask) - int32_t(t & mask);
        return c > 0 ? uint32_t(c) : 0;
    }
    uint16_t Unlit(uint16_t t, uint16_t d) const {
        return uint16_t(Channel(d, t, F::RED) + Channel(d, t, F::GREEN) + Channel(d, t, F::BLUE));
    }
#if ZARVOR_VECTOR_PATHS
    WIDE_TARGET static __m256i ChannelWide(__m256i d, __m256i t, uint32_t mask) {
        const __m256i m = Splat(mask);
        return _mm256_max_epi32(_mm256_sub_epi32(_mm256_and_si256(d, m), _mm256_and_si256(t, m)),
                                _mm256_setzero_si256());
    }
    WIDE_TARGET __m256i Wide(__m256i t, __m256i d, __m256i, __m256i, __m256i) const {
        return _mm256_add_epi32(_mm256_add_epi32(ChannelWide(d, t, F::RED), ChannelWide(d, t, F::GREEN)),
                                ChannelWide(d, t, F::BLUE));
    }
    WIDE_TARGET static __m256i Channel16(__m256i d, __m256i t, uint16_t mask) {
        const __m256i m = Splat16(mask);
        return _mm256_subs_epu16(_mm256_and_si256(d, m), _mm256_and_si256(t, m));
    }
    WIDE_TARGET __m256i Wide16(__m256i t, __m256i d, __m256i, __m256i, __m256i, const Consts16&) const {
        return _mm256_add_epi16(_mm256_add_epi16(Channel16(d, t, F::RED), Channel16(d, t, F::GREEN)),
                                Channel16(d, t, F::BLUE));
    }
#endif
};

inline bool KeyBit(const DrawListPrim* p) {
    return (p->flags & PRIM_KEY) != 0;
}

template <class F> void DrawTex(const DrawListPrim* p) {
    fill::DrawTexturedPolygon<Cover::Closed, ATTR_UV>(p, OpTex<F>{}, KeyBit(p));
}
template <class F> void DrawTexMesh(const DrawListPrim* p) {
    fill::DrawTexturedPolygon<Cover::Checker, ATTR_UV>(p, OpTex<F>{}, KeyBit(p));
}
template <class F, int L> void DrawTexBlend(const DrawListPrim* p) {
    fill::DrawTexturedPolygon<Cover::HalfOpen, ATTR_UV>(p, OpTexBlend<F, L>{}, KeyBit(p));
}
template <class F> void DrawLit(const DrawListPrim* p) {
    fill::DrawTexturedPolygon<Cover::Closed, ATTR_UVRGB>(p, OpLit<F>(&ColourRamps[0]), KeyBit(p));
}
template <class F> void DrawLitMesh(const DrawListPrim* p) {
    fill::DrawTexturedPolygon<Cover::Checker, ATTR_UVRGB>(p, OpLit<F>(&ColourRamps[0]), KeyBit(p));
}
template <class F, int L> void DrawLitBlend(const DrawListPrim* p) {
    fill::DrawTexturedPolygon<Cover::HalfOpen, ATTR_UVRGB>(p, OpLitBlend<F, L>(&ColourRamps[L]), KeyBit(p));
}
// The additive and subtractive fillers skip key texels whatever the key bit says.
template <class F> void DrawAdd(const DrawListPrim* p) {
    fill::DrawTexturedPolygon<Cover::Closed, ATTR_UV>(p, OpAdd<F>{}, true);
}
template <class F> void DrawSub(const DrawListPrim* p) {
    fill::DrawTexturedPolygon<Cover::Closed, ATTR_UV>(p, OpSub<F>{}, true);
}

} // namespace

void S3D_DrawPolyAdd15(const DrawListPrim* p) {
    DrawAdd<Format15>(p);
}
void S3D_DrawPolySub15(const DrawListPrim* p) {
    DrawSub<Format15>(p);
}
void S3D_DrawPolyGouraud15(const DrawListPrim* p) {
    DrawLit<Format15>(p);
}
void S3D_DrawPolyGouraudQuarter15(const DrawListPrim* p) {
    DrawLitBlend<Format15, 1>(p);
}
void S3D_DrawPolyGouraudHalf15(const DrawListPrim* p) {
    DrawLitBlend<Format15, 2>(p);
}
void S3D_DrawPolyGouraudThreeQuarter15(const DrawListPrim* p) {
    DrawLitBlend<Format15, 3>(p);
}
void S3D_DrawPolyTex15(const DrawListPrim* p) {
    DrawTex<Format15>(p);
}
void S3D_DrawPolyTexQuarter15(const DrawListPrim* p) {
    DrawTexBlend<Format15, 1>(p);
}
void S3D_DrawPolyTexHalf15(const DrawListPrim* p) {
    DrawTexBlend<Format15, 2>(p);
}
void S3D_DrawPolyTexThreeQuarter15(const DrawListPrim* p) {
    DrawTexBlend<Format15, 3>(p);
}
void S3D_DrawPolyGouraudMesh15(const DrawListPrim* p) {
    DrawLitMesh<Format15>(p);
}
void S3D_DrawPolyTexMesh15(const DrawListPrim* p) {
    DrawTexMesh<Format15>(p);
}

void S3D_DrawPolyAdd16(const DrawListPrim* p) {
    DrawAdd<Format16>(p);
}
void S3D_DrawPolySub16(const DrawListPrim* p) {
    DrawSub<Format16>(p);
}
void S3D_DrawPolyGouraud16(const DrawListPrim* p) {
    DrawLit<Format16>(p);
}
void S3D_DrawPolyGouraudQuarter16(const DrawListPrim* p) {
    DrawLitBlend<Format16, 1>(p);
}
void S3D_DrawPolyGouraudHalf16(const DrawListPrim* p) {
    DrawLitBlend<Format16, 2>(p);
}
void S3D_DrawPolyGouraudThreeQuarter16(const DrawListPrim* p) {
    DrawLitBlend<Format16, 3>(p);
}
void S3D_DrawPolyTex16(const DrawListPrim* p) {
    DrawTex<Format16>(p);
}
void S3D_DrawPolyTexQuarter16(const DrawListPrim* p) {
    DrawTexBlend<Format16, 1>(p);
}
void S3D_DrawPolyTexHalf16(const DrawListPrim* p) {
    DrawTexBlend<Format16, 2>(p);
}
void S3D_DrawPolyTexThreeQuarter16(const DrawListPrim* p) {
    DrawTexBlend<Format16, 3>(p);
}
void S3D_DrawPolyGouraudMesh16(const DrawListPrim* p) {
    DrawLitMesh<Format16>(p);
}
void S3D_DrawPolyTexMesh16(const DrawListPrim* p) {
    DrawTexMesh<Format16>(p);
}

namespace {

// From a 4-byte boundary on: the colour's 32-bit word repeated, 32 bytes at a time, then as the
// scalar fill ends (pairs, then the last pixel from the low half).
#if ZARVOR_VECTOR_PATHS
WIDE_TARGET void FillWide(uint16_t* p, int32_t count, uint32_t colour) {
    const __m256i c = Splat(colour);
    for (; count >= 16; count -= 16, p += 16) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), c);
    for (; count >= 2; count -= 2, p += 2) std::memcpy(p, &colour, 4);
    if (count > 0) *p = uint16_t(colour);
}
#endif

} // namespace

// The run is filled as the screen takes it fastest: one 16-bit pixel up to a 4-byte boundary, then
// the colour's 32-bit word, whole vector stores of it when the processor has them, then the pixel
// left over.
void S3D_DrawFlatQuad(const DrawListVertex* v0, const DrawListVertex* v1, const DrawListVertex* v2,
                      const DrawListVertex* v3, uint32_t colour) {
    uint16_t* const frame = reinterpret_cast<uint16_t*>(FrameBufferPtr);
    const ptrdiff_t pitch = TWIDTH;
    const uint16_t low = uint16_t(colour);
    [[maybe_unused]] const bool wide = WideSpanFill;
    fill::DrawFlatPolygon(v0, v1, v2, v3, [=](int32_t y, int32_t first, int32_t count) {
        uint16_t* p = frame + y * pitch + first;
        if (reinterpret_cast<uintptr_t>(p) & 3) {
            *p++ = low;
            --count;
        }
#if ZARVOR_VECTOR_PATHS
        if (wide) return FillWide(p, count, colour);
#endif
        for (; count >= 2; count -= 2, p += 2) std::memcpy(p, &colour, 4);
        if (count > 0) *p = low;
    });
}

// The four ramp sets of the current depth: set 0 is the plain light ramp, sets 1..3 the same ramp
// scaled for the translucency levels, so that the scaled source and the screen's share of the same
// level never carry out of a channel.
void InitColourRamps() {
    plat::LogCall("InitColourRamps");
    WideSpanFill = PROCESSOR_HAS_AVX2;
    if (SBPP != 16 && SBPP != 15) return;
    const bool sixBitGreen = SBPP == 16;
    const int redShift = sixBitGreen ? 11 : 10;
    for (int s = 0; s < COLOURRAMP_SETS; ++s)
        for (int i = 0; i < COLOURRAMP_ENTRIES; ++i) {
            ColourRamps[s].red[i] = uint16_t(RampValue(FIVE_BIT_RAMP, s, i) << redShift);
            ColourRamps[s].green[i] =
                uint16_t(RampValue(sixBitGreen ? SIX_BIT_RAMP : FIVE_BIT_RAMP, s, i) << 5);
            ColourRamps[s].blue[i] = RampValue(FIVE_BIT_RAMP, s, i);
        }
}
