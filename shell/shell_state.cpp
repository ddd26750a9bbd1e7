#include "shell/shell_state.h"

#include "core/app_state.h"
#include "core/cd_state.h"
#include "core/cdaudio.h"
#include "core/core_state.h"
#include "core/input_devices.h"
#include "data/data_state.h"
#include "frontend/frontend_state.h"
#include "net/net_state.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "race/sound.h"
#include "raster/palette.h"
#include "raster/polygon_tables.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"
#include "scene/scene_state.h"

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
    AppCommandLine = "";
    AppShowCommand = 0;
    EarlyExit = 0;
    ShutDownDone = 0;
    LobbyOpenedFirst = 0;
    HiddenRacePlace = 0;
    SavedViewCount = 1;
    FlowPlayerCount = 0;
    SavedSfxVolume = 8;
    SavedViewSize = 4;
    ChooserDD = nullptr;
    ChooserFront = nullptr;
    ChooserBack = nullptr;
    ChooserChoice = 1;
    ChooserCursorY = ChooserTargetY = 368;
}

void ResetGameState() {
    if (MciDeviceId) CloseCDDevice();
    CloseDirectSound();
    CloseDirectInput();
    FreeSoftTPages();
    FreePaletteTables();
    ResetCoreState();
    ResetShellState();
    ResetFrontEndState();
    ResetRaceState();
    ResetRaceProgramState();
    ResetDataState();
    ResetRasterState();
    ResetPolygonTables();
    ResetSceneState();
    ResetNetState();
}
