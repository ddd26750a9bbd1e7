// The triangle rasteriser behind the 3D device: one transformed-and-lit triangle into a 16-bit
// target with an optional depth buffer and texture. Deterministic: integer colour and depth
// stepping, IEEE float for position and texture setup, no contraction.
#pragma once
#include <cstdint>

#include "platform/devices/device3d_values.h"
#include "platform/devices/display.h"

namespace plat::raster {

struct Target {
    uint8_t* pixels = nullptr; // pixel (0, 0)
    int32_t pitch = 0;         // bytes per row
    int32_t width = 0, height = 0;
    bool is565 = true; // else 5-5-5
};

struct Depth {
    uint8_t* pixels = nullptr; // null: no depth buffer
    int32_t pitch = 0;
    uint32_t bits = 16; // 16 (uint16 per pixel), 24 or 32 (uint32 per pixel)
};

struct Texture {
    const uint32_t* argb = nullptr;    // 0xAARRGGBB, rows of width
    const uint32_t* keyBits = nullptr; // one bit per texel, set when keyed
    int32_t width = 0, height = 0;
    bool keyed = false; // the texture has a colour key
    bool hasAlpha = false;
    bool opaque = false; // every texel of argb has alpha 255
    // The texels' version: while argb stays the same memory, an equal non-zero stamp means the
    // same texels (and key bits). 0: unknown, so nothing drawn from them is kept for reuse.
    uint64_t stamp = 0;
};

struct State {
    Rect clip;                        // drawn pixels, already within the target
    const Texture* texture = nullptr; // null: vertex colour only
    bool zTest = true, zWrite = true;
    uint32_t zFunc = D3DCMP_LESSEQUAL;
    bool colourKey = false;
    bool alphaTest = false; // alpha 0 is not drawn
    bool blend = false;     // source alpha over the target
    uint32_t textureBlend = D3DTBLEND_MODULATEALPHA;
    uint32_t magFilter = D3DFILTER_NEAREST, minFilter = D3DFILTER_NEAREST;
    bool clampAddress = false; // else wrap
    uint32_t cull = D3DCULL_NONE;
};

// Draws one triangle; returns false when it was skipped (culled, degenerate, not finite, rhw not
// above 0 while textured).
bool DrawTriangle(const Target& target, const Depth& depth, const State& state, const TLVertex& a,
                  const TLVertex& b, const TLVertex& c);

// Draws indexed triangles (indices already checked against the vertices) in order, as DrawTriangle
// one after the other would, after everything queued before them.
void DrawTriangles(const Target& target, const Depth& depth, const State& state, const TLVertex* vertices,
                   const uint16_t* indices, uint32_t indexCount);

// The same, drawn by the next FinishTriangles: each triangle is set up now (the vertices, indices
// and structures may go), the target, depth and texel memory must stay until then, untouched by
// anyone else. A scene of queued batches is shared out once among RowThreads() threads by bands
// of rows when it is large enough: each draws every triangle in its own rows, so each pixel sees
// the same triangles in the same order and the picture is the same bit for bit.
void QueueTriangles(const Target& target, const Depth& depth, const State& state, const TLVertex* vertices,
                    const uint16_t* indices, uint32_t indexCount);
// A fill of rect (cut to the target) queued among them: the pixel and/or depthValue (16 bits for a
// 16-bit depth buffer, else 32) in every pixel.
void QueueFill(const Target& target, const Depth& depth, const Rect& rect, bool colour, uint16_t pixel,
               bool depthToo, uint32_t depthValue);
// Draws what was queued, in order, and waits for what is being drawn.
void FinishTriangles();
// Whether a scene handed to the row threads at its end may still be drawn: until the next
// FinishTriangles, nothing may touch the memory it draws into or reads.
bool SceneInFlight();
// The end of a scene: a queue worth sharing out is handed to the row threads, which draw it while
// the caller goes on; the next FinishTriangles (or the next scene end that hands one out) waits
// for it. A smaller queue stays queued, to be drawn with what follows.
void EndTriangleScene();
// Ends the row threads (after finishing what was queued); they start again when a scene wants them.
void StopRowThreads();

// A large opaque batch sampled bilinear from stamped texels (a magnified wallpaper), queued again with the
// same inputs (state, texels, vertices, the target's and depth buffer's shape), gives the same pixels over
// the same depths, wherever the target is: its rows are kept once drawn, and the pixels of a row whose depths
// before match are copied instead of drawn again. ForgetTexels drops what was kept from texels that are going
// away; ReplayedRows counts the rows copied (whole or in part) so far.
void ForgetTexels(const uint32_t* argb);
uint64_t ReplayedRows();

// The threads DrawTriangles shares a batch among: by default the processor's cores, at most 4;
// SetRowThreads(0) comes back to that, 1 draws in the calling thread only.
constexpr int32_t MAX_ROW_THREADS = 16;
int32_t RowThreads();
void SetRowThreads(int32_t threads);
// The work, in pixels drawn, below which a scene is drawn by the calling thread alone (the default
// measured where threads start to pay); negative comes back to the default.
void SetSplitPixels(double pixels);

// Whether DrawTriangle would draw the triangle (the same tests), and for a textured one whether it
// samples bilinear (the filter chosen by its texels per pixel).
bool TriangleShown(const State& state, const TLVertex& a, const TLVertex& b, const TLVertex& c,
                   bool* bilinear);

// A 5-6-5 or 5-5-5 pixel as 0x00RRGGBB, each channel widened to 8 bits by repeating its top bits.
inline uint32_t Widen16(uint32_t pixel, bool is565) {
    uint32_t r, g, b = pixel & 31;
    if (is565) {
        r = pixel >> 11 & 31, g = pixel >> 5 & 63;
        g = g << 2 | g >> 4;
    } else {
        r = pixel >> 10 & 31, g = pixel >> 5 & 31;
        g = g << 3 | g >> 2;
    }
    r = r << 3 | r >> 2;
    b = b << 3 | b >> 2;
    return r << 16 | g << 8 | b;
}

// Whether textured spans run eight pixels at a time on the vector unit (on by default when the
// processor has one; the picture is the same bit for bit either way). Off: pixel by pixel.
bool WideSpans();
void SetWideSpans(bool on);

// Widen16 over a row of count pixels.
void Widen16Row(const uint16_t* pixels, int32_t count, bool is565, uint32_t* out);

// round(a * b / 255) for a, b in 0..255.
inline uint32_t Mul255(uint32_t a, uint32_t b) {
    uint32_t x = a * b + 128;
    return (x + (x >> 8)) >> 8;
}

} // namespace plat::raster
