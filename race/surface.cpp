#include "race/surface.h"

#include "platform/calllog.h"

void CheckRacerSurface(Player*) {
    // Not yet built: the surface test.
    plat::LogCall("CheckRacerSurface");
}

void UpdateRacerWater(Player*) {
    // Not yet built: the water behaviour.
    plat::LogCall("UpdateRacerWater");
}

void ApplyItemCapsule(Player*) {
    // Not yet built: the item capsule.
    plat::LogCall("ApplyItemCapsule");
}

void UpdateHomingShots() {
    // Not yet built: the homing shots in flight.
    plat::LogCall("UpdateHomingShots");
}
