// Runs one front-end screen function in process on the headless platform: the display device of
// the chosen back end at 640 x 480, the shared tables and the menu scene set up as start-up and the
// game flow set them up, pad words or keys scripted frame by frame on the virtual clock. A run
// records the result, the sounds and CD calls, what each frame queued (software: the draw list and
// its order-table buckets; 3D device: the device's calls) and the presented frames.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/headless/headless_display.h"
#include "scene/scene_state.h"
#include "tests/support/device_fixture.h"

namespace testing_support {

enum class ScreenBackEnd { Soft8, Soft15, Soft16, Device3D };
const char* BackEndName(ScreenBackEnd backEnd);

struct ScreenFrameRecord {
    uint32_t clock; // the virtual clock when the frame was presented
    int32_t fadeState, fadeLevel, pendingResult;
    // Software: the draw list of the frame, and its non-empty buckets from the farthest to the
    // nearest, each with its primitives (indices into prims) in the order they are drawn.
    std::vector<DrawListPrim> prims;
    std::vector<std::pair<int, std::vector<int>>> buckets;
    // 3D device: its calls since the previous frame.
    std::vector<plat::headless::DeviceCallRecord> deviceCalls;
    uint64_t hash; // of the presented pixels
};

struct ScreenRun {
    int result = 0;
    bool finished = false; // false when the frame limit stopped the screen
    std::vector<ScreenFrameRecord> frames;
    std::vector<int> sounds;                     // PlaySfx ids, in order
    std::vector<std::string> music;              // "PlayCD(n)" and "StopCD", in order
    std::vector<std::vector<uint32_t>> pictures; // each presented frame, when keepPictures is set
    int width = 0, height = 0;
};

class ScreenTest : public device_testing::DeviceTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The display, tables, screen layout, palette and keyboard of the given back end, the front-end
    // view and, with menuScene, the menu scene (InitOptionStuff). The screen starts black.
    void OpenScreens(ScreenBackEnd backEnd, bool menuScene = true);

    // Pad words by frame: pads[i] is held through frame i of the run (0 the first); nothing after.
    // Only bits the first key set gives are allowed.
    void SetPads(std::vector<uint16_t> pads) { pads_ = std::move(pads); }
    // A key held from frame `from` through frame `until` of the run.
    void HoldKey(uint8_t scanCode, int from, int until) { keys_.push_back({scanCode, from, until}); }
    // Runs action just before frame `frame` of the run (0: before the screen is entered).
    void AtFrame(int frame, std::function<void()> action) { actions_.push_back({frame, std::move(action)}); }
    // Forgets the pads, keys and actions given so far.
    void ClearInput() { pads_.clear(), keys_.clear(), actions_.clear(); }
    // In place of the pad words given so far: each press (frame, pad bits) is held for one frame,
    // counted from frame `first` of the run (usually the frame the screen's fade-in has ended);
    // presses on one frame are OR-ed. Keys and actions given stay.
    void SetPresses(int first, const std::vector<std::pair<int, uint16_t>>& presses);
    // The same in place of all input given so far.
    void PressAt(int first, const std::vector<std::pair<int, uint16_t>>& presses);

    // Runs the screen until it returns or maxFrames frames have been presented. TotalFrames starts
    // at 0, so that runs given the same input present the same pictures.
    ScreenRun RunScreen(int (*screen)(), int maxFrames = 3000);

    // Runs the screen for `frames` frames and compares the last picture it presented with the
    // reviewed image `golden`.
    void ExpectLastPicture(int (*screen)(), int frames, const std::string& golden);

    // Every presented frame is also kept in the run. With ZARVOR_SCREEN_FRAMES=DIR set, every run
    // writes its frames as PNG under DIR/<suite>.<test>/ for review.
    bool keepPictures = false;

  private:
    struct HeldKey {
        uint8_t code;
        int from, until;
    };
    void ApplyInput(int frame);
    std::vector<uint16_t> pads_;
    std::vector<HeldKey> keys_;
    std::vector<std::pair<int, std::function<void()>>> actions_;
    std::vector<DrawListPrim> list_;
};

// The scan code of a key set (0 the first, 1 the second) that gives a pad bit.
uint8_t KeyForPadBit(uint16_t bit, int keySet = 0);

} // namespace testing_support
