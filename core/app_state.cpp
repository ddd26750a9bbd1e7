/*
 * Owns the core's global state objects and puts them back to their starting values. Other code
 * reaches the fields through reference names such as GameWindow, which the headers bind to these
 * objects, so a reset shows through every name at once. ResetAppState passes over the objects with
 * Kept in their type, so those are not put back as a whole.
 */
#include "core/app_state.h"
#include "core/batch_state.h"
#include "core/cd_state.h"
#include "core/framework_state.h"
#include "core/frontend_words.h"
#include "core/machine_state.h"
#include "core/pad_state.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/sound_state.h"
#include "core/start_values.h"
#include "core/tpage_state.h"

// constinit makes the compiler reject a start value that needs code at start-up, so no other
// file's initialiser can see these objects half built.
constinit AppState appState;
constinit AppKeptState appKeptState;
constinit SettingsState settingsState;
constinit ScreenState screenState;
constinit FrontEndWordsState frontEndWordsState;
constinit PadState padState;
constinit PadKeptState padKeptState;
constinit PadRunState padRunState;
constinit PauseState pauseState;
constinit PauseRunState pauseRunState;
constinit SoundState soundState;
constinit SoundKeptState soundKeptState;
constinit CDState cdState;
constinit MachineState machineState;
constinit FrameworkState frameworkState;
constinit FrameworkKeptState frameworkKeptState;
constinit TPageState tpageState;
constinit TPageKeptState tpageKeptState;
constinit BatchState batchState;

const PadType PadTypeTemplate = {
    "Microsoft Sidewinder game pad",
    {0x0600, 0x0100, 0x0200, 0x0040, 0x0040, 0x0040, 0x0008, 0x0080, 0x0800, 0x0800},
    10};

void ResetAppState() {
    ResetToStart(appState);
    ResetToStart(settingsState);
    ResetToStart(screenState);
    ResetToStart(frontEndWordsState);
    ResetToStart(padState, padRunState);
    ResetToStart(pauseState, pauseRunState);
    ResetToStart(soundState);
    ResetToStart(cdState);
    ResetToStart(machineState);
    ResetToStart(frameworkState);
    ResetToStart(tpageState);
    ResetToStart(batchState);
    // A page's size goes with its buffer, which the page calls free.
    for (int i = 0; i < TPAGE_COUNT; ++i)
        if (!TPage[i]) TPageSize[i] = TPageSizeRecord{};
}
