/*
 * Draws a rippling textured sheet behind the menus and recolours its texture page to a tint. The
 * wave is worked out afresh from the frame counter at each draw, so no state is kept between
 * frames, and both renderers cut the same grid of projected points into quads. Tinting takes each
 * texel's brightness step from the bytes it overwrites, so the page needs its untinted picture
 * again before another tint.
 */
#include "frontend/backdrop.h"

#include "core/core_state.h"
#include "core/errors.h"
#include "core/framework_state.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "raster/raster_state.h"
#include "scene/scene.h"

namespace {

constexpr int TEXELS = TPAGE_SIZE * TPAGE_SIZE;
// The grid is centred on the view axis: seven steps of 440 run from -1540 to 1540, and seven of
// 330 from 1155 down to -1155.
constexpr int32_t GRID_LEFT = -1540, GRID_STEP_X = 440;
constexpr int32_t GRID_TOP = 1155, GRID_STEP_Y = 330;
constexpr int32_t TEXEL_FIRST = 0x8000, TEXEL_STEP = 2387382; // 0.5 .. 255.5 texels in seven steps
// The 8-bit page holds a level 0..3 a texel; levels 1..3 become these steps of the ramp.
constexpr int LEVEL_STEPS[4] = {0, 5, 10, 15};
// Green above this on an otherwise black texel would be taken for the colour key.
constexpr uint8_t KEY_GREEN_LIMIT = 247;

int BackdropPage() {
    return TPageRoles[TPAGEROLE_BACKDROP];
}

// Sets both filters alike. A failed call is logged and drawing goes on; any filter but linear is
// logged as nearest.
void SetFilter(plat::Device3D* device, uint32_t filter) {
    const bool linear = filter == plat::D3DFILTER_LINEAR;
    if (int32_t r = device->SetRenderState(plat::D3DRENDERSTATE_TEXTUREMAG, filter))
        LogFailedCall(linear ? "SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR)"
                             : "SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST)",
                      r);
    if (int32_t r = device->SetRenderState(plat::D3DRENDERSTATE_TEXTUREMIN, filter))
        LogFailedCall(linear ? "SetRenderState(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR)"
                             : "SetRenderState(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_NEAREST)",
                      r);
}

} // namespace

void ComputeBackdropGrid(BackdropPoint (&points)[BACKDROP_GRID * BACKDROP_GRID]) {
    // A full wave is 4096 angle units and takes 128 frames: the low seven bits give 0 to 4064 in
    // steps of 32, and the next frame continues at 0 without a jump.
    const int32_t start = (FrameCounter & 127) * 32;
    for (int r = 0; r < BACKDROP_GRID; ++r)
        for (int c = 0; c < BACKDROP_GRID; ++c) {
            BackdropPoint& p = points[r * BACKDROP_GRID + c];
            const int64_t x = GRID_LEFT + GRID_STEP_X * c, y = GRID_TOP - GRID_STEP_Y * r;
            // Each row lags by 222 units and each column by 333, so the wave runs diagonally. The
            // mask also wraps negative angles: start 0, row 1, column 1 gives -555, which becomes
            // 3541.
            const int phase = (start - 222 * r - 333 * c) & 4095;
            p.z = BACKDROP_DEPTH - (SinTable[phase] >> 7);
            p.x = int32_t(ViewCentreX + (ViewScaleX * x) / p.z);
            p.y = int32_t(ViewCentreY - (ViewScaleY * y) / p.z);
            p.u = TEXEL_FIRST + c * TEXEL_STEP;
            p.v = TEXEL_FIRST + r * TEXEL_STEP;
        }
}

void S3D_TintBackdropPage(int red, int green, int blue) {
    const int page = BackdropPage();
    if (page < 0 || page >= SOFTTPAGE_COUNT || !SoftTPages[page]) return;
    // The ramp climbs from black to the tint in 31 steps of 16.16 fixed point. Starting the sums
    // at one half makes up for the truncated division: red 128 steps by 270600, and entry 31
    // reaches 8421368, five-bit level 16; without the half it would end at 15.
    const int32_t sr = (red << 16) / 31, sg = (green << 16) / 31, sb = (blue << 16) / 31;
    int32_t R = 0x8000, G = 0x8000, B = 0x8000;
    uint16_t ramp[32];
    for (uint16_t& entry : ramp) {
        // Each channel's step is held to 0..31, so an out-of-range tint still indexes its tables.
        const int32_t r5 = (R >> 19) & 31, g5 = (G >> 19) & 31, b5 = (B >> 19) & 31;
        if (SBPP == 16)
            entry = uint16_t(r5 << 11 | g5 << 6 | b5);
        else if (SBPP == 15)
            entry = uint16_t(r5 << 10 | g5 << 5 | b5);
        else
            entry = InverseColourTable ? InverseColourTable[r5 * 1024 + g5 * 32 + b5] : 0;
        R += sr, G += sg, B += sb;
    }
    if (SBPP == 8) {
        uint8_t* texels = SoftTPages[page];
        // Level 0 and bytes above 3 become the table's entry for black, so LEVEL_STEPS is not read
        // past its end.
        const uint8_t black = InverseColourTable ? InverseColourTable[0] : 0;
        for (int i = 0; i < TEXELS; ++i) {
            const uint8_t level = texels[i];
            texels[i] = level >= 1 && level <= 3 ? uint8_t(ramp[LEVEL_STEPS[level]]) : black;
        }
        return;
    }
    uint16_t* texels = reinterpret_cast<uint16_t*>(SoftTPages[page]);
    for (int i = 0; i < TEXELS; ++i) texels[i] = ramp[texels[i] & 31];
}

