// The polygon fillers of the 8-bit table. Pixels and texels are palette indices, so every colour
// operation is a look-up in the palette tables of the installed palette.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/devices/vector_paths.h"
#include "raster/fill_core.h"
#include "raster/fill_wide.h"
#include "raster/fillers.h"

namespace {

using fill::ATTR_UV;
using fill::ATTR_UVRGB;
using fill::Cover;

struct Op8 {
    using Pixel = uint8_t;
    static constexpr Pixel KEY = 0;
    // A one-pixel row of a closed lit polygon takes its light from the row's right end.
    static constexpr bool SINGLE_LIGHT_FROM_RIGHT = true;
};

// PaletteLightTable entry of texel t at light levels 0..7 per channel.
inline uint8_t LightTexel(const uint8_t* light, uint32_t t, uint64_t rgb) {
    return light[(t << 9) + (fill::RedShifted(rgb, 18) << 6) + (fill::GreenShifted(rgb, 18) << 3) +
                 fill::BlueShifted(rgb, 18)];
}

#if ZARVOR_VECTOR_PATHS
#define WIDE_TARGET __attribute__((target("avx2")))

// The bytes of eight lanes of a table gathered as the aligned words of four that hold them (every
// read inside a table whose size is a multiple of four), each lane's own byte then shifted down.
WIDE_TARGET inline __m256i GatherBytes(const uint8_t* table, __m256i idx) {
    const __m256i words =
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), _mm256_srli_epi32(idx, 2), 4);
    const __m256i shift = _mm256_slli_epi32(_mm256_and_si256(idx, _mm256_set1_epi32(3)), 3);
    return _mm256_and_si256(_mm256_srlv_epi32(words, shift), _mm256_set1_epi32(0xFF));
}

using fill::BlockUV;
using fill::FirstBlock;

// The texels of eight lanes of a page, lane k's U and V in u and v. U and V are monotonic across a
// block, so its first and last lanes tell where it lies: inside one texel row and, for a narrow
// run, the 16 columns from an 8-texel boundary, it takes them from the two 8-texel pieces there;
// inside one row and 64 neighbouring columns, from the two aligned 32-texel pieces that hold it;
// anywhere else it reads its texels one by one. Every read stays inside the page.
WIDE_TARGET inline __attribute__((always_inline)) __m256i FetchTexels(const uint8_t* page, __m256i u,
                                                                      __m256i v, const BlockUV& s) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const int64_t first = s.u >> 16, last = (s.u + s.u7) >> 16;
    const int64_t low = std::min(first, last), high = std::max(first, last);
    const bool oneRow = (s.v >> 16) == ((s.v + s.v7) >> 16);
    if (s.narrow && oneRow) [[likely]]
        return fill::NarrowRowTexels(page, u, s, low);
    if (!s.narrow && oneRow && high - (low & ~int64_t(31)) < 64) {
        const uint8_t* line = page + (uint32_t(s.v >> 8) & 0xFF00);
        const uint32_t base = uint32_t(low) & 0xE0, next = (base + 32) & 0xE0;
        // Bit 5 of a lane's column picks the piece: the one at base or the one after it.
        const bool baseOdd = (base & 32) != 0;
        const __m256i even =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + (baseOdd ? next : base)));
        const __m256i odd =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + (baseOdd ? base : next)));
        // The word of a column is its bits 2-4 (the permute reads only those), bit 5 moved to the
        // sign bit picks the piece, bits 0-1 the byte.
        const __m256i word = _mm256_srli_epi32(u, 18);
        const __m256i both =
            _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(even, word)),
                                                 _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(odd, word)),
                                                 _mm256_castsi256_ps(_mm256_slli_epi32(u, 10))));
        const __m256i shift = _mm256_and_si256(_mm256_srli_epi32(u, 13), _mm256_set1_epi32(24));
        return _mm256_and_si256(_mm256_srlv_epi32(both, shift), byte);
    }
    // Row byte 2 of V, column byte 2 of U, as the scalar texel index takes them.
    const __m256i idx = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(v, 8), _mm256_set1_epi32(0xFF00)),
                                        _mm256_and_si256(_mm256_srli_epi32(u, 16), byte));
    return fill::LanesOneByOne(page, idx);
}

