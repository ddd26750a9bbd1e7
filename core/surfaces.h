// Surfaces made on the framework's display, for the framework itself and the texture pages.
#pragma once
#include <cstdint>

#include "platform/devices/display.h"

// Creates a surface (in system memory when OnlySystemMemory).
int32_t D3DAppICreateSurface(plat::SurfaceDesc* desc, plat::Surface** out);
int32_t CreateSurface3(plat::Display* dd, const plat::SurfaceDesc* desc, plat::Surface** out, void* outer);
int32_t D3DAppIGetSurfDesc(plat::SurfaceDesc* desc, plat::Surface* surface);
// Restores lost buffers and texture surfaces, each reported in a box: 1, or 0 when a restore fails.
int CheckForLostSurfaces();
