#include "race/racer_sounds.h"

#include "race/nearest.h"

void UpdateRacerSounds() {
    PlayPendingSounds();
    // Not yet built: the looped character sounds.
}

void StopFlySound() {
    // Not yet built: stopping the flight sound.
}
