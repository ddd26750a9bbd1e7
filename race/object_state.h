// The course objects during a race: homing shots, flying rings, warp trails, shadows, balloons, the
// texture animation and the gates.
#pragma once
#include <cstdint>

#include "race/racer_state.h"

struct RacerParticle;
struct ScenePolygon;

// Homing shots of characters 4 and 8: frames left (0 free), the target and the shot's particle,
// which is RacerParticles[HOMINGSHOT_FIRSTSLOT + slot].
struct HomingShotRecord {
    int32_t frames;
    Player* target;
    RacerParticle* particle;
};
constexpr int HOMINGSHOTS = 4;
constexpr int HOMINGSHOT_FIRSTSLOT = 60;

// A ring flying to a racer: 24.8 position and velocity, frames left (0 free) and the racer it flies
// to. A ring with anyShield set is delivered whatever the racer's shield.
struct PickupEffectRecord {
    int32_t x, y, z;
    int32_t vx, vy, vz;
    int32_t life;
    int32_t target;    // racer index
    int32_t anyShield; // 1: delivered without a shield
};
constexpr int PICKUPEFFECTS = 32;

// The warp trail of a racer, newest first, in whole world units with the height upward.
struct TrailPoint {
    int32_t x, height, z;
};
constexpr int TRAILPOINTS = 16;

// A shadow square on the ground: four corners of (x, height, z), whole units.
struct ItemQuad {
    int32_t corner[4][3];
};
constexpr int ITEMQUADS = 10; // [0..4] tokens, [5] and [6] special pick-ups, [7..9] capsules

// Balloon hunt: the 17 balloons, their shadows and what each racer collected.
struct BalloonRecord {
    int32_t x, height, z; // whole world units, height upward
    int32_t active;       // 95 standing, -1 taken or not in this race
    int32_t red, green, blue;
    ItemQuad* quad;
};
constexpr int BALLOONS = 17;
constexpr int BALLOON_STANDING = 95;
constexpr int COLLECTEDBALLOONS = 5;

// Texture animation: polygons that show a strip of frames, with their texture coordinates relative
// to the rectangle they were found in, and the rows of frames that move them.
struct AnimPolyRecord {
    ScenePolygon* polygon;
    int32_t uv[4][2]; // 16.16 texels
    int32_t row;      // AnimRows index, -1 for gate panels and doors
};
struct AnimRowRecord {
    int32_t position;  // entry of the sequence
    int32_t length;    // entries in the sequence
    int32_t countdown; // frames to the next step
    int32_t period;
    int32_t page;               // texture page the row's polygons show
    int32_t currentU, currentV; // 16.16
    int32_t changed;            // 1 in a frame in which the row stepped
};
constexpr int ANIMPOLY_CAPACITY = 1024;
constexpr int ANIMROWS = 12;
// The rows at program start: position, length, countdown, period, page (row 0's is set by the
// course set-up), u, v, changed.
inline constexpr AnimRowRecord AnimRowStart[ANIMROWS] = {
    {0, 8, 0, 1, 0, 0, 0, 0},  {0, 8, 0, 1, 0, 0, 0, 0}, {0, 8, 1, 1, 12, 0, 0, 0},
    {0, 10, 0, 1, 8, 0, 0, 0}, {0, 6, 0, 1, 8, 0, 0, 0}, {0, 6, 0, 1, 8, 0, 0, 0},
    {0, 10, 1, 1, 8, 0, 0, 0}, {0, 8, 1, 0, 4, 0, 0, 0}, {0, 16, 1, 0, 14, 0, 0, 0},
    {0, 2, 0, 4, 2, 0, 0, 0},  {0, 8, 0, 1, 2, 0, 0, 0}, {0, 14, 0, 1, 3, 0, 0, 0},
};

struct GateDoorRecord {
    int32_t firstPanel, panelCount;
    int32_t firstDoor, doorCount;
};
constexpr int GATEDOORS = 3;

