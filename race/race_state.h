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

// The three wave phases (4096ths of a turn) start where every race and menu starts them and step
// once a frame.
inline constexpr int32_t PHASE_START[3] = {123, 700, 2011};
void ResetPhaseCounters();
void StepPhaseCounters();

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

// From process start, put back by a reset.
struct RaceState {
    // The race set-up and its counters.
    int32_t GameMode = 0; // MODE_...
    int32_t RACERCOUNT = 5;
    int32_t PLAYERCOUNT = 1;
    int32_t MultiplayerRace = 0;
    int32_t RacerCharacters[PLAYERS] = {0, 1, 2, 3, 4};
    int32_t GhostCharacter = 0;
    int32_t BestLapTargets[11] = {};
    int32_t PadStreamLength = 32768;
    int32_t DemoIndex = -1;      // the attract demo last played, -1 none
    int32_t SavedDifficulty = 1; // the player's difficulty while a demo overrides it
    int32_t GameStage = 0;       // the last stage number the game flow gave; nothing reads it
};
extern RaceState raceState;

// What a race sets up: put back by every new race (ResetRaceState) and by a reset.
struct RaceRunState {
    // The race's counters.
    int32_t Countdown = 0;
    int32_t StartTimer = 0;
    int32_t RaceEndCode = 0;
    int32_t PodiumCounter = 0;
    int32_t FinishCount = 0;
    int32_t TokenCount = 0;
    int32_t EmeraldFlags = 0;
    int32_t FinishOrbitAngle = 0;
    int32_t RaceCounters[RACECOUNTERS] = {};
    int32_t PhaseCounters[3] = {PHASE_START[0], PHASE_START[1], PHASE_START[2]};
    int32_t PadRecordCount = 0;
    int32_t PadPlayPos = 0;

    // Laps, positions and the per-frame counters.
    int32_t RaceOrder[PLAYERS] = {0, 1, 2, 3, 4}; // racer indices by race position, first first
    int32_t GoWaitStart = 0;                      // TotalFrames when the countdown reached 4
    int32_t RingFrame = 0;                        // 0..15
    int32_t ShadowFrame = 0;                      // 0..7
    int32_t EffectFrame = 0;                      // 0..7
};
extern RaceRunState raceRunState;

inline constexpr auto& GameMode = raceState.GameMode;
inline constexpr auto& RACERCOUNT = raceState.RACERCOUNT;
inline constexpr auto& PLAYERCOUNT = raceState.PLAYERCOUNT;
inline constexpr auto& MultiplayerRace = raceState.MultiplayerRace;
inline constexpr auto& RacerCharacters = raceState.RacerCharacters;
inline constexpr auto& GhostCharacter = raceState.GhostCharacter;
inline constexpr auto& Countdown = raceRunState.Countdown;
inline constexpr auto& StartTimer = raceRunState.StartTimer;
inline constexpr auto& RaceEndCode = raceRunState.RaceEndCode;
inline constexpr auto& PodiumCounter = raceRunState.PodiumCounter;
inline constexpr auto& FinishCount = raceRunState.FinishCount;
inline constexpr auto& TokenCount = raceRunState.TokenCount;
inline constexpr auto& EmeraldFlags = raceRunState.EmeraldFlags;
inline constexpr auto& FinishOrbitAngle = raceRunState.FinishOrbitAngle;
inline constexpr auto& RaceCounters = raceRunState.RaceCounters;
inline constexpr auto& PhaseCounters = raceRunState.PhaseCounters;
inline constexpr auto& BestLapTargets = raceState.BestLapTargets;
inline constexpr auto& PadStreamLength = raceState.PadStreamLength;
inline constexpr auto& PadRecordCount = raceRunState.PadRecordCount;
inline constexpr auto& PadPlayPos = raceRunState.PadPlayPos;
inline constexpr auto& DemoIndex = raceState.DemoIndex;
inline constexpr auto& SavedDifficulty = raceState.SavedDifficulty;
inline constexpr auto& GameStage = raceState.GameStage;
inline constexpr auto& RaceOrder = raceRunState.RaceOrder;
inline constexpr auto& GoWaitStart = raceRunState.GoWaitStart;
inline constexpr auto& RingFrame = raceRunState.RingFrame;
inline constexpr auto& ShadowFrame = raceRunState.ShadowFrame;
inline constexpr auto& EffectFrame = raceRunState.EffectFrame;

// Every race table back to its value at process start: the racers, modes, cameras, collision and
// effect tables, the scenery records, the computer racers' tuning and the network game as the race
// sees it (race/net_game.h). The race set-up's own reset
// (ResetRaceState) is the part each race starts from.
void ResetRaceProgramState();
