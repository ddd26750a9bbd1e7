// Ground plane: one flat textured rectangle at height 0, projected per view in floating point,
// clipped at depth 1, walked into EdgeTable and drawn as perspective-correct spans of the tile map.
#include "raster/ground.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/app_state.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "platform/devices/vector_paths.h"
#include "raster/fillers.h"
#include "raster/raster_state.h"

namespace {

// The rows of EdgeTable inside the view.
int32_t FirstTableRow() {
    return std::max<int32_t>(ViewClipTop, 0);
}
int32_t LastTableRow() {
    return std::min<int32_t>(ViewClipBottom, EDGETABLE_ROWS - 1);
}

// A screen row from a float, kept far inside int32 so that row arithmetic cannot overflow.
int32_t TruncRow(double y) {
    if (!(y == y)) return 0;
    return int32_t(std::clamp(y, -1e9, 1e9));
}

void SetEnd(EdgeEnd& end, float& iz, int32_t x, float uz, float vz, float z) {
    end.x = x;
    end.U = std::bit_cast<int32_t>(uz);
    end.V = std::bit_cast<int32_t>(vz);
    iz = z;
}

// The texel coordinate of one span end: u/z over 1/z, in 16.16 cells of PlayfieldMap.
int32_t EndTexel(float oz, float iz) {
    constexpr double K = 16777215.0;
    const double t = double(oz) * (K / double(iz));
    if (!(t == t)) return 0;
    return int32_t(std::trunc(std::clamp(t, -2147483648.0, 2147483647.0)));
}

// How many steps of d a texel coordinate takes within its map cell (the cell is bits 16..23, so
// 65536 units; coordinates wrap mod 2^32 as the map index does). The division by |d| is a multiply
// by ceil(2^48 / |d|), exact for every remainder below 2^16.
struct CellSteps {
    uint32_t d;
    uint64_t m = 0; // 0: the coordinate never leaves its cell
    explicit CellSteps(uint32_t step) : d(step) {
        const uint32_t size = int32_t(d) < 0 ? 0u - d : d;
        if (size) m = ((uint64_t(1) << 48) + size - 1) / size;
    }
    int64_t Left(uint32_t x) const {
        if (!m) return INT64_MAX;
        const uint32_t room = int32_t(d) > 0 ? 0xFFFFu - (x & 0xFFFF) : x & 0xFFFF;
        return int64_t((uint64_t(room) * m) >> 48) + 1;
    }
};

// One ground span of n pixels from px on, the texel coordinates starting at U, V and stepping by
// dU, dV. The map is read once per run of pixels that stays in one cell; a key texel skips two
// pixels, and the count may then pass 0 and must not run off the row. Block(cell, px, U, V) may
// draw eight pixels of a run at once and says whether it did; it draws nothing when it does not.
template <typename Pixel, Pixel KEY, class Block>
inline __attribute__((always_inline)) void DrawGroundSpan(const Pixel* tiles, Pixel* px, int32_t n,
                                                          uint32_t U, uint32_t V, uint32_t dU, uint32_t dV,
                                                          Block block) {
    const CellSteps acrossU(dU), acrossV(dV);
    while (n > 0) {
        uint32_t tile = PlayfieldMap[((V >> 8) & 0xFF00) + ((U >> 16) & 0xFF)];
        if (tile >= PLAYFIELDTILE_COUNT) tile = 0; // map bytes past the tile table
        const Pixel* cell = tiles + tile * PLAYFIELDTILE_TEXELS;
        const int64_t run = std::min<int64_t>(std::min(acrossU.Left(U), acrossV.Left(V)), n);
        // After a block that could not be drawn at once, its pixels go one by one.
        int64_t byPixel = 0;
        for (int64_t j = 0; j < run;) {
            if (j >= byPixel && run - j >= 8) {
                if (block(cell, px, U, V)) {
                    px += 8, n -= 8, U += 8 * dU, V += 8 * dV, j += 8;
                    continue;
                }
                byPixel = j + 8;
            }
            const Pixel t = cell[((V >> 6) & 0x3E0) | ((U >> 11) & 31)];
            if (t == KEY) {
                px += 2, n -= 2, U += 2 * dU, V += 2 * dV, j += 2;
            } else {
                *px++ = t;
                --n, U += dU, V += dV, ++j;
            }
        }
    }
}

#if ZARVOR_VECTOR_PATHS
#define WIDE_TARGET __attribute__((target("avx2")))

// Eight lanes of a table of 8- or 16-bit entries, gathered as the aligned 32-bit words that hold
// them (every read inside a table of a whole number of words), each lane's own entry shifted down.
template <typename Entry> WIDE_TARGET inline __m256i GatherEntries(const Entry* table, __m256i idx) {
    constexpr int PER_WORD = 4 / sizeof(Entry);
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(table),
                                                 _mm256_srli_epi32(idx, PER_WORD == 4 ? 2 : 1), 4);
    const __m256i shift =
        _mm256_slli_epi32(_mm256_and_si256(idx, _mm256_set1_epi32(PER_WORD - 1)), sizeof(Entry) == 1 ? 3 : 4);
    return _mm256_and_si256(_mm256_srlv_epi32(words, shift),
                            _mm256_set1_epi32(sizeof(Entry) == 1 ? 0xFF : 0xFFFF));
}

