/*
 * Sets up and moves the scenery of the five courses: gates, doors, crates, reels, barriers and
 * animated textures. A set-up resets the course's state and collects its polygons, and must run
 * before the logic. UpdateCourseObjects then runs the current course's logic, which checks the
 * triggers, moves the course's own objects and ends with the texture rows and gate doors.
 * AnimateCourseObjects separately steps the shared phases and shows them. Progress is kept in
 * CourseObjects between calls, mostly as counters that start at 0 and move on when a gate opens or
 * a racer hits something.
 */
#include "race/scenery.h"

#include <cstdlib>

#include "core/random.h"
#include "core/tpage_state.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "race/fixed.h"
#include "race/object_state.h"
#include "race/objects.h"
#include "race/particles.h"
#include "race/pickups.h"
#include "race/race_state.h"
#include "race/sound.h"
#include "race/surface.h"
#include "race/texture_rows.h"
#include "raster/raster_state.h"

namespace {

// Texture coordinates carry 16 fraction bits, so a rectangle ending at texel 31 has its far edge
// at 31 * TEXEL + TEXEL_END, just short of texel 32.
constexpr int32_t TEXEL = 65536;
constexpr int32_t TEXEL_END = TEXEL - 1; // the .99 of a right or bottom texel edge

// A rectangle of a texture page, in texels, and the animation row its polygons are collected for.
struct RowRect {
    int32_t page, u, v, w, h, row;
};
// The place of an entry in the gates array is the gate number used with GateState and
// RingGateOpen. Unused object slots hold -1.
struct GateObjects {
    int32_t cost;
    int32_t objects[4];
};
struct SceneryTable {
    int32_t warp;
    int32_t rowCount;
    RowRect rows[4];
    int32_t gateCount;
    GateObjects gates[GATEDOORS];
};

// Indexed by course - 1. The row numbers here must match the rows that the course's texture
// function steps.
const SceneryTable kScenery[5] = {
    {503,
     2,
     {{5, 64, 32, 64, 32, 1}, {5, 128, 0, 64, 64, 2}},
     2,
     {{20, {453, 603, -1, -1}}, {50, {501, 602, -1, -1}}}},
    {899,
     4,
     {{8, 0, 0, 32, 32, 3}, {8, 128, 32, 64, 32, 4}, {8, 208, 16, 48, 48, 5}, {3, 32, 32, 32, 32, 6}},
     3,
     {{50, {894, 1008, -1, -1}}, {20, {893, 1007, -1, -1}}, {20, {895, 1009, 1010, 1011}}}},
    {780,
     4,
     {{2, 192, 0, 64, 64, 8}, {2, 128, 0, 64, 64, 9}, {2, 96, 0, 32, 64, 10}, {2, 32, 0, 32, 64, 11}},
     3,
     {{50, {774, 978, -1, -1}}, {50, {775, 977, -1, -1}}, {20, {773, -1, -1, -1}}}},
    {784, 1, {{4, 32, 24, 32, 40, 7}}, 2, {{50, {781, 983, 984, 985}}, {20, {782, 986, -1, -1}}}},
    {830, 0, {}, 2, {{50, {828, 829, 890, 891}}, {50, {827, 889, -1, -1}}}},
};

// City objects a racer can knock flying: A by a wall bounce of 2, B by 1.
constexpr int32_t kKnockObjects[2] = {1005, 892};
// Factory door polygons and the door frames by step.
constexpr int32_t kDoorPolys788[] = {18, 19, 21, 22, 24, 25, 27, 28};
constexpr int32_t kDoorPolys789[] = {26, 27, 29, 30, 32, 33, 35, 36};
// Texel offsets of the door picture for DoorStep 0..3, so the step must stay in that range.
constexpr int32_t kDoorFrames[4][2] = {{0, 128}, {0, 192}, {64, 128}, {64, 192}};
// Ruin barrier pieces per gate, and their turning step.
constexpr int32_t kBarrierPieces[2][4] = {{786, 991, 993, 994}, {789, 995, 996, 997}};
// Angle units turned per call over 69 calls: 828 of 4096 for gate 0, about 73 degrees, and 1242
// for gate 1, about 109 degrees.
constexpr int32_t kBarrierStep[2] = {12, 18};

// Works in 64 bits because the square of a world distance can exceed 32 bits.
int64_t Square(int64_t v) {
    return v * v;
}

void SetTexels(ScenePolygon* p, const int32_t uv[4][2]) {
    // Callers hand over the result of ObjectPolygon directly, so a missing polygon is skipped
    // here.
    if (p == nullptr) return;
    for (int k = 0; k < 4; ++k) {
        p->texCoords[k][0] = uv[k][0];
        p->texCoords[k][1] = uv[k][1];
    }
}

// The steps every course set-up shares, with the course's texture rows and gates.
void SetupCommon(int32_t course) {
    const SceneryTable& t = kScenery[course - 1];
    const VisObjRecord* warp = CourseObject(t.warp);
    ResetCoursePhases(warp != nullptr ? warp->pivotY : 0);
    for (int32_t& g : CourseObjects.GateState) g = 0;
    const int32_t light[4][2] = {{128 * TEXEL, 0},
                                 {191 * TEXEL + TEXEL_END, 0},
                                 {191 * TEXEL + TEXEL_END, 31 * TEXEL + TEXEL_END},
                                 {128 * TEXEL, 31 * TEXEL + TEXEL_END}};
    SetTexels(ObjectPolygon(t.warp, 71), light);

    // The counts and door records are cleared before the collectors below run, so that nothing of
    // an earlier course is left in them.
    AnimPolyCount = 0;
    GatePolyCount = 0;
    for (GateDoorRecord& g : GateDoorRecords) g = {};
    // Row 0 belongs to every course and is stepped by LogicEnd, so it is collected apart from the
    // course's own rows.
    AnimRows[0].page = TPageRoles[TPAGEROLE_OBJECTS];
    CollectAnimPolys(TPageRoles[TPAGEROLE_OBJECTS], 240, 32, 16, 32, 0);
    for (int32_t i = 0; i < t.rowCount; ++i) {
        const RowRect& r = t.rows[i];
        CollectAnimPolys(r.page, r.u, r.v, r.w, r.h, r.row);
    }
    for (int32_t g = 0; g < t.gateCount; ++g) {
        CollectGatePanels(t.gates[g].cost, g, t.gates[g].objects);
        CollectGateDoors(g, t.gates[g].objects);
    }
    // This needs the final gate count, so it has to come after the last collector.
    AnimPolyCount -= GatePolyCount;
}

// The logic steps every course shares before its own: the warp light, the triggers and the
// capsule sparkles.
void LogicStart(int32_t course, int32_t triggers) {
    // The warp light moves on even when the caller turns the triggers off.
    UpdateWarpLight(kScenery[course - 1].warp);
    if (!triggers) return;
    CheckTriggers(TriggerLists[course - 1]);
    const CourseItemTable& items = CourseItems[course - 1];
    if (course != 5) EmitCourseParticles(items.capsules[0], items.capsules[1], items.capsules[2]);
}

// The logic steps every course ends with: row 0, the course's rows, and the gate doors.
void LogicEnd(int32_t course, void (*textures)()) {
    // Row 0 steps before the callback because the callbacks of courses 1 to 4 end in
    // ApplyAnimRows. The callback of course 5 is empty, so the rows are applied here for it.
    StepAnimRow(0);
    textures();
    if (course == 5) ApplyAnimRows();
    for (int32_t g = 0; g < kScenery[course - 1].gateCount; ++g)
        AnimateGateDoor(g, CourseObjects.GateState[g]);
}

// --- city --------------------------------------------------------------------------------------

void KnockObject(int32_t which, const Player& r) {
    CourseObjectBlock& c = CourseObjects;
    const VisObjRecord* o = CourseObject(kKnockObjects[which]);
    // State 1 lets MoveKnockedObject move the object. A second hit starts the flight again from
    // where the object is now.
    c.KnockState[which] = 1;
    c.KnockVel[which][0] = r.vx;
    c.KnockVel[which][1] = 0;
    c.KnockVel[which][2] = r.vz;
    // A Rand value of 16384 gives a spin of 0; lower values turn it one way and higher values the
    // other.
    for (int32_t& s : c.KnockSpin[which]) s = Rand() / 128 - 128;
    // Only x and z get 12 fraction bits, to match the racer's velocity; the height moves in whole
    // units.
    c.KnockPos[which][0] = o != nullptr ? o->pivotX * 4096 : 0;
    c.KnockPos[which][1] = o != nullptr ? o->pivotZ * 4096 : 0;
    c.KnockBounces[which] = 0;
}

void MoveKnockedObject(int32_t which) {
    CourseObjectBlock& c = CourseObjects;
    VisObjRecord* o = CourseObject(kKnockObjects[which]);
    // A radius of -1 marks an object that has already dropped out of sight, so later hits cannot
    // bring it back into motion.
    if (o == nullptr || o->radius == -1 || c.KnockState[which] != 1) return;
    int32_t* pos = c.KnockPos[which];
    int32_t* vel = c.KnockVel[which];
    int32_t* spin = c.KnockSpin[which];
    pos[0] += vel[0];
    o->pivotX = pos[0] >> 12;
    o->pivotY += vel[1];
    // Heights grow upward here, unlike the racers' y, so this is far below the ground.
    if (o->pivotY < -512) {
        o->radius = -1;
        return;
    }
    pos[1] += vel[2];
    o->pivotZ = pos[1] >> 12;
    // Two percent of the speed is lost per call, 5000 becoming 4900. The product is formed in 64
    // bits so that a high speed cannot overflow.
    vel[0] = static_cast<int32_t>(int64_t{vel[0]} * 49 / 50);
    vel[2] = static_cast<int32_t>(int64_t{vel[2]} * 49 / 50);
    // After three bounces the ground no longer holds the object, and it falls on until the -512
    // test above removes it.
    if (o->pivotY < 10 && c.KnockBounces[which] < 3) {
        // The spin comes from the speed of impact, so it is set before the bounce changes that
        // speed. Below a speed of 10 the division gives 0 and the spin stops.
        for (int i = 0; i < 3; ++i) spin[i] = std::abs(vel[1]) / 10 * (Rand() / 1024 - 16);
        // Two thirds of the speed is kept and turned upward: -9 becomes 6.
        vel[1] = vel[1] * -2 / 3;
        o->pivotY = 10;
        c.KnockBounces[which] += 1;
    }
    o->angleX = static_cast<int16_t>(WrapAngle(o->angleX + spin[0]));
    o->angleY = static_cast<int16_t>(WrapAngle(o->angleY + spin[1]));
    o->angleZ = static_cast<int16_t>(WrapAngle(o->angleZ + spin[2]));
    o->x = o->pivotX;
    o->y = o->pivotY;
    o->z = o->pivotZ;
    vel[1] -= 1;
}

// The reels' texture rows: v from 224 - position over 32 texels; reel C is drawn upside down.
void ShowReels() {
    const CourseObjectBlock& c = CourseObjects;
    for (int i = 0; i < 3; ++i) {
        ScenePolygon* p = c.ReelPolys[i];
        if (p == nullptr) continue;
        // Position 64 shows texels 160 to 191 and position 224 shows 0 to 31, so a growing
        // position moves the window up the page.
        const int32_t top = 224 * TEXEL - c.ReelPos[i], bottom = top + 31 * TEXEL + TEXEL_END;
        const bool flipped = i == 2;
        p->texCoords[0][1] = p->texCoords[1][1] = flipped ? bottom : top;
        p->texCoords[2][1] = p->texCoords[3][1] = flipped ? top : bottom;
    }
}

// --- factory -----------------------------------------------------------------------------------

VisObjRecord* Crate(int32_t k) {
    return CourseObject(FACTORYCRATE_FIRST + k);
}

void LaunchCrate(const Player& r) {
    CourseObjectBlock& c = CourseObjects;
    int32_t chosen = -1;
    int64_t best = 0;
    for (int32_t k = 0; k < FACTORYCRATES; ++k) {
        const VisObjRecord* o = Crate(k);
        // An angleX of 0 marks a crate that has not been launched; the nearest of those is chosen,
        // by distance on the ground.
        if (o == nullptr || o->angleX != 0) continue;
        const int64_t d = Square(int64_t{o->pivotX} - (r.x >> 12)) + Square(int64_t{o->pivotZ} - (r.z >> 12));
        if (chosen < 0 || d < best) chosen = k, best = d;
    }
    // With no such crate left, crate 0 is launched again from its present place.
    if (chosen < 0) chosen = 0;
    VisObjRecord* o = Crate(chosen);
    if (o == nullptr) return;
    // Crate positions and velocities have 8 fraction bits.
    c.CratePos[chosen][0] = o->pivotX * 256;
    c.CratePos[chosen][1] = o->pivotY * 256;
    c.CratePos[chosen][2] = o->pivotZ * 256;
    // Separate declarators fix the order of the four draws, which the replay of recorded pads
    // depends on.
    const int32_t w1 = NextRandomWord(), w2 = NextRandomWord(), w3 = NextRandomWord(), w4 = NextRandomWord();
    // Racer speeds have 12 fraction bits, so a shift of 3 and not 4 sends the crate off at twice
    // the racer's speed. The random part adds -8 to just under 8 units a call.
    c.CrateVel[chosen][0] = (r.vx >> 3) + (w1 & 4095) - 2048;
    c.CrateVel[chosen][1] = 6400;
    c.CrateVel[chosen][2] = (r.vz >> 3) + (w2 & 4095) - 2048;
    c.CrateSpin[chosen][0] = (w3 & 255) - 128;
    c.CrateSpin[chosen][1] = (w4 & 255) - 128;
    // Any angle but 0 hands the crate to UpdateCrates.
    o->angleX = 1;
}

// Moves v by 50 toward the target, stopping on it.
int32_t StepToward(int32_t v, int32_t target) {
    // The step is cut at the target: 800 toward 832 gives 832, not 850.
    if (v < target) return v + 50 > target ? target : v + 50;
    if (v > target) return v - 50 < target ? target : v - 50;
    return v;
}

void UpdateCrate(int32_t k, VisObjRecord& o) {
    CourseObjectBlock& c = CourseObjects;
    int32_t* pos = c.CratePos[k];
    int32_t* vel = c.CrateVel[k];
    bool moving = false;
    // Sideways motion is damped by 1/32 a call and ends once it is down to 256, one unit a call.
    if (std::abs(vel[0]) > 256) {
        vel[0] = vel[0] * 31 / 32;
        pos[0] += vel[0];
        moving = true;
    }
    if (std::abs(vel[2]) > 256) {
        vel[2] = vel[2] * 31 / 32;
        pos[2] += vel[2];
        moving = true;
    }
    // The speed before gravity is kept, since gravity makes vel[1] nonzero even for a crate at
    // rest.
    const int32_t oldVy = vel[1];
    vel[1] -= 256;
    // 0x2000 is a height of 32 units, where a crate lies on the ground.
    if (pos[1] == 0x2000 && oldVy == 0) {
        // Lying still: the crate tips over onto a side.
        const int32_t a = static_cast<int16_t>(o.angleX - 2048);
        // The angle is measured from half a turn and brought to 832 on the nearer side, so angleX
        // settles at 2880 or 1216. From 3000 the first step gives 2950.
        o.angleX = static_cast<int16_t>(StepToward(a, a > 0 ? 832 : -832) + 2048);
    } else {
        moving = true;
    }
    if (moving) {
        pos[1] += vel[1];
        // A crate still sliding also comes through here: gravity pulls it just under the ground
        // and it is put back with no upward speed.
        if (pos[1] < 0x2000 && vel[1] < 0) {
            pos[1] = 0x2000;
            // Half the speed is returned, so a fall at -6400 rises at 3200. A rebound below 768
            // becomes 0, which ends the bouncing.
            vel[1] = -vel[1] / 2;
            if (vel[1] < 768) vel[1] = 0;
            const int32_t b1 = NextRandomWord() & 255, b2 = NextRandomWord() & 255;
            // The spin scales with the rebound: speed 3200 and byte 192 give 3200 * 64 / 4096 =
            // 50. A rebound of 0 stops it.
            c.CrateSpin[k][0] = vel[1] * (b1 - 128) / 4096;
            c.CrateSpin[k][1] = vel[1] * (b2 - 128) / 4096;
        }
        o.angleX = static_cast<int16_t>(WrapAngle(o.angleX + c.CrateSpin[k][0]));
        o.angleY = static_cast<int16_t>(WrapAngle(o.angleY + c.CrateSpin[k][1]));
        // A tumbling crate that passes through angle 0 would count as not launched and freeze in
        // the air, so 0 becomes 1.
        if (o.angleX == 0) o.angleX = 1;
        o.pivotX = pos[0] >> 8;
        o.pivotY = pos[1] >> 8;
        o.pivotZ = pos[2] >> 8;
        return;
    }
    // Takes back this call's gravity, so that the lying-still test holds again next time.
    vel[1] = 0;
    if (!(c.CrateFlags[k] & 1)) {
        c.CrateFlags[k] |= 1;
        // The ground is looked up once, when the crate first comes to rest, and the answer is kept
        // in bit 2.
        if (GroundTexel(static_cast<float>(o.pivotX), static_cast<float>(o.pivotZ))) c.CrateFlags[k] |= 2;
        // Half a turn is the cosine's lowest point, so the bobbing starts from the bottom.
        c.CratePhase[k] = 2048;
    }
    if (!(c.CrateFlags[k] & 2) && Weather != 2) {
        // Where GroundTexel found nothing the crate bobs, about 41 calls to a cycle. Only the
        // shown height changes; pos[1] stays at 0x2000 and the crate still counts as lying.
        o.pivotY = (Cos(c.CratePhase[k]) >> 10) + 48;
        c.CratePhase[k] = WrapAngle(c.CratePhase[k] + 100);
    }
}

// Launch k: the emerald behind gate 1 (object 777) or gate 0 (object 781) flies out and lands.
void StepEmeraldLaunch(int32_t k) {
    CourseObjectBlock& c = CourseObjects;
    const int32_t gate = k == 0 ? 1 : 0, object = k == 0 ? 777 : 781;
    const int32_t dx = k == 0 ? -5 : 8, rest = k == 0 ? 154 : 0;
    int32_t& count = c.EmeraldLaunch[k];
    int32_t& lift = c.EmeraldLift[k];
    // The count runs 0 while the gate is shut, 1..49 as a delay, 50 during the flight and 51 at
    // rest.
    if (count == 0) {
        if (RingGateOpen(gate)) {
            count = 1;
            lift = 40;
        }
        return;
    }
    if (count < 50) {
        count += 1;
        // The count passes 49 once, so the sound plays once and the 64-texel shift below is not
        // repeated.
        if (count == 49) {
            PlaySfx(SFX_FIRE, 0, 0, 0);
            if (k == 0)
                for (int32_t poly : {99, 100, 103, 104})
                    if (ScenePolygon* p = ObjectPolygon(783, poly)) {
                        p->tpage = 2;
                        for (auto& uv : p->texCoords) uv[0] += 64 * TEXEL;
                    }
        }
        return;
    }
    if (count != 50) return;
    VisObjRecord* o = CourseObject(object);
    if (o == nullptr) return;
    o->pivotY += lift;
    o->pivotX += dx;
    if (o->pivotY < rest) {
        // Bounces with half the speed it landed with; rests once that is below 2.
        o->pivotY = rest;
        // A fall at -21 gives a lift of 10. The count of 51 ends the motion for good, until the
        // next set-up.
        lift = -lift / 2;
        if (lift < 2) count = 51;
    } else {
        lift -= 1;
    }
}

void EmitSteam() {
    const int32_t w = NextRandomWord(), w2 = NextRandomWord();
    EmitEffectParticle((556 + (w & 127)) * 256, -360 * 256, (5692 + (w2 & 127)) * 256, -128, 0x10, 40, 5, 72,
                       80);
}

void DispenseRing() {
    const int32_t i = RaceCounters[CYCLE5];
    // One racer is tested per call, the one the counter names; a value without a racer skips the
    // call.
    if (i < 0 || i >= RACERCOUNT || i >= PLAYERS) return;
    const Player& r = *RacerTable[i];
    const int64_t d =
        Square((r.x >> 12) - 7309) + Square(int64_t{r.y >> 12} + 944) + Square(int64_t{r.z >> 12} + 3829);
    // Compares squared distances, here a reach of about 665 units in three dimensions.
    if (d >= 442368) return;
    StartPickupEffect(7309 * 256, -944 * 256, -3864 * 256, 0, -4096, 4096, i, 1);
}

void ShowDoor() {
    const int32_t du = kDoorFrames[CourseObjects.DoorStep][0] * TEXEL,
                  dv = kDoorFrames[CourseObjects.DoorStep][1] * TEXEL;
    auto frame = [&](int32_t object, const int32_t* polys, int n) {
        for (int i = 0; i < n; ++i)
            if (ScenePolygon* p = ObjectPolygon(object, polys[i]))
                for (auto& uv : p->texCoords) {
                    // The mask reduces a coordinate to its place in a 64-texel cell, so the frame
                    // can be set from whichever frame was shown before. A v of 150 texels becomes
                    // 22, and step 1 puts it at 214.
                    uv[0] = (uv[0] & (64 * TEXEL - 1)) + du;
                    uv[1] = (uv[1] & (64 * TEXEL - 1)) + dv;
                }
    };
    frame(788, kDoorPolys788, 8);
    frame(789, kDoorPolys789, 8);
}

void StepDoor() {
    int32_t& step = CourseObjects.DoorStep;
    Player* near = nullptr;
    Player* last = nullptr;
    for (int32_t i = 0; i < RACERCOUNT && i < PLAYERS; ++i) {
        Player* r = RacerTable[i];
        last = r;
        // A reach of about 1086 units on the ground; height is not tested. The first racer found
        // is enough.
        if (Square((r->x >> 12) + 7130) + Square((r->z >> 12) - 3514) < 1179648) {
            near = r;
            break;
        }
    }
    const int32_t old = step;
    if (near != nullptr) {
        if (step < 3) step += 1;
        // The sound starts as the door leaves an end position, so a door that turns back halfway
        // stays silent. With nobody near, the last racer looked at carries the closing sound.
        if (old == 0 && step != 0) near->sound = 33;
    } else {
        if (step > 0) step -= 1;
        if (old == 3 && step != 3 && last != nullptr) last->sound = 33;
    }
    if (step != old) ShowDoor();
}

// --- ruin --------------------------------------------------------------------------------------

void StepBarrier(int32_t g) {
    int32_t& count = CourseObjects.BarrierCount[g];
    // The opening call falls through and counts to 2 at once. Later calls need no gate test, as
    // the count runs on by itself to 150.
    if (count == 0 && RingGateOpen(g)) count = 1;
    if (count < 1 || count >= 150) return;
    count += 1;
    if (count == 50) PlaySfx(SFX_BONUS_BARRIER, 0, 0, 0);
    if (count >= 51 && count <= 119) {
        const int32_t s = kBarrierStep[g];
        VisObjRecord* p[4];
        for (int i = 0; i < 4; ++i) p[i] = CourseObject(kBarrierPieces[g][i]);
        // Pieces 0 and 3 turn about X and pieces 1 and 2 about Z, in opposite directions within a
        // pair.
        if (p[0]) p[0]->angleX = static_cast<int16_t>(WrapAngle(p[0]->angleX - s));
        if (p[1]) p[1]->angleZ = static_cast<int16_t>(WrapAngle(p[1]->angleZ + s));
        if (p[2]) p[2]->angleZ = static_cast<int16_t>(WrapAngle(p[2]->angleZ - s));
        if (p[3]) p[3]->angleX = static_cast<int16_t>(WrapAngle(p[3]->angleX + s));
        if (count > 85) {
            // The pieces speed up as k runs from 1 to 34, rising 595 units in all and moving 289
            // outward.
            const int32_t k = count - 85;
            for (VisObjRecord* o : p)
                if (o) o->pivotY += k;
            if (p[0]) p[0]->pivotZ -= k / 2;
            if (p[1]) p[1]->pivotX -= k / 2;
            if (p[2]) p[2]->pivotX += k / 2;
            if (p[3]) p[3]->pivotZ += k / 2;
        }
    }
    // The pieces are hidden one call after the last movement.
    if (count == 120)
        for (int32_t piece : kBarrierPieces[g]) HideObject(piece);
}

} // namespace

