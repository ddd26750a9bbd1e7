// The program's own words: the window and start-up values, the game flow's results, the frame
// clock and the error text; and the reset of every global the core headers declare.
#pragma once
#include <cstdint>

#include "platform/window.h"

// Start-up.
extern plat::WindowHandle GameWindow;
extern plat::WindowHandle hWndMain; // the window the display framework works on
extern void* AppInstance;
extern int32_t TickRate;
extern int32_t TextureMemoryClass;
extern int32_t LevelLoaded;

// Game flow.
struct ReplayResultRecord {
    int32_t LapTimes[3];
    int32_t RaceTotal;
    int32_t laps;
    int32_t position;
};
extern int32_t MirrorMode;
extern int32_t HostSimulates;
extern int32_t SettingsWriteReported; // 1 once a failed settings write was reported
extern int32_t GhostResult;           // 0 no ghost raced, 1 not beaten, 2 beaten
extern int32_t NetworkResults;        // 1 after a network race
// The results screens know NetworkResults by this name.
inline int32_t& AfterNetworkRace = NetworkResults;
extern ReplayResultRecord ReplayResultSave;

// Frames and the race loop.
extern uint32_t FrameStartTime;
extern int32_t TotalFrames;
extern plat::WindowMessage AppMsg;

// Errors.
constexpr int LASTERRORTEXT_SIZE = 256;
extern char LastErrorText[LASTERRORTEXT_SIZE];
extern int32_t QuitAppDone;

// Puts back to their values at process start the globals of this header and of core/settings_state,
// screen_state, pad_state, pause_state, frontend_words, sound_state, cd_state, machine_state,
// framework_state, tpage_state and batch_state.
void ResetAppState();
