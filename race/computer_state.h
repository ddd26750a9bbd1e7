// The computer racers: route tables' sizes, overtaking, skill and the rubber band.
#pragma once
#include <cstdint>

constexpr int AIROUTES = 64;       // route entries of the route table
constexpr int AIROUTENODES = 1024; // 16-byte nodes of the node table
constexpr int AIRING = 16;         // runs in a computer racer's node ring
constexpr int AIRUNMAX = 64;       // nodes a run may hold
constexpr int AIBRANCHBLOCK = 16;  // branch records per side route, one per character
constexpr int AIBRANCHRECORD = 5;  // chance ahead, behind, in band, always, condition
constexpr uint8_t AIRING_EMPTY = 255;
constexpr int32_t AISKILL_MIN = 32;
constexpr int32_t AISKILL_MAX = 200;

// From process start, put back by a reset.
struct ComputerState {
    int32_t OvertakeLane = 48;  // signed lane offset of a racer closing on another
    int32_t OvertakeCount = 12; // uses left before the overtake side changes
    int32_t StartNode = 0;      // route-0 node of the start grid
    uint16_t BaseSkill = 80;    // the race's skill, 32..200
    uint16_t CurrentSkill = 80; // the skill in force after the rubber band
    int32_t StartDelay = 0;     // frames of raw character acceleration after the start
    // Course constants of the rubber band.
    int32_t BandLow = -3, BandHigh = 10, BandScale = 80, RubberRange = 78;
    // Route steps of the current skill, shared by every computer racer.
    int32_t AIStepNormal = 0, AIStepBack = 0, AIStepThreshold = 0, AIStepMax = 0;
};
extern ComputerState computerState;

inline constexpr auto& OvertakeLane = computerState.OvertakeLane;
inline constexpr auto& OvertakeCount = computerState.OvertakeCount;
inline constexpr auto& StartNode = computerState.StartNode;
inline constexpr auto& BaseSkill = computerState.BaseSkill;
inline constexpr auto& CurrentSkill = computerState.CurrentSkill;
inline constexpr auto& StartDelay = computerState.StartDelay;
inline constexpr auto& BandLow = computerState.BandLow;
inline constexpr auto& BandHigh = computerState.BandHigh;
inline constexpr auto& BandScale = computerState.BandScale;
inline constexpr auto& RubberRange = computerState.RubberRange;
inline constexpr auto& AIStepNormal = computerState.AIStepNormal;
inline constexpr auto& AIStepBack = computerState.AIStepBack;
inline constexpr auto& AIStepThreshold = computerState.AIStepThreshold;
inline constexpr auto& AIStepMax = computerState.AIStepMax;
