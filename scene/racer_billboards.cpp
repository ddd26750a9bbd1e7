// Billboards: textured rectangles facing the screen at a point of the world, scaled by its depth.
// The rings of the course and those flying to a racer, the prize tag over a racer, the shield and
// invincibility bubble, the character icon and the racer particles. The software twins put one
// sprite into the view's order table, the 3D device twins one quad into a page batch.
#include <cstdlib>

#include "core/d3dapp.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "platform/calllog.h"
#include "race/object_state.h"
#include "race/particle_state.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "scene/view_point.h"

namespace {

constexpr uint32_t BILLBOARD_RGB = 0xE0E0E0u;
constexpr int RING_FRAMES = 16;
constexpr int PRIZES = 6;
constexpr int EFFECT_FRAMES = 8;
constexpr int CHARACTER_WITH_OWN_ICON_ROW = 9;
constexpr int16_t INVINCIBLE_BLINK = 60; // the bubble blinks over the last two seconds
constexpr int ALPHA_OPAQUE = 255, ALPHA_SHIELD = 128, ALPHA_INVINCIBLE = 96;
constexpr int ALPHA_HALF = 128, ALPHA_ADDED = 192;
// The particle cell the 3D device takes from 64 texels further right.
constexpr int GLITTER_U = 0, GLITTER_V = 96, GLITTER_SHIFT = 64;

// One billboard: its view-space centre, half sizes and how each back end draws it.
struct Billboard {
    ViewPoint c;
    int32_t hw, hh;
    int page;
    // Software: bucket bias, flags, texel window in 16.16.
    int bias;
    uint16_t flags;
    int32_t u0, v0, u1, v1;
    // 3D device: depth pull, far-plane offset, base alpha and the cell's first and last texels.
    int32_t pull, farOffset;
    int alpha;
    int cu, cv, cw, ch;
};

ViewPoint RacerPoint(const Player* racer, int32_t offset) {
    return TurnIntoView((int64_t{racer->x} - CameraX) >> 12, (-(int64_t{racer->y} + offset) - CameraY) >> 12,
                        (int64_t{racer->z} - CameraZ) >> 12);
}

ViewPoint WorldPoint(int32_t x, int32_t y, int32_t z) {
    return TurnIntoView(int64_t{x} - CameraIntX, int64_t{y} - CameraIntY, int64_t{z} - CameraIntZ);
}

struct Rect {
    int32_t left, right, top, bottom;
};

Rect Project(const Billboard& b) {
    const int64_t z = b.c.z;
    return {ClampToInt32(ViewCentreX + (int64_t{b.c.x} - b.hw) * ViewScaleX / z),
            ClampToInt32(ViewCentreX + (int64_t{b.c.x} + b.hw) * ViewScaleX / z),
            ClampToInt32(ViewCentreY - (int64_t{b.c.y} + b.hh) * ViewScaleY / z),
            ClampToInt32(ViewCentreY - (int64_t{b.c.y} - b.hh) * ViewScaleY / z)};
}

bool OutsideClip(const Rect& r) {
    return r.left > ViewClipRight || r.right < ViewClipLeft || r.top > ViewClipBottom ||
           r.bottom < ViewClipTop;
}

// The texel window with an inset of half a texel on every side, 16.16.
void InsetWindow(Billboard& b, int u, int v, int w, int h) {
    b.u0 = u * 65536 + 32768, b.u1 = (u + w) * 65536 - 32768;
    b.v0 = v * 65536 + 32768, b.v1 = (v + h) * 65536 - 32768;
    b.cu = u, b.cv = v, b.cw = w, b.ch = h;
}

// Software: one sprite; false when it was not drawn. A limit (screen pixels) drops one wider than it.
bool S3D_Billboard(const Billboard& b, int64_t widthLimit = -1) {
    DrawListPrim* prim = S3D_NextPrim();
    if (!prim || b.c.z < 1) return false;
    const int32_t bucket = (b.c.z >> 3) + b.bias;
    if (bucket > FarBucket) return false;
    const Rect r = Project(b);
    if (r.left == r.right || r.top == r.bottom || OutsideClip(r)) return false;
    if (widthLimit >= 0 && std::llabs(int64_t{r.left} - r.right) > widthLimit) return false;
    prim->v[0].x = r.left, prim->v[0].y = r.top, prim->v[0].U = b.u0, prim->v[0].V = b.v0;
    prim->v[1].x = r.right, prim->v[1].y = r.top;
    prim->v[2].x = r.right, prim->v[2].y = r.bottom, prim->v[2].U = b.u1, prim->v[2].V = b.v1;
    prim->v[3].x = r.left, prim->v[3].y = r.bottom;
    prim->flags = b.flags;
    prim->page = static_cast<uint8_t>(b.page);
    return S3D_LinkPrim(prim, bucket) != 0;
}

bool PageReady(int page) {
    return page >= 0 && page < TPAGE_COUNT && d3dappi.TPageStatus[page] == D3DTEXTURE_STATUS_READY;
}

bool InUVTable(int first, int count) {
    return first >= 0 && count >= 1 && first + count - 1 < UVTABLE_ENTRIES;
}

void FillQuad(plat::TLVertex* out, const Rect& r, float sz, float rhw, uint32_t colour, float tu0, float tv0,
              float tu1, float tv1) {
    D3D_FillRect(out, float(r.left), float(r.top), float(r.right), float(r.bottom), sz, rhw, colour, tu0, tv0,
                 tu1, tv1);
}

// 3D device: one quad pulled nearer by the billboard's pull; false when it was not drawn.
bool D3D_Billboard(const Billboard& b) {
    if (b.c.z < 1 || b.c.z > FarZ) return false;
    const Rect r = Project(b);
    if (OutsideClip(r)) return false;
    const int32_t z = b.c.z - b.pull;
    if (z < 1 || !PageReady(b.page)) return false;
    if (!InUVTable(b.cu, b.cw) || !InUVTable(b.cv, b.ch)) return false;
    plat::TLVertex* out = D3D_AppendQuad(b.page);
    if (!out) return false;
    const float sz = float(z) / (FarZFloat - float(b.farOffset));
    FillQuad(out, r, sz, 1.0f / float(z), D3D_FadeAlpha(sz, b.alpha) << 24 | BILLBOARD_RGB, UVTable[b.cu],
             UVTable[b.cv], UVTable[b.cu + b.cw - 1], UVTable[b.cv + b.ch - 1]);
    return true;
}

Billboard Ring(int32_t x, int32_t y, int32_t z) {
    Billboard b{};
    b.c = WorldPoint(x, y, z);
    b.hw = b.hh = 12;
    b.page = TPageRoles[TPAGEROLE_EFFECTS];
    b.flags = PRIM_SPRITE;
    const int f = RingFrame & (RING_FRAMES - 1);
    b.u0 = 16 * f * 65536 + 16384, b.u1 = (16 * f + 15) * 65536 + 49152;
    b.v0 = 16384, b.v1 = 15 * 65536 + 49152;
    b.alpha = ALPHA_OPAQUE;
    return b;
}

// A prize tag's cell; false for a prize outside 1..6.
bool TagCell(int32_t prize, int& u, int& v) {
    if (prize < 1 || prize > PRIZES) return false;
    u = 64 * ((prize - 1) % 4), v = 144 + 32 * ((prize - 1) / 4);
    return true;
}

bool Tag(Player* racer, int32_t offset, int32_t prize, Billboard& b) {
    int u = 0, v = 0;
    if (!racer || !TagCell(prize, u, v)) return false;
    b = Billboard{};
    b.c = RacerPoint(racer, offset);
    b.hw = 32, b.hh = 16;
    b.page = TPageRoles[TPAGEROLE_EFFECTS];
    b.flags = PRIM_SPRITE;
    InsetWindow(b, u, v, 64, 32);
    b.pull = 72, b.farOffset = 72, b.alpha = ALPHA_OPAQUE;
    return true;
}

// The shield bubble (timer below 0) or the invincibility frames, squashed by e.
bool Bubble(Player* racer, int32_t offset, int32_t timer, int32_t squash, Billboard& b) {
    if (!racer) return false;
    if (timer > 0 && timer < INVINCIBLE_BLINK && RaceCounters[CYCLE2] != 0) return false;
    b = Billboard{};
    b.c = RacerPoint(racer, offset);
    b.hw = 48 - squash, b.hh = 48 + squash;
    b.bias = 4;
    b.flags = PRIM_SPRITE | PRIM_HALF;
    b.pull = 72, b.farOffset = 24;
    if (timer < 0) {
        b.page = TPageRoles[TPAGEROLE_EFFECTS];
        InsetWindow(b, 128, 176, 64, 64);
        b.alpha = ALPHA_SHIELD;
    } else {
        const int f = EffectFrame & (EFFECT_FRAMES - 1);
        b.page = TPageRoles[TPAGEROLE_EFFECTS2];
        InsetWindow(b, 64 * (f % 4), 64 * (f / 4), 64, 64);
        b.alpha = ALPHA_INVINCIBLE;
    }
    return true;
}

// Characters 0, 1, 2 and 9 have an icon; false for the others.
bool Icon(Player* racer, int32_t offset, int32_t character, Billboard& b) {
    int u = 0, v = 48;
    if (!racer) return false;
    if (character >= 0 && character <= 2)
        u = 96 + 48 * character;
    else if (character == CHARACTER_WITH_OWN_ICON_ROW)
        u = 192, v = 96;
    else
        return false;
    b = Billboard{};
    b.c = RacerPoint(racer, offset);
    b.hw = b.hh = 40;
    b.bias = 16;
    b.page = TPageRoles[TPAGEROLE_EFFECTS];
    b.flags = PRIM_SPRITE;
    InsetWindow(b, u, v, 48, 48);
    b.pull = 24, b.farOffset = 24, b.alpha = ALPHA_OPAQUE;
    return true;
}

// A particle's billboard; the 3D device shifts the glitter cell.
Billboard Particle(const RacerParticle& p, bool device) {
    Billboard b{};
    b.c = WorldPoint(p.x >> 8, (-p.y) >> 8, p.z >> 8);
    b.hw = b.hh = p.size;
    b.page = p.page;
    b.flags = uint16_t(p.drawFlags | PRIM_SPRITE);
    const int f = p.frameStep != 0 ? p.frame / p.frameStep : 0;
    int u = p.u + f * p.cellSize;
    if (device && p.u == GLITTER_U && p.v == GLITTER_V && p.page == TPageRoles[TPAGEROLE_EFFECTS])
        u += GLITTER_SHIFT;
    b.u0 = u * 65536, b.u1 = (u + p.cellSize) * 65536 - 1;
    b.v0 = p.v * 65536, b.v1 = (p.v + p.cellSize) * 65536 - 1;
    b.cu = u, b.cv = p.v, b.cw = b.ch = p.cellSize;
    b.pull = 72, b.farOffset = 72;
    b.alpha = (p.drawFlags & PRIM_HALF) ? ALPHA_HALF : (p.drawFlags & PRIM_ADD) ? ALPHA_ADDED : ALPHA_OPAQUE;
    return b;
}

// How wide a particle may get on the screen, per world unit of its half size.
int64_t ParticleWidthFactor() {
    if (VIEWCOUNT <= 2 || SWIDTH <= 0) return 4 * int64_t{ScreenScaleInt};
    return 4 * int64_t{ViewWidth} / SWIDTH;
}

} // namespace

