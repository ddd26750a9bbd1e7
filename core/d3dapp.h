// The display device framework: one record owning the display and 3D device objects, its creation
// and destruction, and the per-frame services of clearing, presenting, lost surfaces, the pause
// around message boxes and the materials.
#pragma once
#include <cstdint>

#include "platform/device3d.h"
#include "platform/display.h"
#include "platform/window.h"

// Releases a display or device object when present and forgets it.
template <typename T> void ReleaseObject(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

constexpr int TPAGE_COUNT = 52;
constexpr int SCREENPALETTE_ENTRIES = 256; // the palette of an 8-bit screen
constexpr int APPNAME_SIZE = 64;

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

// What the program asks of the framework instead of its defaults.
struct D3DAppDefaults {
    D3DAppRenderState rs;
    char Name[APPNAME_SIZE]; // the window title on the 3D back end
};

// The framework defaults: render states, no palette, both palette copies cleared, the last-error
// text emptied.
void D3DAppISetDefaults();
// Creates the display device on hWndMain in the chosen mode: 1, or 0 after showing the last-error
// text. The command line is ignored.
int CreateD3DApp(const char* commandLine);
void SetAppDefaults(D3DAppDefaults* defaults);
// 1, or 0 with every object it made released again and the last-error text set (or a box shown).
int D3DAppCreateFromHWND(plat::WindowHandle hwnd);
// The flip chain: 1, or 0 with the last-error text set.
int D3DAppICreateBuffers(plat::WindowHandle hwnd, int32_t width, int32_t height, int32_t bpp, int fullscreen,
                         int hardware);
// The z-buffer of the chosen device (none when it has no depth): 1, or 0 with the last-error text.
int D3DAppICreateZBuffer(int32_t width, int32_t height);
// The palette of an 8-bit screen.
int SetupPalette();
int D3DAppISetCoopLevel(plat::WindowHandle hwnd, int fullscreen);
int D3DAppIRestoreDisplayMode();
// Applies FrameworkRenderState to the device (nothing on the software back end).
int D3DAppISetRenderState();
// Takes a render-state record (null or the framework's own: none) and applies it while the
// framework is complete; 0 only when applying fails.
int D3DAppSetRenderState(const D3DAppRenderState* rs);
// Releases every object of the framework in its fixed order; returns 1.
int D3DAppDestroy();
// Creates a surface (in system memory when OnlySystemMemory).
int32_t D3DAppICreateSurface(plat::SurfaceDesc* desc, plat::Surface** out);
int32_t CreateSurface3(plat::Display* dd, const plat::SurfaceDesc* desc, plat::Surface** out, void* outer);
int32_t D3DAppIGetSurfDesc(plat::SurfaceDesc* desc, plat::Surface* surface);
// Makes the first display mode of the chosen driver equal to (width, height, bpp) the chosen mode;
// with none equal the mode stays.
void RVOverrideDisplayMode(int width, int height, int bpp);
// SBPP, TWIDTH and TWIDTH2 from the back buffer's pixel format and pitch: 1, or 0 with the
// last-error text when the back buffer can't be locked.
int InitSoftwareRenderer();
// Creates the display palette of an 8-bit screen from the installed palette and sets it on the
// front buffer.
void CreateZarvoRPalette();

// Clears colour and depth of the whole back buffer to the ground material: 1, or 0 while the
// framework is incomplete.
int D3DAppClearBackBuffer();
// Flips the back buffer to the screen: 1 (also while paused and after restoring a lost chain), or
// 0 with the last-error text.
int D3DAppShowBackBuffer();
// Restores lost buffers and texture surfaces, each reported in a box: 1, or 0 when a restore fails.
int CheckForLostSurfaces();
// Suspends presentation while a message box is up (1) and resumes it (0); returns 1.
int PauseRendering(int flag);
int SetPaused(int flag);
// (Re)creates the background, page and ground materials.
void D3DGenerateMaterials();
void ReleaseViewport();
