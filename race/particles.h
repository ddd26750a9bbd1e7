// Racer particles, footprints and the time-attack track glitter.
#pragma once
#include "race/race_state.h"

void EmitTrackParticles();
void EmitRacerParticles(Player* r, int first);
void EmitFootprints();
// Frees the 80 footprints and the 64 racer particle slots.
void FreeRacerParticles();