// Eight texels read one by one at the given indices, packed: on the processors measured quicker
// than a gather for lanes that share one or two cells.
template <typename Pixel> WIDE_TARGET inline __m128i ReadTexels(const Pixel* table, __m256i idx) {
    alignas(32) uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), idx);
    if constexpr (sizeof(Pixel) == 2)
        return _mm_setr_epi16(int16_t(table[at[0]]), int16_t(table[at[1]]), int16_t(table[at[2]]),
                              int16_t(table[at[3]]), int16_t(table[at[4]]), int16_t(table[at[5]]),
                              int16_t(table[at[6]]), int16_t(table[at[7]]));
    else
        return _mm_setr_epi8(int8_t(table[at[0]]), int8_t(table[at[1]]), int8_t(table[at[2]]),
                             int8_t(table[at[3]]), int8_t(table[at[4]]), int8_t(table[at[5]]),
                             int8_t(table[at[6]]), int8_t(table[at[7]]), 0, 0, 0, 0, 0, 0, 0, 0);
}

// What the pixel walk does with eight pixels whose key texels are known (bit k: pixel k's texel is
// the key), pixel 0 being one it reads: a key texel skips its own pixel and the next one, so
// `draw` holds the pixels written and `advance` is where the walk goes on (9 when pixel 7 skips 8).
struct GroundKeyLanes {
    uint8_t draw = 0, advance = 8;
};
constexpr auto GROUND_KEY_LANES = [] {
    std::array<GroundKeyLanes, 256> lanes{};
    for (int keys = 0; keys < 256; ++keys) {
        int k = 0;
        uint8_t draw = 0;
        while (k < 8) {
            if (keys >> k & 1) {
                k += 2;
            } else {
                draw = uint8_t(draw | 1 << k);
                ++k;
            }
        }
        lanes[size_t(keys)] = {draw, uint8_t(k)};
    }
    return lanes;
}();

// The map cell of a texel coordinate pair, as the pixel walk indexes PlayfieldMap.
inline uint32_t CellAt(uint32_t U, uint32_t V) {
    return ((V >> 8) & 0xFF00) + ((U >> 16) & 0xFF);
}

// The tile of a map cell (map bytes past the tile table read tile 0).
inline uint32_t TileAt(uint32_t cell) {
    const uint32_t tile = PlayfieldMap[cell];
    return tile < PLAYFIELDTILE_COUNT ? tile : 0;
}

// The eight texels of a block that leaves the map cell of its first pixel: one over the cells of
// its first and last pixel looks those two up; one over more cells gathers its cells and texels.
template <typename Pixel>
WIDE_TARGET inline __attribute__((always_inline)) __m128i
ReadTexelsAcrossCells(const Pixel* tiles, __m256i u, __m256i v, __m256i texel, uint32_t U, uint32_t V,
                      uint32_t dU, uint32_t dV) {
    const __m256i cellIndex =
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(v, 8), _mm256_set1_epi32(0xFF00)),
                        _mm256_and_si256(_mm256_srli_epi32(u, 16), _mm256_set1_epi32(0xFF)));
    const uint32_t cell0 = CellAt(U, V), cell7 = CellAt(U + 7 * dU, V + 7 * dV);
    const __m256i inCell0 = _mm256_cmpeq_epi32(cellIndex, _mm256_set1_epi32(int32_t(cell0)));
    const __m256i inCell7 = _mm256_cmpeq_epi32(cellIndex, _mm256_set1_epi32(int32_t(cell7)));
    if (_mm256_movemask_epi8(_mm256_or_si256(inCell0, inCell7)) == -1) {
        const __m256i tile = _mm256_blendv_epi8(_mm256_set1_epi32(int32_t(TileAt(cell7) << 10)),
                                                _mm256_set1_epi32(int32_t(TileAt(cell0) << 10)), inCell0);
        return ReadTexels(tiles, _mm256_add_epi32(tile, texel));
    }
    __m256i tile = GatherEntries(PlayfieldMap, cellIndex);
    tile = _mm256_andnot_si256(_mm256_cmpgt_epi32(tile, _mm256_set1_epi32(PLAYFIELDTILE_COUNT - 1)), tile);
    const __m256i w = GatherEntries(tiles, _mm256_add_epi32(_mm256_slli_epi32(tile, 10), texel));
    __m128i t = _mm_packus_epi32(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
    if constexpr (sizeof(Pixel) == 1) t = _mm_packus_epi16(t, t);
    return t;
}

