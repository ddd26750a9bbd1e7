// The 3D device's triangles drawn by the graphics card through OpenGL (3.3 core, or ES 3.0), and
// the finished frame shown through the same context.
#pragma once
#include <memory>
#include <string>

#include "platform/os/gpu3d.h"

namespace plat::sdl {

class GlDevice : public Gpu3D {
  public:
    // Shows a frame (0x00RRGGBB, rows of width) scaled into the drawable with its aspect kept, black
    // around it; the caller swaps the window.
    virtual void Present(const uint32_t* xrgb, int width, int height, int drawableWidth,
                         int drawableHeight) = 0;
    // Makes the next count card operations fail with the given GL error (GL_OUT_OF_MEMORY,
    // GL_CONTEXT_LOST), as a driver may; for tests.
    virtual void InjectGlError(uint32_t error, int count) = 0;
    // The context's renderer name, as the driver reports it (GL_RENDERER).
    virtual const std::string& Renderer() const = 0;
};

// True for the renderer names of drivers that rasterise on the processor (Mesa's llvmpipe,
// softpipe and swrast): there the program's own software device draws the 3D device faster.
bool IsSoftwareRenderer(const std::string& renderer);

// Loads the functions of the context current on this thread, builds the shaders and draws one
// known triangle to check the card draws it as the software device would. Null, with why, when
// any of it fails.
std::unique_ptr<GlDevice> CreateGlDevice(bool es, std::string* why);

} // namespace plat::sdl
