// Racer against racer and the computer racers' frame steps.
#pragma once
#include "race/race_state.h"

void CollideRacers(Player* a, Player* b);
void StepRivalRacer();
void StepComputerRacers();
