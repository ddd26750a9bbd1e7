// Dark squares on the ground: the shadow squares under balloons and special course objects, laid
// by the race set-up, and the factory's shadows found each frame on the floor below an object.
// Software darkens through the subtractive filler, the 3D device with alpha 128.
#include <cmath>

#include "core/d3dapp.h"
#include "core/tpages.h"
#include "platform/calllog.h"
#include "race/fixed.h"
#include "race/physics.h"
#include "race/terrain.h"
#include "raster/raster_state.h"
#include "scene/balloons.h"
#include "scene/scene.h"
#include "scene/view_point.h"

namespace {

constexpr int ROLE_EFFECTS = 32;
constexpr uint16_t SHADOW_FLAGS = PRIM_SUB | PRIM_QUAD;
constexpr int32_t QUAD_BUCKET_S3D = 16, QUAD_BUCKET_D3D = 12, SHADOW_BUCKET = 12;
constexpr int32_t QUAD_DEPTH_PULL = 20, SHADOW_DEPTH_PULL = 16;
constexpr int SHADOW_ALPHA = 128;
constexpr int32_t NO_QUAD = -1; // a table entry drawn as a shadow at the object's centre
constexpr int32_t OBJECT_SHADOW_LIFT = 32, OBJECT_SHADOW_HALF = 32;

// The shadow cell of the effects page: software 16.16 texels of corners 0..3, 3D device (u, v).
constexpr int32_t TEXEL = 65536;
constexpr int32_t QUAD_U[4] = {96 * TEXEL, 128 * TEXEL - 1, 128 * TEXEL - 1, 96 * TEXEL};
constexpr int32_t QUAD_V[4] = {208 * TEXEL, 208 * TEXEL, 240 * TEXEL - 1, 240 * TEXEL - 1};
constexpr int32_t SPOT_U[4] = {96 * TEXEL, 127 * TEXEL, 127 * TEXEL, 96 * TEXEL};
constexpr int32_t SPOT_V[4] = {208 * TEXEL, 208 * TEXEL, 239 * TEXEL, 239 * TEXEL};
constexpr float D3D_TU[4] = {0.0f, 0.125f, 0.125f, 0.0f};
constexpr float D3D_TV[4] = {0.1875f, 0.1875f, 0.3125f, 0.3125f};

// Course objects with a shadow: the object's record and its shadow square, or NO_QUAD for a
// shadow found on the floor below the object each frame.
struct ObjectShadow {
    int16_t object;
    int16_t quad;
};
constexpr ObjectShadow ISLAND_SHADOWS[] = {{498, 5}, {606, 0}, {607, 1}, {502, 2},
                                           {604, 3}, {605, 4}, {601, 7}, {500, 8}};
constexpr ObjectShadow CITY_SHADOWS[] = {{896, 5},  {897, 6}, {1015, 0}, {1014, 1}, {1013, 2},
                                         {1012, 3}, {898, 4}, {992, 7},  {991, 8},  {707, 9}};
constexpr ObjectShadow FACTORY_SHADOWS[] = {{777, NO_QUAD}, {781, NO_QUAD}, {779, 0}, {981, 1}, {982, 2},
                                            {983, 3},       {984, 4},       {778, 7}, {979, 8}, {980, 9}};
constexpr ObjectShadow RUIN_SHADOWS[] = {{807, 5}, {808, 6}, {783, 0}, {987, 1}, {988, 2},
                                         {989, 3}, {990, 4}, {780, 7}, {981, 8}, {982, 9}};

struct ShadowList {
    const ObjectShadow* entries;
    int count;
};
ShadowList ShadowsOfCourse(int course) {
    switch (course) {
    case 1:
        return {ISLAND_SHADOWS, int(std::size(ISLAND_SHADOWS))};
    case 2:
        return {CITY_SHADOWS, int(std::size(CITY_SHADOWS))};
    case 3:
        return {FACTORY_SHADOWS, int(std::size(FACTORY_SHADOWS))};
    case 4:
        return {RUIN_SHADOWS, int(std::size(RUIN_SHADOWS))};
    default:
        return {nullptr, 0};
    }
}

// atan2 in 4096ths of a turn, truncated and wrapped to 0..4095.
int32_t TurnAngle(double a, double b) {
    return static_cast<int32_t>(std::atan2(a, b) * 4096.0 / (2.0 * M_PI)) & 0xFFF;
}

bool EffectsPageReady() {
    const int page = TPageRoles[ROLE_EFFECTS];
    return page >= 0 && page < TPAGE_COUNT && d3dappi.TPageStatus[page] == D3DTEXTURE_STATUS_READY;
}

// A flat quad in view space, projected: the state both back ends carry from the tests to the
// emission.
struct FlatQuad {
    ViewPoint v[4];
    int32_t x[4], y[4];
};

void Project(FlatQuad& q) {
    for (int k = 0; k < 4; ++k) {
        q.x[k] = ScreenX(q.v[k].x, q.v[k].z);
        q.y[k] = ScreenY(q.v[k].y, q.v[k].z);
    }
}

// The depth tests of a shadow square: corners 0 and 2, the bucket, then corners 1 and 3; the
// projection, the clip rectangle and the one-sided test. False when nothing is drawn.
bool PrepareGroundQuad(const ItemQuad& quad, int32_t bucketBias, FlatQuad& q, int32_t& bucket) {
    for (int k = 0; k < 4; ++k)
        q.v[k] =
            TurnIntoView(int64_t{quad.corner[k][0]} - CameraIntX, int64_t{quad.corner[k][1]} - CameraIntY,
                         int64_t{quad.corner[k][2]} - CameraIntZ);
    if (q.v[0].z < 1 || q.v[2].z < 1) return false;
    bucket = ((q.v[0].z + q.v[2].z) >> 4) + bucketBias;
    if (bucket > FarBucket) return false;
    if (q.v[1].z < 1 || q.v[3].z < 1) return false;
    Project(q);
    if (AllOutside(q.x, q.y, 4)) return false;
    return ShowsUpperSide(q.x, q.y);
}

// The floor below the 20.12 point (x, y, z) (y up): its height (y up, 20.12) and its normal with the
// up component positive. With no floor the shadow lies flat at height 0.
void FloorBelow(int32_t x, int32_t y, int32_t z, int32_t& height, int32_t normal[3]) {
    const int32_t h = FloorHeightAt(x, ClampToInt32(-int64_t{y}), z);
    height = ClampToInt32(-int64_t{h});
    normal[0] = 0, normal[1] = 4096, normal[2] = 0;
    if (h == 0 || FloorHitIndex < 0 || FloorHitIndex >= TERRAINFLOORCOUNT) return;
    const int32_t q = ReadFloor(FloorHitIndex).firstQuad + FloorHitQuad;
    if (q < 0 || q >= TERRAINQUADCOUNT) return;
    int16_t nx, ny, nz;
    ReadQuadNormal(q, nx, ny, nz);
    normal[0] = nx, normal[1] = -ny, normal[2] = nz;
}

// A square of half size s on the floor below the 20.12 point, in view space; false when a corner
// lies behind the camera or the bucket lies beyond the draw distance.
bool PrepareSpotShadow(int32_t x, int32_t y, int32_t z, int32_t s, FlatQuad& q, int32_t& bucket) {
    int32_t height, n[3];
    FloorBelow(x, y, z, height, n);
    const GroundAxes axes = TiltToGround(n[0], n[1], n[2], 0);
    const ViewPoint c = TurnIntoView((int64_t{x} - CameraX) >> 12, (int64_t{height} - CameraY) >> 12,
                                     (int64_t{z} - CameraZ) >> 12);
    const ViewPoint r = TurnIntoView(axes.right[0], axes.right[1], axes.right[2]);
    const ViewPoint f = TurnIntoView(axes.forward[0], axes.forward[1], axes.forward[2]);
    const int32_t across[4] = {-1, 1, 1, -1}, along[4] = {1, 1, -1, -1};
    for (int k = 0; k < 4; ++k) {
        const int64_t a = across[k] * int64_t{s}, b = along[k] * int64_t{s};
        q.v[k] = {ClampToInt32(c.x + (a * r.x + b * f.x) / 4096),
                  ClampToInt32(c.y + (a * r.y + b * f.y) / 4096),
                  ClampToInt32(c.z + (a * r.z + b * f.z) / 4096)};
        if (q.v[k].z < 1) return false;
    }
    bucket = ((q.v[0].z + q.v[2].z) >> 4) + SHADOW_BUCKET;
    if (bucket > FarBucket) return false;
    Project(q);
    return ShowsUpperSide(q.x, q.y) && !AllOutside(q.x, q.y, 4);
}

void EmitS3D(DrawListPrim* prim, const FlatQuad& q, const int32_t* u, const int32_t* v, int32_t bucket) {
    S3D_EmitQuad(prim, q.x, q.y, u, v, SHADOW_FLAGS, TPageRoles[ROLE_EFFECTS], bucket);
}

void EmitD3D(const FlatQuad& q, const float* depth, float farDepth) {
    plat::TLVertex* out = D3D_AppendQuad(TPageRoles[ROLE_EFFECTS]);
    if (!out) return;
    for (int k = 0; k < 4; ++k) {
        out[k].sx = float(q.x[k]);
        out[k].sy = float(q.y[k]);
        out[k].sz = depth[k] / farDepth;
        out[k].rhw = 1.0f / depth[k];
        out[k].tu = D3D_TU[k];
        out[k].tv = D3D_TV[k];
        out[k].color = D3D_FadeAlpha(out[k].sz, SHADOW_ALPHA) << 24 | 0xE0E0E0u;
    }
}

} // namespace

