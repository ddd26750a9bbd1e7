// The program's own words: the window and start-up values, the game flow's results, the frame
// clock and the error text; and the reset of every global the core headers declare.
#pragma once
#include <cstdint>

#include "platform/os/window.h"

constexpr int LASTERRORTEXT_SIZE = 256;

struct ReplayResultRecord {
    int32_t LapTimes[3];
    int32_t RaceTotal;
    int32_t laps;
    int32_t position;
};

// From process start, put back by a reset.
struct AppState {
    // Start-up.
    plat::WindowHandle GameWindow = nullptr;
    plat::WindowHandle hWndMain = nullptr; // the window the display framework works on
    int32_t TickRate = 30;
    int32_t TextureMemoryClass = 8;
    int32_t LevelLoaded = 0;

    // Game flow.
    int32_t MirrorMode = 0;
    int32_t HostSimulates = 0;
    int32_t SettingsWriteReported = 0; // 1 once a failed settings write was reported
    int32_t GhostResult = 0;           // 0 no ghost raced, 1 not beaten, 2 beaten
    int32_t NetworkResults = 0;        // 1 after a network race
    ReplayResultRecord ReplayResultSave = {};

    // Frames and the race loop.
    uint32_t FrameStartTime = 0;
    int32_t TotalFrames = 0;
    plat::WindowMessage AppMsg = {}; // its padding too is zero, as a process starts it

    // Errors.
    char LastErrorText[LASTERRORTEXT_SIZE] = {};
    int32_t QuitAppDone = 0;
};
extern AppState appState;

// Kept by a reset on purpose: the program instance start-up hands over once, which the input
// system opened again after a reset needs.
struct AppKeptState {
    void* AppInstance = nullptr;
};
extern AppKeptState appKeptState;

inline constexpr auto& GameWindow = appState.GameWindow;
inline constexpr auto& hWndMain = appState.hWndMain;
inline constexpr auto& AppInstance = appKeptState.AppInstance;
inline constexpr auto& TickRate = appState.TickRate;
inline constexpr auto& TextureMemoryClass = appState.TextureMemoryClass;
inline constexpr auto& LevelLoaded = appState.LevelLoaded;
inline constexpr auto& MirrorMode = appState.MirrorMode;
inline constexpr auto& HostSimulates = appState.HostSimulates;
inline constexpr auto& SettingsWriteReported = appState.SettingsWriteReported;
inline constexpr auto& GhostResult = appState.GhostResult;
inline constexpr auto& NetworkResults = appState.NetworkResults;
// The results screens know NetworkResults by this name.
inline constexpr auto& AfterNetworkRace = NetworkResults;
inline constexpr auto& ReplayResultSave = appState.ReplayResultSave;
inline constexpr auto& FrameStartTime = appState.FrameStartTime;
inline constexpr auto& TotalFrames = appState.TotalFrames;
inline constexpr auto& AppMsg = appState.AppMsg;
inline constexpr auto& LastErrorText = appState.LastErrorText;
inline constexpr auto& QuitAppDone = appState.QuitAppDone;

// Puts back to their values at process start the globals of this header and of core/settings_state,
// screen_state, pad_state, pause_state, frontend_words, sound_state, cd_state, machine_state,
// framework_state, tpage_state and batch_state.
void ResetAppState();