// The texels of eight lanes of a page from their indices row x 256 + column, for the blocks of a
// short run: inside one texel row and 64 neighbouring columns, from the two aligned 32-texel
// pieces of the row that hold them, tested lane by lane (a lone block reaches its texels sooner so
// than through the scalar test above); anywhere else they are read one by one. `start` is the
// index of the lane the window starts from (the lowest column when U does not wrap). Every read
// stays inside the page.
WIDE_TARGET inline __attribute__((always_inline)) __m256i FetchTexelsAt(const uint8_t* page, __m256i idx,
                                                                        uint32_t start) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i columns = _mm256_and_si256(idx, byte);
    const __m256i rows = _mm256_andnot_si256(byte, idx);
    const uint32_t base = start & 0xE0;
    const __m256i offset =
        _mm256_and_si256(_mm256_sub_epi32(columns, _mm256_set1_epi32(int32_t(base))), byte);
    const __m256i sameRow = _mm256_cmpeq_epi32(rows, _mm256_set1_epi32(int32_t(start & 0xFF00)));
    const __m256i last = _mm256_set1_epi32(63);
    const __m256i inWindow = _mm256_cmpeq_epi32(_mm256_max_epu32(offset, last), last);
    if (_mm256_movemask_epi8(_mm256_and_si256(sameRow, inWindow)) == -1) {
        const uint8_t* line = page + (start & 0xFF00);
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + base));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + ((base + 32) & 0xE0)));
        const __m256i word = _mm256_srli_epi32(offset, 2);
        // Bit 3 of the word number, moved to the sign bit, picks the upper piece.
        const __m256i both =
            _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(lo, word)),
                                                 _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(hi, word)),
                                                 _mm256_castsi256_ps(_mm256_slli_epi32(word, 28))));
        const __m256i shift = _mm256_slli_epi32(_mm256_and_si256(offset, _mm256_set1_epi32(3)), 3);
        return _mm256_and_si256(_mm256_srlv_epi32(both, shift), byte);
    }
    return fill::LanesOneByOne(page, idx);
}

// Copies count < 8 pixels in at most three fixed-size moves.
inline __attribute__((always_inline)) void CopyFew(uint8_t* to, const uint8_t* from, int32_t count) {
    if (count & 4) std::memcpy(to, from, 4), to += 4, from += 4;
    if (count & 2) std::memcpy(to, from, 2), to += 2, from += 2;
    if (count & 1) *to = *from;
}