// --- set-ups -------------------------------------------------------------------------------------

void SetupIsland() {
    SetupCommon(1);
    // Swapping corners 0 with 2 and 1 with 3 turns the texture of these two polygons by half a
    // turn.
    for (int32_t poly : {12, 54})
        if (ScenePolygon* p = ObjectPolygon(426, poly))
            for (int k = 0; k < 2; ++k)
                for (int a = 0; a < 2; ++a) std::swap(p->texCoords[k][a], p->texCoords[k + 2][a]);
}

void SetupCity() {
    SetupCommon(2);
    CourseObjectBlock& c = CourseObjects;
    for (int which = 0; which < 2; ++which) {
        // A knocked object keeps its last tumbling angles, so they are cleared for the new race.
        if (VisObjRecord* o = CourseObject(kKnockObjects[which])) o->angleX = o->angleY = o->angleZ = 0;
        c.KnockState[which] = 0;
    }
    // Reels A, B and C are polygons 120, 121 and 119 of the machine; A and B face the other way.
    const int32_t polys[3] = {120, 121, 119};
    for (int i = 0; i < 3; ++i) {
        ScenePolygon* p = ObjectPolygon(696, polys[i]);
        c.ReelPolys[i] = p;
        c.ReelPos[i] = 64 * TEXEL;
        c.ReelSpeed[i] = 0;
        if (p == nullptr) continue;
        p->tpage = 8;
        const int32_t lo = 64 * TEXEL, hi = 95 * TEXEL + TEXEL_END;
        // Reel C gets its u edges the other way round from A and B, as it faces the opposite way.
        const int32_t outer = i == 2 ? lo : hi, inner = i == 2 ? hi : lo;
        p->texCoords[0][0] = p->texCoords[3][0] = outer;
        p->texCoords[1][0] = p->texCoords[2][0] = inner;
    }
    c.ReelCounter = 0;
    c.ReelDone = 0;
}

