// Globals of the application shell itself: start-up, shutdown, the game flow between screens and the
// renderer chooser. The state the lower layers share is in the state headers of core/.
#pragma once
#include <cstdint>

#include "platform/devices/display.h"

// The shell's state from process start, put back by a reset.
struct ShellState {
    // Start-up.
    int32_t CPUSPEED = 0; // estimated processor clock in Hz
    int32_t AppActive = 0;
    const char* AppCommandLine = "";
    int32_t AppShowCommand = 0;

    // Shutdown.
    int32_t EarlyExit = 0; // 1 while the renderer chooser runs
    int32_t ShutDownDone = 0;

    // Game flow.
    // 1 once the run setting that opens the network lobby first has taken the flow there.
    int32_t LobbyOpenedFirst = 0;
    int32_t HiddenRacePlace = 0;
    int32_t SavedViewCount = 1;
    int32_t FlowPlayerCount = 0; // players of the last multiplayer join

    // Sound effects.
    int32_t SavedSfxVolume = 8;

    // The renderer chooser.
    int32_t SavedViewSize = 4;
    // Its own display while it runs, and its work words: the entry under the cursor (0 software,
    // 1 3D device), the cursor frame's y and the y it moves to, in 640 x 480 units.
    plat::Display* ChooserDD = nullptr;
    plat::Surface* ChooserFront = nullptr;
    plat::Surface* ChooserBack = nullptr;
    int32_t ChooserChoice = 1;
    int32_t ChooserCursorY = 368;
    int32_t ChooserTargetY = 368;
};
extern ShellState shellState;

inline constexpr auto& CPUSPEED = shellState.CPUSPEED;
inline constexpr auto& AppActive = shellState.AppActive;
inline constexpr auto& AppCommandLine = shellState.AppCommandLine;
inline constexpr auto& AppShowCommand = shellState.AppShowCommand;
inline constexpr auto& EarlyExit = shellState.EarlyExit;
inline constexpr auto& ShutDownDone = shellState.ShutDownDone;
inline constexpr auto& LobbyOpenedFirst = shellState.LobbyOpenedFirst;
inline constexpr auto& HiddenRacePlace = shellState.HiddenRacePlace;
inline constexpr auto& SavedViewCount = shellState.SavedViewCount;
inline constexpr auto& FlowPlayerCount = shellState.FlowPlayerCount;
inline constexpr auto& SavedSfxVolume = shellState.SavedSfxVolume;
inline constexpr auto& SavedViewSize = shellState.SavedViewSize;
inline constexpr auto& ChooserDD = shellState.ChooserDD;
inline constexpr auto& ChooserFront = shellState.ChooserFront;
inline constexpr auto& ChooserBack = shellState.ChooserBack;
inline constexpr auto& ChooserChoice = shellState.ChooserChoice;
inline constexpr auto& ChooserCursorY = shellState.ChooserCursorY;
inline constexpr auto& ChooserTargetY = shellState.ChooserTargetY;

// Puts the shell's start-up, flow and shutdown state, and the shared state of the core/ state
// headers (ResetAppState), back to its values at process start.
void ResetShellState();
// Puts the whole game back to its state at process start: stops the message thread and closes the
// network session, closes the devices left open (CD, sound and its effects, input) the way the game
// closes them, while the backend they were opened on is still there, frees the texture pages and
// palette tables, then resets every subsystem's state in turn (low-level tables, shell and
// settings, front end, race, data with the course tables on their own blocks, raster, scene,
// network).
void ResetGameState();
