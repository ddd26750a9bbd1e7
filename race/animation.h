// Racer animation.
#pragma once
#include "race/race_state.h"

void SelectRacerAnimation(Player* r);
