// Homing shots of characters 4 and 8: lock-on on a racer ahead, the shot's flight, its trail and
// the hit.
#pragma once
#include <cstdint>

#include "race/racer_state.h"

// Lock-on and firing; fire is the pad's jump bits for a human racer.
void LaunchHomingShot(Player* r, int32_t fire);
// Moves the shots in flight, lays their trail and resolves hits; once a frame.
void UpdateHomingShots();
// Frees the four homing-shot slots.
void FreeHomingShots();
