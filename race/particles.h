// Racer particles, footprints and the time-attack track glitter.
#pragma once
#include "race/particle_state.h"

void EmitTrackParticles();
void EmitRacerParticles(Player* r, int withSparkles);
void EmitFootprints();
void PlaceFootprint(int racer, int foot);
// Moves the live particles of the ring one frame.
void UpdateRacerParticles();
// The slot the next racer particle takes; advances RaceCounters[PARTICLESLOT], which wraps to 0
// once it reaches 60 so that slots 60..63 stay free for the homing shots.
RacerParticle& NextRacerParticle();
// Frees the 80 footprints and the 64 racer particle slots.
void FreeRacerParticles();
