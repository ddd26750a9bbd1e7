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