GroundAxes TiltToGround(int32_t nx, int32_t up, int32_t nz, int32_t heading) {
    const int32_t A = TurnAngle(nz, up);
    const int32_t s = Sin12(4095 - A), c = Cos12(4095 - A);
    const int32_t t = static_cast<int32_t>((int64_t{c} * up - int64_t{s} * nz) / 4096);
    const int32_t B = 4095 - TurnAngle(nx, t);
    const int32_t h = heading & 4095;
    const int32_t axes[2][3] = {{Cos12(h), 0, -Sin12(h)}, {Sin12(h), 0, Cos12(h)}};
    const int64_t sb = Sin12(B), cb = Cos12(B), sa = Sin12(A), ca = Cos12(A);
    GroundAxes out{};
    int32_t* results[2] = {out.right, out.forward};
    for (int i = 0; i < 2; ++i) {
        const int64_t x0 = axes[i][0], y0 = axes[i][1], z0 = axes[i][2];
        // About z by B, then about x by A.
        const int64_t x1 = (x0 * cb - y0 * sb) >> 12, y1 = (x0 * sb + y0 * cb) >> 12;
        results[i][0] = int32_t(x1);
        results[i][1] = int32_t((y1 * ca - z0 * sa) >> 12);
        results[i][2] = int32_t((y1 * sa + z0 * ca) >> 12);
    }
    return out;
}

