// The display device framework: the creation and destruction of the display and 3D device objects
// its record (in core/framework_state.h) owns, the per-frame services of clearing, presenting, lost
// surfaces and the materials, and the way out when it gives up.
#pragma once
#include <cstdint>

#include "core/framework_state.h"
#include "core/surfaces.h"
#include "platform/devices/device3d.h"
#include "platform/devices/display.h"
#include "platform/os/window.h"

constexpr int APPNAME_SIZE = 64;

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
// Makes the first display mode of the chosen driver equal to (width, height, bpp) the chosen mode;
// with none equal the mode stays.
void RVOverrideDisplayMode(int width, int height, int bpp);
// SBPP, TWIDTH and TWIDTH2 from the back buffer's pixel format and pitch: 1, or 0 with the
// last-error text when the back buffer can't be locked.
int InitSoftwareRenderer();

// Clears colour and depth of the whole back buffer to the ground material: 1, or 0 while the
// framework is incomplete.
int D3DAppClearBackBuffer();
// Flips the back buffer to the screen: 1 (also while paused and after restoring a lost chain), or
// 0 with the last-error text.
int D3DAppShowBackBuffer();
// (Re)creates the background, page and ground materials.
void D3DGenerateMaterials();
void ReleaseViewport();

// The framework's way out after a failure it can't recover from; runs once.
void QuitApp();
// The texture pages and the CD, released when the framework gives up.
void ReleaseSceneResources();
// Rebuilds the display device in the chosen mode, uploading the ready pages again.
void RestartD3D();
