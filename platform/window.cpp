/*
 * Keeps the state of a single game window in one function-local static and turns window calls into
 * calls on the current backend. A class has to be registered before the window is created, because
 * creation takes the procedure only from a matching class name. Create, destroy and close messages
 * go straight to that procedure, while posted messages wait in a queue that PeekMessageRemove
 * empties ahead of the backend's own. PresentFrame counts frames and can end the process.
 */
#include "platform/window.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "platform/calllog.h"
#include "platform/png_writer.h"

namespace plat {
namespace {

struct WindowState {
    bool open = false;
    std::string className;
    WindowProc proc = nullptr;
    WindowProc windowProc = nullptr; // the procedure of the open window
    // Set once a close has been passed on, so that a backend that keeps reporting the end of its
    // events leads to one MSG_CLOSE per created window, not one on each poll.
    bool closeSent = false;
    std::deque<WindowMessage> posted;
    int cursorCount = 0;
    uint64_t presented = 0;
    bool envRead = false;
    std::string framesDir;
    uint64_t maxFrames = 0;
};

WindowState& State() {
    static WindowState state; // platform bookkeeping, not game state
    return state;
}

void ReadRunContract() {
    WindowState& s = State();
    if (s.envRead) return;
    s.envRead = true;
    if (const char* dir = std::getenv("ZARVOR_FRAMES")) s.framesDir = dir;
    // Text that does not start with a number parses to 0, which PresentFrame takes as no limit.
    if (const char* max = std::getenv("ZARVOR_MAX_FRAMES")) s.maxFrames = std::strtoull(max, nullptr, 10);
}

GameWindowTag* const kTheWindow = reinterpret_cast<GameWindowTag*>(1);

// Sends a message straight to the window procedure, as the system does with the messages it
// does not queue.
void Send(uint32_t message, uintptr_t wParam) {
    WindowState& s = State();
    if (s.open && s.windowProc) s.windowProc(kTheWindow, message, wParam, 0);
}

} // namespace

bool RegisterWindowClass(const char* className, WindowProc proc) {
    LogCall("RegisterClass", className);
    WindowState& s = State();
    // An empty stored name means that no class is registered, so a second registration fails until
    // ResetWindowState clears the name.
    if (!className || !*className || !proc || !s.className.empty()) return false;
    s.className = className;
    s.proc = proc;
    return true;
}

intptr_t DefWindowProc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

WindowHandle CreateGameWindow(const char* className, const char* title) {
    LogCall("CreateWindow", className);
    WindowState& s = State();
    if (!CurrentBackend().OpenWindow(title)) return nullptr;
    s.open = true;
    s.closeSent = false;
    s.windowProc = (className && s.className == className) ? s.proc : nullptr;
    // Send drops messages unless open and windowProc are set, so both come first.
    Send(MSG_CREATE, 0);
    return kTheWindow;
}

void DestroyGameWindow(WindowHandle window) {
    LogCall("DestroyWindow");
    WindowState& s = State();
    if (window != kTheWindow || !s.open) return;
    // Goes out while the window still counts as open; once open is cleared, Send would drop it.
    Send(MSG_DESTROY, 0);
    CurrentBackend().CloseWindow();
    s.open = false;
    s.windowProc = nullptr;
}

bool SetWindowTitle(WindowHandle window, const char* title) {
    if (window != kTheWindow) return false;
    CurrentBackend().SetWindowTitle(title);
    return true;
}

void ScreenSize(int& width, int& height) { CurrentBackend().DesktopSize(width, height); }

bool PeekMessageRemove(WindowMessage* msg) {
    WindowState& s = State();
    Backend& b = CurrentBackend();
    if (!b.PumpEvents() && !s.closeSent) {
        s.closeSent = true;
        // With no procedure to take the close, the process ends here.
        if (!s.open || !s.windowProc) ExitProcess(0);
        Send(MSG_CLOSE, 0);
    }
    WindowMessage m;
    if (!s.posted.empty()) {
        m = s.posted.front();
        s.posted.pop_front();
    } else if (!b.PopMessage(m)) {
        return false;
    }
    if (msg) *msg = m;
    return true;
}

void PostQuitMessage(int exitCode) {
    LogCall("PostQuitMessage", static_cast<long>(exitCode));
    State().posted.push_back({MSG_QUIT, static_cast<uintptr_t>(exitCode), 0});
}

int ShowCursor(bool show) {
    LogCall("ShowCursor", show ? "1" : "0");
    WindowState& s = State();
    // Calls nest: from 0, two hides give -2, and it takes two shows to get back to 0 and a visible
    // cursor.
    s.cursorCount += show ? 1 : -1;
    CurrentBackend().SetCursorVisible(s.cursorCount >= 0);
    return s.cursorCount;
}

int MessageBox(const char* text, const char* caption, unsigned type) {
    (void)type;
    LogCall("MessageBox", caption);
    return CurrentBackend().ShowMessageBox(text ? text : "", caption ? caption : "");
}

void PresentFrame(const uint32_t* xrgb, int width, int height) {
    ReadRunContract();
    WindowState& s = State();
    ++s.presented;
    if (!s.framesDir.empty()) {
        char name[64];
        std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(s.presented));
        WritePng(s.framesDir + name, xrgb, width, height);
    }
    Backend& b = CurrentBackend();
    b.ShowFrame(xrgb, width, height);
    b.FramePresented(s.presented);
    // Checked last, so the final frame is still written and shown before the process ends.
    if (s.maxFrames && s.presented >= s.maxFrames) ExitProcess(0);
}

uint64_t PresentedFrameCount() { return State().presented; }

void ResetWindowState() {
    WindowState& s = State();
    bool envRead = s.envRead;
    std::string framesDir = s.framesDir;
    uint64_t maxFrames = s.maxFrames;
    // Also puts presented back to 0, so frame numbering and the frame limit start anew.
    s = WindowState();
    // The run contract comes from the environment once per process.
    s.envRead = envRead;
    s.framesDir = framesDir;
    s.maxFrames = maxFrames;
}

} // namespace plat
