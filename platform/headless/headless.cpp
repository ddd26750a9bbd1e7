/*
 * Stands in for a real window system: input comes from a text script, time from a counter, and the
 * last frame shown is kept in memory with its hash. A cursor moves through the sorted script as
 * the count of shown frames grows, and due key events update the key state and join the queue that
 * PopMessage drains. ShowFrame raises the count and FramePresented then applies what has come due,
 * so they belong in that order.
 */
#include "platform/headless/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/scancodes.h"

namespace plat::headless {

// A line reads "frame key down", "frame key up" or "frame close", and # starts a comment. A bad
// line is skipped, and reported with its number if errors is not null.
std::vector<ScriptEvent> ParseInputScript(const std::string& text, std::vector<std::string>* errors) {
    std::vector<ScriptEvent> events;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        std::string frame, key, dir, extra;
        if (!(fields >> frame)) continue; // blank line
        ScriptEvent e;
        char* end = nullptr;
        // strtoull accepts a minus sign and wraps the value, hence the check of the first
        // character; "12x" fails because end stops at the x.
        e.frame = std::strtoull(frame.c_str(), &end, 10);
        bool ok = end && *end == '\0' && frame[0] != '-' && static_cast<bool>(fields >> key);
        if (ok && key == "close") {
            e.close = true;
        } else {
            ok = ok && static_cast<bool>(fields >> dir);
            e.code = ScanCodeFromName(key.c_str());
            ok = ok && e.code != 0 && (dir == "down" || dir == "up");
            e.down = dir == "down";
        }
        ok = ok && !(fields >> extra);
        if (ok)
            events.push_back(e);
        else if (errors)
            errors->push_back(std::to_string(lineNo) + ": " + line);
    }
    // ApplyScript stops at the first event not yet due, so it needs frame order. A stable sort
    // keeps a down before its up when both name the same frame.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return events;
}

HeadlessBackend::HeadlessBackend() {
    if (const char* path = std::getenv("ZARVOR_INPUT")) {
        std::ifstream f(path);
        if (!f) {
            std::fprintf(stderr, "zarvor: cannot read input script %s\n", path);
        } else {
            std::stringstream ss;
            ss << f.rdbuf();
            std::vector<std::string> errors;
            SetScript(ParseInputScript(ss.str(), &errors));
            for (const std::string& e : errors) std::fprintf(stderr, "zarvor: input script line %s\n", e.c_str());
        }
    }
}

void HeadlessBackend::SetScript(std::vector<ScriptEvent> events) {
    script_ = std::move(events);
    scriptNext_ = 0;
    // Events for frame 0 come due here, before anything is shown.
    ApplyScript(framesShown_);
}

void HeadlessBackend::ApplyScript(uint64_t presented) {
    while (scriptNext_ < script_.size() && script_[scriptNext_].frame <= presented) {
        const ScriptEvent& e = script_[scriptNext_++];
        if (e.close) {
            closeRequested_ = true;
            continue;
        }
        SetKey(e.code, e.down);
        queue_.push_back({e.down ? MSG_KEYDOWN : MSG_KEYUP, e.code, 0});
    }
}

uint32_t HeadlessBackend::Milliseconds() {
    // Time advances only when asked for: from 100 with a step of 10, calls return 100, 110, 120.
    uint32_t now = clock_;
    clock_ += clockStep_;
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

void HeadlessBackend::CloseWindow() { windowOpen_ = false; }

bool HeadlessBackend::PumpEvents() { return !closeRequested_; }

bool HeadlessBackend::PopMessage(WindowMessage& msg) {
    if (queue_.empty()) return false;
    msg = queue_.front();
    queue_.pop_front();
    return true;
}

void HeadlessBackend::ShowFrame(const uint32_t* xrgb, int width, int height) {
    lastW_ = width;
    lastH_ = height;
    // Expects rows packed without padding.
    lastFrame_.assign(xrgb, xrgb + static_cast<size_t>(width) * height);
    lastHash_ = HashPixels(lastFrame_.data(), lastFrame_.size());
    ++framesShown_;
}

int HeadlessBackend::ShowMessageBox(const char* text, const char* caption) {
    boxes_.push_back({text, caption});
    return 1;
}

void HeadlessBackend::FramePresented(uint64_t) { ApplyScript(framesShown_); }

std::unique_ptr<Backend> CreateHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

HeadlessBackend* Headless() {
    // Checked first so that CurrentBackend is asked for only when one exists; a backend of another
    // type also gives null.
    if (!HasBackend()) return nullptr;
    return dynamic_cast<HeadlessBackend*>(&CurrentBackend());
}

uint64_t HashPixels(const uint32_t* xrgb, size_t count) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = xrgb[i];
        for (int b = 0; b < 4; ++b) {
            // Shifting takes the low byte first whatever the machine's byte order: 0x00112233
            // feeds 33, 22, 11, 00.
            h ^= (p >> (8 * b)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    return h;
}

} // namespace plat::headless
