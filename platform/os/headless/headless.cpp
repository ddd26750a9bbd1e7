/*
 * Runs the platform without a screen, keyboard or sound card: time is a counter, frames and
 * message boxes are kept in memory, and input comes from a text script. The script is parsed into
 * events sorted by segment and frame, and ApplyScript walks them with one cursor, at load and
 * again after each present. ShowFrame must come before FramePresented, because it raises the frame
 * count that both the observer and the script are given. Key, focus and posted messages share one
 * queue, which PopMessage drains. Reading or advancing the clock also mixes the audio due by then.
 */
#include "platform/os/headless/headless.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/fnv.h"
#include "platform/run_config.h"
#include "platform/scancodes.h"

namespace plat::headless {

namespace {

bool EqualsNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A whole decimal number in lo..hi.
bool ParseNumber(const std::string& text, long lo, long hi, long& out) {
    // The first character must be a digit because strtol would also take leading spaces or a sign.
    // A number too long for a long comes back clamped and then fails the range test. On failure
    // out is left as it was.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (!end || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// A word made of a prefix and a number in lo..hi ("JOY2", "BUTTON10").
bool ParseNumbered(const std::string& word, const char* prefix, long lo, long hi, long& out) {
    size_t n = std::strlen(prefix);
    // The word must be longer than its prefix, so a bare "JOY" is no match, while "JOY2" passes
    // "2" on to ParseNumber.
    return word.size() > n && EqualsNoCase(word.substr(0, n), prefix) &&
           ParseNumber(word.substr(n), lo, hi, out);
}

// The two words are matched in exact case, unlike key prefixes and axis names.
bool ParseDirection(const std::string& word, const char* on, const char* off, bool& out) {
    if (word == on || word == off) {
        out = word == on;
        return true;
    }
    return false;
}

// The position in this table is the axis number stored in the event, so the order matters: "RX"
// gives 3.
constexpr const char* kAxisWords[] = {"X", "Y", "Z", "RX", "RY", "RZ"};

// The joystick part of a line, after "frame JOYn".
bool ParseJoystickLine(std::istringstream& fields, ScriptEvent& e) {
    std::string what, arg, extra;
    if (!(fields >> what)) return false;
    long n = 0;
    if (what == "attach") {
        if (!(fields >> arg) || !ParseNumber(arg, 0, 32, n)) return false;
        e.kind = ScriptEvent::Kind::JoystickAttach;
        e.index = static_cast<int>(n);
        // The rest of the line is the name, so it may hold spaces. With nothing after the button
        // count it stays empty and the default is used, such as "Headless joystick 2" for JOY2.
        std::getline(fields, e.name);
        size_t first = e.name.find_first_not_of(" \t"), last = e.name.find_last_not_of(" \t\r");
        e.name = first == std::string::npos ? "Headless joystick " + std::to_string(e.joystick)
                                            : e.name.substr(first, last - first + 1);
        return true;
    }
    if (what == "detach") {
        e.kind = ScriptEvent::Kind::JoystickDetach;
        return !(fields >> extra);
    }
    // Buttons and axes take exactly one argument; a further word refuses the line.
    if (!(fields >> arg) || (fields >> extra)) return false;
    if (ParseNumbered(what, "BUTTON", 0, 31, n)) {
        e.kind = ScriptEvent::Kind::JoystickButton;
        e.index = static_cast<int>(n);
        return ParseDirection(arg, "down", "up", e.down);
    }
    for (int a = 0; a < 6; ++a)
        if (EqualsNoCase(what, kAxisWords[a])) {
            e.kind = ScriptEvent::Kind::JoystickAxis;
            e.index = a;
            if (!ParseNumber(arg, 0, 65535, n)) return false;
            e.value = static_cast<int32_t>(n);
            return true;
        }
    return false;
}

} // namespace

std::vector<ScriptEvent> ParseInputScript(const std::string& text, std::vector<std::string>* errors) {
    std::vector<ScriptEvent> events;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0, segment = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        std::string frame, key, dir, extra;
        if (!(fields >> frame)) continue; // blank line
        ScriptEvent e;
        char* end = nullptr;
        e.frame = std::strtoull(frame.c_str(), &end, 10);
        // The digit test keeps out "-5", which strtoull would accept and wrap to a huge frame
        // number.
        bool ok = end && *end == '\0' && std::isdigit(static_cast<unsigned char>(frame[0])) &&
                  static_cast<bool>(fields >> key);
        long place = 0;
        // A wait gets the number of the segment it ends, since the count goes up only after it has
        // parsed. A refused wait line starts no new segment.
        e.segment = segment;
        if (ok && key == "close") {
            e.close = true;
            ok = !(fields >> extra);
        } else if (ok && key == "wait") {
            e.kind = ScriptEvent::Kind::Wait;
            ok = static_cast<bool>(fields >> e.name) && !(fields >> extra);
            if (ok) ++segment;
        } else if (ok && EqualsNoCase(key, "FOCUS")) {
            e.kind = ScriptEvent::Kind::Focus;
            ok = static_cast<bool>(fields >> dir) && !(fields >> extra) &&
                 ParseDirection(dir, "gained", "lost", e.down);
        } else if (ok && ParseNumbered(key, "JOY", 0, HeadlessInput::MAX_JOYSTICKS - 1, place)) {
            e.joystick = static_cast<int>(place);
            ok = ParseJoystickLine(fields, e);
        } else if (ok) {
            e.code = ScanCodeFromName(key.c_str());
            // A scan code of 0 stands for a name that was not found, so no key event carries it.
            ok = static_cast<bool>(fields >> dir) && !(fields >> extra) && e.code != 0 &&
                 ParseDirection(dir, "down", "up", e.down);
        }
        if (ok)
            events.push_back(e);
        else if (errors)
            errors->push_back(std::to_string(lineNo) + ": " + line);
    }
    // In frame order between waits; a wait comes after every line written before it.
    std::stable_sort(events.begin(), events.end(), [](const ScriptEvent& a, const ScriptEvent& b) {
        // Frames can only be compared within a segment, as each wait restarts the count. For the
        // lines "20 A down", "10 B down", "5 wait M", "3 C down" the order becomes B, A, the wait,
        // C. The stable sort keeps lines of the same frame as written.
        const bool aWait = a.kind == ScriptEvent::Kind::Wait, bWait = b.kind == ScriptEvent::Kind::Wait;
        if (a.segment != b.segment) return a.segment < b.segment;
        if (aWait != bWait) return bWait;
        return a.frame < b.frame;
    });
    return events;
}

HeadlessBackend::HeadlessBackend() {
    if (const std::string& script = Config().inputScript; !script.empty()) {
        const char* path = script.c_str();
        std::ifstream f(path);
        if (!f) {
            std::fprintf(stderr, "zarvor: cannot read input script %s\n", path);
        } else {
            std::stringstream ss;
            ss << f.rdbuf();
            std::vector<std::string> errors;
            // Lines that parsed still run when others were refused; the errors are only printed.
            SetScript(ParseInputScript(ss.str(), &errors));
            for (const std::string& e : errors)
                std::fprintf(stderr, "zarvor: input script line %s\n", e.c_str());
        }
    }
}

// Replaces the script and applies what is already due, so lines for frame 0 take effect before the
// first present. Frames count from the start of the run: a script set after 50 frames applies its
// lines up to frame 50 at once.
void HeadlessBackend::SetScript(std::vector<ScriptEvent> events) {
    script_ = std::move(events);
    scriptNext_ = 0;
    scriptBase_ = 0;
    ApplyScript(framesShown_);
}

void HeadlessBackend::ApplyScript(uint64_t presented) {
    while (scriptNext_ < script_.size()) {
        const ScriptEvent& e = script_[scriptNext_];
        // Stopping at the first event not yet due relies on the sorted order.
        if (scriptBase_ + e.frame > presented) return;
        if (e.kind == ScriptEvent::Kind::Wait) {
            // An unraised mark leaves the cursor on the wait, so it is tried again at the next
            // present. Marks stay in the set, so one raised earlier also ends the wait. If it ends
            // at frame 12, a following line for frame 3 applies at frame 15.
            if (!MarkRaised(e.name)) return;
            scriptBase_ = presented;
            ++scriptNext_;
            continue;
        }
        ApplyEvent(e);
        ++scriptNext_;
    }
}

void HeadlessBackend::RunMark(const char* name) {
    // The lock lets a mark be raised on one thread while another looks it up.
    std::lock_guard<std::mutex> g(marksLock_);
    marks_.insert(name);
}

bool HeadlessBackend::MarkRaised(const std::string& name) const {
    std::lock_guard<std::mutex> g(marksLock_);
    return marks_.count(name) != 0;
}

void HeadlessBackend::ApplyEvent(const ScriptEvent& e) {
    // Close is tested before the kind, because a close event keeps the default kind Key with code
    // 0 and would otherwise be posted as a key.
    if (e.close) {
        closeRequested_ = true;
        return;
    }
    switch (e.kind) {
    case ScriptEvent::Kind::Key:
        // Both the polled key table and the message queue are updated. When the queue is full the
        // message is lost but the table still changes.
        SetKey(e.code, e.down);
        queue_.Post({e.down ? MSG_KEYDOWN : MSG_KEYUP, e.code, 0});
        break;
    case ScriptEvent::Kind::JoystickAttach:
        AttachJoystick(e.joystick, e.name, e.index);
        break;
    case ScriptEvent::Kind::JoystickDetach:
        DetachJoystick(e.joystick);
        break;
    case ScriptEvent::Kind::JoystickButton:
        SetJoystickButton(e.joystick, e.index, e.down);
        break;
    case ScriptEvent::Kind::JoystickAxis:
        SetJoystickAxis(e.joystick, e.index, e.value);
        break;
    case ScriptEvent::Kind::Focus:
        SetInputFocus(e.down);
        break;
    case ScriptEvent::Kind::Wait:
        break;
    }
}

void HeadlessBackend::FocusChanged(bool focused) {
    queue_.Post({MSG_ACTIVATEAPP, focused ? 1u : 0u, 0});
}

void HeadlessBackend::AdvanceClock(uint32_t ms) {
    clock_ += ms;
    // Moving the hold's start along with the clock leaves the time passed since then unchanged, so
    // the next held read doesn't sleep off the jump.
    heldFrom_ += ms;
    AudioClockTo(clock_);
}

uint32_t HeadlessBackend::Milliseconds() {
    uint32_t now = clock_;
    if (held_) now = KeepToRealTime(now);
    // The caller gets the time before the step: with the defaults the first read returns 1000 and
    // leaves the clock at 1001.
    clock_ = now + clockStep_;
    AudioClockTo(clock_);
    return now;
}

void HeadlessBackend::HoldClockToRealTime(bool hold) {
    hold = hold && realTimeHolds_;
    // Only the change from free to held sets the starting points; repeated calls while held keep
    // the first ones.
    if (hold && !held_) {
        heldFrom_ = clock_;
        heldSince_ = std::chrono::steady_clock::now();
    }
    held_ = hold;
}

void HeadlessBackend::SetRealTimeHolds(bool on) {
    realTimeHolds_ = on;
    // Switching holds off also ends a running one. Switching them on again starts none until
    // HoldClockToRealTime is next called.
    if (!on) held_ = false;
}

// Keeps the clock to real time: a read ahead of it waits, and a clock that fell behind (reads
// that each waited, a loaded machine, a call that blocked) jumps to it, as a real clock does.
// Returns the time of the read.
uint32_t HeadlessBackend::KeepToRealTime(uint32_t now) {
    using namespace std::chrono;
    // The unsigned difference stays right when the clock wraps past 32 bits. With a hold from 1000
    // and a read at 1250, 200 real milliseconds mean a sleep of 50 and a result of 1250; 400 mean
    // no sleep and a result of 1400.
    const int64_t virtualPassed = static_cast<uint32_t>(now - heldFrom_);
    const int64_t realPassed = duration_cast<milliseconds>(steady_clock::now() - heldSince_).count();
    if (virtualPassed > realPassed) std::this_thread::sleep_for(milliseconds(virtualPassed - realPassed));
    if (virtualPassed < realPassed) now = heldFrom_ + static_cast<uint32_t>(realPassed);
    return now;
}

void HeadlessBackend::DesktopSize(int& width, int& height) {
    width = desktopW_;
    height = desktopH_;
}

bool HeadlessBackend::OpenWindow(const char* title) {
    if (windowFails_) return false;
    windowOpen_ = true;
    title_ = title ? title : "";
    return true;
}

void HeadlessBackend::CloseWindow() {
    windowOpen_ = false;
}

bool HeadlessBackend::PumpEvents() {
    // Nothing here clears the request, so once closed this keeps returning false.
    return !closeRequested_;
}

bool HeadlessBackend::PopMessage(WindowMessage& msg) {
    return queue_.Take(msg);
}

void HeadlessBackend::ShowFrame(const uint32_t* xrgb, int width, int height) {
    lastW_ = width;
    lastH_ = height;
    // The pixels are copied as width times height values with no gap between rows, so the caller
    // may reuse its buffer. The cached hash then no longer fits and is dropped.
    lastFrame_.assign(xrgb, xrgb + static_cast<size_t>(width) * height);
    lastHashValid_ = false;
    ++framesShown_;
}

uint64_t HeadlessBackend::LastFrameHash() const {
    if (!lastHashValid_) {
        // Before any frame is shown the hash is 0.
        lastHash_ = lastFrame_.empty() ? 0 : HashPixels(lastFrame_.data(), lastFrame_.size());
        lastHashValid_ = true;
    }
    return lastHash_;
}

int HeadlessBackend::ShowMessageBox(const char* text, const char* caption) {
    // The box is recorded and answered with 1 at once, so a run never stops for a player.
    boxes_.push_back({text, caption});
    return 1;
}

void HeadlessBackend::FramePresented(uint64_t) {
    // The count passed in is ignored in favour of the backend's own. The observer goes first, so
    // it sees the state before this frame's script lines change it.
    if (presentObserver_) presentObserver_(framesShown_);
    ApplyScript(framesShown_);
    FlushAudioFile();
}

std::unique_ptr<Backend> CreateHeadlessBackend() {
    return std::make_unique<HeadlessBackend>();
}

HeadlessBackend* Headless() {
    // CurrentBackend returns a reference, so whether there is a backend is asked first. The cast
    // gives null for another kind.
    if (!HasBackend()) return nullptr;
    return dynamic_cast<HeadlessBackend*>(&CurrentBackend());
}

uint64_t HashPixels(const uint32_t* xrgb, size_t count) {
    uint64_t h = FNV_OFFSET_BASIS;
    // Taking bytes by shifting gives the same hash whatever the machine's byte order.
    for (size_t i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b) h = FnvByte(h, static_cast<uint8_t>(xrgb[i] >> (8 * b)));
    return h;
}

} // namespace plat::headless