// The working state of the course objects during a race, zeroed by the race set-up.
constexpr int FACTORYCRATES = 46;
struct CourseObjectBlock {
    int32_t CapsulePhase[3];
    int32_t CapsuleSpin[3]; // per-frame increment: 64 at rest, 256 after a hit
    int32_t TokenAngle, SpecialAngle;
    int32_t WarpPhase; // 13-bit
    int32_t WarpBaseHeight;
    int32_t GateState[GATEDOORS];
    int32_t IslandAngle;
    // City: the three fruit-machine reels and the two objects a racer can knock flying.
    int32_t ReelPos[3], ReelSpeed[3], ReelStop[3]; // 16.16 texels
    int32_t ReelCounter, ReelDone;
    ScenePolygon* ReelPolys[3];
    int32_t KnockState[2];
    int32_t KnockPos[2][2];  // x, z in 20.12
    int32_t KnockVel[2][3];  // vx, vy, vz
    int32_t KnockSpin[2][3]; // angle steps
    int32_t KnockBounces[2];
    // Factory: crates, the automatic door and the two emerald launches.
    int32_t CrateFlags[FACTORYCRATES]; // bit 0 ground tested, bit 1 on solid ground
    int32_t CratePhase[FACTORYCRATES];
    int32_t CratePos[FACTORYCRATES][3]; // 24.8
    int32_t CrateVel[FACTORYCRATES][3];
    int32_t CrateSpin[FACTORYCRATES][2];
    int32_t DoorStep;
    int32_t EmeraldLaunch[2];
    int32_t EmeraldLift[2];
    // Ruin: the two barriers that break apart when their gates open.
    int32_t BarrierCount[2];
};

// From process start, put back by a reset.
struct ObjectState {
    HomingShotRecord HomingShots[HOMINGSHOTS] = {};
    int32_t HomingShotNext = 0; // the slot the next shot takes
    PickupEffectRecord PickupEffects[PICKUPEFFECTS] = {};
    TrailPoint TrailPoints[PLAYERS][TRAILPOINTS] = {};
    ItemQuad ItemQuads[ITEMQUADS] = {};

    // Balloon hunt.
    BalloonRecord Balloons[BALLOONS] = {};
    ItemQuad BalloonQuads[BALLOONS] = {};
    int32_t CollectedBalloons[PLAYERS][COLLECTEDBALLOONS] = {};

    // Texture animation and the gates.
    AnimPolyRecord AnimPolys[ANIMPOLY_CAPACITY] = {};
    int32_t AnimPolyCount = 0; // row records that the per-frame step visits
    int32_t GatePolyCount = 0; // gate records collected behind them
    AnimRowRecord AnimRows[ANIMROWS] = {
        AnimRowStart[0], AnimRowStart[1], AnimRowStart[2],  AnimRowStart[3],
        AnimRowStart[4], AnimRowStart[5], AnimRowStart[6],  AnimRowStart[7],
        AnimRowStart[8], AnimRowStart[9], AnimRowStart[10], AnimRowStart[11],
    };
    GateDoorRecord GateDoorRecords[GATEDOORS] = {};
};
extern ObjectState objectState;

// What a race sets up: put back by every new race (ResetRaceState) and by a reset.
struct ObjectRunState {
    int32_t OtherTokenCount = 0; // tokens taken by human racers other than racer 0
    CourseObjectBlock CourseObjects = {};
    int32_t TriggerObject = -1; // the course object of the last trigger found, -1 none
};
extern ObjectRunState objectRunState;

inline constexpr auto& HomingShots = objectState.HomingShots;
inline constexpr auto& HomingShotNext = objectState.HomingShotNext;
inline constexpr auto& PickupEffects = objectState.PickupEffects;
inline constexpr auto& TrailPoints = objectState.TrailPoints;
inline constexpr auto& ItemQuads = objectState.ItemQuads;
inline constexpr auto& Balloons = objectState.Balloons;
inline constexpr auto& BalloonQuads = objectState.BalloonQuads;
inline constexpr auto& CollectedBalloons = objectState.CollectedBalloons;
inline constexpr auto& OtherTokenCount = objectRunState.OtherTokenCount;
inline constexpr auto& AnimPolys = objectState.AnimPolys;
inline constexpr auto& AnimPolyCount = objectState.AnimPolyCount;
inline constexpr auto& GatePolyCount = objectState.GatePolyCount;
inline constexpr auto& AnimRows = objectState.AnimRows;
inline constexpr auto& GateDoorRecords = objectState.GateDoorRecords;
inline constexpr auto& CourseObjects = objectRunState.CourseObjects;
inline constexpr auto& TriggerObject = objectRunState.TriggerObject;