void SetupFactory() {
    SetupCommon(3);
    CourseObjectBlock& c = CourseObjects;
    for (int k = 0; k < FACTORYCRATES; ++k) c.CrateFlags[k] = c.CratePhase[k] = 0;
    c.DoorStep = 0;
    c.EmeraldLaunch[0] = c.EmeraldLaunch[1] = 0;
    c.EmeraldLift[0] = c.EmeraldLift[1] = 0;
}

void SetupRuin() {
    SetupCommon(4);
    const int32_t page = TPageRoles[TPAGEROLE_EFFECTS];
    // The fourth corner repeats the third, which maps the texture as a triangle.
    const int32_t a[4][2] = {{0, 255 * TEXEL + TEXEL_END},
                             {31 * TEXEL + TEXEL_END, 248 * TEXEL},
                             {0, 240 * TEXEL},
                             {0, 240 * TEXEL}};
    const int32_t b[4][2] = {{79 * TEXEL + TEXEL_END, 255 * TEXEL + TEXEL_END},
                             {48 * TEXEL, 248 * TEXEL},
                             {79 * TEXEL + TEXEL_END, 240 * TEXEL},
                             {79 * TEXEL + TEXEL_END, 240 * TEXEL}};
    if (ScenePolygon* p = ObjectPolygon(797, 0)) {
        p->tpage = static_cast<uint8_t>(page);
        SetTexels(p, a);
    }
    if (ScenePolygon* p = ObjectPolygon(1006, 0)) {
        p->tpage = static_cast<uint8_t>(page);
        SetTexels(p, b);
    }
    // StepBarrier turns the pieces from their present angles, so they have to start from 0.
    for (const auto& pieces : kBarrierPieces)
        for (int32_t piece : pieces)
            if (VisObjRecord* o = CourseObject(piece)) o->angleX = o->angleY = o->angleZ = 0;
}

