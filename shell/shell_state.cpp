#include "shell/shell_state.h"

#include "core/app_state.h"
#include "core/cd_state.h"
#include "core/cdaudio.h"
#include "core/core_state.h"
#include "core/input_devices.h"
#include "core/start_values.h"
#include "data/data_state.h"
#include "frontend/frontend_state.h"
#include "net/net.h"
#include "net/net_state.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "race/sound.h"
#include "raster/palette.h"
#include "raster/polygon_tables.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"
#include "scene/scene_state.h"

constinit ShellState shellState;

void ResetShellState() {
    ResetAppState();
    ResetToStart(shellState);
}

void ResetGameState() {
    // The message thread first: it waits on the network's events and writes what it receives into
    // the network state, which the reset closes and remakes. Then the session, the way the results
    // close it: its player signals MsgTrig on every message that arrives, and an event closed under
    // an open session would be written after it was freed.
    if (hMsgThreadHandle) DestroyThread();
    if (lpDirectPlay3A) {
        CloseSession();
        ReleaseDirectPlay();
    }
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
