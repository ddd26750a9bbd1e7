// Rings, pickups and the flying ring effects.
#pragma once

void CheckPickups();
void UpdatePickupEffects();
// Frees the 32 flying ring effects and clears the four sparkle requests.
void FreePickupEffects();
