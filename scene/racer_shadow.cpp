// Quads that lie on the ground: the shadow under each racer, tilted to the ground and turned with
// the racer (or the water ripple of a racer sunk in water), and the footprints of the running
// characters. Both darken the ground: subtracted in software, at alpha 192 on the 3D device.
#include "core/d3dapp.h"
#include "core/tpages.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "race/particle_state.h"
#include "race/race_state.h"
#include "race/terrain.h"
#include "raster/raster_state.h"
#include "scene/balloons.h"
#include "scene/scene.h"
#include "scene/view_point.h"

namespace {

constexpr uint16_t GROUND_DARKEN_FLAGS = PRIM_SUB | PRIM_KEY | PRIM_QUAD;
// PRIM_QUAD appears in both flag sets because these quads have four freely placed corners, unlike
// the billboards, which are drawn as PRIM_SPRITE rectangles.
constexpr uint16_t RIPPLE_FLAGS = (2 << PRIM_LEVEL_SHIFT) | PRIM_KEY | PRIM_QUAD;
constexpr int GROUND_ALPHA = 192;
constexpr int32_t SHADOW_BUCKET = 12, FOOTPRINT_BUCKET = 14;
constexpr int32_t SHADOW_PULL = 24, FOOTPRINT_PULL = 28;
constexpr int32_t SUNK_RIPPLE = 0x30000; // from this sink depth the racer shows the ripple
constexpr int RIPPLE_FRAMES = 8;
constexpr int CHARACTER_LONG_SHADOW = 3;
constexpr int CHARACTER_WIDE_SHADOW = 8;

struct Cell {
    int u, v;
};
// Top-left texels of 32 by 32 cells. The footprints use the same cells as the ordinary shadow:
// texels 96 and 208 in software, 0 and 48 on the device.
constexpr Cell SOFT_SHADOW = {96, 208}, D3D_SHADOW = {0, 48};
constexpr Cell SOFT_LONG_SHADOW = {192, 176}, D3D_LONG_SHADOW = {224, 176};

// Four corners of a ground quad in view space and on the screen.
struct GroundQuad {
    // The corners run around the rim, so 0 and 2 are opposite each other. The texture coordinates
    // handed to the emitters follow the same order.
    ViewPoint v[4];
    int32_t x[4], y[4];
};

// The corner's depth must already be known to be at least 1; both preparing functions test it
// before they call this.
void ProjectCorner(GroundQuad& q, int k) {
    q.x[k] = ScreenX(q.v[k].x, q.v[k].z);
    q.y[k] = ScreenY(q.v[k].y, q.v[k].z);
}

int EffectsPage() {
    return TPageRoles[TPAGEROLE_EFFECTS];
}

bool EffectsPageReady() {
    const int page = EffectsPage();
    // The range test has to come first, because the page number indexes the status table.
    return page >= 0 && page < TPAGE_COUNT && d3dappi.TPageStatus[page] == D3DTEXTURE_STATUS_READY;
}

// The ground normal under the racer: the strip row it runs on, when that row lies inside the
// course's tables, else the floor's normal.
void GroundNormal(const Player& r, int32_t& nx, int32_t& up, int32_t& nz) {
    // Y is negated in both sources of the normal, so TiltToGround gets the same upward sense
    // whichever one is used.
    nx = r.normalX, up = -r.normalY, nz = r.normalZ;
    if (r.stripMode == 0 || r.stripSection < 0 || r.stripSection >= TRACKSECTIONCOUNT) return;
    const SectionRecord s = ReadSection(r.stripSection);
    // The strip row counts from the start of its section: first row 120 and strip row 5 read row
    // 125. A row outside the tables leaves the floor's normal in place.
    const int32_t row = s.firstRow + r.stripRow;
    if (r.stripRow < 0 || s.firstRow < 0 || row < 0 || row >= TRACKSTRIPCOUNT) return;
    const StripRow strip = ReadStripRow(row);
    nx = strip.normalX, up = -strip.normalY, nz = strip.normalZ;
}

// The racer's shadow in view space, projected; false when it is not drawn.
bool PrepareShadow(const Player& r, bool device, GroundQuad& q, int32_t& bucket) {
    if (r.type < 0 || r.type >= MODEL_CAPACITY) return false;
    int32_t nx, up, nz;
    GroundNormal(r, nx, up, nz);
    // The mask wraps the sum of the angles into 0..4095, so 4000 + 200 becomes 104 and -10 becomes
    // 4086.
    const GroundAxes axes = TiltToGround(nx, up, nz, (r.heading + r.stripBank) & 4095);
    const int64_t P = CharacterModels[r.type].shadowSize;
    // Only this character's quad is stretched along its heading: a size of 30 gives a half length
    // of 40.
    const int64_t Q = r.type == CHARACTER_LONG_SHADOW ? 4 * P / 3 : P;
    // The floor's height is used, not the racer's own, so the shadow stays on the ground when the
    // racer leaves it. The shift by 12 drops the fraction bits after a 64-bit subtraction that
    // cannot overflow.
    const ViewPoint c = ShiftIntoView((int64_t{r.x} - CameraX) >> 12, (-int64_t{r.floorY} - CameraY) >> 12,
                                      (int64_t{r.z} - CameraZ) >> 12);
    // The axes are directions, so the camera position is not subtracted from them; they are only
    // brought into view space.
    const ViewPoint R = ShiftIntoView(axes.right[0], axes.right[1], axes.right[2]);
    const ViewPoint F = ShiftIntoView(axes.forward[0], axes.forward[1], axes.forward[2]);
    const int across[4] = {-1, 1, 1, -1}, along[4] = {1, 1, -1, -1};
    for (int k = 0; k < 4; ++k) {
        const int64_t a = across[k] * P, b = along[k] * Q;
        // The axes are scaled by 4096, so the centre is scaled up to match and the sum is divided
        // once. With a = 30, R.x = 4096, F.x = 0 and c.x = 100 the corner lands at 130.
        q.v[k] = {ClampToInt32((a * R.x + b * F.x + 4096 * int64_t{c.x}) / 4096),
                  ClampToInt32((a * R.y + b * F.y + 4096 * int64_t{c.y}) / 4096),
                  ClampToInt32((a * R.z + b * F.z + 4096 * int64_t{c.z}) / 4096)};
        // One corner out of range drops the whole quad; nothing is clipped against the near or far
        // plane.
        if (q.v[k].z < 1 || (device && q.v[k].z > FarZ)) return false;
    }
    // The sum of two opposite depths shifted by 4 is their average shifted by 3, the scale the
    // other sprites use. Depths 780 and 820 give 100, and the bias makes it 112. Only the software
    // path reads the result.
    bucket = ((q.v[0].z + q.v[2].z) >> 4) + SHADOW_BUCKET;
    if (!device && bucket > FarBucket) return false;
    for (int k = 0; k < 4; ++k) ProjectCorner(q, k);
    return ShowsUpperSide(q.x, q.y) && !AllOutside(q.x, q.y, 4);
}

void EmitSoftware(DrawListPrim* prim, const GroundQuad& q, const int32_t (&u)[4], const int32_t (&v)[4],
                  uint16_t flags, int32_t bucket) {
    // The primitive must not be null; the callers test it. It enters the order table only at the
    // link call, once it is completely filled.
    for (int k = 0; k < 4; ++k) prim->v[k] = DrawListVertex{q.x[k], q.y[k], 0, 0, 0, u[k], v[k]};
    prim->flags = flags;
    prim->page = static_cast<uint8_t>(EffectsPage());
    S3D_LinkPrim(prim, bucket);
}

// A ground quad on the 3D device, each corner pulled nearer; false when a corner comes too close.
bool EmitDevice(const GroundQuad& q, int32_t pull, const float (&u)[4], const float (&v)[4]) {
    float z[4];
    // All four depths are checked before a quad is appended, so a rejected one leaves no unfilled
    // vertices in the batch.
    for (int k = 0; k < 4; ++k) {
        if (q.v[k].z - pull < 1) return false;
        z[k] = float(q.v[k].z - pull);
    }
    plat::TLVertex* out = D3D_AppendQuad(EffectsPage());
    if (!out) return false;
    for (int k = 0; k < 4; ++k) {
        out[k].sx = float(q.x[k]), out[k].sy = float(q.y[k]);
        // The divisor shrinks by the same pull as the depth, so a corner on the far plane still
        // comes out at 1 when FarZFloat equals FarZ.
        out[k].sz = z[k] / (FarZFloat - float(pull)), out[k].rhw = 1.0f / z[k];
        out[k].tu = u[k], out[k].tv = v[k];
        // Each corner fades by its own depth; the alpha goes into the top byte above the grey.
        out[k].color = D3D_FadeAlpha(out[k].sz, GROUND_ALPHA) << 24 | 0xE0E0E0u;
    }
    return true;
}

bool Rippling(const Player& r) {
    return r.sinkDepth >= SUNK_RIPPLE;
}

// Both characters take the long cell, but only CHARACTER_LONG_SHADOW also gets the longer quad in
// PrepareShadow.
bool LongShadow(const Player& r) {
    return r.type == CHARACTER_LONG_SHADOW || r.type == CHARACTER_WIDE_SHADOW;
}

Cell RippleCell() {
    // The mask repeats the eight cells lying side by side: frame 10 becomes 2 and starts at texel
    // 64.
    return {32 * (ShadowFrame & (RIPPLE_FRAMES - 1)), 16};
}

// A footprint's corners, projected; false when it is not drawn.
bool PrepareFootprint(int slot, bool device, GroundQuad& q) {
    // The device also needs room for the pull, so its nearest accepted depth is 29.
    const auto near = [device](int32_t z) {
        return z >= 1 && (!device || (z <= FarZ && z - FOOTPRINT_PULL >= 1));
    };
    const auto corner = [&](int k) {
        const FootprintCorner& c = FootprintCorners[slot][k];
        q.v[k] =
            TurnIntoView(int64_t{c.x} - CameraIntX, int64_t{c.y} - CameraIntY, int64_t{c.z} - CameraIntZ);
        if (!near(q.v[k].z)) return false;
        ProjectCorner(q, k);
        return true;
    };
    // Three corners settle which side faces the viewer, so the fourth is turned and projected only
    // for a visible footprint. Its screen position is still unset during that test.
    for (int k = 0; k < 3; ++k)
        if (!corner(k)) return false;
    if (!ShowsUpperSide(q.x, q.y) || !corner(3)) return false;
    return !AllOutside(q.x, q.y, 4);
}

} // namespace

