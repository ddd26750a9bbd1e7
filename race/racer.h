// The racer record's start-of-race state.
#pragma once
#include "race/racer_state.h"

// Puts one racer into its start-of-race state as character c; position, angles, layer, lap times,
// race position, pad, computer-racer block and network fields are left as they are.
Player* ResetRacer(Player* r, int32_t c);
