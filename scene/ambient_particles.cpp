// The ambient particles of the island, factory and emerald courses and of the title screen: one
// pool of 64 animated billboards, set up per race, stepped once a simulated frame and drawn in
// every view by either back end.
#include "scene/ambient_particles.h"

#include <algorithm>
#include <cstdlib>

#include "core/d3dapp.h"
#include "core/random.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "platform/calllog.h"
#include "race/net_game.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "scene/view_point.h"

namespace {

// The look of each kind: software flags, half size, cell, first cell and page.
struct ParticleLook {
    // Software primitive flags, which KindAlpha also reads to choose the device's translucency.
    uint16_t flags;
    int16_t half;
    int16_t cell;
    // The software and device pages hold some kinds' cells in different columns, so SetLook picks
    // one of the two through Soft(); the row is shared.
    uint8_t baseUSoft, baseUDevice;
    uint8_t baseV;
};
constexpr ParticleLook TWINKLE = {PRIM_SPRITE | PRIM_ADD, 20, 16, 128, 192, 176};
constexpr ParticleLook FLYER = {PRIM_SPRITE, 32, 32, 0, 0, 128};
constexpr ParticleLook PUFF = {PRIM_SPRITE | PRIM_HALF, 64, 32, 64, 64, 128};
constexpr ParticleLook SPARKLE = {PRIM_SPRITE | PRIM_ADD, 20, 16, 0, 64, 96};

constexpr int TITLE_PAGE = 0;   // the title's card page carries the twinkles
constexpr int FACTORY_PAGE = 3; // the factory page with the puff frames
// Lives in simulated frames. The update step counts a new particle down in the same call, so one
// given 8 is drawn with lives 7 to 1, seven frames.
constexpr int32_t TWINKLE_LIFE = 8, SPARKLE_LIFE = 14, PUFF_LIFE = 12, DRIFTER_LIFE = 750;
constexpr int16_t ISLAND_FRAME_END = 192; // six cells of 32
// Added to or taken from each velocity axis every frame: 256 is one world unit a frame, since
// positions are in 1/256 unit.
constexpr int32_t FLYER_PULL = 256;
constexpr int32_t DRIFTER_GRAVITY = 3;
constexpr int PUFF_FRAMES_ACROSS = 6;
// VENT_CYCLE / VENT_TURN must equal FACTORY_VENTS: 150 / 30 gives the five vents a turn each.
constexpr int32_t VENT_TURN = 30, VENT_CYCLE = 150;

// Whole world units; users multiply by 256 to reach the particles' scale.
struct Point {
    int32_t x, y, z;
};
constexpr int ISLAND_GROUPS = 6;
constexpr Point IslandFlyerHomes[ISLAND_GROUPS] = {
    {-6921, 847, 2731}, {-321, 620, 4500}, {8558, 942, 8689},
    {5946, 580, -2515}, {3114, 838, 44},   {-4507, 813, -4079},
};

// The velocity is in whole units a frame and is scaled by 256 like the position.
struct Vent {
    Point at, velocity;
};
constexpr int FACTORY_VENTS = 5;
constexpr Vent FactoryEmitters[FACTORY_VENTS] = {
    {{-5572, 521, -499}, {-40, 0, 0}}, {{-4576, 400, 1035}, {0, 0, -40}}, {{-10037, 150, 102}, {0, 40, 0}},
    {{-5575, 521, -69}, {-40, 0, 0}},  {{-4152, 400, 1035}, {0, 0, -40}},
};

// Leaves life, active and frameOffset alone, and u and v stay stale until RefreshCell runs.
void SetLook(AmbientParticle& p, const ParticleLook& look, int page) {
    p.flags = look.flags;
    p.halfWidth = p.halfHeight = look.half;
    p.cellSize = look.cell;
    p.baseU = Soft() ? look.baseUSoft : look.baseUDevice;
    p.baseV = look.baseV;
    p.page = static_cast<uint8_t>(page);
}

uint8_t RolePage(int role) {
    return static_cast<uint8_t>(TPageRoles[role]);
}

void RefreshCell(AmbientParticle& p) {
    p.u = static_cast<uint8_t>(p.baseU + p.frameOffset);
    p.v = p.baseV;
}

// The island's animation: the next cell every frameStep frames, six cells round.
void StepIslandAnimation(AmbientParticle& p) {
    // The count drops before the test, so the timer has to start at 1 or more. With a step of 2
    // the cell changes every second frame.
    p.frameTimer -= 1;
    if (p.frameTimer == 0) {
        p.frameTimer = p.frameStep;
        p.frameOffset = static_cast<int16_t>(p.frameOffset + p.cellSize);
        // The equality test works only because the cell size divides frameEnd: 0, 32, up to 160,
        // then 192 wraps to 0.
        if (p.frameOffset == p.frameEnd) p.frameOffset = 0;
    }
    RefreshCell(p);
}

// A random phase 0..3 of the island's rows of cells.
int RandomPhase() {
    return Rand() / 8192;
}

// How many times its own width a particle may be on screen before it is too close to draw.
int64_t SizeLimit() {
    // Side-by-side views are narrowed, so the scale is taken from the height instead. A full-size
    // view gives 5. A main view without size gives 0, which makes S3D_DrawParticles drop every
    // particle.
    if (VIEWCOUNT == 2 && SplitSideBySide == 1)
        return MainViewHeight > 0 ? int64_t(ViewHeight) * 5 / MainViewHeight : 0;
    return MainViewWidth > 0 ? int64_t(ViewWidth) * 5 / MainViewWidth : 0;
}

uint32_t KindAlpha(uint16_t flags) {
    // The additive flag is tested first and wins if both are set.
    if (flags & PRIM_ADD) return 192;
    if (flags & PRIM_HALF) return 128;
    return 255;
}

float UV(int texel) {
    return UVTable[std::clamp(texel, 0, UVTABLE_ENTRIES - 1)];
}

} // namespace