void S3D_DrawRacerShadow(Player* racer) {
    plat::LogCall("S3D_DrawRacerShadow");
    DrawListPrim* prim = S3D_NextPrim();
    if (!racer || !prim) return;
    GroundQuad q;
    int32_t bucket;
    if (!PrepareShadow(*racer, false, q, bucket)) return;
    const bool ripple = Rippling(*racer);
    const Cell c = ripple ? RippleCell() : LongShadow(*racer) ? SOFT_LONG_SHADOW : SOFT_SHADOW;
    // Adding 31 addresses the last texel of the 32-wide cell, in 16.16.
    const int32_t u0 = c.u << 16, u1 = (c.u + 31) << 16, v0 = c.v << 16, v1 = (c.v + 31) << 16;
    EmitSoftware(prim, q, {u0, u1, u1, u0}, {v0, v0, v1, v1}, ripple ? RIPPLE_FLAGS : GROUND_DARKEN_FLAGS,
                 bucket);
}

void D3D_DrawRacerShadow(Player* racer) {
    plat::LogCall("D3D_DrawRacerShadow");
    if (!racer || !EffectsPageReady()) return;
    GroundQuad q;
    int32_t bucket;
    if (!PrepareShadow(*racer, true, q, bucket)) return;
    const Cell c = Rippling(*racer) ? RippleCell() : LongShadow(*racer) ? D3D_LONG_SHADOW : D3D_SHADOW;
    // 0.125 is 32 texels of a 256-texel page.
    const float u0 = float(c.u) / 256.0f, u1 = u0 + 0.125f, v0 = float(c.v) / 256.0f, v1 = v0 + 0.125f;
    EmitDevice(q, SHADOW_PULL, {u0, u1, u1, u0}, {v0, v0, v1, v1});
}

