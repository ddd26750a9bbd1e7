// Water and ice under a racer, and the item capsules.
#pragma once
#include "race/race_state.h"

void CheckRacerSurface(Player* r);
void UpdateRacerWater(Player* r);
void ApplyItemCapsule(Player* r);
void UpdateHomingShots();
