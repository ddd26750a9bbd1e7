// Rain, snow and thunder. One pool of 128 particles lives around the cameras of the local views,
// each view owning a slice; rain adds thunder with its lightning flash.
#include "scene/weather.h"

#include <algorithm>
#include <cstdlib>

#include "core/d3dapp.h"
#include "core/random.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "platform/calllog.h"
#include "race/camera_state.h"
#include "race/net_game.h"
#include "race/race_state.h"
#include "race/sound.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "scene/view_point.h"

namespace {

constexpr int WEATHER_RAIN = 1;
constexpr int WEATHER_SNOW = 2;
constexpr int TIME_ATTACK_MODE = 2; // its sub-modes 0 and 1 run forward and reverse
constexpr int SFX_THUNDER = 45;
constexpr int THUNDER_CHANCE = 512; // of 32768 a frame
constexpr int FLASH_LENGTH = 5;
constexpr int32_t THUNDER_FACE = 0x30005; // both face swaps for five frames

constexpr uint16_t PARTICLE_FLAGS = PRIM_SPRITE | PRIM_ADD;
constexpr int16_t SPLASH_AGE = 128; // ages 128..135 are the eight splash frames
constexpr int16_t SPLASH_END = 136;
constexpr int32_t FIRST_FALL = -4096; // 16 units a frame, set-up only
constexpr int32_t RAIN_FALL = -5120;  // 20 units a frame

// A texture cell of the effects page.
struct Cell {
    uint8_t u, v;
    int16_t w, h;
};
constexpr Cell RAINDROP_SOFT{192, 208, 32, 32}, RAINDROP_D3D{128, 176, 64, 64};
constexpr Cell SNOWFLAKE_SOFT{96, 208, 32, 32}, SNOWFLAKE_D3D{224, 224, 32, 32};
constexpr int SPLASH_U = 128, SPLASH_V_SOFT = 120, SPLASH_V_D3D = 96;
constexpr int16_t SPLASH_W = 16, SPLASH_H = 12;

void SetCell(WeatherParticle& p, const Cell& c) {
    p.u = c.u, p.v = c.v;
    p.texWidth = c.w, p.texHeight = c.h;
}

uint8_t EffectsPage() {
    return static_cast<uint8_t>(TPageRoles[TPAGEROLE_EFFECTS]);
}

// Clamping each word to 0..128 keeps every slice built from it inside the pool, whatever the
// budget table holds.
int32_t BudgetWord(int v) {
    return std::clamp(WeatherBudget[v], 0, WEATHERPARTICLE_COUNT);
}

// The view whose camera particle i follows: the local player's in a network game, else the view
// owning the slice i falls in.
class CameraWalk {
  public:
    CameraWalk() : view_(NetworkGame != 0 ? std::clamp(NetPlayerSlot, 0, CAMERAVIEWS - 1) : 0) {}
    const ViewCameraRecord& For(int i) {
        // The view only ever moves forward, so a walk must be asked for rising particle numbers.
        // With two views the budget words are 0, 64, 128: particle 63 stays with view 0 and
        // particle 64 steps on to view 1.
        if (NetworkGame == 0)
            while (view_ < CAMERAVIEWS - 1 && i >= BudgetWord(view_ + 1)) ++view_;
        return ViewCamera[view_];
    }

