// The polygon fillers of the 15- and 16-bit tables and their light ramps. Both depths run the same
// scan conversion; they differ only in the field layout of a pixel, the key and the blend masks.
#include <cstring>

#include "raster/fill_core.h"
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
    static uint32_t LitColour(const ColourRampSet& s, uint32_t t, int32_t r, int32_t g, int32_t b) {
        return s.red[(t >> 10) + (r >> 16)] + s.green[((t >> 5) & 31) + (g >> 16)] + s.blue[(t & 31) + (b >> 16)];
    }
};

// 565: red bits 11-15, six bits of green 5-10, blue 0-4; the light index of green has twice the
// scale to match its doubled ramp.
struct Format16 {
    static constexpr uint16_t KEY = 0x07C0;
    static constexpr uint32_t M1 = 0x7BEF;
    static constexpr uint32_t M2 = 0x39E7;
    static constexpr uint32_t RED = 0xF800, GREEN = 0x07E0, BLUE = 0x001F;
    static uint32_t LitColour(const ColourRampSet& s, uint32_t t, int32_t r, int32_t g, int32_t b) {
        return s.red[(t >> 11) + (r >> 16)] + s.green[((t >> 5) & 63) + (g >> 15)] + s.blue[(t & 31) + (b >> 16)];
    }
};

// The screen's share of a blend: 3/4, 1/2 or 1/4 at levels 1, 2, 3.
template <class F, int L>
inline uint32_t ScreenShare(uint32_t d) {
    if constexpr (L == 1) return ((d >> 1) & F::M1) + ((d >> 2) & F::M2);
    if constexpr (L == 2) return (d >> 1) & F::M1;
    if constexpr (L == 3) return (d >> 2) & F::M2;
}

// The texel's share of an unlit blend: 1/4, 1/2 or 3/4 at levels 1, 2, 3.
template <class F, int L>
inline uint32_t SourceShare(uint32_t t) {
    if constexpr (L == 1) return (t >> 2) & F::M2;
    if constexpr (L == 2) return (t >> 1) & F::M1;
    if constexpr (L == 3) return ((t >> 1) & F::M1) + ((t >> 2) & F::M2);
}

template <class F>
struct OpBase {
    using Pixel = uint16_t;
    static constexpr Pixel KEY = F::KEY;
    static constexpr bool SINGLE_LIGHT_FROM_RIGHT = false;
};

template <class F>
struct OpTex : OpBase<F> {
    uint16_t Unlit(uint16_t t, uint16_t) const { return t; }
};

template <class F, int L>
struct OpTexBlend : OpBase<F> {
    uint16_t Unlit(uint16_t t, uint16_t d) const { return uint16_t(ScreenShare<F, L>(d) + SourceShare<F, L>(t)); }
};

template <class F>
struct OpLit : OpBase<F> {
    const ColourRampSet* ramp;
    uint16_t Lit(uint16_t t, uint16_t, int32_t r, int32_t g, int32_t b) const {
        return uint16_t(F::LitColour(*ramp, t, r, g, b));
    }
};

// The lit source comes through the ramp set of the level, already scaled to its share.
template <class F, int L>
struct OpLitBlend : OpBase<F> {
    const ColourRampSet* ramp;
    uint16_t Lit(uint16_t t, uint16_t d, int32_t r, int32_t g, int32_t b) const {
        return uint16_t(ScreenShare<F, L>(d) + F::LitColour(*ramp, t, r, g, b));
    }
};

template <class F>
struct OpAdd : OpBase<F> {
    static uint32_t Channel(uint32_t d, uint32_t t, uint32_t mask) { return std::min((d & mask) + (t & mask), mask); }
    uint16_t Unlit(uint16_t t, uint16_t d) const {
        return uint16_t(Channel(d, t, F::RED) + Channel(d, t, F::GREEN) + Channel(d, t, F::BLUE));
    }
};

