// The race set-up and its counters: the game mode, the racer and player counts, the countdown, the
// frame cycles, the phase counters, the pad stream, the start grid, laps and positions; and the
// reset of every race table.
#pragma once
#include <cstdint>

#include "race/racer_state.h"

// --- race set-up and per-race counters ------------------------------------------------------------
// RaceCounters slots: the race type, the frame cycles (the frame number modulo 1, 2, 3, 4, 5, 6, 8,
// 16 and 32), two words only cleared, the next particle and flying-ring slots, the homing-shot count.
constexpr int RACECOUNTERS = 15;
constexpr int RACETYPE = 0;
constexpr int CYCLE1 = 1;
constexpr int CYCLE2 = 2;
constexpr int CYCLE3 = 3;
constexpr int CYCLE4 = 4;
constexpr int CYCLE5 = 5;
constexpr int CYCLE6 = 6;
constexpr int CYCLE8 = 7;
constexpr int CYCLE16 = 8;
constexpr int CYCLE32 = 9;
constexpr int RACECOUNTER_SPARE10 = 10;
constexpr int RACECOUNTER_SPARE11 = 11;
constexpr int PARTICLESLOT = 12;
constexpr int PICKUPSLOT = 13;
constexpr int HOMINGSHOTCOUNT = 14;

// RaceCounters[RACETYPE] values by game mode; the race frame tells only RACETYPE_TWORACERS apart.
constexpr int32_t RACETYPE_TWORACERS = 1;
constexpr int32_t RACETYPE_GRANDPRIX = 2;
constexpr int32_t RACETYPE_MULTIPLAYER = 3;
constexpr int32_t RACETYPE_TIMEATTACK = 4;
constexpr int32_t RACETYPE_TAG = 5;
constexpr int32_t RACETYPE_EXTRA = 6; // game modes 100..103

// GameMode values.
constexpr int32_t MODE_GRANDPRIX = 0;
constexpr int32_t MODE_MULTIPLAYER = 1; // split screen, and network races
constexpr int32_t MODE_TIMEATTACK = 2;
constexpr int32_t MODE_HIDDENINTRO = 3; // the hidden-character introduction
constexpr int32_t MODE_HIDDENRACE = 4;  // the hidden-character race that follows it

extern int32_t GameMode; // MODE_...
extern int32_t RACERCOUNT;
extern int32_t PLAYERCOUNT;
extern int32_t MultiplayerRace;
extern int32_t RacerCharacters[PLAYERS];
extern int32_t GhostCharacter;
extern int32_t Countdown;
extern int32_t StartTimer;
extern int32_t RaceEndCode;
extern int32_t PodiumCounter;
extern int32_t FinishCount;
extern int32_t TokenCount;
extern int32_t EmeraldFlags;
extern int32_t FinishOrbitAngle;
extern int32_t RaceCounters[RACECOUNTERS];
extern int32_t PhaseCounters[3];
// The three wave phases (4096ths of a turn) start where every race and menu starts them and step
// once a frame.
void ResetPhaseCounters();
void StepPhaseCounters();
extern int32_t BestLapTargets[11];
extern int32_t PadStreamLength;
extern int32_t PadRecordCount;
extern int32_t PadPlayPos;
extern int32_t DemoIndex;       // the attract demo last played, -1 none
extern int32_t SavedDifficulty; // the player's difficulty while a demo overrides it

extern int32_t GameStage; // the last stage number the game flow gave; nothing reads it

// Fixed start-grid tables: the PodiumPoints place of each racer, and per course 1..5 the start
// collision layer and heading.
constexpr int GRIDPOINTS = 5;
extern const uint8_t StartOrder[GRIDPOINTS];
extern const int32_t CourseStartTable[5][2];

// --- laps, positions and per-frame counters -------------------------------------------------------
constexpr int32_t RACE_LAPS = 3;
constexpr int32_t LAPTIME_MASK = 0xFFFFFF; // race time of a lap; bit 24 marks a record lap
constexpr int32_t LAPRECORD_MARK = 1 << 24;
constexpr int RANDOMWORD_LAST = 513; // the frame step restarts the word cursor after this word
extern int32_t RaceOrder[PLAYERS];   // racer indices by race position, first first
extern int32_t GoWaitStart;          // TotalFrames when the countdown reached 4
extern int32_t RingFrame;            // 0..15
extern int32_t ShadowFrame;          // 0..7
extern int32_t EffectFrame;          // 0..7

// Every race table back to its value at process start: the racers, modes, cameras, collision and
// effect tables, the scenery records, the computer racers' tuning and the network game as the race
// sees it (race/net_game.h). The race set-up's own reset
// (ResetRaceState) is the part each race starts from.
void ResetRaceProgramState();