void D3D_TintBackdropPage(int red, int green, int blue) {
    const int page = BackdropPage();
    if (page < 0 || page >= TPAGE_COUNT || !TPage[page]) return;
    // Eight-bit channels need 255 steps: red 100 steps by 25700, and entry 255 comes out at 100
    // again.
    const int32_t sr = (red << 16) / 255, sg = (green << 16) / 255, sb = (blue << 16) / 255;
    int32_t R = 0x8000, G = 0x8000, B = 0x8000;
    uint8_t ramp[256][3];
    for (auto& entry : ramp) {
        entry[0] = uint8_t(R >> 16), entry[1] = uint8_t(G >> 16), entry[2] = uint8_t(B >> 16);
        R += sr, G += sg, B += sb;
    }
    uint8_t* t = TPage[page];
    for (int i = 0; i < TEXELS; ++i, t += 3) {
        // The third byte is the brightness step, so the ramp entry must be picked before that byte
        // is overwritten.
        const uint8_t* c = ramp[t[2]];
        t[0] = c[0], t[1] = c[1], t[2] = c[2];
        if (t[0] == 0 && t[2] == 0 && t[1] > KEY_GREEN_LIMIT) t[1] = KEY_GREEN_LIMIT;
    }
}

void S3D_DrawMenuBackdrop() {
    BackdropPoint points[BACKDROP_GRID * BACKDROP_GRID];
    ComputeBackdropGrid(points);
    // All quads share one bucket midway between two fade distances; the wave's depth does not
    // decide where they are linked.
    const int32_t bucket = (DistanceFadeSteps[8] + DistanceFadeSteps[7]) / 2;
    const int page = BackdropPage();
    for (int r = 0; r < BACKDROP_GRID - 1; ++r)
        for (int c = 0; c < BACKDROP_GRID - 1; ++c) {
            DrawListPrim* prim = S3D_NextPrim();
            // With no primitive left, the remaining quads are dropped for this frame and those
            // already linked stay.
            if (!prim) return;
            const BackdropPoint* corner[4] = {
                &points[r * BACKDROP_GRID + c], &points[r * BACKDROP_GRID + c + 1],
                &points[(r + 1) * BACKDROP_GRID + c + 1], &points[(r + 1) * BACKDROP_GRID + c]};
            for (int k = 0; k < 4; ++k) {
                prim->v[k].x = corner[k]->x;
                prim->v[k].y = corner[k]->y;
                prim->v[k].U = corner[k]->u;
                prim->v[k].V = corner[k]->v;
            }
            prim->page = uint8_t(page);
            prim->flags = PRIM_QUAD; // the unlit opaque filler
            S3D_LinkPrim(prim, bucket);
        }
}

void D3D_DrawMenuBackdrop() {
    const int page = BackdropPage();
    plat::Device3D* device = d3dappi.lpD3DDevice;
    if (page < 0 || page >= TPAGE_COUNT || d3dappi.TPageStatus[page] != D3DTEXTURE_STATUS_READY || !device)
        return;
    BackdropPoint points[BACKDROP_GRID * BACKDROP_GRID];
    ComputeBackdropGrid(points);
    SetFilter(device, plat::D3DFILTER_LINEAR);
    if (int32_t r = device->SetLightState(plat::D3DLIGHTSTATE_MATERIAL, d3dappi.lpTextureMatHandle[page]))
        LogFailedCall("SetLightState(D3DLIGHTSTATE_MATERIAL, d3dappi.lpTextureMatHandle[BACKTPAGE])", r);
    if (int32_t r = device->SetRenderState(plat::D3DRENDERSTATE_TEXTUREHANDLE, d3dappi.TextureHandle[page]))
        LogFailedCall("SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, d3dappi.TextureHandle[BACKTPAGE])", r);
    // Both triangles share the diagonal from corner 0 to corner 2, so the corners below must go
    // round the quad in order.
    static constexpr uint16_t QUAD_INDICES[6] = {0, 1, 2, 0, 2, 3};
    for (int r = 0; r < BACKDROP_GRID - 1; ++r)
        for (int c = 0; c < BACKDROP_GRID - 1; ++c) {
            const BackdropPoint* corner[4] = {
                &points[r * BACKDROP_GRID + c], &points[r * BACKDROP_GRID + c + 1],
                &points[(r + 1) * BACKDROP_GRID + c + 1], &points[(r + 1) * BACKDROP_GRID + c]};
            plat::TLVertex quad[4];
            for (int k = 0; k < 4; ++k) {
                const BackdropPoint& p = *corner[k];
                const float z = float(p.z);
                // Nearer points are brighter: 160 at the far crest, 224 at the near one.
                const uint32_t g = uint32_t(192 - (p.z - BACKDROP_DEPTH) / 4);
                quad[k].sx = float(p.x);
                quad[k].sy = float(p.y);
                // The points are already projected; the reciprocal depth lets the device keep the
                // texture in perspective.
                quad[k].sz = z / FarZFloat;
                quad[k].rhw = 1.0f / z;
                quad[k].color = 0xFF000000u | g << 16 | g << 8 | g;
                // Whole texels over 255 put the first column at 0 and the last at 1; column 1 is
                // 2420150 >> 16 = 36, giving 36/255.
                quad[k].tu = float(p.u >> 16) / 255.0f;
                quad[k].tv = float(p.v >> 16) / 255.0f;
            }
            if (int32_t e = device->DrawIndexedPrimitive(plat::D3DPT_TRIANGLELIST, plat::D3DVT_TLVERTEX, quad,
                                                         4, QUAD_INDICES, 6, plat::D3DDP_DONOTUPDATEEXTENTS))
                LogFailedCall("DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, backdrop quad)", e);
        }
    // The filter stays set on the device after this call, so nearest is put back for whatever is
    // drawn next.
    SetFilter(device, plat::D3DFILTER_NEAREST);
}
