// The memory-only backend: a virtual clock, scripted keys, recorded message boxes and captured
// frames. Tests reach it through Headless() to drive and inspect a run.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/os/backend.h"
#include "platform/os/headless/headless_audio.h"
#include "platform/os/headless/headless_input.h"
#include "platform/os/message_queue.h"
#include "platform/os/peripheral_faults.h"

namespace plat::headless {

struct ScriptEvent {
    enum class Kind : uint8_t {
        Key,
        JoystickAttach,
        JoystickDetach,
        JoystickButton,
        JoystickAxis,
        Focus,
        Wait
    };
    uint64_t frame = 0; // applies once this many frames have been presented (after the last wait)
    int segment = 0;    // the number of waits before the line
    uint8_t code = 0;   // the key's scan code
    bool down = false;  // key or button down; focus gained
    bool close = false; // the player closes the window
    Kind kind = Kind::Key;
    int joystick = 0;  // its place, 0..15
    int index = 0;     // button or axis number; the button count of an attached joystick
    int32_t value = 0; // axis position, 0..65535
    std::string name;  // product name of an attached joystick; the mark a wait is for
};

// Parses script lines ('#' starts a comment):
//   frame KEY down|up                      a key by scan-code name
//   frame close                            the player closes the window
//   frame JOYn attach BUTTONS [name]       plugs joystick n (0..15) in with that many buttons
//   frame JOYn detach
//   frame JOYn BUTTONb down|up             button b (0..31)
//   frame JOYn X|Y|Z|RX|RY|RZ VALUE        an axis, 0..65535 (32767 is the centre)
//   frame FOCUS lost|gained                the window loses or gains the input focus
//   frame wait MARK                        the script holds until the run has raised MARK; the
//                                          frames of the lines after it count from the frame the
//                                          wait ended
// Lines that do not parse are reported in errors (line number and text) and skipped.
std::vector<ScriptEvent> ParseInputScript(const std::string& text, std::vector<std::string>* errors);

struct MessageBoxRecord {
    std::string text;
    std::string caption;
};

class HeadlessBackend : public Backend, public HeadlessAudio, public HeadlessInput, public FaultSource {
  public:
    HeadlessBackend();
    const char* Name() const override { return "headless"; }
    AudioOutput* Audio() override { return this; }
    InputSource* Input() override { return this; }
    FaultSource* FaultInjection() override { return this; }

    uint32_t Milliseconds() override;
    void DesktopSize(int& width, int& height) override;
    bool OpenWindow(const char* title) override;
    void CloseWindow() override;
    void SetWindowTitle(const char* title) override { title_ = title ? title : ""; }
    void SetCursorVisible(bool visible) override { cursorVisible_ = visible; }
    bool PumpEvents() override;
    bool PopMessage(WindowMessage& msg) override;
    void ShowFrame(const uint32_t* xrgb, int width, int height) override;
    int ShowMessageBox(const char* text, const char* caption) override;
    const uint8_t* KeyboardState() override { return keys_; }
    void FramePresented(uint64_t count) override;
    void RunMark(const char* name) override;
    bool MarkRaised(const std::string& name) const;
    // Test hook: called with the count of frames shown after each present, before the input
    // script of the next frame applies; null removes it.
    void SetPresentObserver(std::function<void(uint64_t)> observer) {
        presentObserver_ = std::move(observer);
    }

    // Clock: every read advances the clock by the step (1 ms unless changed). The audio output is
    // mixed up to the clock whenever it moves.
    void AdvanceClock(uint32_t ms);
    void SetClockStep(uint32_t ms) { clockStep_ = ms; }
    uint32_t PeekClock() const { return clock_; }
    // While held (the game waits on other machines, which live in real time), the clock keeps to
    // real time from where the hold began: a read that would take it further waits until real time
    // has caught up, and a read that finds it behind moves it up to real time. AdvanceClock's
    // jumps are not held. Tests that drive the clock themselves turn the holds off.
    void HoldClockToRealTime(bool hold) override;
    void SetRealTimeHolds(bool on);
    bool ClockHeld() const { return held_; }

    void SetDesktopSize(int width, int height) { desktopW_ = width, desktopH_ = height; }
    void SetKey(uint8_t code, bool down) { keys_[code] = down ? 0x80 : 0; }
    void SetScript(std::vector<ScriptEvent> events);
    // False when the queue is full (the message is dropped).
    bool PostMessage(const WindowMessage& msg) { return queue_.Post(msg); }
    void RequestClose() { closeRequested_ = true; }
    // Window creation fails while set.
    void SetWindowFails(bool fails) { windowFails_ = fails; }

    bool WindowOpen() const { return windowOpen_; }
    bool CursorVisible() const { return cursorVisible_; }
    const std::string& Title() const { return title_; }
    const std::vector<MessageBoxRecord>& MessageBoxes() const { return boxes_; }

    // Failures of input, sound and CD audio calls, armed by tests.
    FaultPlan& Faults() { return faults_; }
    int32_t TakeFault(PeripheralCall call, int unit) override { return faults_.TakeFault(call, unit); }

    // The last frame shown, and a hash of its pixels (worked out when first asked for, so runs
    // that never look at it pay nothing for it).
    const std::vector<uint32_t>& LastFrame() const { return lastFrame_; }
    int LastFrameWidth() const { return lastW_; }
    int LastFrameHeight() const { return lastH_; }
    uint64_t LastFrameHash() const;
    uint64_t FramesShown() const { return framesShown_; }

  protected:
    uint32_t AudioClockNow() const override { return clock_; }
    void FocusChanged(bool focused) override;

  private:
    void ApplyScript(uint64_t presented);
    void ApplyEvent(const ScriptEvent& e);

    uint32_t KeepToRealTime(uint32_t now);

    uint32_t clock_ = 1000;
    uint32_t clockStep_ = 1;
    bool realTimeHolds_ = true;
    bool held_ = false;
    uint32_t heldFrom_ = 0; // the clock when the hold began, moved on by AdvanceClock
    std::chrono::steady_clock::time_point heldSince_;
    int desktopW_ = 640, desktopH_ = 480;
    bool windowOpen_ = false;
    bool cursorVisible_ = true;
    bool closeRequested_ = false;
    bool windowFails_ = false;
    std::string title_;
    uint8_t keys_[256] = {};
    std::vector<ScriptEvent> script_;
    size_t scriptNext_ = 0;
    uint64_t scriptBase_ = 0; // the frame the script's last wait ended
    mutable std::mutex marksLock_;
    std::set<std::string> marks_;
    MessageQueue queue_;
    std::vector<MessageBoxRecord> boxes_;
    std::vector<uint32_t> lastFrame_;
    int lastW_ = 0, lastH_ = 0;
    mutable uint64_t lastHash_ = 0;
    mutable bool lastHashValid_ = false;
    uint64_t framesShown_ = 0;
    FaultPlan faults_;
    std::function<void(uint64_t)> presentObserver_;
};

std::unique_ptr<Backend> CreateHeadlessBackend();
// The installed backend when it is the headless one, else null.
HeadlessBackend* Headless();

// FNV-1a over the pixels' bytes, low byte first: frames that differ in any pixel hash apart unless
// the 64-bit sums collide.
uint64_t HashPixels(const uint32_t* xrgb, size_t count);

} // namespace plat::headless
