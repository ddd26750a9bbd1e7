#include "platform/window.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/png_writer.h"

namespace plat {
namespace {

struct WindowState {
    bool open = false;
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
    if (const char* max = std::getenv("ZARVOR_MAX_FRAMES")) s.maxFrames = std::strtoull(max, nullptr, 10);
}

GameWindowTag* const kTheWindow = reinterpret_cast<GameWindowTag*>(1);

} // namespace

WindowHandle CreateGameWindow(const char* className, const char* title) {
    (void)className;
    if (!CurrentBackend().OpenWindow(title)) return nullptr;
    State().open = true;
    return kTheWindow;
}

void DestroyGameWindow(WindowHandle window) {
    if (window != kTheWindow || !State().open) return;
    CurrentBackend().CloseWindow();
    State().open = false;
}

bool SetWindowTitle(WindowHandle window, const char* title) {
    if (window != kTheWindow) return false;
    CurrentBackend().SetWindowTitle(title);
    return true;
}

void ScreenSize(int& width, int& height) { CurrentBackend().DesktopSize(width, height); }

bool PeekMessageRemove(WindowMessage* msg) {
    Backend& b = CurrentBackend();
    if (!b.PumpEvents()) ExitProcess(0);
    WindowMessage m;
    if (!b.PopMessage(m)) return false;
    if (msg) *msg = m;
    return true;
}

int ShowCursor(bool show) {
    WindowState& s = State();
    s.cursorCount += show ? 1 : -1;
    CurrentBackend().SetCursorVisible(s.cursorCount >= 0);
    return s.cursorCount;
}

int MessageBox(const char* text, const char* caption, unsigned type) {
    (void)type;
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
    if (s.maxFrames && s.presented >= s.maxFrames) ExitProcess(0);
}

uint64_t PresentedFrameCount() { return State().presented; }

} // namespace plat
