// A four-player split-screen race through the race loop allocates nothing in its frames, with the
// keyboard players' keys going down and up every frame: more key messages come in than the loop
// removes (one a frame), so the window's message queue fills and turns the rest away.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/input_devices.h"
#include "core/pad_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "frontend/input.h"
#include "platform/os/headless/headless.h"
#include "platform/os/message_queue.h"
#include "platform/scancodes.h"
#include "race/race_state.h"
#include "raster/texture_pages.h"
#include "shell/gameflow.h"
#include "shell/raceloop.h"
#include "shell/shell_state.h"
#include "tests/support/allocation_count.h"
#include "tests/support/device_fixture.h"
#include "tests/support/harness.h"

namespace {

constexpr int kFramesCounted = 300;

struct WindowMessageBlock {
    plat::WindowMessage messages[21];
};

class RaceFrameAllocations : public device_testing::DeviceTest {
  protected:
    void TearDown() override {
        Backend().SetPresentObserver(nullptr);
        CloseDirectInput();
        FreeSoftTPages();
        DeviceTest::TearDown();
    }

    // After each presented frame. Once the race runs: the key script of the counted frames (made
    // here, before the count opens), then one count per frame, then the pause menu's quit.
    void Watch(uint64_t presented) {
        if (Countdown != 0 || StartTimer != 0) return;
        ++racing_;
        if (racing_ == 1) {
            // Both keyboard sets accelerate and steer left and right by turns, four key messages
            // a frame.
            std::string script =
                std::to_string(presented) + " UP down\n" + std::to_string(presented) + " NUMPAD5 down\n";
            for (int f = 0; f < kFramesCounted + 20; ++f) {
                const std::string at = std::to_string(presented + 1 + f) + " ";
                const char* turn = f % 2 ? "down\n" : "up\n";
                const char* back = f % 2 ? "up\n" : "down\n";
                script += at + "LEFT " + turn + at + "RIGHT " + back + at + "NUMPAD1 " + turn + at +
                          "NUMPAD3 " + back;
            }
            Backend().SetScript(plat::headless::ParseInputScript(script, nullptr));
        }
        if (racing_ == 10) count_.emplace();
        if (count_ && racing_ > 10) {
            const int64_t n = count_->Take();
            if (n != 0) {
                ++framesAllocating_;
                allocations_ += n;
            }
            if (racing_ == 10 + kFramesCounted) {
                count_.reset();
                // The keys came faster than the loop took them: the queue is full but for the
                // slot this frame's removal freed, and turns away what comes after.
                const plat::WindowMessage key{plat::MSG_KEYDOWN, plat::DIK_A, 0};
                queueFull_ = Backend().PostMessage(key) && !Backend().PostMessage(key);
            }
        }
        // Keys that are down when the script ends stay down; the pause menu then quits the race.
        const int step = racing_ - (kFramesCounted + 40);
        const auto key = [this](uint8_t code, bool down) { Backend().SetKey(code, down); };
        if (step == 0) {
            for (uint8_t code : {plat::DIK_UP, plat::DIK_LEFT, plat::DIK_RIGHT, plat::DIK_NUMPAD5,
                                 plat::DIK_NUMPAD1, plat::DIK_NUMPAD3})
                key(code, false);
        }
        if (step > 0) {
            key(plat::DIK_RETURN, step == 5 || step == 45);
            key(plat::DIK_DOWN, step == 15 || step == 25);
        }
    }

    std::optional<testing_support::AllocationCount> count_;
    int racing_ = 0;
    int framesAllocating_ = 0;
    int64_t allocations_ = 0;
    bool queueFull_ = false;
};

TEST_F(RaceFrameAllocations, AFourViewRaceWithKeysPressedAllocatesNothing) {
    if (!testing_support::AllocationCount::Available())
        GTEST_SKIP() << "allocations are not counted under a sanitizer's allocator";
    {
        // The count sees what the frames would allocate.
        testing_support::AllocationCount probe;
        auto block = std::make_unique<WindowMessageBlock>();
        EXPECT_EQ(probe.Take(), 1);
    }
    testing_support::LinkProgramInto(folder_.Path());
    DefaultGameSettings();
    OpenDisplay(false, 16);
    DefaultKeys();
    InitDirectInput();
    Course = COURSE_ISLAND, GameMode = MODE_MULTIPLAYER, SubMode = SUB_RACE, PlaybackKind = PLAYBACK_LIVE;
    PLAYERCOUNT = RACERCOUNT = VIEWCOUNT = 4;
    for (int i = 0; i < PLAYERS; ++i) Players[i].type = int16_t(i);
    GameSettings.WeatherMode = 1, GameSettings.CDMusic = 0;
    RunFlowStage(STAGE_RACE_SETUP);
    RaceStart();
    // The players as the join screen leaves them: the two keyboard sets, then two joysticks.
    for (int i = 0; i < 4; ++i) Players[i].pad = &PadWords[i];
    Backend().SetPresentObserver([this](uint64_t presented) { Watch(presented); });
    EXPECT_EQ(RunRaceFrameLoop(), RACELOOP_QUIT);
    ASSERT_GE(racing_, 10 + kFramesCounted);
    EXPECT_EQ(framesAllocating_, 0) << allocations_ << " allocations";
    EXPECT_TRUE(queueFull_);
}

} // namespace
