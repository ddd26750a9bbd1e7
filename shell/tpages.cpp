#include "shell/tpages.h"

#include <new>

#include "platform/calllog.h"
#include "shell/d3dapp.h"
#include "shell/shell_state.h"

int UpdateTPages() {
    // Not yet built: the page state machine. The lost-surface check that ends every call on the
    // 3D back end runs already.
    if (RenderMode == RENDER_D3D) CheckForLostSurfaces();
    return 1;
}

void ReleaseTPageTextures() {
    // Not yet built: releasing the pages' device objects.
    plat::LogCall("ReleaseTPageTextures");
}

void ResetTPages() {
    // Not yet built: resetting the page states.
    plat::LogCall("ResetTPages");
}

void FreeTPageBuffers() {
    plat::LogCall("FreeTPageBuffers");
    for (uint8_t*& page : TPage) {
        delete[] page;
        page = nullptr;
    }
}

bool CreateTPageBuffer(int i) {
    if (i < 0 || i >= TPAGE_COUNT) return false;
    if (!TPage[i]) TPage[i] = new (std::nothrow) uint8_t[TPAGE_RGB_BYTES]();
    return TPage[i] != nullptr;
}
