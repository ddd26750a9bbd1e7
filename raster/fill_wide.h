// What the vector forms of the fillers of every depth share: where a block of eight lanes lies in
// its page, and the texels of a block inside sixteen columns of one texel row.
//
// Internal to the rasteriser: included by the filler files of each depth only.
#pragma once
#include <cstdint>

#include "platform/devices/vector_paths.h"
#include "raster/fill_core.h"

#if ZARVOR_VECTOR_PATHS
namespace fill {

// U and V of a block's first lane, and their steps across its eight lanes, carried exactly in 64
// bits: the lanes hold the low 32 bits of the same sums, whose texel bits are the same.
struct BlockUV {
    int64_t u, v;
    int64_t u7, v7; // the step from the first lane to the last
    // U steps less than 8/7 of a texel a pixel: every block spans at most nine columns, which lie
    // inside the 16 from the 8-texel boundary at or below its lowest.
    bool narrow;
};

inline BlockUV FirstBlock(const Attrs& a, const Attrs& d) {
    const int64_t u7 = int64_t(d.u) * 7;
    return {a.u, a.v, u7, int64_t(d.v) * 7, (u7 < 0 ? -u7 : u7) < 8 << 16};
}

// Element L of t (a byte or a 16-bit word, as T is) set to v.
template <int L, typename T>
__attribute__((target("avx2"), always_inline)) inline __m128i InsertLane(__m128i t, T v) {
    if constexpr (sizeof(T) == 1)
        return _mm_insert_epi8(t, v, L);
    else
        return _mm_insert_epi16(t, v, L);
}

// The elements of a table (bytes or 16-bit texels) at eight lanes' indices, read one by one: on
// the processors measured, sooner than a gather.
template <typename T>
__attribute__((target("avx2"), always_inline)) inline __m256i LanesOneByOne(const T* table, __m256i idx) {
    const __m128i lo = _mm256_castsi256_si128(idx), hi = _mm256_extracti128_si256(idx, 1);
    const uint32_t at[8] = {uint32_t(_mm_cvtsi128_si32(lo)),    uint32_t(_mm_extract_epi32(lo, 1)),
                            uint32_t(_mm_extract_epi32(lo, 2)), uint32_t(_mm_extract_epi32(lo, 3)),
                            uint32_t(_mm_cvtsi128_si32(hi)),    uint32_t(_mm_extract_epi32(hi, 1)),
                            uint32_t(_mm_extract_epi32(hi, 2)), uint32_t(_mm_extract_epi32(hi, 3))};
    __m128i t = _mm_cvtsi32_si128(table[at[0]]);
    t = InsertLane<1>(t, table[at[1]]);
    t = InsertLane<2>(t, table[at[2]]);
    t = InsertLane<3>(t, table[at[3]]);
    t = InsertLane<4>(t, table[at[4]]);
    t = InsertLane<5>(t, table[at[5]]);
    t = InsertLane<6>(t, table[at[6]]);
    t = InsertLane<7>(t, table[at[7]]);
    if constexpr (sizeof(T) == 1)
        return _mm256_cvtepu8_epi32(t);
    else
        return _mm256_cvtepu16_epi32(t);
}

// Eight texels from p on, a texel a lane.
template <typename Pixel>
__attribute__((target("avx2"), always_inline)) inline __m256i EightTexels(const Pixel* p) {
    if constexpr (sizeof(Pixel) == 1)
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    else
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Of the 16 columns of a row from the 8-texel boundary at or below column `low` (of which only the
// low eight bits count), the first column of the 8-texel piece whose columns have bit 3 clear, and
// of the one whose columns have it set.
inline uint32_t EvenPiece(uint32_t low) {
    return (low + 8) & 0xF0;
}
inline uint32_t OddPiece(uint32_t low) {
    return (low & 0xF0) | 8;
}

// The texels of a block inside one texel row and the 16 columns from the 8-texel boundary at or
// below its lowest column `low`: the two 8-texel pieces there, a texel a lane, bit 3 of a lane's
// column picking the piece and bits 0-2 the texel.
template <typename Pixel>
__attribute__((target("avx2"), always_inline)) inline __m256i NarrowRowTexels(const Pixel* page, __m256i u,
                                                                              const BlockUV& s, int64_t low) {
    const Pixel* line = page + (uint32_t(s.v >> 8) & 0xFF00);
    const __m256i even = EightTexels(line + EvenPiece(uint32_t(low)));
    const __m256i odd = EightTexels(line + OddPiece(uint32_t(low)));
    const __m256i column = _mm256_srli_epi32(u, 16);
    return _mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(even, column)),
                         _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(odd, column)),
                         _mm256_castsi256_ps(_mm256_slli_epi32(u, 12))));
}

} // namespace fill
#endif
