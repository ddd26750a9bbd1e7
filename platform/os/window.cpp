/*
 * Keeps the bookkeeping behind the game's window calls and passes the screen, input and message
 * box work to the current backend. One shared state record holds the registered classes, the game
 * window, the hidden window, the posted messages and the counters. A class must be registered
 * before a window of it is created, since the procedure is looked up once, at creation. Creation,
 * destruction and close requests go straight to that procedure, while other messages wait until
 * the game takes them. Presenting a frame also applies the run settings, which can save frames and
 * end the process.
 */
#include "platform/os/window.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/calllog.h"
#include "platform/os/message_queue.h"
#include "platform/os/png_writer.h"
#include "platform/run_config.h"

namespace plat {
namespace {

struct WindowClass {
    std::string name;
    WindowProc proc = nullptr;
};

struct WindowState {
    bool open = false;
    std::vector<WindowClass> classes;
    bool hiddenOpen = false;
    std::string hiddenClass;
    WindowProc hiddenProc = nullptr;
    WindowProc windowProc = nullptr; // the procedure of the open window
    bool closeSent = false;
    MessageQueue posted;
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

// Kept outside WindowState, so ResetWindowState leaves the silence setting as it was.
std::atomic<bool>& ProblemsSilenced() {
    static std::atomic<bool> silenced{false}; // platform bookkeeping, not game state
    return silenced;
}

void ReadRunContract() {
    WindowState& s = State();
    if (s.envRead) return;
    // Set before the folder is made, so a failure is not tried or reported again on later frames.
    s.envRead = true;
    s.framesDir = Config().framesDir;
    if (!s.framesDir.empty()) {
        // The frames folder is made when missing; a folder that cannot be made is said once.
        std::error_code ec;
        std::filesystem::create_directories(s.framesDir, ec);
        if (ec)
            std::fprintf(stderr, "ZARVOR_FRAMES: cannot create %s: %s\n", s.framesDir.c_str(),
                         ec.message().c_str());
    }
    s.maxFrames = Config().maxFrames;
}

// The handles are only tags to compare, never pointers to follow: 1 and 2 merely differ from each
// other and from null.
GameWindowTag* const kTheWindow = reinterpret_cast<GameWindowTag*>(1);
GameWindowTag* const kHiddenWindow = reinterpret_cast<GameWindowTag*>(2);

WindowProc ClassProc(const char* className) {
    if (!className) return nullptr;
    for (const WindowClass& c : State().classes)
        if (c.name == className) return c.proc;
    return nullptr;
}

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
    // The null tests come before the name is read. Refusing duplicates means ClassProc has at most
    // one match for a name.
    if (!className || !*className || !proc || ClassProc(className)) return false;
    s.classes.push_back({className, proc});
    return true;
}

intptr_t DefWindowProc(WindowHandle, uint32_t, uintptr_t, intptr_t) {
    return 0;
}

WindowHandle CreateGameWindow(const char* className, const char* title) {
    LogCall("CreateWindow", className);
    WindowState& s = State();
    // The backend opens first, so a failure returns with the recorded state unchanged.
    if (!CurrentBackend().OpenWindow(title)) return nullptr;
    s.open = true;
    s.closeSent = false;
    // Must be set, like open, before the creation message, or Send would drop it. An unregistered
    // class leaves this null: the window still opens but receives no messages.
    s.windowProc = ClassProc(className);
    Send(MSG_CREATE, 0);
    return kTheWindow;
}

WindowHandle CreateHiddenWindow(const char* className, const char* title) {
    (void)title;
    LogCall("CreateHiddenWindow", className);
    WindowState& s = State();
    WindowProc proc = ClassProc(className);
    // A null className ends here too, because ClassProc gives null for it; the string assignment
    // below depends on that.
    if (!proc || s.hiddenOpen) return nullptr;
    s.hiddenOpen = true;
    s.hiddenClass = className;
    s.hiddenProc = proc;
    proc(kHiddenWindow, MSG_CREATE, 0, 0);
    return kHiddenWindow;
}

void DestroyGameWindow(WindowHandle window) {
    WindowState& s = State();
    if (window == kHiddenWindow) {
        LogCall("DestroyHiddenWindow", s.hiddenClass.c_str());
        if (!s.hiddenOpen) return;
        // Cleared before the procedure runs, so a nested call to destroy the hidden window returns
        // at the test above.
        s.hiddenOpen = false;
        s.hiddenProc(kHiddenWindow, MSG_DESTROY, 0, 0);
        s.hiddenProc = nullptr;
        return;
    }
    LogCall("DestroyWindow");
    if (window != kTheWindow || !s.open) return;
    // Sent while the window still counts as open, since Send delivers nothing afterwards.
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

bool PeekMessageRemove(WindowMessage* msg) {
    WindowState& s = State();
    Backend& b = CurrentBackend();
    // Events are pumped on every call, even after the close request was delivered. The flag is set
    // before sending, so a procedure that peeks again does not get a second request; creating a
    // game window rearms it.
    if (!b.PumpEvents() && !s.closeSent) {
        s.closeSent = true;
        if (!s.open || !s.windowProc) ExitProcess(0);
        Send(MSG_CLOSE, 0);
    }
    WindowMessage m;
    // Posted messages go first, so a quit message overtakes input waiting in the backend.
    if (!s.posted.Take(m) && !b.PopMessage(m)) {
        return false;
    }
    if (msg) *msg = m;
    return true;
}

void PostQuitMessage(int exitCode) {
    LogCall("PostQuitMessage", static_cast<long>(exitCode));
    State().posted.Post({MSG_QUIT, static_cast<uintptr_t>(exitCode), 0});
}

int GetMessage(WindowMessage* msg) {
    WindowState& s = State();
    WindowMessage m;
    // Takes only what is already waiting: unlike PeekMessageRemove, it pumps no events and so
    // notices no close request.
    if (!s.posted.Take(m) && !CurrentBackend().PopMessage(m)) return -1;
    if (msg) *msg = m;
    return m.message == MSG_QUIT ? 0 : 1;
}

intptr_t DispatchMessage(const WindowMessage* msg) {
    WindowState& s = State();
    if (!msg || !s.open || !s.windowProc) return 0;
    return s.windowProc(kTheWindow, msg->message, msg->wParam, msg->lParam);
}

int ShowCursor(bool show) {
    LogCall("ShowCursor", show ? "1" : "0");
    WindowState& s = State();
    // Calls must balance: from 0, two hides give -2, one show gives -1 and the cursor stays
    // hidden, and a second show gives 0 and reveals it.
    s.cursorCount += show ? 1 : -1;
    CurrentBackend().SetCursorVisible(s.cursorCount >= 0);
    return s.cursorCount;
}

int MessageBox(const char* text, const char* caption, unsigned type) {
    (void)type;
    LogCall("MessageBox", caption);
    return CurrentBackend().ShowMessageBox(text ? text : "", caption ? caption : "");
}

void ReportProblem(const char* text) {
    LogCall("ReportProblem", text);
    if (!ProblemsSilenced().load(std::memory_order_relaxed))
        std::fprintf(stderr, "zarvor: %s\n", text ? text : "");
}

void SilenceProblemReports(bool silent) {
    ProblemsSilenced().store(silent, std::memory_order_relaxed);
}

bool ProblemReportsHeard() {
    return !ProblemsSilenced().load(std::memory_order_relaxed) || CallLogOn();
}

void PresentFrame(const uint32_t* xrgb, int width, int height) {
    ReadRunContract();
    WindowState& s = State();
    // Counted before the file is named, so the first frame is saved as frame-000001.png.
    ++s.presented;
    if (!s.framesDir.empty()) {
        char name[64];
        std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(s.presented));
        WritePng(s.framesDir + name, xrgb, width, height);
    }
    Backend& b = CurrentBackend();
    b.ShowFrame(xrgb, width, height);
    b.FramePresented(s.presented);
    // Tested last, so with a limit of 3 the third frame is still saved and shown before the
    // process ends. A limit of 0 means no limit.
    if (s.maxFrames && s.presented >= s.maxFrames) ExitProcess(0);
}

uint64_t PresentedFrameCount() {
    return State().presented;
}

void ResetWindowState() {
    WindowState& s = State();
    // The run settings are copied out first because the assignment below overwrites the whole
    // record. No destruction message is sent to a window that was open.
    bool envRead = s.envRead;
    std::string framesDir = s.framesDir;
    uint64_t maxFrames = s.maxFrames;
    s = WindowState();
    // The run contract comes from the environment once per process.
    s.envRead = envRead;
    s.framesDir = framesDir;
    s.maxFrames = maxFrames;
}

} // namespace plat
