// The display framework record: the display and 3D device objects and the texture pages' objects,
// its render states and the palette of an 8-bit screen.
#pragma once
#include <cstdint>

#include "core/tpage_state.h"
#include "platform/devices/device3d.h"
#include "platform/devices/display.h"
#include "platform/os/window.h"

constexpr int SCREENPALETTE_ENTRIES = 256; // the palette of an 8-bit screen

struct D3DAppInfo {
    plat::WindowHandle hwnd; // the game window; null after D3DAppDestroy
    uint8_t TPageFormat[TPAGE_COUNT];
    uint8_t TPageStatus[TPAGE_COUNT];
    plat::TextureHandle TextureHandle[TPAGE_COUNT];
    plat::Surface* lpTextureSurf[TPAGE_COUNT];
    plat::Texture3D* lpTexture[TPAGE_COUNT];
    plat::Material3D* lpTextureMat[TPAGE_COUNT];
    plat::MaterialHandle lpTextureMatHandle[TPAGE_COUNT];
    plat::Material3D* lpSkyMat;    // the viewport background
    plat::Material3D* lpGroundMat; // the clear
    plat::MaterialHandle lpGroundMatHandle, lpSkyMatHandle;
    plat::Graphics3D* lpD3D;         // null on the software back end
    plat::Device3D* lpD3DDevice;     // null on the software back end
    plat::Viewport3D* lpD3DViewport; // the whole screen
    plat::Display* lpDD;
    plat::Surface* lpFrontBuffer;
    plat::Surface* lpBackBuffer;
    plat::Surface* lpZBuffer; // null without one
    uint8_t bBackInVidMem;
    uint8_t bZInVidMem;
    struct {
        int32_t cx, cy;
    } RenderSize; // width and height of the rendering surfaces
    uint8_t bRenderPaused;
    uint8_t OnlySystemMemory; // flip chain and texture surfaces go to system memory
    uint8_t bRenderingIsOK;   // complete: may present and clear
};

// The render states the framework applies to the device.
struct D3DAppRenderState {
    int32_t UseZBuffer;
    int32_t Perspective;
    int32_t ShadeMode;     // D3DSHADE_*
    int32_t TextureFilter; // D3DFILTER_* for magnification and minification
    int32_t TextureBlend;  // carried only
    int32_t FillMode;      // D3DFILL_*
    int32_t Dither;
    int32_t Specular;
    int32_t Antialias;
    int32_t Fog;
    uint32_t FogColour;
    int32_t FogMode; // D3DFOG_* while Fog is on
    float FogStart;
    float FogEnd;
};

// From process start, put back by a reset: the framework record and beside it its render states,
// the working copy of the palette of an 8-bit screen and the saved system colours.
struct FrameworkState {
    D3DAppInfo d3dappi = {};
    D3DAppRenderState FrameworkRenderState = {};
    plat::PALETTEENTRY PaletteEntries[SCREENPALETTE_ENTRIES] = {};
    plat::PALETTEENTRY SystemPaletteEntries[SCREENPALETTE_ENTRIES] = {};
};
extern FrameworkState frameworkState;

// Kept by a reset on purpose: the palette object, which the framework releases, and whether the
// back buffer is 8-bit palettized.
struct FrameworkKeptState {
    plat::Palette* lpPalette = nullptr;
    int32_t PaletteIsIndexed8 = 0;
};
extern FrameworkKeptState frameworkKeptState;

inline constexpr auto& d3dappi = frameworkState.d3dappi;
inline constexpr auto& FrameworkRenderState = frameworkState.FrameworkRenderState;
inline constexpr auto& lpPalette = frameworkKeptState.lpPalette;
inline constexpr auto& PaletteEntries = frameworkState.PaletteEntries;
inline constexpr auto& SystemPaletteEntries = frameworkState.SystemPaletteEntries;
inline constexpr auto& PaletteIsIndexed8 = frameworkKeptState.PaletteIsIndexed8;
