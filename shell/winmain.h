// The program entry and its start-up sequence.
#pragma once
#include <cstdint>

#include "platform/os/window.h"

// Runs the start-up, then the game flow; returns 0 (the orderly exits end the process inside).
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);
intptr_t WindowProc(plat::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Estimates the processor clock from the time a million random draws take: sets CPUSPEED.
void CalculateClockSpeed();
// CPUSPEED from the ten sample times in milliseconds, bounded for machines too fast to time.
int32_t ClockSpeedFromSamples(const uint32_t samples[10]);
// 1 when the chosen display driver lists exactly that mode.
int IsDisplayModeListed(int width, int height, int bpp);
// On a first start (no settings file) chooses the detail level and software mode from the
// processor speed; always asks the framework for the start mode.
void ChooseDisplayMode(int settingsLoaded);
// The second start-up stage, once the display device exists: shared tables, models and course
// arrays. 1, or 0 when an allocation failed.
int InitZarvoR_B();
void EmptyInputHook();
