// Globals of the application shell itself: start-up, shutdown, the game flow between screens and the
// renderer chooser. The state the lower layers share is in the state headers of core/.
#pragma once
#include <cstdint>

#include "platform/display.h"

// Start-up.
extern int32_t CPUSPEED; // estimated processor clock in Hz
extern int32_t AppActive;
extern const char* AppCommandLine;
extern int32_t AppShowCommand;

// Shutdown.
extern int32_t EarlyExit; // 1 while the renderer chooser runs
extern int32_t ShutDownDone;

// Game flow.
// 1 once the run setting that opens the network lobby first has taken the flow there.
extern int32_t LobbyOpenedFirst;
extern int32_t HiddenRacePlace;
extern int32_t SavedViewCount;
extern int32_t FlowPlayerCount; // players of the last multiplayer join

// Sound effects.
extern int32_t SavedSfxVolume;

// The renderer chooser.
extern int32_t SavedViewSize;
// Its own display while it runs, and its work words: the entry under the cursor (0 software,
// 1 3D device), the cursor frame's y and the y it moves to, in 640 x 480 units.
extern plat::Display* ChooserDD;
extern plat::Surface* ChooserFront;
extern plat::Surface* ChooserBack;
extern int32_t ChooserChoice;
extern int32_t ChooserCursorY;
extern int32_t ChooserTargetY;

// Puts the shell's start-up, flow and shutdown state, and the shared state of the core/ state
// headers (ResetAppState), back to its values at process start.
void ResetShellState();
// Puts the whole game back to its state at process start: closes the devices left open (CD, sound
// and its effects, input) the way the game closes them, while the backend they were opened on is
// still there, frees the texture pages and palette tables, then resets every subsystem's state in
// turn (low-level tables, shell and settings, front end, race, data with the course tables on their
// own blocks, raster, scene, network).
void ResetGameState();
