// The pause menu, the function keys and the Alt+F4 exit, which the pad read handles.
#pragma once
#include <cstdint>

// The pause menu.
extern int32_t Paused;
extern int32_t PauseLatch;
extern int32_t PauseSelection; // 0 continue, 1 restart, 2 quit, -1 leave a demo or replay
extern int32_t PauseChosen;
extern int32_t PauseNavLatch;
extern int32_t PauseFrames;
extern int32_t SkipDraw;
extern int32_t LastResult;

// The program's exit that Alt+F4 asks for while the pads are read: set by start-up to the shell's
// shutdown; null (the keys do nothing) until then.
extern void (*QuitProgram)();

// Function keys.
extern int32_t FunctionKeyLatch;
extern int32_t GrabLatch;
extern int32_t GrabNumber; // number of the next "grab%i.raw"
extern int32_t FrameSkip;  // 1 while every other race frame is left undrawn; not saved
extern uint16_t TrackLightFlag;
extern int32_t ShowMiniMap;
