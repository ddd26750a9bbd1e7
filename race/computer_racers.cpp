#include "race/computer_racers.h"

#include "platform/calllog.h"

void InitRacerSkill(int) {
    // Not yet built: the computer racers' skill.
    plat::LogCall("InitRacerSkill");
}

void InitComputerRacers() {
    // Not yet built: the computer racers' route set-up.
    plat::LogCall("InitComputerRacers");
}
