// The sixteen animated squares that rain and snow (and dry weather) leave on the water: placed
// ahead of each local view's camera where the ground shows water, aged every frame, and freed
// early when the view that placed them loses sight of them.
#include <algorithm>

#include "core/d3dapp.h"
#include "core/random.h"
#include "core/tpages.h"
#include "platform/calllog.h"
#include "race/camera_state.h"
#include "race/surface.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "scene/view_point.h"

namespace {

constexpr int WEATHER_SNOW = 2;
constexpr int32_t DECAL_LIFE = 14;
constexpr int32_t DECAL_HALF = 40; // half the side of the square, world units
constexpr int32_t DECAL_U = 224;   // the column of the weather strip on the page
constexpr uint16_t DECAL_FLAGS = PRIM_ADD | PRIM_KEY | PRIM_QUAD;
constexpr uint32_t DECAL_COLOUR = 0x80E0E0E0u; // alpha 128
constexpr float DECAL_DEPTH_BIAS = 16.0f;      // the 3D device draws decals a little behind

// A corner turned into the view: across, up, depth.
ViewPoint ToView(const GroundDecal::Corner& c) {
    return TurnIntoView(int64_t(c.x) - CameraIntX, -int64_t(CameraIntY), int64_t(c.z) - CameraIntZ);
}

// The first texel row of the decal's frame: two frames a row of 32 texels.
int32_t DecalRow(int slot) {
    return 32 * std::clamp(DecalFrame[slot] / 2, 0, 6);
}

// The owner view frees a decal it no longer sees; other views leave it alone.
void LoseSight(int slot) {
    if (DecalOwner[slot] == CurrentView) DecalLife[slot] = 0;
}

struct Projected {
    int32_t sx[4], sy[4];
};
Projected Project(const ViewPoint (&q)[4]) {
    Projected p;
    for (int i = 0; i < 4; ++i) {
        p.sx[i] = ScreenX(q[i].x, q[i].z);
        p.sy[i] = ScreenY(q[i].y, q[i].z);
    }
    return p;
}

// True when every corner lies beyond the same edge of the view.
bool OffView(const Projected& p) {
    auto all = [&](auto beyond) {
        for (int i = 0; i < 4; ++i)
            if (!beyond(i)) return false;
        return true;
    };
    return all([&](int i) { return p.sx[i] < ViewClipLeft; }) ||
           all([&](int i) { return p.sy[i] < ViewClipTop; }) ||
           all([&](int i) { return p.sx[i] > ViewClipRight; }) ||
           all([&](int i) { return p.sy[i] > ViewClipBottom; });
}

} // namespace

void AgeWeatherDecals() {
    plat::LogCall("AgeWeatherDecals");
    for (int i = 0; i < GROUNDDECAL_COUNT; ++i) {
        if (DecalLife[i] == 0) continue;
        // A snow decal grows to its final frame and then stays until its owner loses sight of it.
        if (Weather == WEATHER_SNOW && DecalFrame[i] >= DecalFinalFrame[i]) continue;
        DecalFrame[i] += 1;
        DecalLife[i] -= 1;
    }
}

void SpawnWeatherDecal(int view) {
    plat::LogCall("SpawnWeatherDecal");
    DecalNext = DecalNext >= 0 && DecalNext < GROUNDDECAL_COUNT - 1 ? DecalNext + 1 : 0;
    const int slot = DecalNext;
    if (DecalLife[slot] != 0) return;
    const ViewCameraRecord& cam = ViewCamera[std::clamp(view, 0, CAMERAVIEWS - 1)];
    // A point in a 2048-unit square whose centre lies 1024 units ahead of the camera.
    const int32_t x = Rand() / 16 - 1024 + cam.ix + (cam.viewX >> 2);
    const int32_t z = Rand() / 16 - 1024 + cam.iz + (cam.viewZ >> 2);
    if (GroundTexel(static_cast<float>(x), static_cast<float>(z)) == 1) return;
    DecalLife[slot] = DECAL_LIFE;
    DecalFrame[slot] = 0;
    if (Weather == WEATHER_SNOW) DecalFinalFrame[slot] = (Rand() / 8192) * 2 + 7;
    DecalOwner[slot] = view;
    GroundDecal& d = GroundDecals[slot];
    const int32_t xs[4] = {x - DECAL_HALF, x + DECAL_HALF, x + DECAL_HALF, x - DECAL_HALF};
    const int32_t zs[4] = {z + DECAL_HALF, z + DECAL_HALF, z - DECAL_HALF, z - DECAL_HALF};
    for (int k = 0; k < 4; ++k) {
        d.corner[k].x = xs[k];
        d.corner[k].z = zs[k];
    }
}

