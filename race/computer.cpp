/*
 * Steps the computer racers and settles contacts between racers. Contacts come first: Collide
 * sweeps a sphere around each racer along its last step, BumpRacers handles two racers in the same
 * strip section, and both change velocities and the flash word rather than positions. Then
 * UpdateRubberBand runs once, and racers from 1 up are steered, moved and stepped one after the
 * other. StepRivalRacer does this for a single opponent, StepComputerRacers for all five racers.
 */
#include "race/computer.h"

#include "data/data_state.h"
#include "platform/calllog.h"
#include "race/computer_racers.h"
#include "race/computer_state.h"
#include "race/fixed.h"
#include "race/nearest.h"
#include "race/physics.h"
#include "race/race_state.h"
#include "race/sound.h"

namespace {

constexpr int SFX_TAGGED = 39;
constexpr int16_t SFX_BUMP = 24;
constexpr int32_t CONTACT_FLASH = 0x30001;
constexpr int32_t CENTRE_RAISE = 0xA000; // the spheres' centres stand 10 units above the feet

constexpr int PAIRS = 10;
// Each pair appears once, lower number first. The order matters, as the tag test in Collide
// expects the player as its first argument.
constexpr int Pairs[PAIRS][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                 {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};

int64_t Abs64(int64_t v) {
    return v < 0 ? -v : v;
}

// Length of the racer's last horizontal step, in 1/16 units.
int64_t StepLength(const Player* r) {
    // Dividing by 256 takes 12 fraction bits to 4: a step of 2 units, 8192, gives 32.
    int64_t dx = (int64_t{r->x} - r->prevX) / 256, dz = (int64_t{r->z} - r->prevZ) / 256;
    return ISqrt64(dx * dx + dz * dz);
}

void Collide(Player* a, Player* b) {
    if (a->warping || b->warping) return;
    int64_t t = int64_t{a->aiRadius} + b->aiRadius;
    int64_t cx = (int64_t{b->x} >> 16) - (int64_t{a->prevX} >> 16);
    int64_t cy = ((int64_t{b->y} - CENTRE_RAISE) >> 16) - ((int64_t{a->prevY} - CENTRE_RAISE) >> 16);
    int64_t cz = (int64_t{b->z} >> 16) - (int64_t{a->prevZ} >> 16);
    // Coarse rejection in blocks of 16 units: radii adding up to 40 give a limit of 10 blocks, or
    // 160 units, far wider than the contact distance of 40.
    if (cx * cx + cy * cy + cz * cz >= (t / 4) * (t / 4)) return;

    int64_t asx = (int64_t{a->x} - a->prevX) / 16, asy = (int64_t{a->y} - a->prevY) / 16;
    int64_t asz = (int64_t{a->z} - a->prevZ) / 16;
    int64_t bsx = (int64_t{b->x} - b->prevX) / 16, bsy = (int64_t{b->y} - b->prevY) / 16;
    int64_t bsz = (int64_t{b->z} - b->prevZ) / 16;
    int64_t ax = a->prevX, ay = a->prevY - CENTRE_RAISE, az = a->prevZ;
    int64_t bx = b->prevX, by = b->prevY - CENTRE_RAISE, bz = b->prevZ;
    bool contact = false;
    // Both racers are walked from their previous places in 16 parts, to catch a crossing within
    // one frame. The loop stops at the first touch and leaves the centres there for BounceRacers.
    for (int k = 0; k < 16 && !contact; ++k) {
        ax += asx, ay += asy, az += asz;
        bx += bsx, by += bsy, bz += bsz;
        int64_t dx = (bx >> 12) - (ax >> 12), dy = (by >> 12) - (ay >> 12), dz = (bz >> 12) - (az >> 12);
        contact = dx * dx + dy * dy + dz * dz < t * t;
    }
    if (!contact) return;

    // State 2 marks a racer already caught, so a second touch adds no token.
    if (SubMode == SUB_TAG && a == &Players[0] && b->aiTagState != 2) {
        b->aiTagState = 2;
        PlaySfx(SFX_TAGGED, 0, 0, 0);
        ++TokenCount;
    }
    // Setting the delay here means that of several contacts in one frame only the first makes a
    // sound.
    if (SpringSoundDelay == 0) {
        SpringSoundDelay = 5;
        a->sound = SFX_BUMP;
    }
    BounceRacers(a, b, Clamp32(bx), Clamp32(ax), Clamp32(bz), Clamp32(az));
    a->flash = b->flash = CONTACT_FLASH;
}

// The route steps of racers 1..4 and, in tag, the progress point of one racer a frame.
void ComputerSteps() {
    if (StartDelay > 0) --StartDelay;
    if (SubMode == SUB_TAG) {
        int32_t k = RaceCounters[CYCLE5];
        if (k >= 0 && k < PLAYERS && PositionPoints != nullptr && positionnum > 0) {
            Player* r = RacerTable[k];
            r->progress = static_cast<uint32_t>(
                FindNearest3D(PositionPoints, r->x >> 12, -r->y >> 12, r->z >> 12, positionnum));
        }
    }
    UpdateRubberBand();
    for (int i = 1; i < PLAYERS; ++i) {
        UpdateRacerAI(RacerTable[i]);
        MoveComputerRacer(RacerTable[i]);
        StepRacerPhysics(RacerTable[i]);
    }
}

} // namespace

void CollideRacers(Player* a, Player* b) {
    plat::LogCall("CollideRacers");
    Collide(a, b);
}

void BounceRacers(Player* a, Player* b, int32_t bx, int32_t ax, int32_t bz, int32_t az) {
    for (Player* r : {a, b}) {
        r->vx = r->vx * 14 / 16;
        r->vz = r->vz * 14 / 16;
    }
    int64_t v = (StepLength(b) + StepLength(a)) / 8;
    // Two steps of 2 units give (32 + 32) / 8 = 8, and the lower limit of 7 still parts racers
    // that hardly move. With 8, a gap of 40 units (163840) adds 20480 to b and takes as much from
    // a.
    v = v < 7 ? 7 : v > 20 ? 20 : v;
    int64_t px = ((int64_t{bx} - ax) / 8 * v) >> 3, pz = ((int64_t{bz} - az) / 8 * v) >> 3;
    b->vx = Clamp32(b->vx + px);
    b->vz = Clamp32(b->vz + pz);
    a->vx = Clamp32(a->vx - px);
    a->vz = Clamp32(a->vz - pz);
}

void BumpRacers(Player* a, Player* b) {
    if (!a->stripMode || !b->stripMode || a->stripSection != b->stripSection) return;
    int64_t du = (int64_t{b->stripU} - a->stripU) >> 12, dv = (int64_t{b->stripV} - a->stripV) >> 12;
    // The + 1 avoids a division by zero below when both racers are on one spot.
    int64_t c = ISqrt64(du * du + dv * dv) + 1;
    if (c >= 96) return;
    int64_t nx = Abs64(du) * 256 / c, nz = Abs64(dv) * 256 / c;
    // How much each racer runs along the line between them, 1..257.
    auto along = [&](const Player* r) {
        int64_t u = r->stripVU >> 8, w = r->stripVV >> 8;
        int64_t m = ISqrt64(u * u + w * w) + 1;
        return ((nx * (Abs64(u) * 256 / m) + nz * (Abs64(w) * 256 / m)) >> 8) + 1;
    };
    int64_t kb = along(b), ka = along(a);
    int64_t pbu = ((int64_t{b->stripU} - a->stripU) * kb) >> 8,
            pbv = ((int64_t{b->stripV} - a->stripV) * kb) >> 8;
    int64_t pau = ((int64_t{a->stripU} - b->stripU) * ka) >> 8,
            pav = ((int64_t{a->stripV} - b->stripV) * ka) >> 8;
    // The two offsets are opposite, so this is about gap * (ka + kb) / 2048: a quarter of the gap
    // when both run along the line between them, almost nothing when both run across it.
    int64_t tu = (pbu - pau) >> 3, tv = (pbv - pav) >> 3;
    b->stripVU = Clamp32(b->stripVU + tu);
    b->stripVV = Clamp32(b->stripVV + tv);
    a->stripVU = Clamp32(a->stripVU - tu);
    a->stripVV = Clamp32(a->stripVV - tv);
    for (Player* r : {a, b}) {
        // Unlike in BounceRacers, the damping comes last and so weakens the push as well.
        r->stripVU = r->stripVU * 14 / 16;
        r->stripVV = r->stripVV * 14 / 16;
    }
    a->flash = b->flash = CONTACT_FLASH;
}

void StepRivalRacer() {
    plat::LogCall("StepRivalRacer");
    if (Countdown != 0) return;
    if (StartDelay > 0) --StartDelay;
    Collide(RacerTable[0], RacerTable[1]);
    BumpRacers(RacerTable[0], RacerTable[1]);
    UpdateRubberBand();
    UpdateRacerAI(RacerTable[1]);
    MoveComputerRacer(RacerTable[1]);
    StepRacerPhysics(RacerTable[1]);
}

void StepComputerRacers() {
    plat::LogCall("StepComputerRacers");
    if (Countdown == 0) {
        // All pairs are settled before any computer racer moves, so every test sees positions from
        // the same moment.
        for (const auto& p : Pairs) Collide(RacerTable[p[0]], RacerTable[p[1]]);
        for (const auto& p : Pairs) BumpRacers(RacerTable[p[0]], RacerTable[p[1]]);
        ComputerSteps();
    } else if (SubMode == SUB_TAG && Countdown < 60) {
        ComputerSteps(); // the computer racers' head start in tag
    }
}
