// The end of a race.
#pragma once
#include "race/race_state.h"

void CheckRaceEnd();
