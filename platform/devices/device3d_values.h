// The values the 3D device's render states take and the vertex it draws: what the rasteriser and
// the graphics card's drawing share with the device.
#pragma once
#include <cstdint>

namespace plat {

constexpr uint32_t D3DTADDRESS_WRAP = 1;
constexpr uint32_t D3DTADDRESS_CLAMP = 3;
constexpr uint32_t D3DFILTER_NEAREST = 1;
constexpr uint32_t D3DFILTER_LINEAR = 2;
constexpr uint32_t D3DBLEND_ZERO = 1;
constexpr uint32_t D3DBLEND_ONE = 2;
constexpr uint32_t D3DBLEND_SRCALPHA = 5;
constexpr uint32_t D3DBLEND_INVSRCALPHA = 6;
constexpr uint32_t D3DBLEND_BOTHSRCALPHA = 12; // source alpha, and the destination keeps 1 - alpha
constexpr uint32_t D3DTBLEND_DECAL = 1;
constexpr uint32_t D3DTBLEND_MODULATE = 2;
constexpr uint32_t D3DTBLEND_MODULATEALPHA = 4;
constexpr uint32_t D3DCULL_NONE = 1;
constexpr uint32_t D3DCULL_CW = 2;  // culls triangles that run clockwise on the screen
constexpr uint32_t D3DCULL_CCW = 3; // culls counter-clockwise ones
constexpr uint32_t D3DCMP_NEVER = 1;
constexpr uint32_t D3DCMP_LESS = 2;
constexpr uint32_t D3DCMP_EQUAL = 3;
constexpr uint32_t D3DCMP_LESSEQUAL = 4;
constexpr uint32_t D3DCMP_GREATER = 5;
constexpr uint32_t D3DCMP_NOTEQUAL = 6;
constexpr uint32_t D3DCMP_GREATEREQUAL = 7;
constexpr uint32_t D3DCMP_ALWAYS = 8;
constexpr uint32_t D3DSHADE_FLAT = 1;
constexpr uint32_t D3DSHADE_GOURAUD = 2;
constexpr uint32_t D3DFILL_SOLID = 3;

// A transformed and lit vertex.
struct TLVertex {
    float sx = 0, sy = 0; // screen pixels
    float sz = 0;         // depth 0 (near) .. 1 (far)
    float rhw = 1;        // 1 / view depth
    uint32_t color = 0;   // diffuse ARGB, alpha in the top byte
    uint32_t specular = 0;
    float tu = 0, tv = 0; // 0..1 across the texture
};

} // namespace plat