void InitParticles() {
    // Clearing both fields keeps old particles from being drawn on courses without a set-up, and
    // in slots a set-up skips, such as the drifters' in a reversed time attack.
    for (AmbientParticle& p : AmbientParticles) p.life = p.active = 0;
    FactoryNext = 0;
    if (Course == COURSE_ISLAND)
        InitIslandParticles();
    else if (Course == COURSE_FACTORY)
        InitFactoryParticles();
    else if (Course == COURSE_EMERALD)
        InitEmeraldParticles();
}

void UpdateParticles() {
    plat::LogCall("UpdateParticles");
    if (Course == COURSE_ISLAND)
        UpdateIslandParticles();
    else if (Course == COURSE_FACTORY)
        UpdateFactoryParticles();
    else if (Course == COURSE_EMERALD)
        UpdateEmeraldParticles();
}

void InitTitleParticles() {
    for (AmbientParticle& p : AmbientParticles) {
        p = AmbientParticle{};
        SetLook(p, TWINKLE, TITLE_PAGE);
        p.active = 1;
    }
    ParticleNext = 0;
}

void UpdateTitleParticles() {
    // Two a frame with seven visible frames each keeps at most 14 twinkles showing, so the ring of
    // 64 comes round long after a slot has died.
    for (int n = 0; n < 2; ++n) {
        AmbientParticle& p = AmbientParticles[ParticleNext];
        p.x = Rand() * 3 - 78590;
        p.y = Rand() * 2 - 13568;
        p.z = Rand() * 4 + 65536;
        p.life = TWINKLE_LIFE;
        ParticleNext = (ParticleNext + 1) % AMBIENTPARTICLE_COUNT;
    }
    for (AmbientParticle& p : AmbientParticles) {
        if (p.life != 0) {
            p.life -= 1;
            // Each cell lasts two frames: life 7 and 6 give offset 0, 5 and 4 give 16, 3 and 2
            // give 32, and 1 gives 48.
            p.frameOffset = static_cast<int16_t>((3 - p.life / 2) * 16);
        }
        RefreshCell(p);
    }
}

