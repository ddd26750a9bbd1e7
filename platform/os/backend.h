// The interface each platform backend implements: clock, window, presented frames, message box and
// the raw keyboard. Game code never sees it; it calls the Windows-shaped functions of timer.h,
// window.h and the device headers, which forward here.
#pragma once
#include <cstdint>
#include <memory>

namespace plat {

class AudioOutput;
class DisplayHost;
class FaultSource;
class InputSource;
class Gpu3D;

struct WindowMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// Message numbers as the game knows them.
constexpr uint32_t MSG_CREATE = 0x0001;
constexpr uint32_t MSG_DESTROY = 0x0002;
constexpr uint32_t MSG_CLOSE = 0x0010;
constexpr uint32_t MSG_QUIT = 0x0012;
constexpr uint32_t MSG_ACTIVATEAPP = 0x001C;
constexpr uint32_t MSG_NCACTIVATE = 0x0086;
constexpr uint32_t MSG_KEYDOWN = 0x0100;
constexpr uint32_t MSG_KEYUP = 0x0101;

class Backend {
  public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;

    // Milliseconds since some fixed point; wraps at 32 bits.
    virtual uint32_t Milliseconds() = 0;
    // While held, the clock runs no faster than real time (a clock that is real time already
    // needs nothing for it).
    virtual void HoldClockToRealTime(bool hold) { (void)hold; }

    // The game window: one popup covering the desktop.
    virtual void DesktopSize(int& width, int& height) = 0;
    virtual bool OpenWindow(const char* title) = 0;
    virtual void CloseWindow() = 0;
    virtual void SetWindowTitle(const char* title) = 0;
    virtual void SetCursorVisible(bool visible) = 0;

    // Moves system events into the message queue and the keyboard state. Returns false once the
    // player asked for the window to close (the window then receives one close message).
    virtual bool PumpEvents() = 0;
    virtual bool PopMessage(WindowMessage& msg) = 0;

    // Shows a presented frame, 0x00RRGGBB pixels, rows of width pixels.
    virtual void ShowFrame(const uint32_t* xrgb, int width, int height) = 0;

    // Blocks until the player closes the box; returns the button pressed (1 = OK).
    virtual int ShowMessageBox(const char* text, const char* caption) = 0;

    // 256 bytes indexed by scan code; bit 7 set while the key is down.
    virtual const uint8_t* KeyboardState() = 0;

    // Called after every presented frame with the count so far.
    virtual void FramePresented(uint64_t count) { (void)count; }

    // A point the run reached that a test's input script may wait for ("session-found", ...).
    // Called from any thread.
    virtual void RunMark(const char* name) { (void)name; }

    // What else the backend offers; null where it offers nothing of the kind. Sound output, the
    // joysticks and input focus, a display machine of its own (without one the display builds the
    // default machine), and faults injected into device calls.
    virtual AudioOutput* Audio() { return nullptr; }
    virtual InputSource* Input() { return nullptr; }
    virtual DisplayHost* Display() { return nullptr; }
    virtual FaultSource* FaultInjection() { return nullptr; }
    // The graphics card that draws the 3D device's triangles, or null: the device then draws in
    // software.
    virtual Gpu3D* Gpu() { return nullptr; }
};

// The backend chosen at start-up. InstallBackend replaces any earlier one.
Backend& CurrentBackend();
bool HasBackend();
void InstallBackend(std::unique_ptr<Backend> backend);

// Tells the backend that the run reached a named point (see Backend::RunMark); nothing without a
// backend.
void RaiseRunMark(const char* name);

// Ends the process at once with the given exit code, writing nothing more.
[[noreturn]] void ExitProcess(int code);

// Test hook: called by ExitProcess before the process ends. A hook that throws lets an in-process
// test run the program up to its exit; null restores the plain exit.
using ExitHook = void (*)(int code);
void SetExitHook(ExitHook hook);

} // namespace plat