// count pixels from dst on, in blocks of eight on the vector unit: each lane reads the texel and
// light the scalar loop reads (a + k x d for pixel k) and looks its result up in the same tables,
// so both give the same bits; lanes set in `skip` keep the screen. Op::Wide(t, screen, r, g, b)
// gives eight results from texels, screen and light. A last block of fewer than eight is worked
// out on the eight pixels of the row from its first on (or up to its last, near the row's end,
// rowBegin..rowEnd), of which those outside the run keep the screen and are stored back as they
// were read; in a row narrower than eight, on a copy of its pixels, of which only those of the run
// go back.
template <class Op, bool Keyed, bool Masked, int NA, bool Short>
WIDE_TARGET void RunWide8(uint8_t* dst, int32_t count, const uint8_t* page, const fill::Attrs& a,
                          const fill::Attrs& d, uint32_t skip, const uint8_t* rowBegin, const uint8_t* rowEnd,
                          const Op& op) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    auto first = [&](int32_t value, int32_t step) __attribute__((always_inline, target("avx2"))) {
        return _mm256_add_epi32(_mm256_set1_epi32(value), _mm256_mullo_epi32(lane, _mm256_set1_epi32(step)));
    };
    auto eight = [&](int32_t step) __attribute__((always_inline, target("avx2"))) {
        return _mm256_set1_epi32(int32_t(uint32_t(step) * 8));
    };
    __m256i u = first(a.u, d.u), v = first(a.v, d.v);
    __m256i r = _mm256_setzero_si256(), g = r, b = r;
    if constexpr (NA == ATTR_UVRGB) r = first(a.r, d.r), g = first(a.g, d.g), b = first(a.b, d.b);
    const __m256i du = eight(d.u), dv = eight(d.v), dr = eight(d.r), dg = eight(d.g), db = eight(d.b);
    const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    auto laneMask = [&](uint32_t bits) __attribute__((always_inline, target("avx2"))) {
        return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(int32_t(bits)), bit), bit);
    };
    const __m256i keep = laneMask(skip);
    BlockUV s = FirstBlock(a, d);
    auto block = [&](uint8_t * p, __m256i hold, auto tail) __attribute__((always_inline, target("avx2"))) {
        constexpr bool Hold = Keyed || Masked || decltype(tail)::value;
        __m256i t;
        if constexpr (Short) {
            // Row byte 2 of V, column byte 2 of U, as the scalar texel index takes them.
            const __m256i byte = _mm256_set1_epi32(0xFF);
            const __m256i idx =
                _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(v, 8), _mm256_set1_epi32(0xFF00)),
                                _mm256_and_si256(_mm256_srli_epi32(u, 16), byte));
            t = FetchTexelsAt(page, idx,
                              uint32_t(d.u < 0 ? _mm256_extract_epi32(idx, 7) : _mm256_cvtsi256_si32(idx)));
        } else {
            t = FetchTexels(page, u, v, s);
        }
        const __m256i screen =
            Op::READS_SCREEN || Hold
                ? _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)))
                : _mm256_setzero_si256();
        __m256i out = op.Wide(t, screen, r, g, b);
        if constexpr (Hold) {
            if constexpr (Keyed) hold = _mm256_or_si256(hold, _mm256_cmpeq_epi32(t, _mm256_setzero_si256()));
            out = _mm256_blendv_epi8(out, screen, hold);
        }
        const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
    };
    // Moves the lanes by n pixels, by the steps su .. sb (n times d's).
    auto advance = [&](int32_t n, __m256i su, __m256i sv, __m256i sr, __m256i sg, __m256i sb)
        __attribute__((always_inline, target("avx2"))) {
        u = _mm256_add_epi32(u, su);
        v = _mm256_add_epi32(v, sv);
        s.u += int64_t(d.u) * n;
        s.v += int64_t(d.v) * n;
        if constexpr (NA == ATTR_UVRGB) {
            r = _mm256_add_epi32(r, sr);
            g = _mm256_add_epi32(g, sg);
            b = _mm256_add_epi32(b, sb);
        }
    };
    if constexpr (Op::TEXELS_ONLY && !Short) {
        const int64_t u15 = int64_t(d.u) * 15, v15 = int64_t(d.v) * 15;
        if ((u15 < 0 ? -u15 : u15) < 8 << 16) {
            // U steps less than 8/15 of a texel a pixel: each half of a block of 32 spans at most
            // nine columns, inside the 16 from the 8-texel boundary at or below its lowest. A half
            // inside one texel row takes its texels from the two 8-texel pieces there, held as one
            // 16-byte table (bit 3 of a column picking the piece, bits 0-2 the texel) that a byte
            // shuffle reads with the low four bits of each pixel's column. From a half's first U to
            // its lowest: its last when U falls.
            const int64_t lowest = d.u < 0 ? u15 : 0;
            const __m256i dv32 = _mm256_set1_epi32(int32_t(uint32_t(d.v) * 32));
            const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
            const __m256i low4 = _mm256_set1_epi16(15);
            const __m256i pixelBit = _mm256_set1_epi64x(0x8040201008040201);
            const __m256i keep32 =
                _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_set1_epi8(char(skip)), pixelBit), pixelBit);
            auto oneRow = [&](int64_t hv) { return (hv >> 16) == ((hv + v15) >> 16); };
            auto table = [&](int64_t hu, int64_t hv) __attribute__((always_inline, target("avx2"))) {
                const uint8_t* line = page + (uint32_t(hv >> 8) & 0xFF00);
                const uint32_t low = uint32_t((hu + lowest) >> 16);
                return _mm_unpacklo_epi64(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + fill::EvenPiece(low))),
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + fill::OddPiece(low))));
            };
            while (count >= 32) {
                const int64_t u16 = s.u + int64_t(d.u) * 16, v16 = s.v + int64_t(d.v) * 16;
                if (!oneRow(s.v) || !oneRow(v16)) {
                    block(dst, keep, std::false_type{});
                    advance(8, du, dv, dr, dg, db);
                    count -= 8, dst += 8;
                    continue;
                }
                const __m256i tables =
                    _mm256_inserti128_si256(_mm256_castsi128_si256(table(s.u, s.v)), table(u16, v16), 1);
                // The columns of the 32 pixels as bytes in pixel order: packing gathers them as
                // pixels 0-3, 8-11, 16-19, 24-27 and then 4-7, 12-15, 20-23, 28-31.
                const __m256i u1 = _mm256_add_epi32(u, du), u2 = _mm256_add_epi32(u1, du),
                              u3 = _mm256_add_epi32(u2, du);
                const __m256i c01 = _mm256_and_si256(
                    _mm256_packus_epi32(_mm256_srli_epi32(u, 16), _mm256_srli_epi32(u1, 16)), low4);
                const __m256i c23 = _mm256_and_si256(
                    _mm256_packus_epi32(_mm256_srli_epi32(u2, 16), _mm256_srli_epi32(u3, 16)), low4);
                const __m256i columns = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(c01, c23), order);
                __m256i out = _mm256_shuffle_epi8(tables, columns);
                if constexpr (Keyed || Masked) {
                    const __m256i screen = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
                    __m256i hold = keep32;
                    if constexpr (Keyed)
                        hold = _mm256_or_si256(hold, _mm256_cmpeq_epi8(out, _mm256_setzero_si256()));
                    out = _mm256_blendv_epi8(out, screen, hold);
                }
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), out);
                u = _mm256_add_epi32(u3, du);
                v = _mm256_add_epi32(v, dv32);
                s.u += int64_t(d.u) * 32;
                s.v += int64_t(d.v) * 32;
                count -= 32, dst += 32;
            }
        }
    }
    for (; count >= 8; count -= 8, dst += 8) {
        block(dst, keep, std::false_type{});
        advance(8, du, dv, dr, dg, db);
    }
    if (count <= 0) return;
    // The lanes move back by `back` pixels when the eight would pass the row's end.
    const int32_t back = rowEnd - dst >= 8 ? 0 : 8 - count;
    if (dst - rowBegin >= back) {
        auto backwards = [back](int32_t by) __attribute__((always_inline, target("avx2"))) {
            return _mm256_set1_epi32(int32_t(0u - uint32_t(by) * uint32_t(back)));
        };
        advance(-back, backwards(d.u), backwards(d.v), backwards(d.r), backwards(d.g), backwards(d.b));
        // Moved by an odd number of lanes, the checkerboard's lanes change parity.
        const uint32_t parity = Masked && (back & 1) ? skip ^ 0xFF : skip;
        const uint32_t outside = ~(((1u << count) - 1) << back) & 0xFF;
        block(dst - back, laneMask((parity | outside) & 0xFF), std::true_type{});
        return;
    }
    alignas(8) uint8_t copy[8] = {};
    CopyFew(copy, dst, count);
    block(copy, keep, std::false_type{});
    CopyFew(dst, copy, count);
}

