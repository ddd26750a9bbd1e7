// The game window and its message queue, shaped like the calls the game makes on the system.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace plat {

using WindowHandle = struct GameWindowTag*;

// Creates the one popup window the size of the desktop; null on failure.
WindowHandle CreateGameWindow(const char* className, const char* title);
void DestroyGameWindow(WindowHandle window);
bool SetWindowTitle(WindowHandle window, const char* title);
void ScreenSize(int& width, int& height);

// Removes one message from the queue without dispatching it; false when the queue is empty.
// A close request from the player ends the process here (exit code 0, nothing saved), as losing
// the game window does.
bool PeekMessageRemove(WindowMessage* msg);

// Display counter semantics: the cursor shows while the count is 0 or more. Returns the new count.
int ShowCursor(bool show);

constexpr unsigned MB_OK = 0;
constexpr int IDOK = 1;
// A blocking message box; returns the button pressed.
int MessageBox(const char* text, const char* caption, unsigned type);

// Hands a finished frame (0x00RRGGBB pixels) to the backend: written as PNG when ZARVOR_FRAMES is
// set, shown, counted; the process ends after ZARVOR_MAX_FRAMES frames.
void PresentFrame(const uint32_t* xrgb, int width, int height);
uint64_t PresentedFrameCount();

} // namespace plat