  private:
    int view_;
};

// A point in a cube 1024 units wide whose centre lies 768 units ahead of the camera.
int32_t SpawnAxis(int32_t camera, int32_t direction) {
    // Positions here have 256 steps to a unit, and the camera's has four more fraction bits, hence
    // the shift. A direction of 4096 adds 48 * 4096 = 196608, or 768 units. Rand() runs from 0 to
    // 32767, so the last terms give -131066..131070, about 512 units either way.
    return (camera >> 4) + 48 * direction + Rand() * 8 - 0x1FFFA;
}

// Puts back everything a splash changed: speed, size and texture cell. The page is left alone, as
// SetUpParticles sets it once for the whole pool.
void RespawnRain(WeatherParticle& p, const ViewCameraRecord& cam) {
    p.x = SpawnAxis(cam.x, cam.viewX);
    p.y = SpawnAxis(cam.y, cam.viewY);
    p.z = SpawnAxis(cam.z, cam.viewZ);
    p.vy = RAIN_FALL;
    p.age = 0;
    p.flags = PARTICLE_FLAGS;
    p.halfWidth = p.halfHeight = 6;
    SetCell(p, Soft() ? RAINDROP_SOFT : RAINDROP_D3D);
    // UpdateRain skips its own age step after a respawn, so this frame is counted here and a new
    // drop leaves at age 1.
    p.age += 1;
}

// Every particle starts at the origin, marked visible, with an age of 0..127, below the splash
// ages. The first rain update takes y below 0, so the drops begin as splashes there and reach the
// cameras through their first respawn.
void SetUpParticles(const Cell& cell, int16_t half, int32_t fall) {
    for (WeatherParticle& p : WeatherParticles) {
        p = WeatherParticle{};
        p.vy = fall;
        p.age = static_cast<int16_t>(Rand() / 256);
        p.flags = PARTICLE_FLAGS;
        p.halfWidth = p.halfHeight = half;
        SetCell(p, cell);
        p.page = EffectsPage();
        p.visible = 1;
    }
}

// The slice of the view's particles that its draw pass walks.
struct Slice {
    int first, end;
};
// Without a network game the slices don't overlap, so one view's draw pass never clears the
// visible mark of another view's particle. A view number that has no following budget word gets an
// empty slice.
Slice SliceOf(int view) {
    if (NetworkGame != 0) return {0, WEATHERPARTICLE_COUNT};
    if (view < 0 || view >= WEATHERBUDGET_WORDS - 1) return {0, 0};
    return {BudgetWord(view), BudgetWord(view + 1)};
}

// The weather's own fade with distance: 192 near, 255 falling to 0 from 0.7 to 0.9 of the far
// distance, 0 beyond.
uint32_t WeatherAlpha(float sz) {
    if (sz <= 0.7f) return 192;
    // The difference is negative in this range and abs turns it into the alpha: at 0.8 it is -0.1
    // * 1275, cut to 127.
    if (sz <= 0.9f) return static_cast<uint32_t>(std::abs(static_cast<int32_t>((sz - 0.9f) * 1275.0f)));
    return 0;
}

float UV(int texel) {
    return UVTable[std::clamp(texel, 0, UVTABLE_ENTRIES - 1)];
}

} // namespace

// Set-up, update and both draw passes ask the same question, so while its inputs stay unchanged a
// pool that was not set up is neither moved nor drawn.
bool WeatherGateOpen() {
    if (Course == 5) return false;
    if (GameMode == TIME_ATTACK_MODE && SubMode < 2) return false;
    return Weather == WEATHER_RAIN || Weather == WEATHER_SNOW;
}

void InitWeatherBudgets() {
    // The view count comes from a demo's header too: a count outside 1..4 gets one slice.
    const int views = VIEWCOUNT >= 1 && VIEWCOUNT < WEATHERBUDGET_WORDS ? VIEWCOUNT : 1;
    const int share = WEATHERPARTICLE_COUNT / views;
    WeatherBudget[0] = 0;
    // The last view also takes the remainder. Three views have a share of 42 and the words 0, 42,
    // 84, 128, 128, so the third view owns 44 particles. The words after the last view stay at
    // 128, which stops CameraWalk from stepping past it.
    for (int v = 1; v < WEATHERBUDGET_WORDS; ++v)
        WeatherBudget[v] = v < views ? v * share : WEATHERPARTICLE_COUNT;
    FlashFrames = 0;
}

void InitRain() {
    SetUpParticles(Soft() ? RAINDROP_SOFT : RAINDROP_D3D, 6, FIRST_FALL);
}

void InitSnow() {
    SetUpParticles(Soft() ? SNOWFLAKE_SOFT : SNOWFLAKE_D3D, 8, 0);
}

void InitWeather() {
    plat::LogCall("InitWeather");
    // Runs before the gate, so that a race without weather also starts with no flash left over.
    InitWeatherBudgets();
    if (!WeatherGateOpen()) return;
    if (Weather == WEATHER_RAIN)
        InitRain();
    else
        InitSnow();
}