// PaletteLightTable indices of eight lanes of texels at their light, as LightTexel forms them.
WIDE_TARGET inline __m256i LightIndex(__m256i t, __m256i r, __m256i g, __m256i b) {
    const __m256i seven = _mm256_set1_epi32(7);
    const __m256i level = _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(r, 18), seven), 6),
                        _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(g, 18), seven), 3)),
        _mm256_and_si256(_mm256_srli_epi32(b, 18), seven));
    return _mm256_add_epi32(_mm256_slli_epi32(t, 9), level);
}

// A pair table's indices: screen x 256 + source.
WIDE_TARGET inline __m256i PairIndex(__m256i screen, __m256i source) {
    return _mm256_add_epi32(_mm256_slli_epi32(screen, 8), source);
}
#endif

// The operations with a wide form take the vector unit for runs of at least WIDE_MIN pixels.
template <class Derived> struct WideOp8 : Op8 {
    static constexpr bool HAS_WIDE = ZARVOR_VECTOR_PATHS;
    static constexpr bool TEXELS_ONLY = false;
    static constexpr int32_t WIDE_MIN = 8; // shorter runs are cheaper pixel by pixel
#if ZARVOR_VECTOR_PATHS
    template <bool Keyed, bool Masked, int NA>
    void RunWide(uint8_t* dst, int32_t count, const uint8_t* page, const fill::Attrs& a, const fill::Attrs& d,
                 uint32_t skip, const uint8_t* rowBegin, const uint8_t* rowEnd) const {
        // A run of fewer than sixteen is one or two blocks, which take the lane-by-lane window test;
        // so do the blocks of a run whose V steps a texel row or more every seven pixels, each of
        // which reads its texels one by one.
        const Derived& op = static_cast<const Derived&>(*this);
        const int64_t v7 = int64_t(d.v) * 7;
        if (count < 16 || (v7 < 0 ? -v7 : v7) >= 1 << 16)
            RunWide8<Derived, Keyed, Masked, NA, true>(dst, count, page, a, d, skip, rowBegin, rowEnd, op);
        else
            RunWide8<Derived, Keyed, Masked, NA, false>(dst, count, page, a, d, skip, rowBegin, rowEnd, op);
    }
#endif
};