void SetupEmerald() {
    SetupCommon(5);
}

// --- logic ---------------------------------------------------------------------------------------

void IslandLogic(int32_t triggers) {
    LogicStart(1, triggers);
    LogicEnd(1, AnimateIslandTextures);
}

void CityLogic(int32_t triggers) {
    LogicStart(2, triggers);
    for (int32_t i = 0; i < PLAYERS; ++i) {
        Player& r = *RacerTable[i];
        if (r.wallBounce == 0) continue;
        r.sound = 24;
        // A bounce of 2 knocks object A and 1 knocks B; any other nonzero value just makes the
        // sound.
        if (r.wallBounce == 2) KnockObject(0, r);
        if (r.wallBounce == 1) KnockObject(1, r);
    }
    // Moving after the racer loop lets an object hit in this call start at once.
    MoveKnockedObject(0);
    MoveKnockedObject(1);
    LogicEnd(2, AnimateCityTextures);
}

void FactoryLogic(int32_t triggers) {
    LogicStart(3, triggers);
    for (int32_t i = 0; i < RACERCOUNT && i < PLAYERS; ++i) {
        Player& r = *RacerTable[i];
        if (r.wallBounce == 0) continue;
        r.sound = 24;
        LaunchCrate(r);
    }
    // Crates launched above make their first move in the same call.
    UpdateCrates();
    StepEmeraldLaunch(0);
    StepEmeraldLaunch(1);
    const CourseObjectBlock& c = CourseObjects;
    // Once a launch has reached 50 its count does not fall back, so the steam goes on until the
    // next set-up.
    if ((c.EmeraldLaunch[0] >= 50 || c.EmeraldLaunch[1] >= 50) && RaceCounters[CYCLE4] == 0) EmitSteam();
    if (GameMode != MODE_TIMEATTACK) DispenseRing();
    // The door moves one step on a single value of the counter, so its picture does not change on
    // every call.
    if (RaceCounters[CYCLE3] == 1) StepDoor();
    LogicEnd(3, AnimateFactoryTextures);
}