// Draws the eight texels of a block at px as the pixel walk does: key texels leave their pixel and
// the next one; a block of keys only (water) draws nothing and keeps the step of eight, so the walk
// does not wait on its texels. Returns how far the walk goes on.
template <typename Pixel, Pixel KEY>
WIDE_TARGET inline __attribute__((always_inline)) int32_t StoreGroundBlock(Pixel* px, __m128i t) {
    uint32_t keys;
    if constexpr (sizeof(Pixel) == 2) {
        const __m128i key = _mm_cmpeq_epi16(t, _mm_set1_epi16(int16_t(KEY)));
        keys = uint32_t(_mm_movemask_epi8(_mm_packs_epi16(key, key))) & 0xFF;
    } else {
        keys = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(t, _mm_set1_epi8(int8_t(KEY))))) & 0xFF;
    }
    if (!keys) {
        if constexpr (sizeof(Pixel) == 2)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(px), t);
        else
            _mm_storel_epi64(reinterpret_cast<__m128i*>(px), t);
        return 8;
    }
    if (keys == 0xFF) return 8;
    const __m128i laneBits = sizeof(Pixel) == 2
                                 ? _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128)
                                 : _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const GroundKeyLanes& k = GROUND_KEY_LANES[keys];
    const __m128i drawn =
        sizeof(Pixel) == 2 ? _mm_set1_epi16(int16_t(k.draw)) : _mm_set1_epi8(int8_t(k.draw));
    const __m128i picked = _mm_and_si128(drawn, laneBits);
    const __m128i write =
        sizeof(Pixel) == 2 ? _mm_cmpeq_epi16(picked, laneBits) : _mm_cmpeq_epi8(picked, laneBits);
    if constexpr (sizeof(Pixel) == 2) {
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px), _mm_blendv_epi8(old, t, write));
    } else {
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(px));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(px), _mm_blendv_epi8(old, t, write));
    }
    return k.advance;
}

// The pixels left after the last whole block, one by one as the pixel walk draws them.
template <typename Pixel, Pixel KEY>
inline __attribute__((always_inline)) void DrawGroundTail(const Pixel* tiles, Pixel* px, int32_t n,
                                                          uint32_t U, uint32_t V, uint32_t dU, uint32_t dV) {
    while (n > 0) {
        const Pixel t =
            tiles[TileAt(CellAt(U, V)) * PLAYFIELDTILE_TEXELS + (((V >> 6) & 0x3E0) | ((U >> 11) & 31))];
        if (t == KEY) {
            px += 2, n -= 2, U += 2 * dU, V += 2 * dV;
        } else {
            *px++ = t;
            --n, U += dU, V += dV;
        }
    }
}

// Where the blocks of a ground span stand: the texel coordinates of pixel px and how many pixels
// from there on stay in the map cell of `cell`, as the pixel walk counts them.
template <typename Pixel> struct GroundBlocks {
    const Pixel* tiles;
    Pixel* px;
    int32_t n;
    uint32_t U, V, dU, dV;
    CellSteps acrossU{dU}, acrossV{dV};
    int64_t inCell = 0;
    const Pixel* cell = tiles;

    // The lanes' texels inside their tile (row x 32 + column), the cell of px looked up on entering.
    WIDE_TARGET inline __attribute__((always_inline)) __m256i TexelsInTile(__m256i& u, __m256i& v,
                                                                           __m256i stepU, __m256i stepV) {
        u = _mm256_add_epi32(_mm256_set1_epi32(int32_t(U)), stepU);
        v = _mm256_add_epi32(_mm256_set1_epi32(int32_t(V)), stepV);
        const __m256i five = _mm256_set1_epi32(31);
        const __m256i rows = _mm256_and_si256(_mm256_srli_epi32(v, 11), five);
        const __m256i columns = _mm256_and_si256(_mm256_srli_epi32(u, 11), five);
        if (inCell <= 0) {
            inCell = std::min(acrossU.Left(U), acrossV.Left(V));
            cell = tiles + TileAt(CellAt(U, V)) * PLAYFIELDTILE_TEXELS;
        }
        return _mm256_or_si256(_mm256_slli_epi32(rows, 5), columns);
    }
    inline __attribute__((always_inline)) void Advance(int32_t by) {
        px += by, n -= by, U += uint32_t(by) * dU, V += uint32_t(by) * dV;
        inCell -= by;
    }
};

