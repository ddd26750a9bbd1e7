// Screen sprites: an axis-aligned rectangle of a texture page scaled onto an axis-aligned screen
// rectangle, opaque, half, additive or subtractive, and the faded opaque sprites of the renderer
// chooser. Two divisions per sprite, then stepping only.
#include <algorithm>
#include <cstdint>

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
    if (flags & PRIM_ADD)
        BlitRows(s, page, key, interlace, AddPixel<R, G, B>);
    else if (flags & PRIM_SUB)
        BlitRows(s, page, key, interlace, SubPixel<R, G, B, RU, 0x0020>);
    else if (flags & PRIM_HALF)
        BlitRows(s, page, key, interlace, [](uint16_t d, uint16_t t) {
            return uint16_t(((d >> 1) & halfMask) + ((t >> 1) & halfMask));
        });
    else
        BlitRows(s, page, key, interlace, [](uint16_t, uint16_t t) { return t; });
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