void RuinLogic(int32_t triggers) {
    LogicStart(4, triggers);
    StepBarrier(0);
    StepBarrier(1);
    LogicEnd(4, AnimateRuinTextures);
}

void EmeraldLogic(int32_t triggers) {
    LogicStart(5, triggers);
    LogicEnd(5, AnimateEmeraldTextures);
}

// --- phases --------------------------------------------------------------------------------------

void IslandPhases() {
    ShowItemPhases(1);
    int32_t& a = CourseObjects.IslandAngle;
    a += 819;
    // Five positions about a fifth of a turn apart: 819, 1638, 2457, 3276, then 4095, which
    // becomes 0.
    if (a > 4094) a = 0;
    for (int32_t index : {600, 499})
        if (VisObjRecord* o = CourseObject(index)) o->angleY = static_cast<int16_t>(a);
}

void CityPhases() {
    ShowItemPhases(2);
}

void FactoryPhases() {
    ShowItemPhases(3);
}

void RuinPhases() {
    ShowItemPhases(4);
}

void EmeraldPhases() {
    ShowItemPhases(5);
}

// --- reels and crates ----------------------------------------------------------------------------

void SpinReels() {
    CourseObjectBlock& c = CourseObjects;
    c.ReelCounter += 1;
    // Bits 1, 2 and 4 mark reels that have stopped. All three together make 7, which is turned
    // into 8 for the pause before the next spin.
    if (c.ReelDone != 8) {
        // The reels start and stop 30 calls apart, counted by ReelCounter.
        const int32_t start[3] = {1, 31, 61}, decision[3] = {150, 180, 210};
        for (int i = 0; i < 3; ++i) {
            const int32_t bit = 1 << i;
            if ((c.ReelDone & bit) || c.ReelCounter < start[i]) continue;
            int32_t& pos = c.ReelPos[i];
            int32_t& speed = c.ReelSpeed[i];
            if (c.ReelCounter < decision[i]) {
                // A reel gains half a texel a call, up to 6 texels.
                speed = speed + 0x8000 > 0x60000 ? 0x60000 : speed + 0x8000;
            } else if (c.ReelCounter == decision[i]) {
                // Stops lie on whole pictures of 32 texels: a Rand value of 10000 gives (2 + 1) *
                // 32 = 96.
                c.ReelStop[i] = (Rand() / 4682 + 1) * 32 * TEXEL;
            } else if (c.ReelStop[i] >= pos && c.ReelStop[i] <= pos + speed) {
                // The stop lies within the coming step, so the reel is set exactly on it and
                // cannot run past.
                pos = c.ReelStop[i];
                c.ReelDone |= bit;
                continue;
            }
            pos += speed;
            // 224 itself is kept, since it is a possible stop.
            if (pos > 224 * TEXEL) pos -= 224 * TEXEL;
        }
        if (c.ReelDone == 7) {
            c.ReelDone = 8;
            c.ReelCounter = 0;
        }
    } else if (c.ReelCounter > 90) {
        // The positions are kept, so the next spin starts from the pictures now shown.
        c.ReelSpeed[0] = c.ReelSpeed[1] = c.ReelSpeed[2] = 0;
        c.ReelCounter = 0;
        c.ReelDone = 0;
    }
    ShowReels();
}

