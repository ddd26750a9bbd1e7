// Rings, pickups and the flying ring effects.
#pragma once
#include <cstdint>

void CheckPickups();
void UpdatePickupEffects();
// Frees the 32 flying ring effects and clears the four sparkle requests.
void FreePickupEffects();
// Starts a ring flying from (x, y, z) (24.8, y downward) to racer `target`; with anyShield it is
// delivered whatever the racer's shield. Takes the next slot in turn.
void StartPickupEffect(int32_t x, int32_t y, int32_t z, int32_t vx, int32_t vy, int32_t vz, int32_t target,
                       int32_t anyShield);
