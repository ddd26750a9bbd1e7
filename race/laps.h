// Laps, lap records, progress along the course, race positions and the per-frame race counters.
#pragma once
#include <cstdint>

#include "race/racer_state.h"

// Start-box sector, line crossing, lap count, lap records and the finish of one racer.
void CheckGates(Player* r);
// After a lap: re-marks the laps that equal the character's best lap; returns the lowest such lap
// number, or 0.
int32_t LapRecords(Player* r);
// The progress key of one racer a frame (racer RaceCounters[n]) and, every n frames, the race
// positions; n is RACERCOUNT.
void UpdatePositions(int32_t n);
// Advances the current lap time of every racer still racing.
void LapTimers();
// The per-frame counters. Racing (1): the race counters, random cursors, lap timers, racer sounds
// and the start countdown as well; not racing (0, the screens after a race): only the animation
// counters and FrameCounter move.
constexpr int TICK_NOT_RACING = 0, TICK_RACING = 1;
void TickRaceCounters(int racing);