// Screen minus texel per channel; a channel that is not positive becomes 0.
template <class F>
struct OpSub : OpBase<F> {
    static uint32_t Channel(uint32_t d, uint32_t t, uint32_t mask) {
        const int32_t c = int32_t(d & mask) - int32_t(t & mask);
        return c > 0 ? uint32_t(c) : 0;
    }
    uint16_t Unlit(uint16_t t, uint16_t d) const {
        return uint16_t(Channel(d, t, F::RED) + Channel(d, t, F::GREEN) + Channel(d, t, F::BLUE));
    }
};

inline bool KeyBit(const DrawListPrim* p) { return (p->flags & PRIM_KEY) != 0; }

template <class F>
void DrawTex(const DrawListPrim* p) {
    fill::DrawTexturedPolygon<Cover::Closed, ATTR_UV>(p, OpTex<F>{}, KeyBit(p));
}
template <class F>
void DrawTexMesh(const DrawListPrim* p) {
    fill::DrawTexturedPolygon<Cover::Checker, ATTR_UV>(p, OpTex<F>{}, KeyBit(p));
}
template <class F, int L>
void DrawTexBlend(const DrawListPrim* p) {
    fill::DrawTexturedPolygon<Cover::HalfOpen, ATTR_UV>(p, OpTexBlend<F, L>{}, KeyBit(p));
}
template <class F>
void DrawLit(const DrawListPrim* p) {
    fill::DrawTexturedPolygon<Cover::Closed, ATTR_UVRGB>(p, OpLit<F>{{}, &ColourRamps[0]}, KeyBit(p));
}
template <class F>
void DrawLitMesh(const DrawListPrim* p) {
    fill::DrawTexturedPolygon<Cover::Checker, ATTR_UVRGB>(p, OpLit<F>{{}, &ColourRamps[0]}, KeyBit(p));
}
template <class F, int L>
void DrawLitBlend(const DrawListPrim* p) {
    fill::DrawTexturedPolygon<Cover::HalfOpen, ATTR_UVRGB>(p, OpLitBlend<F, L>{{}, &ColourRamps[L]}, KeyBit(p));
}
// The additive and subtractive fillers skip key texels whatever the key bit says.
template <class F>
void DrawAdd(const DrawListPrim* p) {
    fill::DrawTexturedPolygon<Cover::Closed, ATTR_UV>(p, OpAdd<F>{}, true);
}
template <class F>
void DrawSub(const DrawListPrim* p) {
    fill::DrawTexturedPolygon<Cover::Closed, ATTR_UV>(p, OpSub<F>{}, true);
}

} // namespace

void S3D_DrawPolyAdd15(const DrawListPrim* p) { DrawAdd<Format15>(p); }
void S3D_DrawPolySub15(const DrawListPrim* p) { DrawSub<Format15>(p); }
void S3D_DrawPolyGouraud15(const DrawListPrim* p) { DrawLit<Format15>(p); }
void S3D_DrawPolyGouraudQuarter15(const DrawListPrim* p) { DrawLitBlend<Format15, 1>(p); }
void S3D_DrawPolyGouraudHalf15(const DrawListPrim* p) { DrawLitBlend<Format15, 2>(p); }
void S3D_DrawPolyGouraudThreeQuarter15(const DrawListPrim* p) { DrawLitBlend<Format15, 3>(p); }
void S3D_DrawPolyTex15(const DrawListPrim* p) { DrawTex<Format15>(p); }
void S3D_DrawPolyTexQuarter15(const DrawListPrim* p) { DrawTexBlend<Format15, 1>(p); }
void S3D_DrawPolyTexHalf15(const DrawListPrim* p) { DrawTexBlend<Format15, 2>(p); }
void S3D_DrawPolyTexThreeQuarter15(const DrawListPrim* p) { DrawTexBlend<Format15, 3>(p); }
void S3D_DrawPolyGouraudMesh15(const DrawListPrim* p) { DrawLitMesh<Format15>(p); }
void S3D_DrawPolyTexMesh15(const DrawListPrim* p) { DrawTexMesh<Format15>(p); }

