// Laps, checkpoints, race positions and the race counters.
#pragma once
#include <cstdint>

#include "race/race_state.h"

void CheckGates(Player* r);
void UpdatePositions(int racers);
void TickRaceCounters(int frames);
