/*
 * Holds the front end's shared state and its two separate resets, one for the FrontEndState words
 * and one for screensState.
 */
#include "frontend/frontend_state.h"
#include "core/frontend_words.h"
#include "core/start_values.h"

// Constant initialisation sets the start values before any dynamic initialiser can read them.
constinit FrontEndScreensState screensState;
std::unique_ptr<ProgressRecordBlock> SaveSlotBuffers[SAVESLOTS];

void SetFrontEndDefaults() {
    int32_t* f = FrontEndState;
    f[FE_PLAYERCOUNT] = 1;
    f[FE_MODEMENU] = f[FE_TIMEATTACKMENU] = f[FE_MULTIPLAYERMENU] = 0;
    // The four cursors start apart, on 0 to 3.
    for (int i = 0; i < 4; ++i) f[FE_CHARCURSORS + i] = i;
    f[FE_COURSECURSOR] = 0;
    f[FE_TENTHCHARACTER] = 0;
    f[FE_RETURNMENU] = 3; // the mode menu
    f[FE_LOADSAVECURSOR] = f[FE_RANKINGROW] = f[FE_RANKINGCHARACTER] = f[FE_LOBBYFLAGS] = 0;
    f[FE_LOBBYCHARACTER] = f[FE_LOBBYCOURSE] = f[FE_LOBBYMODE] = 0;
    for (int i = 0; i < 4; ++i) f[FE_CHOSENCHARACTERS + i] = i;
}

void ResetFrontEndState() {
    ResetToStart(screensState);
}