void S3D_DrawRing(int32_t x, int32_t y, int32_t z) {
    plat::LogCall("S3D_DrawRing");
    S3D_Billboard(Ring(x, y, z));
}

void D3D_DrawRing(int32_t x, int32_t y, int32_t z) {
    plat::LogCall("D3D_DrawRing");
    // The ring keeps its own depth rules: no pull, the whole far plane, and rhw of its device depth.
    Billboard b = Ring(x, y, z);
    if (b.c.z < 1 || b.c.z > FarZ) return;
    const Rect r = Project(b);
    if (OutsideClip(r)) return;
    const int page = b.page;
    if (!PageReady(page)) return;
    plat::TLVertex* out = D3D_AppendQuad(page);
    if (!out) return;
    const float sz = float(b.c.z) / FarZFloat;
    const int f = RingFrame & (RING_FRAMES - 1);
    FillQuad(out, r, sz, 1.0f / sz, D3D_FadeAlpha(sz, ALPHA_OPAQUE) << 24 | BILLBOARD_RGB, float(f) / 16.0f,
             0.0f, float(f + 1) / 16.0f, 1.0f / 16.0f);
}

void S3D_DrawPickupEffects() {
    plat::LogCall("S3D_DrawPickupEffects");
    for (const PickupEffectRecord& e : PickupEffects)
        if (e.life != 0) S3D_DrawRing(e.x >> 8, (-e.y) >> 8, e.z >> 8);
}

