// The pause menu, the function keys and the Alt+F4 exit, which the pad read handles.
#pragma once
#include <cstdint>

// From process start, put back by a reset.
struct PauseState {
    int32_t PauseFrames = 0;
    int32_t SkipDraw = 0;
    int32_t LastResult = 0;

    // The program's exit that Alt+F4 asks for while the pads are read: set by start-up to the
    // shell's shutdown; null (the keys do nothing) until then.
    void (*QuitProgram)() = nullptr;

    // Function keys.
    int32_t FunctionKeyLatch = 1;
    int32_t GrabLatch = 1;
    int32_t GrabNumber = 1; // number of the next "grab%i.raw"
    int32_t FrameSkip = 0;  // 1 while every other race frame is left undrawn; not saved
    uint16_t TrackLightFlag = 0;
    int32_t ShowMiniMap = 1;
};
extern PauseState pauseState;

// What a race sets up: put back by every new race (ResetRaceState) and by a reset.
struct PauseRunState {
    // The pause menu.
    int32_t Paused = 0;
    int32_t PauseLatch = 0;
    int32_t PauseSelection = 0; // 0 continue, 1 restart, 2 quit, -1 leave a demo or replay
    int32_t PauseChosen = 0;
    int32_t PauseNavLatch = 0;
};
extern PauseRunState pauseRunState;

inline constexpr auto& Paused = pauseRunState.Paused;
inline constexpr auto& PauseLatch = pauseRunState.PauseLatch;
inline constexpr auto& PauseSelection = pauseRunState.PauseSelection;
inline constexpr auto& PauseChosen = pauseRunState.PauseChosen;
inline constexpr auto& PauseNavLatch = pauseRunState.PauseNavLatch;
inline constexpr auto& PauseFrames = pauseState.PauseFrames;
inline constexpr auto& SkipDraw = pauseState.SkipDraw;
inline constexpr auto& LastResult = pauseState.LastResult;
inline constexpr auto& QuitProgram = pauseState.QuitProgram;
inline constexpr auto& FunctionKeyLatch = pauseState.FunctionKeyLatch;
inline constexpr auto& GrabLatch = pauseState.GrabLatch;
inline constexpr auto& GrabNumber = pauseState.GrabNumber;
inline constexpr auto& FrameSkip = pauseState.FrameSkip;
inline constexpr auto& TrackLightFlag = pauseState.TrackLightFlag;
inline constexpr auto& ShowMiniMap = pauseState.ShowMiniMap;
