// The polygon fillers of the 8-bit table. Pixels and texels are palette indices, so every colour
// operation is a look-up in the palette tables of the installed palette.
#include <cstring>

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

struct OpTex : Op8 {
    uint8_t Unlit(uint8_t t, uint8_t) const { return t; }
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
