// Screen sprites: an axis-aligned rectangle of a texture page scaled onto an axis-aligned screen
// rectangle, opaque, half, additive or subtractive, and the faded opaque sprites of the renderer
// chooser. Two divisions per sprite, then stepping only.
#include <algorithm>
#include <cstdint>

#include "platform/devices/vector_paths.h"
#include "raster/fill_core.h"
#include "raster/fillers.h"
#include "raster/raster_state.h"

namespace {

constexpr uint16_t KEY15 = 0x03E0;
constexpr uint16_t KEY16 = 0x07C0;

// The sprite after clipping: its screen rows and columns and the texel stepping.
struct SpriteSpan {
    int32_t x0, x1, y0, y1; // inclusive, inside the view
    uint32_t u0, v0;        // 16.16 at (x0, y0); stepped with wrap, only the page bits are read
    uint32_t du, dv;
};

// Clips a sprite to the current view; false when nothing is left.
bool ClipSprite(const DrawListPrim* prim, SpriteSpan& s) {
    const DrawListVertex& a = prim->v[0];
    const DrawListVertex& b = prim->v[2];
    const int32_t w = b.x == a.x ? 1 : b.x - a.x;
    const int32_t h = b.y == a.y ? 1 : b.y - a.y;
    const int32_t du = static_cast<int32_t>((int64_t(b.U) - a.U) / w);
    const int32_t dv = static_cast<int32_t>((int64_t(b.V) - a.V) / h);
    int64_t u = a.U, v = a.V;
    int64_t y0 = a.y, x0 = a.x;
    if (y0 < ViewClipTop) {
        v += int64_t(dv) * (ViewClipTop - y0);
        y0 = ViewClipTop;
    }
    if (x0 < ViewClipLeft) {
        u += int64_t(du) * (ViewClipLeft - x0);
        x0 = ViewClipLeft;
    }
    const int64_t y1 = std::min<int64_t>(int64_t(a.y) + h, ViewClipBottom);
    const int64_t x1 = std::min<int64_t>(int64_t(a.x) + w, ViewClipRight);
    if (y0 > y1 || x0 > x1) return false;
    s.x0 = int32_t(x0), s.x1 = int32_t(x1), s.y0 = int32_t(y0), s.y1 = int32_t(y1);
    s.u0 = uint32_t(u), s.v0 = uint32_t(v);
    s.du = uint32_t(du), s.dv = uint32_t(dv);
    return true;
}

// Draws the clipped sprite through `op`(screen pixel, texel) for every texel that is not the key.
template <typename Pixel, typename Op>
void BlitRows(const SpriteSpan& s, const Pixel* page, Pixel key, bool skipOddRows, Op op) {
    Pixel* row = reinterpret_cast<Pixel*>(FrameBufferPtr) + ptrdiff_t(s.y0) * TWIDTH;
    uint32_t v = s.v0;
    for (int32_t y = s.y0; y <= s.y1; ++y, row += TWIDTH, v += s.dv) {
        if (skipOddRows && (y & 1)) continue;
        const Pixel* texels = page + ((v >> 16) & 255) * TPAGE_SIZE;
        uint32_t u = s.u0;
        for (int32_t x = s.x0; x <= s.x1; ++x, u += s.du) {
            const Pixel t = texels[(u >> 16) & 255];
            if (t != key) row[x] = op(row[x], t);
        }
    }
}

#if ZARVOR_VECTOR_PATHS
#define WIDE_TARGET __attribute__((target("avx2")))

// BlitRows for 16-bit pixels on the vector unit: eight pixels of a row at a time, their texels
// read from the page row at the columns the pixel loop reads ((u + k x du) >> 16 for pixel k),
// combined through `wide`(screen, texels) and written where the texel is not the key; the last
// pixels of a row, fewer than eight, go through `op` one by one.
template <typename Op, typename WideOp>
WIDE_TARGET void BlitRowsWide(const SpriteSpan& s, const uint16_t* page, uint16_t key, bool skipOddRows,
                              Op op, WideOp wide) {
    uint16_t* row = reinterpret_cast<uint16_t*>(FrameBufferPtr) + ptrdiff_t(s.y0) * TWIDTH;
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i stepU = _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(s.du)));
    const __m128i keys = _mm_set1_epi16(int16_t(key));
    const int32_t width = s.x1 - s.x0 + 1;
    // At 0 to 1 texel a pixel, eight pixels' columns lie within eight of the first: away from the
    // row's end they are picked from one load of the row.
    const bool near = int32_t(s.du) >= 0 && s.du <= 0x10000;
    uint32_t v = s.v0;
    for (int32_t y = s.y0; y <= s.y1; ++y, row += TWIDTH, v += s.dv) {
        if (skipOddRows && (y & 1)) continue;
        const uint16_t* texels = page + ((v >> 16) & 255) * TPAGE_SIZE;
        uint32_t u = s.u0;
        uint16_t* out = row + s.x0;
        int32_t n = width;
        for (; n >= 8; n -= 8, out += 8, u += 8 * s.du) {
            const uint32_t first = (u >> 16) & 255;
            const __m256i columns =
                _mm256_srli_epi32(_mm256_add_epi32(_mm256_set1_epi32(int32_t(u)), stepU), 16);
            __m128i t;
            if (near && first <= 248) {
                // Columns first + 0..7 in order: a byte shuffle of the eight texels from `first`.
                const __m256i offset = _mm256_sub_epi32(columns, _mm256_set1_epi32(int32_t(u >> 16)));
                const __m128i o =
                    _mm_packus_epi32(_mm256_castsi256_si128(offset), _mm256_extracti128_si256(offset, 1));
                const __m128i pick =
                    _mm_add_epi16(_mm_mullo_epi16(o, _mm_set1_epi16(0x0202)), _mm_set1_epi16(0x0100));
                t = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + first)), pick);
            } else {
                const uint32_t du = s.du;
                auto at = [&](uint32_t k) { return int16_t(texels[((u + k * du) >> 16) & 255]); };
                t = _mm_setr_epi16(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
            }
            const __m128i isKey = _mm_cmpeq_epi16(t, keys);
            if (_mm_movemask_epi8(isKey) == 0xFFFF) continue;
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_blendv_epi8(wide(d, t), d, isKey));
        }
        for (; n > 0; --n, ++out, u += s.du) {
            const uint16_t t = texels[(u >> 16) & 255];
            if (t != key) *out = op(*out, t);
        }
    }
}