void S3D_DrawFootprints() {
    plat::LogCall("S3D_DrawFootprints");
    constexpr int32_t U0 = 96 << 16, U1 = (128 << 16) - 1, V0 = 208 << 16, V1 = (240 << 16) - 1;
    for (int slot = 0; slot < FOOTPRINTS; ++slot) {
        DrawListPrim* prim = S3D_NextPrim();
        // No free primitive means that no later footprint can be drawn either, so the pass ends
        // instead of skipping one slot.
        if (!prim) return;
        const Footprint& f = Footprints[slot];
        if (f.life == 0) continue;
        const ViewPoint centre =
            TurnIntoView(int64_t{f.x} - CameraIntX, int64_t{f.y} - CameraIntY, int64_t{f.z} - CameraIntZ);
        // The bucket comes from the stored centre, not the corners, and lies two deeper than a
        // shadow's at equal depth.
        const int32_t bucket = (centre.z >> 3) + FOOTPRINT_BUCKET;
        if (centre.z < 1 || bucket > FarBucket) continue;
        GroundQuad q;
        if (!PrepareFootprint(slot, false, q)) continue;
        EmitSoftware(prim, q, {U0, U1, U1, U0}, {V0, V0, V1, V1}, GROUND_DARKEN_FLAGS, bucket);
    }
}

void D3D_DrawFootprints() {
    plat::LogCall("D3D_DrawFootprints");
    if (!EffectsPageReady()) return;
    for (int slot = 0; slot < FOOTPRINTS; ++slot) {
        if (Footprints[slot].life == 0) continue;
        GroundQuad q;
        if (!PrepareFootprint(slot, true, q)) continue;
        // Entries 0 to 31 and 48 to 79 are the first and last texels of the cell.
        EmitDevice(q, FOOTPRINT_PULL, {UVTable[0], UVTable[31], UVTable[31], UVTable[0]},
                   {UVTable[48], UVTable[48], UVTable[79], UVTable[79]});
    }
}
