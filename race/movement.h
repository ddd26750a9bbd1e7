// Pad-driven racer movement: special moves, spin dash, jumps, springs, steering, grip and drag.
#pragma once
#include <cstdint>

#include "race/racer_state.h"

// One frame of pad-driven motion; collision with the course follows in StepRacerPhysics.
void MovePlayerRacer(Player* r, uint16_t pad);
// Stores speeds along and across a heading (sine s, cosine c, in 4096ths) as the racer's velocity
// and moves the racer by it.
void StoreHeadingSpeeds(Player* r, int64_t forward, int64_t side, int64_t s, int64_t c);
// Sets the horizontal velocity of a jump launch of power p and returns its vertical speed.
int32_t JumpImpulse(Player* r, int32_t power);
// Launches the racer from a spring or booster floor under it; 1 when it did.
int32_t SpringFloor(Player* r);
// Pad-driven motion on a track section.
void PadStripMove(Player* r, uint16_t pad);
