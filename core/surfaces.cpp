#include "core/surfaces.h"

#include "core/errors.h"
#include "core/framework_state.h"

namespace {

// Restores a lost surface: 1 when it was lost and is back, 0 when it was not lost, -1 (after a
// box) when the restore failed.
int RestoreIfLost(plat::Surface* surface) {
    if (!surface || surface->IsLost() != plat::DDERR_SURFACELOST) return 0;
    if (int32_t r = surface->Restore()) {
        ErrorBox("Restoring of a lost surface failed.\n%s", D3DAppErrorText(r));
        return -1;
    }
    return 1;
}

} // namespace

int32_t D3DAppICreateSurface(plat::SurfaceDesc* desc, plat::Surface** out) {
    if (d3dappi.OnlySystemMemory) desc->caps |= plat::DDSCAPS_SYSTEMMEMORY;
    return CreateSurface3(d3dappi.lpDD, desc, out, nullptr);
}

int32_t CreateSurface3(plat::Display* dd, const plat::SurfaceDesc* desc, plat::Surface** out, void*) {
    // The display hands out the full surface interface at once: no second interface to ask for.
    return dd->CreateSurface(desc, out);
}

int32_t D3DAppIGetSurfDesc(plat::SurfaceDesc* desc, plat::Surface* surface) {
    *desc = plat::SurfaceDesc{};
    return surface->GetSurfaceDesc(desc);
}

int CheckForLostSurfaces() {
    bool restored = false;
    for (plat::Surface* s : {d3dappi.lpFrontBuffer, d3dappi.lpBackBuffer, d3dappi.lpZBuffer}) {
        int result = RestoreIfLost(s);
        if (result < 0) return 0;
        restored = restored || result > 0;
    }
    if (restored) ErrorBox("Lost surface - CheckForLostSurfaces.\n");
    // Restored textures come back empty: nothing reloads their pixels.
    for (int page = 0; page < TPAGE_COUNT; ++page) {
        int result = RestoreIfLost(d3dappi.lpTextureSurf[page]);
        if (result < 0) return 0;
        if (result > 0) ErrorBox("Lost surface %d.\n", page);
    }
    return 1;
}