void UpdateCrates() {
    for (int32_t k = 0; k < FACTORYCRATES; ++k) {
        VisObjRecord* o = Crate(k);
        // Crates that were not launched keep angleX 0 and stay where the course placed them.
        if (o != nullptr && o->angleX != 0) UpdateCrate(k, *o);
    }
}

void UpdateCourseObjects() {
    plat::LogCall("UpdateCourseObjects");
    switch (Course) {
    case COURSE_ISLAND:
        IslandLogic(1);
        break;
    case COURSE_CITY:
        CityLogic(1);
        break;
    case COURSE_FACTORY:
        FactoryLogic(1);
        break;
    case COURSE_RUIN:
        RuinLogic(1);
        break;
    case COURSE_EMERALD:
        EmeraldLogic(1);
        break;
    default:
        break;
    }
}

void AnimateCourseObjects() {
    plat::LogCall("AnimateCourseObjects");
    // The phases step first so that the course shows this call's values.
    StepCoursePhases();
    switch (Course) {
    case COURSE_ISLAND:
        IslandPhases();
        break;
    case COURSE_CITY:
        CityPhases();
        break;
    case COURSE_FACTORY:
        FactoryPhases();
        break;
    case COURSE_RUIN:
        RuinPhases();
        break;
    case COURSE_EMERALD:
        EmeraldPhases();
        break;
    default:
        break;
    }
}

void AnimateIslandTextures() {
    StepAnimRow(1);
    StepAnimRow(2);
    ApplyAnimRows();
}

void AnimateCityTextures() {
    // The reels set their own texels, apart from the animation rows applied below.
    SpinReels();
    for (int32_t row = 3; row <= 6; ++row) StepAnimRow(row);
    ApplyAnimRows();
}

void AnimateFactoryTextures() {
    for (int32_t row = 8; row <= 11; ++row) StepAnimRow(row);
    ApplyAnimRows();
}

void AnimateRuinTextures() {
    StepAnimRow(7);
    ApplyAnimRows();
}

// Empty because course 5 has no rows of its own; LogicEnd still needs a function to call.
void AnimateEmeraldTextures() {}