// The ground span on the vector unit, eight pixels at a time, each lane the texel the pixel walk
// reads (U + k x dU, V + k x dV for pixel k). A block inside the map cell the walk counted itself
// into reads that cell's tile texel by texel.
template <typename Pixel, Pixel KEY>
WIDE_TARGET void DrawGroundSpanWide(const Pixel* tiles, Pixel* px, int32_t n, uint32_t U, uint32_t V,
                                    uint32_t dU, uint32_t dV) {
    static_assert(PLAYFIELDTILE_TEXELS == 1 << 10);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i stepU = _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(dU)));
    const __m256i stepV = _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(dV)));
    GroundBlocks<Pixel> g{tiles, px, n, U, V, dU, dV};
    while (g.n >= 8) {
        __m256i u, v;
        const __m256i texel = g.TexelsInTile(u, v, stepU, stepV);
        const __m128i t = g.inCell >= 8 ? ReadTexels(g.cell, texel)
                                        : ReadTexelsAcrossCells(tiles, u, v, texel, g.U, g.V, dU, dV);
        g.Advance(StoreGroundBlock<Pixel, KEY>(g.px, t));
    }
    DrawGroundTail<Pixel, KEY>(tiles, g.px, g.n, g.U, g.V, dU, dV);
}

#define ROWS_TARGET __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")))
// gcc's 512-bit narrowing and cast intrinsics start from an undefined register, which gcc then
// takes for an uninitialised read.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// True when the processor has the 512-bit byte and word permutes DrawGroundSpanRows uses.
bool ProcessorHasWordPermutes() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
}

// Sixteen texels whose lanes lie in four rows of the tile from `base` on (base at most 28), `at`
// each lane's texel from the first of those rows: the rows loaded whole and the lanes picked from
// them by permutes. At 8 bits the sixteen bytes, at 16 bits the sixteen words.
template <typename Pixel>
ROWS_TARGET inline __attribute__((always_inline)) __m256i PickSixteenFromRows(const Pixel* rowsAt,
                                                                              __m512i at) {
    if constexpr (sizeof(Pixel) == 2) {
        const __m256i at16 = _mm512_cvtepi32_epi16(at);
        const __m512i wide = _mm512_zextsi256_si512(at16);
        const __m512i low =
            _mm512_permutex2var_epi16(_mm512_loadu_si512(rowsAt), wide, _mm512_loadu_si512(rowsAt + 32));
        const __m512i high =
            _mm512_permutex2var_epi16(_mm512_loadu_si512(rowsAt + 64), wide, _mm512_loadu_si512(rowsAt + 96));
        const __mmask16 upper = _mm256_test_epi16_mask(at16, _mm256_set1_epi16(64));
        return _mm256_mask_blend_epi16(upper, _mm512_castsi512_si256(low), _mm512_castsi512_si256(high));
    } else {
        const __m512i at8 = _mm512_zextsi128_si512(_mm512_cvtepi32_epi8(at));
        return _mm512_castsi512_si256(
            _mm512_permutex2var_epi8(_mm512_loadu_si512(rowsAt), at8, _mm512_loadu_si512(rowsAt + 64)));
    }
}

// Whether a span's sixteen pixels inside one cell always lie in four rows of its tile (fifteen
// steps of V climb fewer than four rows) and a cell can hold sixteen pixels across U. Other spans
// take DrawGroundSpanWide whole: their blocks would go eight pixels at a time anyway.
inline bool SixteenPixelsFitRowPicks(uint32_t dU, uint32_t dV) {
    constexpr uint32_t ROW = 1 << 11, CELL = 1 << 16;
    auto size = [](uint32_t d) { return int32_t(d) < 0 ? 0u - d : d; };
    return 15 * uint64_t(size(dV)) < 4 * ROW && 16 * uint64_t(size(dU)) <= CELL;
}

