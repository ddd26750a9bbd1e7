#include "race/computer.h"

#include "platform/calllog.h"

void CollideRacers(Player*, Player*) {
    // Not yet built: racer against racer.
    plat::LogCall("CollideRacers");
}

void StepRivalRacer() {
    // Not yet built: the rival of a two-racer race.
    plat::LogCall("StepRivalRacer");
}

void StepComputerRacers() {
    // Not yet built: the four computer racers.
    plat::LogCall("StepComputerRacers");
}