void S3D_DrawGroundDecals() {
    plat::LogCall("S3D_DrawGroundDecals");
    for (int i = 0; i < GROUNDDECAL_COUNT; ++i) {
        DrawListPrim* prim = S3D_NextPrim();
        if (!prim) return;
        if (DecalLife[i] == 0) continue;
        ViewPoint q[4];
        int64_t bucket = 0;
        bool seen = true;
        for (int k : {0, 2, 1, 3}) {
            q[k] = ToView(GroundDecals[i].corner[k]);
            if (q[k].z < 1) {
                seen = false;
                break;
            }
            if (k == 2) {
                bucket = ((q[0].z + q[2].z) >> 4) + 48;
                if (bucket > FarBucket) {
                    seen = false;
                    break;
                }
            }
        }
        if (!seen) {
            LoseSight(i);
            continue;
        }
        const Projected p = Project(q);
        if (OffView(p)) continue;
        const int32_t row = DecalRow(i);
        const int32_t us[4] = {DECAL_U << 16, 0xFFFFFF, 0xFFFFFF, DECAL_U << 16};
        const int32_t vs[4] = {row << 16, row << 16, (row << 16) + 0x1FFFFF, (row << 16) + 0x1FFFFF};
        S3D_EmitQuad(prim, p.sx, p.sy, us, vs, DECAL_FLAGS, TPageRoles[TPAGEROLE_RACEDISPLAY2],
                     static_cast<int32_t>(bucket));
    }
}

void D3D_DrawGroundDecals() {
    plat::LogCall("D3D_DrawGroundDecals");
    const int page = TPageRoles[TPAGEROLE_RACEDISPLAY2];
    if (page < 0 || page >= TPAGE_COUNT || d3dappi.TPageStatus[page] != D3DTEXTURE_STATUS_READY) return;
    for (int i = 0; i < GROUNDDECAL_COUNT; ++i) {
        if (DecalLife[i] == 0) continue;
        ViewPoint q[4];
        bool seen = true;
        for (int k = 0; k < 4 && seen; ++k) {
            q[k] = ToView(GroundDecals[i].corner[k]);
            seen = q[k].z >= 1 && q[k].z <= FarZ;
        }
        if (!seen) {
            LoseSight(i);
            continue;
        }
        const Projected p = Project(q);
        if (OffView(p)) continue;
        plat::TLVertex* out = D3D_AppendQuad(page);
        if (!out) continue;
        const float row = static_cast<float>(DecalRow(i)) / 256.0f;
        const float tus[4] = {0.875f, 1.0f, 1.0f, 0.875f};
        const float tvs[4] = {row, row, row + 0.125f, row + 0.125f};
        for (int k = 0; k < 4; ++k) {
            const float z = static_cast<float>(q[k].z) + DECAL_DEPTH_BIAS;
            out[k].sx = static_cast<float>(p.sx[k]);
            out[k].sy = static_cast<float>(p.sy[k]);
            out[k].sz = z / (FarZFloat + DECAL_DEPTH_BIAS);
            out[k].rhw = 1.0f / z;
            out[k].color = DECAL_COLOUR;
            out[k].tu = tus[k];
            out[k].tv = tvs[k];
        }
    }
}
