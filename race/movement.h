// Pad-driven racer movement: special moves, spin dash, jumps, springs, steering, grip and drag.
#pragma once
#include <cstdint>

#include "race/race_state.h"

// One frame of pad-driven motion; collision with the course follows in StepRacerPhysics.
void MovePlayerRacer(Player* r, uint16_t pad);
// Sets the horizontal velocity of a jump launch of power p and returns its vertical speed.
int32_t JumpImpulse(Player* r, int32_t power);
// Launches the racer from a spring or booster floor under it; 1 when it did.
int32_t SpringFloor(Player* r);
// Pad-driven motion on a track section.
void PadStripMove(Player* r, uint16_t pad);
