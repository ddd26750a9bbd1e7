#include "shell/shell_state.h"

int32_t CPUSPEED = 0;
int32_t AppActive = 0;
const char* AppCommandLine = "";
int32_t AppShowCommand = 0;

int32_t EarlyExit = 0;
int32_t ShutDownDone = 0;

int32_t LobbyOpenedFirst = 0;
int32_t HiddenRacePlace = 0;
int32_t SavedViewCount = 1;
int32_t FlowPlayerCount = 0;

int32_t PauseFrames = 0;

int32_t SavedSfxVolume = 8;

int32_t SavedViewSize = 4;
plat::Display* ChooserDD = nullptr;
plat::Surface* ChooserFront = nullptr;
plat::Surface* ChooserBack = nullptr;
int32_t ChooserChoice = 1;
int32_t ChooserCursorY = 368;
int32_t ChooserTargetY = 368;

void ResetShellState() {
    ResetAppState();
    CPUSPEED = 0;
    AppActive = 0;
    EarlyExit = 0;
    ShutDownDone = 0;
    LobbyOpenedFirst = 0;
    HiddenRacePlace = 0;
    SavedViewCount = 1;
    FlowPlayerCount = 0;
    PauseFrames = 0;
    SavedSfxVolume = 8;
    SavedViewSize = 4;
    ChooserDD = nullptr;
    ChooserFront = nullptr;
    ChooserBack = nullptr;
    ChooserChoice = 1;
    ChooserCursorY = ChooserTargetY = 368;
}