// DrawGroundSpanWide with 512-bit registers: sixteen pixels inside one cell whose texels lie in
// four rows of its tile or fewer load those rows and pick their texels from them, and are drawn at
// once when none is a key; any other block goes eight pixels at a time as DrawGroundSpanWide does.
template <typename Pixel, Pixel KEY>
ROWS_TARGET void DrawGroundSpanRows(const Pixel* tiles, Pixel* px, int32_t n, uint32_t U, uint32_t V,
                                    uint32_t dU, uint32_t dV) {
    constexpr uint32_t ROWS_PICKED = 4, LAST_BASE = 32 - ROWS_PICKED;
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i stepU = _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(dU)));
    const __m256i stepV = _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(dV)));
    const __m512i lane16 = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i stepU16 = _mm512_mullo_epi32(lane16, _mm512_set1_epi32(int32_t(dU)));
    const __m512i stepV16 = _mm512_mullo_epi32(lane16, _mm512_set1_epi32(int32_t(dV)));
    const __m512i five = _mm512_set1_epi32(31);
    GroundBlocks<Pixel> g{tiles, px, n, U, V, dU, dV};
    while (g.n >= 8) {
        if (g.inCell <= 0) {
            g.inCell = std::min(g.acrossU.Left(g.U), g.acrossV.Left(g.V));
            g.cell = tiles + TileAt(CellAt(g.U, g.V)) * PLAYFIELDTILE_TEXELS;
        }
        if (g.n >= 16 && g.inCell >= 16) {
            // Inside one cell the rows only climb or only fall across the block.
            const uint32_t row0 = (g.V >> 11) & 31, row15 = ((g.V + 15 * dV) >> 11) & 31;
            const uint32_t low = std::min(row0, row15), high = std::max(row0, row15);
            if (high - low < ROWS_PICKED) {
                const uint32_t base = std::min(low, LAST_BASE);
                const __m512i u = _mm512_add_epi32(_mm512_set1_epi32(int32_t(g.U)), stepU16);
                const __m512i v = _mm512_add_epi32(_mm512_set1_epi32(int32_t(g.V)), stepV16);
                const __m512i rows = _mm512_sub_epi32(_mm512_and_si512(_mm512_srli_epi32(v, 11), five),
                                                      _mm512_set1_epi32(int32_t(base)));
                const __m512i at = _mm512_or_si512(_mm512_slli_epi32(rows, 5),
                                                   _mm512_and_si512(_mm512_srli_epi32(u, 11), five));
                const __m256i t = PickSixteenFromRows(g.cell + base * 32, at);
                if constexpr (sizeof(Pixel) == 2) {
                    if (!_mm256_cmpeq_epi16_mask(t, _mm256_set1_epi16(int16_t(KEY)))) {
                        _mm256_storeu_si256(reinterpret_cast<__m256i*>(g.px), t);
                        g.Advance(16);
                        continue;
                    }
                } else {
                    const __m128i t8 = _mm256_castsi256_si128(t);
                    if (!_mm_cmpeq_epi8_mask(t8, _mm_set1_epi8(int8_t(KEY)))) {
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(g.px), t8);
                        g.Advance(16);
                        continue;
                    }
                }
                // A key among them: the first eight drawn as the walk does, the rest read again.
                g.Advance(StoreGroundBlock<Pixel, KEY>(g.px, _mm256_castsi256_si128(t)));
                continue;
            }
        }
        __m256i u, v;
        const __m256i texel = g.TexelsInTile(u, v, stepU, stepV);
        __m128i t;
        if (g.inCell >= 8) {
            const uint32_t row0 = (g.V >> 11) & 31, row7 = ((g.V + 7 * dV) >> 11) & 31;
            const uint32_t low = std::min(row0, row7), high = std::max(row0, row7);
            if (high - low < ROWS_PICKED) {
                const uint32_t base = std::min(low, LAST_BASE);
                const __m512i at =
                    _mm512_zextsi256_si512(_mm256_sub_epi32(texel, _mm256_set1_epi32(int32_t(base * 32))));
                t = _mm256_castsi256_si128(PickSixteenFromRows(g.cell + base * 32, at));
            } else {
                t = ReadTexels(g.cell, texel);
            }
        } else {
            t = ReadTexelsAcrossCells(tiles, u, v, texel, g.U, g.V, dU, dV);
        }
        g.Advance(StoreGroundBlock<Pixel, KEY>(g.px, t));
    }
    DrawGroundTail<Pixel, KEY>(tiles, g.px, g.n, g.U, g.V, dU, dV);
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

