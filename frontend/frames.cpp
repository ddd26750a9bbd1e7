#include "frontend/frames.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/app_state.h"
#include "core/d3dapp.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "frontend/input.h"
#include "platform/timer.h"
#include "platform/window.h"

namespace {

// One cleared frame through the display device, as each back end presents: false without one.
bool PresentClearedFrame() {
    if (!d3dappi.bRenderingIsOK || !d3dappi.lpFrontBuffer || !d3dappi.lpBackBuffer) return false;
    if (RenderMode == RENDER_D3D) {
        UpdateTPages();
        D3DAppClearBackBuffer();
        D3DAppShowBackBuffer();
        return true;
    }
    plat::SurfaceDesc desc;
    if (d3dappi.lpBackBuffer->Lock(nullptr, &desc, 0, nullptr) == plat::DD_OK) {
        std::memset(desc.pixels, 0, static_cast<size_t>(desc.pitch) * desc.height);
        d3dappi.lpBackBuffer->Unlock(nullptr);
    }
    if (d3dappi.lpFrontBuffer->Flip(nullptr, plat::DDFLIP_WAIT) == plat::DDERR_SURFACELOST)
        d3dappi.lpFrontBuffer->Restore();
    return true;
}

} // namespace

void WaitFrameEnd(uint32_t frameStart) {
    for (;;) {
        int32_t elapsed = std::abs(static_cast<int32_t>(plat::TimeGetTime() - frameStart));
        if (1000 / (elapsed + 1) <= 30) return;
    }
}

void ShowBlankFrames(int count) {
    int w = SWIDTH > 0 ? SWIDTH : 1, h = SHEIGHT > 0 ? SHEIGHT : 1;
    std::vector<uint32_t> black;
    for (int i = 0; i < count; ++i) {
        plat::PeekMessageRemove(&AppMsg);
        FrameStartTime = plat::TimeGetTime();
        ReadAnyPad(); // screens read the pads once a frame; this is also where Alt+F4 acts
        if (!PresentClearedFrame()) {
            black.resize(static_cast<size_t>(w) * h, 0);
            plat::PresentFrame(black.data(), w, h);
        }
        TotalFrames += 1;
        WaitFrameEnd(FrameStartTime);
    }
}
