#include "race/race_setup.h"

#include "platform/calllog.h"
#include "race/race_state.h"
#include "shell/shell_state.h"

void InitLevel() {
    // Not yet built: the race set-up. The race state that the frame loop needs starts afresh.
    plat::LogCall("InitLevel");
    Paused = PauseLatch = PauseSelection = PauseChosen = PauseNavLatch = 0;
    RaceEndCode = 0;
    Countdown = 0;
    PadRecordCount = 0;
    PadPlayPos = 0;
}

void ChooseWeather() {
    // Not yet built: the weather choice.
    plat::LogCall("ChooseWeather");
}

void SetGameStage(int) {
    // Not yet built: the kept stage number.
}
