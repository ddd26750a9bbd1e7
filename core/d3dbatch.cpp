/*
 * Draws triangles gathered per texture page, one indexed call for each page that holds any.
 * D3D_BeginFrame opens the scene and sets the shared states, D3D_FlushTPage draws and empties a
 * page, and D3D_EndFrame flushes the remaining pages before closing the scene. The batches are the
 * arrays Vertice and Index with their counts, all indexed by page. Device errors are logged and
 * never stop a frame, and without a device the batches are simply emptied.
 */
#include "core/d3dbatch.h"

#include <iterator>

#include "core/batch_state.h"
#include "core/errors.h"
#include "core/framework_state.h"

namespace {

// The render states set again at the start of every frame, in this order.
struct FrameState {
    plat::RenderState state;
    uint32_t value;
};
// Setting these at each frame start undoes changes made to them during the previous scene.
constexpr FrameState FRAME_STATES[] = {
    {plat::D3DRENDERSTATE_CULLMODE, plat::D3DCULL_NONE},
    {plat::D3DRENDERSTATE_COLORKEYENABLE, 1},
    {plat::D3DRENDERSTATE_ALPHABLENDENABLE, 1},
    {plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_BOTHSRCALPHA},
    {plat::D3DRENDERSTATE_TEXTUREADDRESS, plat::D3DTADDRESS_CLAMP},
    {plat::D3DRENDERSTATE_TEXTUREMAG, plat::D3DFILTER_NEAREST},
    {plat::D3DRENDERSTATE_TEXTUREMIN, plat::D3DFILTER_NEAREST},
    {plat::D3DRENDERSTATE_ALPHATESTENABLE, 1},
    {plat::D3DRENDERSTATE_SUBPIXELX, 1},
};
// The log text for entry k of FRAME_STATES, so both arrays must keep the same order.
const char* const FRAME_STATE_TEXTS[] = {
    "d3dappi.lpD3DDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE)",
    "d3dappi.lpD3DDevice->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE)",
    "d3dappi.lpD3DDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE)",
    "d3dappi.lpD3DDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_BOTHSRCALPHA)",
    "d3dappi.lpD3DDevice->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP)",
    "d3dappi.lpD3DDevice->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST)",
    "d3dappi.lpD3DDevice->SetRenderState(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_NEAREST)",
    "d3dappi.lpD3DDevice->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, TRUE)",
    "d3dappi.lpD3DDevice->SetRenderState(D3DRENDERSTATE_SUBPIXELX, TRUE)",
};
// This catches an entry added to only one array, but not two entries in a different order.
static_assert(std::size(FRAME_STATES) == std::size(FRAME_STATE_TEXTS));

} // namespace

int D3D_FlushTPage(int i) {
    // Page numbers come from course and model data: only pages of the table have a batch.
    if (i < 0 || i >= TPAGE_COUNT) return 1;
    plat::Device3D* device = d3dappi.lpD3DDevice;
    // An empty page costs no device calls, so a page flushed earlier in the frame and not refilled
    // is skipped at the end.
    if (VerticeCount[i] != 0 && device) {
        if (int32_t r = device->SetLightState(plat::D3DLIGHTSTATE_MATERIAL, d3dappi.lpTextureMatHandle[i]))
            LogFailedCall("d3dappi.lpD3DDevice->SetLightState(D3DLIGHTSTATE_MATERIAL, "
                          "d3dappi.lpTextureMatHandle[i])",
                          r);
        if (int32_t r = device->SetRenderState(plat::D3DRENDERSTATE_TEXTUREHANDLE, d3dappi.TextureHandle[i]))
            LogFailedCall("d3dappi.lpD3DDevice->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, "
                          "d3dappi.TextureHandle[i])",
                          r);
        // The vertices are already transformed and lit, so the device takes them as screen
        // positions. Every three indices form a triangle: a quad can use 4 vertices and 6 indices.
        // The flag spares Direct3D from updating the screen extents.
        if (int32_t r = device->DrawIndexedPrimitive(plat::D3DPT_TRIANGLELIST, plat::D3DVT_TLVERTEX,
                                                     Vertice[i], static_cast<uint32_t>(VerticeCount[i]),
                                                     Index[i], static_cast<uint32_t>(IndexCount[i]),
                                                     plat::D3DDP_DONOTUPDATEEXTENTS))
            LogFailedCall("d3dappi.lpD3DDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, "
                          "(LPVOID)&(Vertice[i]), VerticeCount[i], (LPWORD)&(Index[i]), IndexCount[i], "
                          "0x00000008l)",
                          r);
    }
    // A batch whose draw failed is lost for this frame all the same.
    VerticeCount[i] = 0;
    IndexCount[i] = 0;
    return 1;
}

int D3D_BeginFrame() {
    plat::Device3D* device = d3dappi.lpD3DDevice;
    if (!device) return 1;
    if (int32_t r = device->BeginScene()) LogFailedCall("d3dappi.lpD3DDevice->BeginScene()", r);
    // Hands back the clip status that D3D_EndFrame read from the device, so it carries over from
    // frame to frame.
    if (int32_t r = device->SetClipStatus(&FrameClipStatus))
        LogFailedCall("d3dappi.lpD3DDevice->SetClipStatus(&ClipStatus)", r);
    for (size_t k = 0; k < std::size(FRAME_STATES); ++k)
        if (int32_t r = device->SetRenderState(FRAME_STATES[k].state, FRAME_STATES[k].value))
            LogFailedCall(FRAME_STATE_TEXTS[k], r);
    return 1;
}

int D3D_EndFrame() {
    // Flushing precedes the device check so that the batches are emptied even with no device, and
    // precedes EndScene because drawing is valid only inside the scene.
    for (int i = 0; i < TPAGE_COUNT; ++i) D3D_FlushTPage(i);
    plat::Device3D* device = d3dappi.lpD3DDevice;
    if (!device) return 1;
    if (int32_t r = device->GetClipStatus(&FrameClipStatus))
        LogFailedCall("d3dappi.lpD3DDevice->GetClipStatus(&ClipStatus)", r);
    if (int32_t r = device->EndScene()) LogFailedCall("d3dappi.lpD3DDevice->EndScene()", r);
    return 1;
}
