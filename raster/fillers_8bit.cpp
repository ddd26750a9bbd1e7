// The polygon fillers of the 8-bit table. Pixels and texels are palette indices, so every colour
// operation is a look-up in the palette tables of the installed palette.
#include <cstring>

#include "platform/devices/vector_paths.h"
#include "raster/fill_core.h"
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
    static constexpr bool HAS_WIDE = false;
};

// PaletteLightTable entry of texel t at light levels 0..7 per channel.
inline uint8_t LightTexel(const uint8_t* light, uint32_t t, uint64_t rgb) {
    return light[(t << 9) + (fill::RedShifted(rgb, 18) << 6) + (fill::GreenShifted(rgb, 18) << 3) +
                 fill::BlueShifted(rgb, 18)];
}

#if ZARVOR_VECTOR_PATHS
#define WIDE_TARGET __attribute__((target("avx2")))

// The texels of eight lanes read one by one, kept out of line so that the span loop stays small.
WIDE_TARGET __attribute__((noinline)) __m256i TexelsOneByOne(const uint8_t* page, __m256i idx) {
    alignas(32) uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), idx);
    __m128i t = _mm_cvtsi32_si128(page[at[0]]);
    t = _mm_insert_epi8(t, page[at[1]], 1);
    t = _mm_insert_epi8(t, page[at[2]], 2);
    t = _mm_insert_epi8(t, page[at[3]], 3);
    t = _mm_insert_epi8(t, page[at[4]], 4);
    t = _mm_insert_epi8(t, page[at[5]], 5);
    t = _mm_insert_epi8(t, page[at[6]], 6);
    t = _mm_insert_epi8(t, page[at[7]], 7);
    return _mm256_cvtepu8_epi32(t);
}

// The texels of eight lanes of a page, from their indices row x 256 + column. A gather is slow on
// some processors, so the common case of a block inside one texel row and 64 neighbouring columns
// reads the two aligned 32-texel pieces of the row that hold it and picks the lanes out in
// registers; any other block reads its texels one by one. `start` is the index of the lane the
// window starts from (the lowest column when U does not wrap). Every read stays inside the page.
WIDE_TARGET inline __attribute__((always_inline)) __m256i FetchTexels(const uint8_t* page, __m256i idx,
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
    return TexelsOneByOne(page, idx);
}

// Copies count < 8 pixels in at most three fixed-size moves.
inline __attribute__((always_inline)) void CopyFew(uint8_t* to, const uint8_t* from, int32_t count) {
    if (count & 4) std::memcpy(to, from, 4), to += 4, from += 4;
    if (count & 2) std::memcpy(to, from, 2), to += 2, from += 2;
    if (count & 1) *to = *from;
}

// count unlit texels from dst on, in blocks of eight on the vector unit: each lane reads the texel
// the scalar loop reads (a + k x d for pixel k), so both give the same bits; lanes set in `skip`
// keep the screen. A last block of fewer than eight is worked out on a copy of its pixels, of
// which only those of the run go back.
template <bool Keyed, bool Masked>
WIDE_TARGET void RunWideTexels(uint8_t* dst, int32_t count, const uint8_t* page, const fill::Attrs& a,
                               const fill::Attrs& d, uint32_t skip) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i u = _mm256_add_epi32(_mm256_set1_epi32(a.u), _mm256_mullo_epi32(lane, _mm256_set1_epi32(d.u)));
    __m256i v = _mm256_add_epi32(_mm256_set1_epi32(a.v), _mm256_mullo_epi32(lane, _mm256_set1_epi32(d.v)));
    const __m256i du = _mm256_set1_epi32(int32_t(uint32_t(d.u) * 8)),
                  dv = _mm256_set1_epi32(int32_t(uint32_t(d.v) * 8));
    const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    const __m256i keep = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(int32_t(skip)), bit), bit);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const bool falling = d.u < 0;
    auto block = [&](uint8_t * p) __attribute__((always_inline, target("avx2"))) {
        // Row byte 2 of V, column byte 2 of U, as the scalar texel index takes them.
        const __m256i idx =
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(v, 8), _mm256_set1_epi32(0xFF00)),
                            _mm256_and_si256(_mm256_srli_epi32(u, 16), byte));
        const uint32_t start = uint32_t(falling ? _mm256_extract_epi32(idx, 7) : _mm256_cvtsi256_si32(idx));
        __m256i out = FetchTexels(page, idx, start);
        if constexpr (Keyed || Masked) {
            const __m256i screen = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
            __m256i hold = keep;
            if constexpr (Keyed)
                hold = _mm256_or_si256(hold, _mm256_cmpeq_epi32(out, _mm256_setzero_si256()));
            out = _mm256_blendv_epi8(out, screen, hold);
        }
        const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
        u = _mm256_add_epi32(u, du);
        v = _mm256_add_epi32(v, dv);
    };
    for (; count >= 8; count -= 8, dst += 8) block(dst);
    if (count > 0) {
        alignas(8) uint8_t copy[8] = {};
        CopyFew(copy, dst, count);
        block(copy);
        CopyFew(dst, copy, count);
    }
}
#endif