template <typename Pixel, Pixel KEY> void DrawPlayfieldRows(int32_t firstRow, int32_t rowCount) {
    if (!FrameBufferPtr) return;
    const auto* tiles = reinterpret_cast<const Pixel*>(PlayfieldTiles);
    const int32_t first = std::max(firstRow, FirstTableRow());
    const int32_t last = int32_t(std::min<int64_t>(int64_t(firstRow) + rowCount - 1, LastTableRow()));
    [[maybe_unused]] const bool wide = WideSpanFill;
#if ZARVOR_VECTOR_PATHS
    const bool permutes = wide && WideGroundPermutes && ProcessorHasWordPermutes();
#endif
    for (int32_t y = first; y <= last; ++y) {
        const EdgeRecord& e = EdgeTable[y];
        if (!e.used || e.right.x == e.left.x || e.left.x > ViewClipRight || e.right.x < ViewClipLeft)
            continue;
        int32_t L = e.left.x, R = e.right.x;
        float lz = e.leftIz, luz = std::bit_cast<float>(e.left.U), lvz = std::bit_cast<float>(e.left.V);
        float rz = e.rightIz, ruz = std::bit_cast<float>(e.right.U), rvz = std::bit_cast<float>(e.right.V);
        const float span = float(int64_t(R) - L);
        const float sz = (rz - lz) / span, suz = (ruz - luz) / span, svz = (rvz - lvz) / span;
        if (L < ViewClipLeft) {
            const float k = float(int64_t(ViewClipLeft) - L);
            lz += k * sz, luz += k * suz, lvz += k * svz;
            L = ViewClipLeft;
        }
        if (R > ViewClipRight) {
            const float k = float(int64_t(R) - ViewClipRight);
            rz -= k * sz, ruz -= k * suz, rvz -= k * svz;
            R = ViewClipRight;
        }
        uint32_t U = uint32_t(EndTexel(luz, lz)), V = uint32_t(EndTexel(lvz, lz));
        uint32_t dU = 0, dV = 0;
        if (R > L) {
            dU = uint32_t(int32_t((int64_t(EndTexel(ruz, rz)) - int32_t(U)) / (R - L)));
            dV = uint32_t(int32_t((int64_t(EndTexel(rvz, rz)) - int32_t(V)) / (R - L)));
        }
        Pixel* px = reinterpret_cast<Pixel*>(FrameBufferPtr) + ptrdiff_t(y) * TWIDTH + L;
        const int32_t n = R - L + 1;
#if ZARVOR_VECTOR_PATHS
        if (permutes && SixteenPixelsFitRowPicks(dU, dV))
            DrawGroundSpanRows<Pixel, KEY>(tiles, px, n, U, V, dU, dV);
        else if (wide)
            DrawGroundSpanWide<Pixel, KEY>(tiles, px, n, U, V, dU, dV);
        else
#endif
            DrawGroundSpan<Pixel, KEY>(tiles, px, n, U, V, dU, dV,
                                       [](const Pixel*, Pixel*, uint32_t, uint32_t) { return false; });
    }
}

} // namespace

void InitPlayfieldQuads() {
    plat::LogCall("InitPlayfieldQuads");
    if (PlayfieldScale < 20.0f) PlayfieldScale = 20.0f;
    if (PlayfieldScale > 30.0f) PlayfieldScale = 30.0f;
    const float S = PlayfieldScale;
    const float* E = PlayfieldExtents;
    const float W = std::trunc(E[2] - E[0]), H = std::trunc(E[1] - E[3]);
    const float xs[4] = {S * E[0], S * (E[0] + W), S * (E[0] + W), S * E[0]};
    const float zs[4] = {S * E[1], S * E[1], S * (E[1] - H), S * (E[1] - H)};
    for (PlayfieldQuad& q : PlayfieldQuads)
        for (int c = 0; c < 4; ++c) {
            q.corner[c].worldX = xs[c];
            q.corner[c].worldZ = zs[c];
        }
}