struct OpTex : WideOp8<OpTex> {
    static constexpr bool READS_SCREEN = false;
    static constexpr bool TEXELS_ONLY = true; // the result is the texel
    uint8_t Unlit(uint8_t t, uint8_t) const { return t; }
#if ZARVOR_VECTOR_PATHS
    WIDE_TARGET __m256i Wide(__m256i t, __m256i, __m256i, __m256i, __m256i) const {
        return t;
    }
#endif
};

// Blend, add and sub tables: screen x 256 + source.
struct OpPair : WideOp8<OpPair> {
    static constexpr bool READS_SCREEN = true;
    const uint8_t* table;
    explicit OpPair(const uint8_t* pairs) : table(pairs) {}
    uint8_t Unlit(uint8_t t, uint8_t d) const { return table[(uint32_t(d) << 8) + t]; }
#if ZARVOR_VECTOR_PATHS
    WIDE_TARGET __m256i Wide(__m256i t, __m256i d, __m256i, __m256i, __m256i) const {
        return GatherBytes(table, PairIndex(d, t));
    }
#endif
};

struct OpLit : WideOp8<OpLit> {
    static constexpr bool READS_SCREEN = false;
    const uint8_t* light;
    explicit OpLit(const uint8_t* lights) : light(lights) {}
    uint8_t Lit(uint8_t t, uint8_t, uint64_t rgb) const { return LightTexel(light, t, rgb); }
#if ZARVOR_VECTOR_PATHS
    WIDE_TARGET __m256i Wide(__m256i t, __m256i, __m256i r, __m256i g, __m256i b) const {
        return GatherBytes(light, LightIndex(t, r, g, b));
    }
#endif
};