// The vector forms of the 16-bit modes, lane for lane the pixel functions below.
struct WideCopy {
    WIDE_TARGET __m128i operator()(__m128i, __m128i t) const { return t; }
};
template <uint16_t HALF> struct WideHalf {
    WIDE_TARGET __m128i operator()(__m128i d, __m128i t) const {
        const __m128i m = _mm_set1_epi16(int16_t(HALF));
        return _mm_add_epi16(_mm_and_si128(_mm_srli_epi16(d, 1), m), _mm_and_si128(_mm_srli_epi16(t, 1), m));
    }
};
// Each channel summed with unsigned saturation (the top one may pass 16 bits) and clamped to its top.
template <uint16_t M0, uint16_t M1, uint16_t M2> struct WideAdd {
    WIDE_TARGET __m128i operator()(__m128i d, __m128i t) const {
        auto channel = [&](uint16_t mask) __attribute__((always_inline, target("avx2"))) {
            const __m128i m = _mm_set1_epi16(int16_t(mask));
            return _mm_min_epu16(_mm_adds_epu16(_mm_and_si128(d, m), _mm_and_si128(t, m)), m);
        };
        return _mm_add_epi16(_mm_add_epi16(channel(M0), channel(M1)), channel(M2));
    }
};
// Each channel's difference, 0 where it would fall below one unit (both are whole units).
template <uint16_t M0, uint16_t M1, uint16_t M2> struct WideSub {
    WIDE_TARGET __m128i operator()(__m128i d, __m128i t) const {
        auto channel = [&](uint16_t mask) __attribute__((always_inline, target("avx2"))) {
            const __m128i m = _mm_set1_epi16(int16_t(mask));
            return _mm_subs_epu16(_mm_and_si128(d, m), _mm_and_si128(t, m));
        };
        return _mm_add_epi16(_mm_add_epi16(channel(M0), channel(M1)), channel(M2));
    }
};
#endif

// Channel-wise sum clamped to each channel's top, and difference clamped at 0.
template <uint16_t M0, uint16_t M1, uint16_t M2> uint16_t AddPixel(uint16_t d, uint16_t t) {
    return uint16_t(std::min<uint32_t>((d & M0) + (t & M0), M0) +
                    std::min<uint32_t>((d & M1) + (t & M1), M1) +
                    std::min<uint32_t>((d & M2) + (t & M2), M2));
}
inline uint32_t SubChannel(int32_t d, int32_t t, int32_t unit) {
    const int32_t r = d - t;
    return r < unit ? 0u : uint32_t(r);
}
template <uint16_t M0, uint16_t M1, uint16_t M2, uint16_t U0, uint16_t U1>
uint16_t SubPixel(uint16_t d, uint16_t t) {
    return uint16_t(SubChannel(d & M0, t & M0, U0) + SubChannel(d & M1, t & M1, U1) +
                    SubChannel(d & M2, t & M2, 1));
}

template <uint16_t MASK> uint16_t HalfPixel(uint16_t d, uint16_t t) {
    return uint16_t(((d >> 1) & MASK) + ((t >> 1) & MASK));
}
inline uint16_t CopyPixel(uint16_t, uint16_t t) {
    return t;
}

