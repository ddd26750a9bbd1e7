// Homing shots of characters 4 and 8.
#pragma once
#include <cstdint>

#include "race/race_state.h"

// Lock-on and firing; fire is the pad's jump bits for a human racer.
void LaunchHomingShot(Player* r, int32_t fire);
// Frees the four homing-shot slots.
void FreeHomingShots();
