// The ribbon that follows a warping racer: a strip of translucent quads through its recent trail
// points, tall at the newest point and tapering toward the oldest.
#include <algorithm>

#include "core/d3dapp.h"
#include "core/tpages.h"
#include "platform/calllog.h"
#include "race/object_state.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "scene/view_point.h"

namespace {

constexpr int32_t TRAIL_TOP = 101; // height of the newest point's upper edge
constexpr int TRAIL_CELLS = 8;     // the strip's pattern repeats every eight segments
constexpr int TRAIL_V = 240;
constexpr int32_t BUCKET_SHIFT = 32; // the ribbon lies in front of what it passes
constexpr int FADE_STEP_HALF = 6;    // nearer than this step the ribbon is half translucent
constexpr uint16_t TRAIL_NEAR_FLAGS = PRIM_QUAD | (2 << PRIM_LEVEL_SHIFT);
constexpr uint16_t TRAIL_FAR_FLAGS = PRIM_QUAD | (1 << PRIM_LEVEL_SHIFT);
constexpr int TRAIL_ALPHA = 128;

// Each trail point's lower and upper vertex in view space and on the screen.
struct TrailCorner {
    ViewPoint v;
    int32_t sx, sy;
};
struct TrailFrame {
    int n;
    TrailCorner lower[TRAILPOINTS], upper[TRAILPOINTS];
};

TrailCorner Corner(int64_t dx, int64_t dy, int64_t dz) {
    TrailCorner c{TurnIntoView(dx, dy, dz), 0, 0};
    if (c.v.z > 0) c.sx = ScreenX(c.v.x, c.v.z), c.sy = ScreenY(c.v.y, c.v.z);
    return c;
}

// The racer's ribbon in the current view; n 0 when there is none.
TrailFrame BuildTrail(int racer) {
    TrailFrame t{};
    if (racer < 0 || racer >= PLAYERS) return t;
    // The race keeps at most fifteen quads; never more than the points there are.
    t.n = std::min<int>(Players[racer].trailCount, TRAILPOINTS - 1);
    if (t.n <= 0) return t;
    const int32_t step = 100 / t.n;
    for (int i = 0; i <= t.n; ++i) {
        const TrailPoint& p = TrailPoints[racer][i];
        const int64_t dx = int64_t{p.x} - CameraIntX, dy = int64_t{p.height} - CameraIntY,
                      dz = int64_t{p.z} - CameraIntZ;
        t.lower[i] = Corner(dx, dy, dz);
        t.upper[i] = Corner(dx, dy + TRAIL_TOP - i * step, dz);
    }
    return t;
}

// The quad of segment i in drawing order, or false when it is not drawn.
bool Segment(const TrailFrame& t, int i, bool device, const TrailCorner* (&q)[4]) {
    q[0] = &t.lower[i], q[1] = &t.upper[i], q[2] = &t.upper[i + 1], q[3] = &t.lower[i + 1];
    int32_t xs[4], ys[4];
    for (int k = 0; k < 4; ++k) {
        if (q[k]->v.z < 1 || (device && q[k]->v.z > FarZ)) return false;
        xs[k] = q[k]->sx, ys[k] = q[k]->sy;
    }
    return !AllOutside(xs, ys, 4);
}

} // namespace

void S3D_DrawSpeedTrail(int racer) {
    plat::LogCall("S3D_DrawSpeedTrail");
    const TrailFrame t = BuildTrail(racer);
    for (int i = 0; i < t.n; ++i) {
        DrawListPrim* prim = S3D_NextPrim();
        if (!prim) return;
        const TrailCorner* q[4];
        if (!Segment(t, i, false, q)) continue;
        const int32_t bucket =
            std::max((t.lower[i].v.z + t.upper[i + 1].v.z) >> 4, BUCKET_SHIFT) - BUCKET_SHIFT;
        if (bucket > FarBucket) continue;
        const int k = i % TRAIL_CELLS;
        const int32_t u0 = 16 * k * 65536, u1 = (16 * k + 16) * 65536 - 1;
        const int32_t vLower = 256 * 65536 - 1, vUpper = TRAIL_V * 65536;
        const int32_t us[4] = {u0, u0, u1, u1}, vs[4] = {vLower, vUpper, vUpper, vLower};
        for (int c = 0; c < 4; ++c) prim->v[c] = DrawListVertex{q[c]->sx, q[c]->sy, 0, 0, 0, us[c], vs[c]};
        prim->flags = bucket < DistanceFadeSteps[FADE_STEP_HALF] ? TRAIL_NEAR_FLAGS : TRAIL_FAR_FLAGS;
        prim->page = static_cast<uint8_t>(TPageRoles[TPAGEROLE_EFFECTS]);
        S3D_LinkPrim(prim, bucket);
    }
}

void D3D_DrawSpeedTrail(int racer) {
    plat::LogCall("D3D_DrawSpeedTrail");
    const int page = TPageRoles[TPAGEROLE_EFFECTS];
    if (page < 0 || page >= TPAGE_COUNT || d3dappi.TPageStatus[page] != D3DTEXTURE_STATUS_READY) return;
    const TrailFrame t = BuildTrail(racer);
    for (int i = 0; i < t.n; ++i) {
        const TrailCorner* q[4];
        if (!Segment(t, i, true, q)) continue;
        plat::TLVertex* out = D3D_AppendQuad(page);
        if (!out) return;
        const float u0 = float(16 * (i % TRAIL_CELLS)) / 256.0f, u1 = u0 + 0.0625f;
        // The device shows the strip's cell the other way up.
        const float vLower = float(TRAIL_V) / 255.0f, vUpper = 1.0f;
        const float us[4] = {u0, u0, u1, u1}, vs[4] = {vLower, vUpper, vUpper, vLower};
        for (int c = 0; c < 4; ++c) {
            const float z = float(q[c]->v.z);
            out[c].sx = float(q[c]->sx), out[c].sy = float(q[c]->sy);
            out[c].sz = z / FarZFloat, out[c].rhw = 1.0f / z;
            out[c].tu = us[c], out[c].tv = vs[c];
            out[c].color = D3D_FadeAlpha(out[c].sz, TRAIL_ALPHA) << 24 | 0xE0E0E0u;
        }
    }
}
