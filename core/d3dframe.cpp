// The framework's per-frame services: clearing, presenting and the materials.
#include "core/d3dapp.h"
#include "core/errors.h"
#include "core/machine_state.h"
#include "core/tpages.h"
#include "platform/calllog.h"

namespace {

// A material with every colour black and power 0; page materials carry their texture.
bool MakeMaterial(plat::Material3D** material, plat::MaterialHandle* handle, plat::TextureHandle texture,
                  uint32_t rampSize) {
    // On failure the handle becomes 0, so no caller goes on using the handle of a released
    // material.
    if (int32_t r = d3dappi.lpD3D->CreateMaterial(material)) {
        LogFailedCall("CreateMaterial", r);
        *handle = 0;
        return false;
    }
    plat::MaterialDesc desc;
    desc.texture = texture;
    desc.rampSize = rampSize;
    // A failure here is only logged, and the handle is still requested.
    if (int32_t r = (*material)->SetMaterial(&desc)) LogFailedCall("SetMaterial", r);
    if (int32_t r = (*material)->GetHandle(d3dappi.lpD3DDevice, handle)) {
        LogFailedCall("GetHandle of material", r);
        *handle = 0;
    }
    // True means that the material object exists; its handle can still be 0.
    return true;
}

} // namespace

int D3DAppClearBackBuffer() {
    if (!d3dappi.bRenderingIsOK) {
        SetLastErrorText("Cannot call D3DAppClearBackBuffer while bRenderingIsOK is FALSE.\n");
        return 0;
    }
    // Without z-buffer use or a viewport nothing is cleared, not even the colour, and the call
    // still counts as success.
    if (!FrameworkRenderState.UseZBuffer || !d3dappi.lpD3DViewport) return 1;
    // Set before each clear because D3DGenerateMaterials leaves the sky material as the viewport's
    // background.
    if (int32_t r = d3dappi.lpD3DViewport->SetBackground(d3dappi.lpGroundMatHandle))
        LogFailedCall("SetBackground", r);
    const plat::Rect all{0, 0, d3dappi.RenderSize.cx, d3dappi.RenderSize.cy};
    if (int32_t r = d3dappi.lpD3DViewport->Clear(1, &all, plat::D3DCLEAR_TARGET | plat::D3DCLEAR_ZBUFFER))
        LogFailedCall("Viewport Clear", r);
    return 1;
}

int D3DAppShowBackBuffer() {
    if (!d3dappi.bRenderingIsOK) {
        SetLastErrorText("Cannot call D3DAppShowBackBuffer while bRenderingIsOK is FALSE.\n");
        return 0;
    }
    if (d3dappi.bRenderPaused) return 1;
    int32_t r = d3dappi.lpFrontBuffer->Flip(d3dappi.lpBackBuffer, plat::DDFLIP_WAIT);
    // Restoring a lost surface returns its memory but not its picture, so this frame can't be
    // flipped again and has to be redrawn.
    if (r == plat::DDERR_SURFACELOST) {
        // This frame is not shown; the next one is.
        if (int32_t e = d3dappi.lpFrontBuffer->Restore()) LogFailedCall("Restore front buffer", e);
        if (int32_t e = d3dappi.lpBackBuffer->Restore()) LogFailedCall("Restore back buffer", e);
        return 1;
    }
    if (r) {
        SetLastErrorText("Flipping complex display surface failed.\n%s", D3DAppErrorText(r));
        return 0;
    }
    return 1;
}

void D3DGenerateMaterials() {
    if (!d3dappi.lpD3D) return; // the software back end has no materials
    // The old material is released before its pointer is overwritten, here and for the pages and
    // ground below, so repeated calls don't leak.
    ReleaseObject(d3dappi.lpSkyMat);
    if (MakeMaterial(&d3dappi.lpSkyMat, &d3dappi.lpSkyMatHandle, 0, 1) && d3dappi.lpD3DViewport) {
        if (int32_t r = d3dappi.lpD3DViewport->SetBackground(d3dappi.lpSkyMatHandle))
            LogFailedCall("SetBackground", r);
    }
    for (int page = 0; page < TPAGE_COUNT; ++page) {
        // Only a ready page has a texture for its material to carry, so this must run after the
        // pages are uploaded; RestartD3D keeps that order.
        if (d3dappi.TPageStatus[page] != D3DTEXTURE_STATUS_READY) continue;
        ReleaseObject(d3dappi.lpTextureMat[page]);
        MakeMaterial(&d3dappi.lpTextureMat[page], &d3dappi.lpTextureMatHandle[page],
                     d3dappi.TextureHandle[page], 16);
    }
    ReleaseObject(d3dappi.lpGroundMat);
    MakeMaterial(&d3dappi.lpGroundMat, &d3dappi.lpGroundMatHandle, 0, 1);
}

// The three teardown paths, ReleaseCreatedObjects, D3DAppDestroy and RestartD3D, call this before
// releasing the device the viewport was added to.
void ReleaseViewport() {
    ReleaseObject(d3dappi.lpD3DViewport);
}
