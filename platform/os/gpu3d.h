// The 3D device's drawing on the graphics card, offered by a backend that has one. The display and
// the device stay the same: surfaces keep their memory, and the card holds a copy of each render
// target that is kept in step with it (read back when the memory is wanted, drawn back when the
// memory changed). Results are the display's codes: DD_OK, DDERR_OUTOFVIDEOMEMORY, DDERR_SURFACELOST.
#pragma once
#include <cstdint>

#include "platform/devices/device3d_values.h"
#include "platform/devices/display.h"
#include "platform/devices/raster3d.h"

namespace plat {

// A texture as the card is to hold it: stamp changes whenever the texels do.
struct GpuTexture {
    const void* key = nullptr; // the texture surface
    uint64_t stamp = 0;
    const raster::Texture* texels = nullptr;
};

class Gpu3D {
  public:
    virtual ~Gpu3D() = default;
    // What draws, for the log ("OpenGL 3.3 ...: llvmpipe").
    virtual const char* Description() const = 0;

    // Makes the card's copy of a render target current, creating it at this size and format the
    // first time; false when the card can't hold it.
    virtual bool BindTarget(const void* key, int32_t width, int32_t height, bool is565) = 0;
    virtual void ForgetTarget(const void* key) = 0;
    // Puts 16-bit pixels (the bound target's format, rows pitch bytes apart) on the card's copy,
    // colour only; depth stays.
    virtual int32_t UploadTarget(const uint8_t* pixels, int32_t pitch) = 0;
    // Reads the card's copy back into 16-bit pixels.
    virtual int32_t ReadTarget(uint8_t* pixels, int32_t pitch) = 0;
    // Fills a rectangle of the bound target: colour (a 16-bit pixel of its format) and/or depth far.
    virtual int32_t Clear(const Rect& rect, bool colour, uint32_t pixel, bool depth) = 0;
    // Draws indexed triangles (indices already checked against the vertices) with the state and
    // texture given; depthBits 0 draws without a depth test or write.
    virtual int32_t DrawTriangles(const raster::State& state, const GpuTexture* texture, uint32_t depthBits,
                                  const TLVertex* vertices, const uint16_t* indices, uint32_t indexCount) = 0;
    // The texture surface is going away.
    virtual void ForgetTexture(const void* key) = 0;
};

// Called by a backend before it destroys its Gpu3D: every surface the card drew gets its pixels back
// and draws in software from then on.
void DetachGpu3D(Gpu3D* gpu);

} // namespace plat