void D3D_DrawPickupEffects() {
    plat::LogCall("D3D_DrawPickupEffects");
    for (const PickupEffectRecord& e : PickupEffects)
        if (e.life != 0) D3D_DrawRing(e.x >> 8, (-e.y) >> 8, e.z >> 8);
}

void S3D_DrawRacerTag(Player* racer, int32_t offset, int32_t prize) {
    plat::LogCall("S3D_DrawRacerTag");
    Billboard b;
    if (Tag(racer, offset, prize, b)) S3D_Billboard(b);
}

void D3D_DrawRacerTag(Player* racer, int32_t offset, int32_t prize) {
    plat::LogCall("D3D_DrawRacerTag");
    Billboard b;
    if (Tag(racer, offset, prize, b)) D3D_Billboard(b);
}

void S3D_DrawRacerEffectSprite(Player* racer, int32_t height, int32_t shield, int32_t size) {
    plat::LogCall("S3D_DrawRacerEffectSprite");
    Billboard b;
    if (Bubble(racer, height, shield, size, b)) S3D_Billboard(b);
}

void D3D_DrawRacerEffectSprite(Player* racer, int32_t height, int32_t shield, int32_t size) {
    plat::LogCall("D3D_DrawRacerEffectSprite");
    Billboard b;
    if (Bubble(racer, height, shield, size, b)) D3D_Billboard(b);
}

void S3D_DrawRacerIcon(Player* racer, int32_t height, int32_t type) {
    plat::LogCall("S3D_DrawRacerIcon");
    Billboard b;
    if (Icon(racer, height, type, b)) S3D_Billboard(b);
}

void D3D_DrawRacerIcon(Player* racer, int32_t height, int32_t type) {
    plat::LogCall("D3D_DrawRacerIcon");
    Billboard b;
    if (Icon(racer, height, type, b)) D3D_Billboard(b);
}

void S3D_DrawRacerParticles() {
    plat::LogCall("S3D_DrawRacerParticles");
    const int64_t factor = ParticleWidthFactor();
    for (const RacerParticle& p : RacerParticles) {
        // A full draw list ends the pass.
        if (!S3D_NextPrim()) return;
        if (p.life == 0) continue;
        S3D_Billboard(Particle(p, false), int64_t{p.size} * factor);
    }
}

void D3D_DrawRacerParticles() {
    plat::LogCall("D3D_DrawRacerParticles");
    for (const RacerParticle& p : RacerParticles)
        if (p.life != 0) D3D_Billboard(Particle(p, true));
}