void InitIslandFlyer(int slot, int phase, int32_t homeX, int32_t homeY, int32_t homeZ) {
    if (slot < 0 || slot >= AMBIENTPARTICLE_COUNT) return;
    AmbientParticle& p = AmbientParticles[slot];
    p.homeX = homeX, p.homeY = homeY, p.homeZ = homeZ;
    // Starts within about 192 world units of home on each axis (49151 / 256), at rest, so the pull
    // toward home sets it moving.
    p.x = homeX + Rand() * 3 - 49151;
    p.y = homeY + Rand() * 3 - 49151;
    p.z = homeZ + Rand() * 3 - 49151;
    p.vx = p.vy = p.vz = 0;
    p.gravity = 0;
    p.flags = FLYER.flags;
    // UpdateIslandParticles does not count a flyer's life down, so 1 keeps it drawn for the whole
    // race.
    p.life = 1;
    p.frameOffset = 0;
    p.frameEnd = ISLAND_FRAME_END;
    p.frameStep = p.frameTimer = 2;
    p.halfWidth = p.halfHeight = FLYER.half;
    p.baseU = 0;
    p.cellSize = FLYER.cell;
    p.active = 1;
    // Phase 3 gives row 224, the last row of 32 texels that fits a 256-texel page.
    p.baseV = static_cast<uint8_t>(phase * 32 + FLYER.baseV);
    p.page = RolePage(TPAGEROLE_EFFECTS2);
    RefreshCell(p);
}

void InitIslandParticles() {
    // Counts the flyers as they are placed. Its final value is the border UpdateIslandParticles
    // relies on: flyers below it, drifters from it upward.
    ParticleNext = 0;
    int phase = RandomPhase();
    for (const Point& home : IslandFlyerHomes) {
        // With Rand() up to 32767 this gives 3 to 5 flyers a group, so 18 to 30 in the six groups,
        // and the other slots are left for drifters.
        const int count = Rand() / 10923 + 3;
        for (int k = 0; k < count && ParticleNext < AMBIENTPARTICLE_COUNT; ++k) {
            InitIslandFlyer(ParticleNext, phase, home.x * 256, home.y * 256, Rand() - 16384 + home.z * 256);
            phase = (phase + 1) % 4;
            ParticleNext += 1;
        }
    }
    if (GameMode == MODE_TIMEATTACK && SubMode == SUB_REVERSE) return;
    // The drifters take their start from the race's random words, so a replay sees the same ones.
    for (int i = ParticleNext; i < AMBIENTPARTICLE_COUNT; ++i) {
        uint16_t w[7];
        // Seven words are drawn for every drifter, even where few bits are used, so each one takes
        // a fixed share of the random sequence.
        for (uint16_t& word : w) word = NextRandomWord();
        AmbientParticle& p = AmbientParticles[i];
        // 8128 down to -8255, times 16, spreads the start over roughly 508 to -516 world units.
        p.x = (8128 - (w[0] & 0x3FFF)) * 16;
        p.y = static_cast<int16_t>(w[1]);
        p.z = (-4200 - (w[2] & 0xFF)) * 256;
        // -5376 to -5249, so every drifter crosses toward negative x at 20 to 21 units a frame.
        p.vx = (w[3] & 0x7F) - 5376;
        p.vy = (w[4] & 0x1FF) + 256;
        p.vz = (w[5] & 0x7F) * 20;
        p.gravity = DRIFTER_GRAVITY;
        p.frameStep = p.frameTimer = static_cast<int16_t>((w[6] & 1) + 1);
        p.life = DRIFTER_LIFE;
        p.frameOffset = 0;
        p.frameEnd = ISLAND_FRAME_END;
        SetLook(p, FLYER, RolePage(TPAGEROLE_EFFECTS2));
        // Has to follow SetLook, which puts baseV back to the first row.
        p.baseV = static_cast<uint8_t>(FLYER.baseV + 32 * RandomPhase());
        p.active = 1;
        RefreshCell(p);
    }
}

void UpdateIslandParticles() {
    const int flyers = std::clamp(ParticleNext, 0, AMBIENTPARTICLE_COUNT);
    for (int i = flyers; i < AMBIENTPARTICLE_COUNT; ++i) {
        AmbientParticle& p = AmbientParticles[i];
        if (p.active == 0 || p.life == 0) continue;
        // A drifter that reaches 0 is skipped from then on; this step does not restart it.
        p.life -= 1;
        p.x += p.vx;
        p.vy += p.gravity;
        p.y += p.vy;
        p.z += p.vz;
        StepIslandAnimation(p);
    }
    for (int i = 0; i < flyers; ++i) {
        AmbientParticle& p = AmbientParticles[i];
        // The pull has a fixed size and depends only on which side of home the flyer is. Nothing
        // damps it, so the flyer overshoots and keeps swinging, each axis on its own.
        p.vx += p.x < p.homeX ? FLYER_PULL : -FLYER_PULL;
        p.vy += p.y < p.homeY ? FLYER_PULL : -FLYER_PULL;
        p.vz += p.z < p.homeZ ? FLYER_PULL : -FLYER_PULL;
        p.x += p.vx;
        p.y += p.vy;
        p.z += p.vz;
        StepIslandAnimation(p);
    }
}

