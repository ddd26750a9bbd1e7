#include "race/pickups.h"

#include "platform/calllog.h"

void CheckPickups() {
    // Not yet built: the pickups.
    plat::LogCall("CheckPickups");
}

void UpdatePickupEffects() {
    // Not yet built: the pickup effects.
    plat::LogCall("UpdatePickupEffects");
}

void FreePickupEffects() {
    // Not yet built: the flying ring effects and the sparkle requests.
}
