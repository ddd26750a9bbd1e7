// Water and ice under a racer, the water behaviour of each character class, the item capsules'
// prizes and the shield sprite, and the ground picture's water test.
#pragma once
#include "race/homing_shots.h"
#include "race/racer_state.h"

void CheckRacerSurface(Player* r);
void UpdateRacerWater(Player* r);
void ApplyItemCapsule(Player* r);
// 0 over water (the ground picture's transparent key) or off the ground picture, 1 over solid
// ground or on a course without a ground picture; x and z in world units.
int32_t GroundTexel(float x, float z);

// Prize codes by race position 1..5 and random byte / 13: 1 speed-up, 2 five rings, 3 ten rings,
// 4 twenty rings, 5 shield, 6 invincibility.
extern const uint8_t CapsulePrizes[5][20];