void UpdatePlayfieldAndSky(int view, const ViewCameraRecord* camera) {
    if (view < 0 || view >= SKYVIEW_COUNT) return;
    const double pitch = camera->fpitch;
    double horizon = ViewCentreY - (ViewScaleY / (10000.0 * std::cos(pitch))) * (-10000.0 * std::sin(pitch));
    int32_t row = TruncRow(horizon);
    if (Course == COURSE_EMERALD) row += ParallaxHeight / 2;

    const int32_t P = ParallaxWidth > 0 ? ParallaxWidth : 1;
    const int32_t yaw = camera->yaw & 4095; // 4096 steps a turn, whatever wrap the camera left
    const int32_t s = int32_t(std::trunc(yaw / (4096.0 / P)));
    int32_t m = P - 1 - s;
    static constexpr int32_t COURSE_OFFSET[6] = {0, 96, 70, 102, 111, 77};
    if (CourseKnown()) m += P * COURSE_OFFSET[Course] / 256;
    if (m >= P) m -= P;
    if (MirrorMode) {
        m = P - 1 - m + P / 2;
        if (m >= P) m -= P;
    }
    SkyViews[view].horizonRow = row;
    SkyViews[view].skyScroll = m;

    if (Course != COURSE_EMERALD)
        for (PlayfieldVertex& c : PlayfieldQuads[view].corner) ProjectPlayfieldVertex(&c, camera);
}

void ProjectPlayfieldVertex(PlayfieldVertex* p, const ViewCameraRecord* camera) {
    constexpr float UNIT = 1.0f / 4096.0f;
    const float cx = camera->x * UNIT, cy = camera->y * UNIT, cz = camera->z * UNIT;
    const float d0 = p->worldX - cx, d1 = 0.0f - cy, d2 = p->worldZ - cz;
    const auto& M = camera->frotation;
    p->viewX = d0 * M[0][0] + d1 * M[1][0] + d2 * M[2][0];
    p->viewY = d0 * M[0][1] + d1 * M[1][1] + d2 * M[2][1];
    p->viewZ = d0 * M[0][2] + d1 * M[1][2] + d2 * M[2][2];
    if (!(p->viewZ >= 1.0f)) return;
    p->invZ = 1.0f / p->viewZ;
    p->uOverZ = p->u * p->invZ;
    p->vOverZ = p->v * p->invZ;
    p->screenX = ViewCentreX + ViewScaleX * p->viewX * p->invZ;
    p->screenY = TruncRow(ViewCentreY - ViewScaleY * p->viewY * p->invZ);
}

void ClipPlayfieldEdge(const PlayfieldVertex* P, const PlayfieldVertex* Q, PlayfieldVertex* out) {
    const float t = (1.0f - P->viewZ) / (Q->viewZ - P->viewZ);
    const float X = P->viewX + t * (Q->viewX - P->viewX);
    const float Y = P->viewY + t * (Q->viewY - P->viewY);
    const float u = P->u + t * (Q->u - P->u);
    const float v = P->v + t * (Q->v - P->v);
    out->viewZ = 1.0f;
    out->invZ = 1.0f;
    out->uOverZ = u;
    out->vOverZ = v;
    out->screenX = ViewCentreX + ViewScaleX * X;
    out->screenY = TruncRow(ViewCentreY - ViewScaleY * Y);
}

int ClearPlayfieldRows(const PlayfieldVertex* c0, const PlayfieldVertex* c1, const PlayfieldVertex* c2,
                       const PlayfieldVertex* c3, const PlayfieldVertex* a, const PlayfieldVertex* b) {
    int32_t top = 9999, bottom = -9999;
    for (const PlayfieldVertex* p : {c0, c1, c2, c3, a, b})
        if (p->viewZ >= 1.0f) {
            top = std::min(top, p->screenY);
            bottom = std::max(bottom, p->screenY);
        }
    if (top > LastTableRow() || bottom < FirstTableRow()) return 0;
    top = std::max(top, FirstTableRow());
    bottom = std::min(bottom, LastTableRow());
    for (int32_t y = top; y <= bottom; ++y) EdgeTable[y].used = 0;
    PlayfieldFirstRow = top;
    PlayfieldLastRow = bottom;
    return 1;
}

