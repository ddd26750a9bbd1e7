#include "race/homing_shots.h"

void LaunchHomingShot(Player* r, int32_t fire) {
    // Not yet built: homing-shot lock-on and firing.
    (void)r;
    (void)fire;
}

void FreeHomingShots() {
    // Not yet built: the homing-shot slots.
}
