// Racer against racer and the computer racers' frame steps.
#pragma once
#include "race/racer_state.h"

// Spheres meeting along the last step: bounce, contact sound, and the catch of tag.
void CollideRacers(Player* a, Player* b);
// Pushes two touching racers apart by their speed; positions (20.12) at the contact.
void BounceRacers(Player* a, Player* b, int32_t bx, int32_t ax, int32_t bz, int32_t az);
// Two racers on the same track section push each other apart.
void BumpRacers(Player* a, Player* b);
// The rival of a two-racer race.
void StepRivalRacer();
// The four computer racers of a five-racer race.
void StepComputerRacers();