void ScanPlayfieldEdge(const PlayfieldVertex* a, const PlayfieldVertex* b) {
    if (a->screenY == b->screenY) return;
    const PlayfieldVertex* upper = a->screenY < b->screenY ? a : b;
    const PlayfieldVertex* lower = upper == a ? b : a;
    const int32_t clipTop = FirstTableRow(), clipBottom = LastTableRow();
    if (upper->screenY > clipBottom || lower->screenY < clipTop) return;
    const float k = 1.0f / float(lower->screenY - upper->screenY);
    const float dx = (lower->screenX - upper->screenX) * k;
    const float diz = (lower->invZ - upper->invZ) * k;
    const float duz = (lower->uOverZ - upper->uOverZ) * k;
    const float dvz = (lower->vOverZ - upper->vOverZ) * k;
    float x = upper->screenX, iz = upper->invZ, uz = upper->uOverZ, vz = upper->vOverZ;
    int32_t row = upper->screenY;
    if (row < clipTop) {
        const float skip = float(clipTop - row);
        x += skip * dx, iz += skip * diz, uz += skip * duz, vz += skip * dvz;
        row = clipTop;
    }
    const bool interlace = GameSettings.Interlace != 0;
    do {
        if (!(interlace && (row & 1))) {
            EdgeRecord& e = EdgeTable[row];
            const int32_t X = int32_t(std::clamp(x, -1e9f, 1e9f));
            if (!e.used) {
                e.used = 1;
                SetEnd(e.left, e.leftIz, X, uz, vz, iz);
                SetEnd(e.right, e.rightIz, X, uz, vz, iz);
            } else if (float(e.left.x) > x) {
                SetEnd(e.left, e.leftIz, X, uz, vz, iz);
            } else if (float(e.right.x) < x) {
                SetEnd(e.right, e.rightIz, X, uz, vz, iz);
            }
        }
        ++row;
        x += dx, iz += diz, uz += duz, vz += dvz;
    } while (row < lower->screenY && row <= clipBottom);
}

int S3D_ScanPlayfieldQuad(int view) {
    if (view < 0 || view >= PLAYFIELDQUAD_COUNT) return 0;
    PlayfieldVertex* C = PlayfieldQuads[view].corner;
    auto c = [C](int i) { return &C[(i + 4) & 3]; };
    auto behind = [c](int i) { return c(i)->viewZ < 1.0f; };
    PlayfieldVertex A{}, B{};
    int n = 0;
    for (int i = 0; i < 4; ++i) n += behind(i);
    switch (n) {
    case 0:
        if (!ClearPlayfieldRows(c(0), c(1), c(2), c(3), &A, &B)) return 0;
        for (int i = 0; i < 4; ++i) ScanPlayfieldEdge(c(i), c(i + 1));
        return 1;
    case 1: {
        int k = 0;
        while (k < 3 && !behind(k)) ++k;
        ClipPlayfieldEdge(c(k), c(k + 1), &A);
        ClipPlayfieldEdge(c(k), c(k - 1), &B);
        if (!ClearPlayfieldRows(c(0), c(1), c(2), c(3), &A, &B)) return 0;
        ScanPlayfieldEdge(&A, c(k + 1));
        ScanPlayfieldEdge(c(k + 1), c(k + 2));
        ScanPlayfieldEdge(c(k + 2), c(k + 3));
        ScanPlayfieldEdge(c(k + 3), &B);
        return 1;
    }
    case 2: {
        int k = 0;
        while (k < 3 && !(behind(k) && behind(k + 1))) ++k;
        ClipPlayfieldEdge(c(k + 1), c(k + 2), &A);
        ClipPlayfieldEdge(c(k), c(k - 1), &B);
        if (!ClearPlayfieldRows(c(0), c(1), c(2), c(3), &A, &B)) return 0;
        ScanPlayfieldEdge(&A, c(k + 2));
        ScanPlayfieldEdge(c(k + 2), c(k + 3));
        ScanPlayfieldEdge(c(k + 3), &B);
        return 1;
    }
    case 3: {
        static constexpr int ORDER[4] = {3, 0, 1, 2};
        int f = 2;
        for (int i = 0; i < 3; ++i)
            if (!behind(ORDER[i])) {
                f = ORDER[i];
                break;
            }
        ClipPlayfieldEdge(c(f - 1), c(f), &A);
        ClipPlayfieldEdge(c(f + 1), c(f), &B);
        if (!ClearPlayfieldRows(c(0), c(1), c(2), c(3), &A, &B)) return 0;
        ScanPlayfieldEdge(&A, c(f));
        ScanPlayfieldEdge(c(f), &B);
        return 1;
    }
    default:
        return 0;
    }
}

void S3D_DrawPlayfield15(int32_t firstRow, int32_t rowCount) {
    DrawPlayfieldRows<uint16_t, 0x03E0>(firstRow, rowCount);
}

void S3D_DrawPlayfield16(int32_t firstRow, int32_t rowCount) {
    DrawPlayfieldRows<uint16_t, 0x07C0>(firstRow, rowCount);
}

void S3D_DrawPlayfield8(int32_t firstRow, int32_t rowCount) {
    DrawPlayfieldRows<uint8_t, 0>(firstRow, rowCount);
}