void InitFactoryParticles() {
    // Only active is needed here: lives are 0 after InitParticles, so nothing shows until
    // UpdateFactoryParticles fills a slot with its look.
    for (AmbientParticle& p : AmbientParticles) p.active = 1;
}

void UpdateFactoryParticles() {
    // Frame 245 gives 95 in the cycle, and 95 / 30 picks vent 3. The clamp below also covers the
    // negative remainder of a negative frame count.
    FactoryEmitter = (FrameCounter % VENT_CYCLE) / VENT_TURN;
    const Vent& e = FactoryEmitters[std::clamp(FactoryEmitter, 0, FACTORY_VENTS - 1)];
    for (int n = 0; n < 2; ++n) {
        AmbientParticle& p = AmbientParticles[FactoryNext];
        p.x = e.at.x * 256 + Rand() - 16384;
        p.y = e.at.y * 256 + Rand() - 16384;
        p.z = e.at.z * 256 + Rand() - 16384;
        // The vent's velocity plus a random part of -1092 to 1092, about 4 units a frame either
        // way.
        p.vx = e.velocity.x * 256 + Rand() / 15 - 1092;
        p.vy = e.velocity.y * 256 + Rand() / 15 - 1092;
        p.vz = e.velocity.z * 256 + Rand() / 15 - 1092;
        p.life = PUFF_LIFE;
        // For puffs this field holds the age in frames, not the animation interval it is on the
        // island.
        p.frameStep = 0;
        p.page = FACTORY_PAGE;
        p.flags = PUFF.flags;
        p.halfWidth = p.halfHeight = PUFF.half;
        p.cellSize = PUFF.cell;
        FactoryNext = (FactoryNext + 1) % AMBIENTPARTICLE_COUNT;
    }
    for (AmbientParticle& p : AmbientParticles) {
        if (p.life == 0) continue;
        p.life -= 1;
        p.x += p.vx, p.y += p.vy, p.z += p.vz;
        const int f = p.frameStep;
        // Age 7 gives column 1 of row 1, so u is 96 and v is 160. A life of 12 keeps the age
        // within two rows of six.
        p.u = static_cast<uint8_t>(PUFF.baseUSoft + 32 * (f % PUFF_FRAMES_ACROSS));
        p.v = static_cast<uint8_t>(PUFF.baseV + 32 * (f / PUFF_FRAMES_ACROSS));
        p.frameStep = static_cast<int16_t>(f + 1);
    }
}

void InitEmeraldParticles() {
    for (AmbientParticle& p : AmbientParticles) {
        SetLook(p, SPARKLE, RolePage(TPAGEROLE_EFFECTS));
        p.life = 0;
        p.active = 1;
    }
}

void UpdateEmeraldParticles() {
    // The human racers take turns, one a frame; a network game follows the local racer.
    const int humans = std::clamp(PLAYERCOUNT, 1, PLAYERS);
    const int source = NetworkGame != 0 ? std::clamp(NetPlayerSlot, 0, PLAYERS - 1) : FrameCounter % humans;
    const Player& r = Players[std::clamp(source, 0, PLAYERS - 1)];
    // The slot follows the frame count, so it is reused after 64 frames, well past a sparkle's
    // life of 14.
    AmbientParticle& s = AmbientParticles[FrameCounter % AMBIENTPARTICLE_COUNT];
    // The shift turns 12 fractional bits into the particles' 8. Racer y runs the opposite way, so
    // it and its velocity are negated. The spread is about 256 units in x and z and 128 in y.
    s.x = (r.x >> 4) + Rand() * 4 - 65534;
    s.y = (-r.y >> 4) + Rand() * 2 - 32767;
    s.z = (r.z >> 4) + Rand() * 4 - 65534;
    s.vx = static_cast<int32_t>((int64_t(r.vx) * 12) >> 8);
    s.vy = static_cast<int32_t>((-int64_t(r.vy) * 12) >> 8);
    s.vz = static_cast<int32_t>((int64_t(r.vz) * 12) >> 8);
    s.life = SPARKLE_LIFE;
    for (AmbientParticle& p : AmbientParticles) {
        if (p.life != 0) {
            p.x += p.vx, p.y += p.vy, p.z += p.vz;
            p.life -= 1;
            // The cells run down and back up: life 13 gives offset 48, 7 and 6 give 0, and 1 gives
            // 48 again.
            p.frameOffset = static_cast<int16_t>(16 * std::abs(p.life / 2 - 3));
        }
        RefreshCell(p);
    }
}

