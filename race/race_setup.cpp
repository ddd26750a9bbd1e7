#include "race/race_setup.h"

#include "platform/calllog.h"

void InitLevel() {
    // Not yet built: the race set-up.
    plat::LogCall("InitLevel");
}

void ChooseWeather() {
    // Not yet built: the weather choice.
    plat::LogCall("ChooseWeather");
}

void SetGameStage(int) {
    // Not yet built: the kept stage number.
}