struct OpLitBlend : WideOp8<OpLitBlend> {
    static constexpr bool READS_SCREEN = true;
    const uint8_t* light;
    const uint8_t* blend;
    OpLitBlend(const uint8_t* lights, const uint8_t* pairs) : light(lights), blend(pairs) {}
    uint8_t Lit(uint8_t t, uint8_t d, uint64_t rgb) const {
        return blend[(uint32_t(d) << 8) + LightTexel(light, t, rgb)];
    }
#if ZARVOR_VECTOR_PATHS
    WIDE_TARGET __m256i Wide(__m256i t, __m256i d, __m256i r, __m256i g, __m256i b) const {
        return GatherBytes(blend, PairIndex(d, GatherBytes(light, LightIndex(t, r, g, b))));
    }
#endif
};

inline bool KeyBit(const DrawListPrim* p) {
    return (p->flags & PRIM_KEY) != 0;
}

// The polygon is left out while the table it needs is absent (no palette installed yet).
template <Cover C, int NA, class Op>
void DrawWithTables(const DrawListPrim* p, const Op& op, bool keyed, const uint8_t* table) {
    if (table) fill::DrawTexturedPolygon<C, NA>(p, op, keyed);
}

} // namespace

void S3D_DrawPolyTex8(const DrawListPrim* p) {
    fill::DrawTexturedPolygon<Cover::Closed, ATTR_UV>(p, OpTex{}, KeyBit(p));
}
void S3D_DrawPolyTexMesh8(const DrawListPrim* p) {
    fill::DrawTexturedPolygon<Cover::Checker, ATTR_UV>(p, OpTex{}, KeyBit(p));
}
void S3D_DrawPolyTexBlend8(const DrawListPrim* p) {
    const uint8_t* blend = BlendTables[PrimLevel(p->flags)];
    DrawWithTables<Cover::HalfOpen, ATTR_UV>(p, OpPair(blend), KeyBit(p), blend);
}
void S3D_DrawPolyGouraud8(const DrawListPrim* p) {
    DrawWithTables<Cover::Closed, ATTR_UVRGB>(p, OpLit(PaletteLightTable), KeyBit(p), PaletteLightTable);
}
void S3D_DrawPolyGouraudMesh8(const DrawListPrim* p) {
    DrawWithTables<Cover::Checker, ATTR_UVRGB>(p, OpLit(PaletteLightTable), KeyBit(p), PaletteLightTable);
}
void S3D_DrawPolyGouraudBlend8(const DrawListPrim* p) {
    const uint8_t* blend = BlendTables[PrimLevel(p->flags)];
    DrawWithTables<Cover::HalfOpen, ATTR_UVRGB>(p, OpLitBlend(PaletteLightTable, blend), KeyBit(p),
                                                PaletteLightTable && blend ? blend : nullptr);
}
// The additive and subtractive fillers skip key texels whatever the key bit says.
void S3D_DrawPolyAdd8(const DrawListPrim* p) {
    DrawWithTables<Cover::Closed, ATTR_UV>(p, OpPair(AddTable), true, AddTable);
}
void S3D_DrawPolySub8(const DrawListPrim* p) {
    DrawWithTables<Cover::Closed, ATTR_UV>(p, OpPair(SubTable), true, SubTable);
}

// Nothing at 8 bits calls the flat quad; it fills its runs with the colour's low byte.
void S3D_DrawFlatQuad8(const DrawListVertex* v0, const DrawListVertex* v1, const DrawListVertex* v2,
                       const DrawListVertex* v3, uint32_t colour) {
    uint8_t* const frame = FrameBufferPtr;
    const ptrdiff_t pitch = TWIDTH;
    fill::DrawFlatPolygon(v0, v1, v2, v3, [=](int32_t y, int32_t first, int32_t count) {
        std::memset(frame + y * pitch + first, int(colour & 0xFF), size_t(count));
    });
}