// Relies on the visible marks of the draw passes: a drop that the last pass found out of view is
// moved ahead of the camera again.
void UpdateRain() {
    CameraWalk walk;
    for (int i = 0; i < WEATHERPARTICLE_COUNT; ++i) {
        WeatherParticle& p = WeatherParticles[i];
        const ViewCameraRecord& cam = walk.For(i);
        // A landing drop leaves the loop at age 129, so age 128 here means one that has fallen too
        // long without reaching the ground.
        if (p.age == SPLASH_AGE || p.visible == 0) {
            RespawnRain(p, cam);
            continue;
        }
        p.y += p.vy;
        if (p.y < 0) {
            // The drop hits the ground and shows its first splash frame there.
            p.age = SPLASH_AGE;
            p.y = 0;
        }
        if (p.age == SPLASH_AGE) {
            // Runs only in the frame of landing. With the speed at 0 the splash stays at y = 0;
            // otherwise it would land again each frame and never get past its first picture.
            p.vx = p.vy = p.vz = 0;
            p.halfWidth = 10, p.halfHeight = 8;
            p.texWidth = SPLASH_W, p.texHeight = SPLASH_H;
        }
        if (p.age >= SPLASH_END) {
            RespawnRain(p, cam);
            continue;
        }
        if (p.age >= SPLASH_AGE) {
            // The splash pictures lie in two rows of four. Age 133 gives f = 5, the second picture
            // of the second row: u = 144, and v = 132 in software or 108 on the 3D device.
            const int f = p.age - SPLASH_AGE;
            p.u = static_cast<uint8_t>(SPLASH_U + 16 * (f % 4));
            p.v = static_cast<uint8_t>((Soft() ? SPLASH_V_SOFT : SPLASH_V_D3D) + 12 * (f / 4));
        }
        p.age += 1;
    }
}

void UpdateSnow() {
    CameraWalk walk;
    for (int i = 0; i < WEATHERPARTICLE_COUNT; ++i) {
        WeatherParticle& p = WeatherParticles[i];
        const ViewCameraRecord& cam = walk.For(i);
        // Snow has no splash: a flake is replaced on reaching the ground, after 128 frames, or
        // once out of view.
        if (p.y < 0 || p.age == SPLASH_AGE || p.visible == 0) {
            // Falls between about 4 and 12 units a frame. The sideways speeds are not reset, so a
            // flake carries its swing into its new place.
            p.vy = Rand() / 16 - 3072;
            p.homeX = SpawnAxis(cam.x, cam.viewX);
            p.y = SpawnAxis(cam.y, cam.viewY);
            p.homeZ = SpawnAxis(cam.z, cam.viewZ);
            // Starts the flake up to 16 units to either side of its home, which sets the swing
            // going.
            p.x = p.homeX + Rand() / 4 - 4096;
            p.z = p.homeZ + Rand() / 4 - 4096;
            p.age = 0;
        }
        // The flake swings about its home point.
        p.vx += p.x < p.homeX ? 256 : -256;
        p.vz += p.z < p.homeZ ? 256 : -256;
        p.x += p.vx;
        p.y += p.vy;
        p.z += p.vz;
        p.age += 1;
    }
}

void StartThunder() {
    PlaySfx(SFX_THUNDER, 0, 0, 0);
    for (int c = 0; c < 3; ++c) {
        // Each colour part starts at 64..191 and loses a fifth, rounded down, per fade. A start of
        // 191 loses 38 five times and ends at 1, so it can't go below 0.
        FlashRGB[c] = Rand() / 256 + 64;
        FlashFade[c] = FlashRGB[c] / 5;
    }
    // The same colour with 13 fraction bits, plus a half for rounding. FadeLightning must keep
    // both forms in step.
    for (int c = 0; c < 3; ++c) FlashRGB13[c] = FlashRGB[c] * 8192 + 4096;
    FlashFrames = FLASH_LENGTH;
    for (int i = 0; i < RACERCOUNT && i < PLAYERS; ++i) Players[i].flash = THUNDER_FACE;
}

void FadeLightning() {
    for (int c = 0; c < 3; ++c) {
        FlashRGB[c] -= FlashFade[c];
        FlashRGB13[c] = FlashRGB[c] * 8192 + 4096;
    }
    FlashFrames -= 1;
}

