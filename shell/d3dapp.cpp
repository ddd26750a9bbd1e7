#include "shell/d3dapp.h"

#include "platform/calllog.h"
#include "shell/debug.h"
#include "shell/shell_state.h"

void D3DAppISetDefaults() {
    // Not yet built: the framework's render-state defaults and palette copies. The last-error
    // text is emptied here already.
    plat::LogCall("D3DAppISetDefaults");
    LastErrorText[0] = '\0';
}

int CreateD3DApp(const char*) {
    // Not yet built: the display device. The rendering size and depth follow the chosen mode.
    plat::LogCall("CreateD3DApp");
    const DisplayModeRecord mode = PC.Mode ? *PC.Mode : DisplayModeRecord{640, 480, 16};
    d3dappi.RenderSize.cx = mode.width;
    d3dappi.RenderSize.cy = mode.height;
    SBPP = mode.bpp == 8 ? 8 : mode.bpp == 15 ? 15 : 16;
    TWIDTH = mode.width;
    d3dappi.bRenderingIsOK = 1;
    return 1;
}

int D3DAppDestroy() {
    // Not yet built: releasing the display device.
    plat::LogCall("D3DAppDestroy");
    d3dappi.bRenderingIsOK = 0;
    d3dappi.hwnd = nullptr;
    return 1;
}

void RVOverrideDisplayMode(int width, int height, int bpp) {
    plat::LogCall("RVOverrideDisplayMode");
    DebugPrintf("RVOverrideDisplayMode(%i,%i,%i) ", width, height, bpp);
    DDDriverRecord* dd = PC.DD;
    if (dd) {
        for (int i = 0; i < dd->ModeCount && i < DISPLAYMODE_COUNT; ++i) {
            DisplayModeRecord& m = dd->Modes[i];
            if (m.width == width && m.height == height && m.bpp == bpp) {
                PC.Mode = &m;
                DebugPrintf("successful.\n");
                return;
            }
        }
    }
    DebugPrintf("failed.\n");
}

void SetPaused(int flag) {
    // Not yet built: showing the system's surface while presentation is suspended.
    plat::LogCall("SetPaused", static_cast<long>(flag));
    d3dappi.bRenderPaused = flag ? 1 : 0;
}

void CreateZarvoRPalette() {
    // Not yet built: the display palette object of an 8-bit screen.
    plat::LogCall("CreateZarvoRPalette");
}
