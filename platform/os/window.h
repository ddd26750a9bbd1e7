// The game window and its message queue, shaped like the calls the game makes on the system.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/backend.h"

namespace plat {

using WindowHandle = struct GameWindowTag*;

// The window procedure: receives the messages the system sends to the window directly (creation,
// destruction, the player's close request); the game's loops never dispatch queued messages.
using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Registers a window class; false when the name or procedure is missing or a class of that name is
// registered already.
bool RegisterWindowClass(const char* className, WindowProc proc);
// The default handling of a message the window procedure does not handle itself.
intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Creates the one popup window the size of the desktop; null on failure. A registered class gets
// its procedure called with the creation message.
WindowHandle CreateGameWindow(const char* className, const char* title);
// Creates a window of a registered class that is never shown (it opens nothing on the screen): its
// procedure receives the creation message now and the destruction message from DestroyGameWindow.
// Null when the class is not registered or a hidden window exists already.
WindowHandle CreateHiddenWindow(const char* className, const char* title);
// Destroys the game window or the hidden window; the procedure receives the destruction message.
void DestroyGameWindow(WindowHandle window);
bool SetWindowTitle(WindowHandle window, const char* title);

// Removes one message from the queue without dispatching it; false when the queue is empty.
// The player's request to close the window is sent to the window procedure instead, once; without
// a window procedure it ends the process (exit code 0, nothing saved).
bool PeekMessageRemove(WindowMessage* msg);
// Puts a quit message into the queue.
void PostQuitMessage(int exitCode);
// Removes the next message from the queue: 1, or 0 when it is the quit message. -1 when the queue is
// empty: a message loop ends there, since nothing else would arrive to wake it.
int GetMessage(WindowMessage* msg);
// Hands a message to the procedure of the open game window; 0 without one.
intptr_t DispatchMessage(const WindowMessage* msg);

// Display counter semantics: the cursor shows while the count is 0 or more. Returns the new count.
int ShowCursor(bool show);

constexpr unsigned MB_OK = 0;
constexpr int IDOK = 1;
// A blocking message box; returns the button pressed.
int MessageBox(const char* text, const char* caption, unsigned type);
// A problem the player or whoever started the program should know of, written as one line to
// standard error ("zarvor: text").
void ReportProblem(const char* text);
// For the fuzz harnesses, which feed refused inputs by the million: while on, the lines of
// ReportProblem go to the call log only, not to standard error.
void SilenceProblemReports(bool silent);
// False while the lines are silenced and no call log records them: a caller may skip making one.
bool ProblemReportsHeard();

// Hands a finished frame (0x00RRGGBB pixels) to the backend: written as PNG when ZARVOR_FRAMES is
// set, shown, counted; the process ends after ZARVOR_MAX_FRAMES frames, saving nothing.
void PresentFrame(const uint32_t* xrgb, int width, int height);
uint64_t PresentedFrameCount();

// Forgets the window, its class, the queue, the cursor count and the frame count; called when a
// backend is installed.
void ResetWindowState();

} // namespace plat
