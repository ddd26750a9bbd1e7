#include "race/pickups.h"

#include "platform/calllog.h"

void UpdateRacerParticles() {
    // Not yet built: the particle step.
    plat::LogCall("UpdateRacerParticles");
}

void CheckPickups() {
    // Not yet built: the pickups.
    plat::LogCall("CheckPickups");
}

void UpdatePickupEffects() {
    // Not yet built: the pickup effects.
    plat::LogCall("UpdatePickupEffects");
}