void S3D_DrawParticles() {
    plat::LogCall("S3D_DrawParticles");
    const int64_t limit = SizeLimit();
    for (const AmbientParticle& p : AmbientParticles) {
        // Taken before the tests, so a full list ends the loop, while a particle that fails a test
        // just leaves its record unlinked.
        DrawListPrim* prim = S3D_NextPrim();
        if (!prim) return;
        if (p.active == 0 || p.life == 0) continue;
        const ViewPoint q = ParticleInView(p);
        if (q.z < 1) continue;
        // One bucket is 8 units of depth. The extra 24 sorts a particle as if it were 192 units
        // farther away.
        const int64_t bucket = (q.z >> 3) + 24;
        if (bucket > FarBucket) continue;
        const ScreenRect r = ProjectParticle(p, q);
        if (r.x0 == r.x1 || r.y0 == r.y1) continue;
        if (std::abs(int64_t(r.x0) - r.x1) > limit * p.halfWidth) continue; // too close to the camera
        if (OffView(r)) continue;
        prim->v[0].x = r.x0;
        prim->v[0].y = r.y0;
        // Only opposite corners 0 and 2 are filled, as the sprite is an upright rectangle. Texels
        // are 16.16, and the 1 taken off at corner 2 stops just short of the next cell.
        prim->v[0].U = p.u << 16;
        prim->v[0].V = p.v << 16;
        prim->v[2].x = r.x1;
        prim->v[2].y = r.y1;
        prim->v[2].U = (p.u << 16) + (p.cellSize << 16) - 1;
        prim->v[2].V = (p.v << 16) + (p.cellSize << 16) - 1;
        prim->page = p.page;
        // Far particles are drawn half-translucent, whatever their own kind.
        prim->flags = static_cast<uint16_t>(p.flags | (bucket > DistanceFadeSteps[4] ? PRIM_HALF : 0));
        S3D_LinkPrim(prim, static_cast<int32_t>(bucket));
    }
}

void D3D_DrawParticles() {
    plat::LogCall("D3D_DrawParticles");
    for (const AmbientParticle& p : AmbientParticles) {
        if (p.active == 0 || p.life == 0) continue;
        // The range test comes first because the page number indexes the status table.
        if (p.page >= TPAGE_COUNT || d3dappi.TPageStatus[p.page] != D3DTEXTURE_STATUS_READY) continue;
        const ViewPoint q = ParticleInView(p);
        if (q.z < 1 || q.z > FarZ) continue;
        const ScreenRect r = ProjectParticle(p, q);
        if (OffView(r)) continue;
        plat::TLVertex* out = D3D_AppendQuad(p.page);
        // A refused quad skips this particle only; a later one on another page may still find
        // room.
        if (!out) continue;
        const float z = static_cast<float>(q.z);
        const float sz = z / FarZFloat, rhw = 1.0f / z;
        const uint32_t colour = D3D_FadeAlpha(sz, static_cast<int>(KindAlpha(p.flags))) << 24 | 0xE0E0E0u;
        // Ends on the cell's last texel: u 192 with a cell of 16 gives 207, so the neighbouring
        // cell is not reached.
        const float ua = UV(p.u), ub = UV(p.u + p.cellSize - 1);
        const float va = UV(p.v), vb = UV(p.v + p.cellSize - 1);
        D3D_FillRect(out, float(r.x0), float(r.y0), float(r.x1), float(r.y1), sz, rhw, colour, ua, va, ub,
                     vb);
    }
}