struct OpTex : Op8 {
    static constexpr bool HAS_WIDE = ZARVOR_VECTOR_PATHS;
    static constexpr int32_t WIDE_MIN = 8; // shorter runs are cheaper pixel by pixel
    uint8_t Unlit(uint8_t t, uint8_t) const { return t; }
#if ZARVOR_VECTOR_PATHS
    template <bool Keyed, bool Masked, int NA>
    void RunWide(uint8_t* dst, int32_t count, const uint8_t* page, const fill::Attrs& a, const fill::Attrs& d,
                 uint32_t skip) const {
        RunWideTexels<Keyed, Masked>(dst, count, page, a, d, skip);
    }
#endif
};

// Blend, add and sub tables: screen x 256 + source.
struct OpPair : Op8 {
    const uint8_t* table;
    uint8_t Unlit(uint8_t t, uint8_t d) const { return table[(uint32_t(d) << 8) + t]; }
};

struct OpLit : Op8 {
    const uint8_t* light;
    uint8_t Lit(uint8_t t, uint8_t, uint64_t rgb) const { return LightTexel(light, t, rgb); }
};

struct OpLitBlend : Op8 {
    const uint8_t* light;
    const uint8_t* blend;
    uint8_t Lit(uint8_t t, uint8_t d, uint64_t rgb) const {
        return blend[(uint32_t(d) << 8) + LightTexel(light, t, rgb)];
    }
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
    DrawWithTables<Cover::HalfOpen, ATTR_UV>(p, OpPair{{}, blend}, KeyBit(p), blend);
}
void S3D_DrawPolyGouraud8(const DrawListPrim* p) {
    DrawWithTables<Cover::Closed, ATTR_UVRGB>(p, OpLit{{}, PaletteLightTable}, KeyBit(p), PaletteLightTable);
}
void S3D_DrawPolyGouraudMesh8(const DrawListPrim* p) {
    DrawWithTables<Cover::Checker, ATTR_UVRGB>(p, OpLit{{}, PaletteLightTable}, KeyBit(p), PaletteLightTable);
}
void S3D_DrawPolyGouraudBlend8(const DrawListPrim* p) {
    const uint8_t* blend = BlendTables[PrimLevel(p->flags)];
    DrawWithTables<Cover::HalfOpen, ATTR_UVRGB>(p, OpLitBlend{{}, PaletteLightTable, blend}, KeyBit(p),
                                                PaletteLightTable && blend ? blend : nullptr);
}
// The additive and subtractive fillers skip key texels whatever the key bit says.
void S3D_DrawPolyAdd8(const DrawListPrim* p) {
    DrawWithTables<Cover::Closed, ATTR_UV>(p, OpPair{{}, AddTable}, true, AddTable);
}
void S3D_DrawPolySub8(const DrawListPrim* p) {
    DrawWithTables<Cover::Closed, ATTR_UV>(p, OpPair{{}, SubTable}, true, SubTable);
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