template <int DEPTH> void BlitSprite16Bit(const DrawListPrim* prim) {
    constexpr bool is15 = DEPTH == 15;
    constexpr uint16_t key = is15 ? KEY15 : KEY16;
    constexpr uint16_t halfMask = is15 ? 0x3DEF : 0x7BEF;
    constexpr uint16_t R = is15 ? 0x7C00 : 0xF800, G = is15 ? 0x03E0 : 0x07E0, B = 0x001F;
    constexpr uint16_t RU = is15 ? 0x0400 : 0x0800;
    SpriteSpan s;
    const auto* page = reinterpret_cast<const uint16_t*>(fill::PrimPage(prim));
    if (!page || !FrameBufferPtr || !ClipSprite(prim, s)) return;
    const bool interlace = GameSettings.Interlace != 0;
    const uint16_t flags = prim->flags;
#if ZARVOR_VECTOR_PATHS
    if (WideSpanFill) {
        if (flags & PRIM_ADD)
            BlitRowsWide(s, page, key, interlace, AddPixel<R, G, B>, WideAdd<R, G, B>{});
        else if (flags & PRIM_SUB)
            BlitRowsWide(s, page, key, interlace, SubPixel<R, G, B, RU, 0x0020>, WideSub<R, G, B>{});
        else if (flags & PRIM_HALF)
            BlitRowsWide(s, page, key, interlace, HalfPixel<halfMask>, WideHalf<halfMask>{});
        else
            BlitRowsWide(s, page, key, interlace, CopyPixel, WideCopy{});
        return;
    }
#endif
    if (flags & PRIM_ADD)
        BlitRows(s, page, key, interlace, AddPixel<R, G, B>);
    else if (flags & PRIM_SUB)
        BlitRows(s, page, key, interlace, SubPixel<R, G, B, RU, 0x0020>);
    else if (flags & PRIM_HALF)
        BlitRows(s, page, key, interlace, HalfPixel<halfMask>);
    else
        BlitRows(s, page, key, interlace, CopyPixel);
}

// A texel channel darkened by `k` units, 0 once it falls below one unit.
template <int DEPTH> void BlitSpriteFaded(const DrawListPrim* prim) {
    constexpr bool is15 = DEPTH == 15;
    constexpr uint16_t key = is15 ? KEY15 : KEY16;
    SpriteSpan s;
    const auto* page = reinterpret_cast<const uint16_t*>(fill::PrimPage(prim));
    if (!page || !FrameBufferPtr || !ClipSprite(prim, s)) return;
    const int32_t k = -FadeLevel / 8;
    const int32_t kGreen = is15 ? k : -FadeLevel / 4;
    const int32_t rSub = is15 ? k << 10 : k << 11, gSub = kGreen << 5, bSub = k;
    BlitRows(s, page, key, false, [=](uint16_t, uint16_t t) {
        if constexpr (is15)
            return uint16_t(SubChannel(t & 0x7C00, rSub, 0x0400) + SubChannel(t & 0x03E0, gSub, 0x0020) +
                            SubChannel(t & 0x001F, bSub, 1));
        else
            return uint16_t(SubChannel(t & 0xF800, rSub, 0x0800) + SubChannel(t & 0x07E0, gSub, 0x0020) +
                            SubChannel(t & 0x001F, bSub, 1));
    });
}

} // namespace

void S3D_BlitSprite15(const DrawListPrim* prim) {
    BlitSprite16Bit<15>(prim);
}

void S3D_BlitSprite16(const DrawListPrim* prim) {
    BlitSprite16Bit<16>(prim);
}

void S3D_BlitSprite8(const DrawListPrim* prim) {
    SpriteSpan s;
    const uint8_t* page = fill::PrimPage(prim);
    if (!page || !FrameBufferPtr || !ClipSprite(prim, s)) return;
    const bool interlace = GameSettings.Interlace != 0;
    const uint16_t flags = prim->flags;
    if (flags & (PRIM_ADD | PRIM_SUB | PRIM_HALF)) {
        // The add and half tables are indexed texel x 256 + screen, the sub table the other way.
        const bool sub = !(flags & PRIM_ADD) && (flags & PRIM_SUB);
        const uint8_t* table = (flags & PRIM_ADD) ? AddTable : sub ? SubTable : BlendTables[2];
        if (!table) return;
        if (!sub)
            BlitRows(s, page, uint8_t(0), interlace,
                     [table](uint8_t d, uint8_t t) { return table[t * 256 + d]; });
        else
            BlitRows(s, page, uint8_t(0), interlace,
                     [table](uint8_t d, uint8_t t) { return table[d * 256 + t]; });
    } else {
        BlitRows(s, page, uint8_t(0), interlace, [](uint8_t, uint8_t t) { return t; });
    }
}

void S3D_BlitSpriteFaded15(const DrawListPrim* prim) {
    BlitSpriteFaded<15>(prim);
}

void S3D_BlitSpriteFaded16(const DrawListPrim* prim) {
    BlitSpriteFaded<16>(prim);
}
