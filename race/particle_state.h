// The racers' particle ring, their footprints and the pick-ups' pending particle bursts.
#pragma once
#include <cstdint>

#include "race/racer_state.h"

// One sprite of the shared particle ring. Positions and velocities are 24.8 on the racer axes
// (y grows downward); the cells of an animation strip lie side by side along u.
struct RacerParticle {
    int32_t x, y, z;
    int32_t vx, vy, vz;
    int32_t gravity;    // added to vy every frame; negative rises
    uint16_t drawFlags; // 0 opaque, 0x10 half translucent, 0x20 additive
    int16_t life;       // frames left; drawn and moved while positive
    int32_t frame;      // texel offset of the current cell along the strip
    int32_t frameEnd;   // strip length; frame returns to 0 on reaching it
    int16_t framePeriod, frameTimer;
    int16_t size; // half width and height, world units
    int16_t frameStep;
    uint8_t u, v; // texel origin of the strip
    uint8_t page;
    int16_t cellSize; // texels per cell side
};
constexpr int RACERPARTICLES = 64;
constexpr int RACERPARTICLE_WRAP = 60; // the racer emitters leave slots 60..63 to the homing shots

// A footprint of a racer, in whole world units with the height upward; life 100 placed, 0 free.
struct Footprint {
    int32_t x, y, z;
    int32_t life;
};
struct FootprintCorner {
    int32_t x, y, z; // world units, height upward
};
constexpr int FOOTPRINTS_PER_RACER = 16;
constexpr int FOOTPRINTS = PLAYERS * FOOTPRINTS_PER_RACER; // racer r owns r * 16 .. r * 16 + 15

// Pending particle bursts of the pick-ups, 24.8; x 0 means none. [0] ring touched, [1] flying ring
// delivered, [2] ring come back, [3] balloon or token taken.
struct SparkleRequest {
    int32_t x, y, z;
};
constexpr int SPARKLEREQUESTS = 4;

// From process start, put back by a reset.
struct ParticleState {
    RacerParticle RacerParticles[RACERPARTICLES] = {};
    Footprint Footprints[FOOTPRINTS] = {};
    FootprintCorner FootprintCorners[FOOTPRINTS][4] = {};
    SparkleRequest SparkleRequests[SPARKLEREQUESTS] = {};
};
extern ParticleState particleState;

inline constexpr auto& RacerParticles = particleState.RacerParticles;
inline constexpr auto& Footprints = particleState.Footprints;
inline constexpr auto& FootprintCorners = particleState.FootprintCorners;
inline constexpr auto& SparkleRequests = particleState.SparkleRequests;