void UpdateWeather() {
    plat::LogCall("UpdateWeather");
    if (!WeatherGateOpen()) return;
    if (Weather == WEATHER_RAIN)
        UpdateRain();
    else
        UpdateSnow();
    if (Weather != WEATHER_RAIN) return;
    // One rainy frame in 64 on average. A clap during a flash starts it afresh, and the frame of
    // the clap itself does not fade.
    if (Rand() < THUNDER_CHANCE)
        StartThunder();
    else if (FlashFrames != 0)
        FadeLightning();
}

void S3D_DrawWeather(int view) {
    // The widest sprite allowed, in pixels per unit of half width. With three or more views, one
    // half as wide as the screen gives 2, so a raindrop of half width 6 is left out above 12
    // pixels.
    const int32_t limit = VIEWCOUNT < 3 ? 4 * ScreenScaleInt : (SWIDTH > 0 ? 4 * ViewWidth / SWIDTH : 0);
    const Slice slice = SliceOf(view);
    for (int i = slice.first; i < slice.end; ++i) {
        DrawListPrim* prim = S3D_NextPrim();
        // When the primitives run out, the rest of the slice keeps its earlier visible marks, so
        // those drops are not respawned for it.
        if (!prim) return;
        WeatherParticle& p = WeatherParticles[i];
        p.visible = 0;
        if (p.y < 0) continue;
        const ViewPoint q = ParticleInView(p);
        if (q.z < 1) continue;
        const int64_t bucket = (q.z >> 3) + 32;
        if (bucket > FarBucket) continue;
        const ScreenRect r = ProjectParticle(p, q);
        if (r.x0 == r.x1 || r.y0 == r.y1) continue;
        // Set before the next two tests, so a drop too near or just off the view's edge falls on
        // instead of being respawned.
        p.visible = 1;
        // Too close to the camera: it would cover much of the screen.
        if (std::abs(int64_t(r.x0) - r.x1) > int64_t(limit) * p.halfWidth) continue;
        if (OffView(r)) continue;
        prim->v[0].x = r.x0;
        prim->v[0].y = r.y0;
        prim->v[0].U = p.u << 16;
        prim->v[0].V = p.v << 16;
        prim->v[2].x = r.x1;
        prim->v[2].y = r.y1;
        // One step short of the cell's end, so that sampling stays within its last texel.
        prim->v[2].U = ((p.u + p.texWidth) << 16) - 1;
        prim->v[2].V = ((p.v + p.texHeight) << 16) - 1;
        prim->flags = p.flags;
        prim->page = p.page;
        S3D_LinkPrim(prim, static_cast<int32_t>(bucket));
    }
}

void D3D_DrawWeather(int view) {
    const int page = TPageRoles[TPAGEROLE_EFFECTS];
    // Leaves before any visible mark is cleared, so an unready page does not send the whole pool
    // back to respawn.
    if (page < 0 || page >= TPAGE_COUNT || d3dappi.TPageStatus[page] != D3DTEXTURE_STATUS_READY) return;
    const Slice slice = SliceOf(view);
    for (int i = slice.first; i < slice.end; ++i) {
        WeatherParticle& p = WeatherParticles[i];
        p.visible = 0;
        if (p.y < 0) continue;
        const ViewPoint q = ParticleInView(p);
        // The lower bound also keeps the division for rhw away from zero.
        if (q.z < 1 || q.z > FarZ) continue;
        const ScreenRect r = ProjectParticle(p, q);
        p.visible = 1;
        if (OffView(r)) continue;
        plat::TLVertex* out = D3D_AppendQuad(p.page);
        if (!out) continue;
        const float z = static_cast<float>(q.z);
        const float sz = z / FarZFloat, rhw = 1.0f / z;
        const uint32_t colour = WeatherAlpha(sz) << 24 | 0xE0E0E0u;
        const float ua = UV(p.u), ub = UV(p.u + p.texWidth - 1);
        const float va = UV(p.v), vb = UV(p.v + p.texHeight - 1);
        D3D_FillRect(out, float(r.x0), float(r.y0), float(r.x1), float(r.y1), sz, rhw, colour, ua, va, ub,
                     vb);
    }
}

void S3D_DrawWeatherPass(int view) {
    plat::LogCall("S3D_DrawWeatherPass");
    if (WeatherGateOpen()) S3D_DrawWeather(view);
}

void D3D_DrawWeatherPass(int view) {
    plat::LogCall("D3D_DrawWeatherPass");
    if (WeatherGateOpen()) D3D_DrawWeather(view);
}
