// The display device framework: one record owning the display and 3D device objects.
#pragma once
#include <cstdint>

#include "platform/window.h"

struct D3DAppInfo {
    plat::WindowHandle hwnd;
    struct {
        int32_t cx, cy;
    } RenderSize; // width and height of the rendering surfaces
    uint8_t bRenderPaused;
    uint8_t bRenderingIsOK;
};

// The framework defaults; empties the last-error text.
void D3DAppISetDefaults();
// Creates the display device on the game window in the chosen mode: 1, or 0 after showing the
// last-error text.
int CreateD3DApp(const char* commandLine);
// Releases every object of the framework: 1, or 0 with the last-error text set.
int D3DAppDestroy();
// Makes the first display mode of the chosen driver equal to (width, height, bpp) the chosen mode;
// with none equal the mode stays.
void RVOverrideDisplayMode(int width, int height, int bpp);
// Suspends presentation while a message box is up (1) and resumes it (0).
void SetPaused(int flag);
// Creates the palette of an 8-bit screen from the installed palette and sets it on the screen.
void CreateZarvoRPalette();
