// Rings, pickups and the flying ring effects.
#pragma once

void UpdateRacerParticles();
void CheckPickups();
void UpdatePickupEffects();
