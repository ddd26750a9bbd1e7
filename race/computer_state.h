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

extern int32_t OvertakeLane;  // signed lane offset of a racer closing on another
extern int32_t OvertakeCount; // uses left before the overtake side changes
extern int32_t StartNode;     // route-0 node of the start grid
extern uint16_t BaseSkill;    // the race's skill, 32..200
extern uint16_t CurrentSkill; // the skill in force after the rubber band
extern int32_t StartDelay;    // frames of raw character acceleration after the start
extern int32_t BandLow, BandHigh, BandScale, RubberRange; // course constants of the rubber band
// Route steps of the current skill, shared by every computer racer.
extern int32_t AIStepNormal, AIStepBack, AIStepThreshold, AIStepMax;