void S3D_EmitQuad(DrawListPrim* prim, const int32_t* x, const int32_t* y, const int32_t* u, const int32_t* v,
                  uint16_t flags, int page, int32_t bucket) {
    for (int k = 0; k < 4; ++k) {
        prim->v[k].x = x[k];
        prim->v[k].y = y[k];
        prim->v[k].U = u[k];
        prim->v[k].V = v[k];
    }
    prim->flags = flags;
    prim->page = static_cast<uint8_t>(page);
    S3D_LinkPrim(prim, bucket);
}

void S3D_DrawGroundQuad(const ItemQuad* quad) {
    DrawListPrim* prim = S3D_NextPrim();
    if (!prim || !quad) return;
    FlatQuad q;
    int32_t bucket;
    if (!PrepareGroundQuad(*quad, QUAD_BUCKET_S3D, q, bucket)) return;
    EmitS3D(prim, q, QUAD_U, QUAD_V, bucket);
}

void D3D_DrawGroundQuad(const ItemQuad* quad) {
    if (!quad || !EffectsPageReady()) return;
    FlatQuad q;
    int32_t bucket;
    if (!PrepareGroundQuad(*quad, QUAD_BUCKET_D3D, q, bucket)) return;
    float depth[4];
    for (int k = 0; k < 4; ++k) {
        // Drawn a little in front of the ground it lies on; a corner that close is dropped.
        const int32_t z = q.v[k].z - QUAD_DEPTH_PULL;
        if (z < 1) return;
        depth[k] = float(z);
    }
    EmitD3D(q, depth, FarZFloat - float(QUAD_DEPTH_PULL));
}

void S3D_DrawShadowAt(int32_t x, int32_t y, int32_t z, int32_t halfSize) {
    DrawListPrim* prim = S3D_NextPrim();
    if (!prim) return;
    FlatQuad q;
    int32_t bucket;
    if (!PrepareSpotShadow(x, y, z, halfSize, q, bucket)) return;
    EmitS3D(prim, q, SPOT_U, SPOT_V, bucket);
}

void D3D_DrawShadowAt(int32_t x, int32_t y, int32_t z, int32_t halfSize) {
    if (!EffectsPageReady()) return;
    FlatQuad q;
    int32_t bucket;
    if (!PrepareSpotShadow(x, y, z, halfSize, q, bucket)) return;
    float depth[4];
    // Pulled toward the eye like the shadow squares, but held at 1 rather than dropped.
    for (int k = 0; k < 4; ++k) depth[k] = float(std::max(q.v[k].z - SHADOW_DEPTH_PULL, 1));
    EmitD3D(q, depth, FarZFloat);
}

namespace {

void DrawObjectShadows(void (*quadDrawer)(const ItemQuad*),
                       void (*spotDrawer)(int32_t, int32_t, int32_t, int32_t)) {
    if (!VisObj) return;
    const ShadowList list = ShadowsOfCourse(Course);
    for (int i = 0; i < list.count; ++i) {
        const ObjectShadow& e = list.entries[i];
        const VisObjRecord& o = VisObj[e.object];
        if (o.radius == -1) continue;
        if (e.quad == NO_QUAD)
            spotDrawer(ClampToInt32(int64_t{o.x} * 4096),
                       ClampToInt32((int64_t{o.y} + OBJECT_SHADOW_LIFT) * 4096),
                       ClampToInt32(int64_t{o.z} * 4096), OBJECT_SHADOW_HALF);
        else
            quadDrawer(&ItemQuads[e.quad]);
    }
}

} // namespace

void S3D_DrawObjectShadows() {
    plat::LogCall("S3D_DrawObjectShadows");
    DrawObjectShadows(S3D_DrawGroundQuad, S3D_DrawShadowAt);
}

void D3D_DrawObjectShadows() {
    plat::LogCall("D3D_DrawObjectShadows");
    DrawObjectShadows(D3D_DrawGroundQuad, D3D_DrawShadowAt);
}