void S3D_DrawPolyAdd16(const DrawListPrim* p) { DrawAdd<Format16>(p); }
void S3D_DrawPolySub16(const DrawListPrim* p) { DrawSub<Format16>(p); }
void S3D_DrawPolyGouraud16(const DrawListPrim* p) { DrawLit<Format16>(p); }
void S3D_DrawPolyGouraudQuarter16(const DrawListPrim* p) { DrawLitBlend<Format16, 1>(p); }
void S3D_DrawPolyGouraudHalf16(const DrawListPrim* p) { DrawLitBlend<Format16, 2>(p); }
void S3D_DrawPolyGouraudThreeQuarter16(const DrawListPrim* p) { DrawLitBlend<Format16, 3>(p); }
void S3D_DrawPolyTex16(const DrawListPrim* p) { DrawTex<Format16>(p); }
void S3D_DrawPolyTexQuarter16(const DrawListPrim* p) { DrawTexBlend<Format16, 1>(p); }
void S3D_DrawPolyTexHalf16(const DrawListPrim* p) { DrawTexBlend<Format16, 2>(p); }
void S3D_DrawPolyTexThreeQuarter16(const DrawListPrim* p) { DrawTexBlend<Format16, 3>(p); }
void S3D_DrawPolyGouraudMesh16(const DrawListPrim* p) { DrawLitMesh<Format16>(p); }
void S3D_DrawPolyTexMesh16(const DrawListPrim* p) { DrawTexMesh<Format16>(p); }

// The run is filled as the screen takes it fastest: one 16-bit pixel up to a 4-byte boundary, then
// pairs of pixels with 32-bit stores of the colour, then the pixel left over.
void S3D_DrawFlatQuad(const DrawListVertex* v0, const DrawListVertex* v1, const DrawListVertex* v2,
                      const DrawListVertex* v3, uint32_t colour) {
    uint16_t* const frame = reinterpret_cast<uint16_t*>(FrameBufferPtr);
    const ptrdiff_t pitch = TWIDTH;
    const uint16_t low = uint16_t(colour);
    fill::DrawFlatPolygon(v0, v1, v2, v3, [=](int32_t y, int32_t first, int32_t count) {
        uint16_t* p = frame + y * pitch + first;
        if (reinterpret_cast<uintptr_t>(p) & 3) {
            *p++ = low;
            --count;
        }
        for (; count >= 2; count -= 2, p += 2) std::memcpy(p, &colour, 4);
        if (count > 0) *p = low;
    });
}

// The four ramp sets of the current depth: set 0 is the plain light ramp, sets 1..3 the same ramp
// scaled for the translucency levels, so that the scaled source and the screen's share of the same
// level never carry out of a channel.
void InitColourRamps() {
    if (SBPP != 16 && SBPP != 15) return;
    const bool wide = SBPP == 16;
    const int redShift = wide ? 11 : 10;
    for (int i = 0; i < COLOURRAMP_ENTRIES; ++i) {
        const uint16_t c5 = uint16_t(std::clamp(i - 12, 0, 31));
        const uint16_t c6 = uint16_t(std::clamp(i - 24, 0, 63));
        const uint16_t five[4] = {c5, uint16_t(c5 * 10 / 32), uint16_t(c5 * 17 / 32), uint16_t(c5 * 25 / 32)};
        const uint16_t six[4] = {c6, uint16_t(c6 * 18 / 64), uint16_t(c6 * 33 / 64), uint16_t(c6 * 49 / 64)};
        for (int s = 0; s < COLOURRAMP_SETS; ++s) {
            ColourRamps[s].red[i] = uint16_t(five[s] << redShift);
            ColourRamps[s].green[i] = uint16_t((wide ? six[s] : five[s]) << 5);
            ColourRamps[s].blue[i] = five[s];
        }
    }
}
