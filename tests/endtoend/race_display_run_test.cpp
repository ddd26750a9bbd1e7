// A live grand prix on the generated island through the race loop, on both back ends: the countdown
// voices play once each, the race display is drawn in every frame, and the pause panel opens on
// the start key with its cursor moving, everything else on the screen standing still. With
// ZARVOR_TEST_PNG_DIR set the frames looked at are written there.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/d3dapp.h"
#include "core/input_devices.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "core/tables.h"
#include "frontend/frontend_state.h"
#include "frontend/input.h"
#include "platform/calllog.h"
#include "platform/os/display_host.h"
#include "platform/os/png_writer.h"
#include "platform/scancodes.h"
#include "race/race_state.h"
#include "raster/palette.h"
#include "raster/texture_pages.h"
#include "scene/scene.h"
#include "shell/gameflow.h"
#include "shell/raceloop.h"
#include "shell/shell_state.h"
#include "shell/winmain.h"
#include "tests/support/device_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/harness.h"

namespace {

class RaceDisplayRun : public device_testing::DeviceTest {
  protected:
    void TearDown() override {
        Backend().SetPresentObserver(nullptr);
        plat::StopCallLog();
        CloseDirectInput();
        FreeSoftTPages();
        DeviceTest::TearDown();
    }

    // The race set-up of a one-player grand prix on the island, then the race loop with the
    // player's keys: forward once the race runs, the start key to pause, down twice, then the
    // start key again on restart. Frames are kept by name.
    int Run(bool with3D) {
        testing_support::LinkProgramInto(folder_.Path());
        DefaultGameSettings();
        OpenDisplay(with3D, 16);
        DefaultKeys();
        InitDirectInput();
        Course = COURSE_ISLAND, GameMode = MODE_GRANDPRIX, SubMode = SUB_RACE, PlaybackKind = PLAYBACK_LIVE;
        PLAYERCOUNT = 1, RACERCOUNT = 5, VIEWCOUNT = 1;
        for (int i = 0; i < PLAYERS; ++i) Players[i].type = int16_t(i);
        GameSettings.WeatherMode = 1, GameSettings.CDMusic = 0;
        RunFlowStage(STAGE_RACE_SETUP);
        RaceStart();
        plat::StartCallLog();
        Backend().SetPresentObserver([this](uint64_t) { Watch(); });
        return RunRaceFrameLoop();
    }

    void Keep(const std::string& name) {
        if (frames_.count(name)) return;
        frames_[name] = Backend().LastFrame();
        const std::string dir = testing_support::TestPictureDir();
        if (!dir.empty())
            plat::WritePng(dir + "/" + name + ".png", Backend().LastFrame().data(),
                           Backend().LastFrameWidth(), Backend().LastFrameHeight());
    }

    // After each presented frame: keep the frames looked at and press the keys for the next.
    void Watch() {
        if (Countdown == 50) Keep("ready");
        if (Countdown == 15) Keep("set");
        if (StartTimer == 50) Keep("go");
        if (Countdown == 0 && StartTimer == 0) ++racing_;
        const auto key = [this](uint8_t code, bool down) { Backend().SetKey(code, down); };
        key(plat::DIK_UP, racing_ > 0 && !Paused);
        if (racing_ == 90) Keep("racing");
        // The pause steps, a few frames apart so that every press is seen on its own.
        const int step = racing_ - 100;
        key(plat::DIK_RETURN, step == 0 || step == 40);
        key(plat::DIK_DOWN, step == 10 || step == 20);
        if (step == 8) Keep("paused");
        if (step == 16) Keep("paused_restart");
        if (step == 26) Keep("paused_quit");
        if (step == 30) pauseCursor_ = PauseSelection;
    }

    std::map<std::string, std::vector<uint32_t>> frames_;
    int racing_ = 0;
    int32_t pauseCursor_ = -9;

    // What the frames show.
    void Check() {
        const std::vector<std::string> log = plat::CallLog();
        for (const char* voice : {"PlaySfx(53)", "PlaySfx(54)", "PlaySfx(55)"})
            EXPECT_EQ(std::count(log.begin(), log.end(), voice), 1) << voice;
        for (const char* name : {"ready", "set", "go", "racing", "paused", "paused_restart", "paused_quit"})
            ASSERT_EQ(frames_.count(name), 1u) << name;
        EXPECT_EQ(pauseCursor_, 2) << "down twice moves the cursor to quit";
        // The countdown signs differ; the paused frames differ only where the entries lie.
        EXPECT_NE(frames_["ready"], frames_["set"]);
        EXPECT_NE(frames_["racing"], frames_["paused"]);
        const int w = Backend().LastFrameWidth(), h = Backend().LastFrameHeight();
        ASSERT_EQ(w, 640);
        for (const char* moved : {"paused_restart", "paused_quit"}) {
            int inside = 0, outside = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (frames_["paused"][size_t(y * w + x)] == frames_[moved][size_t(y * w + x)]) continue;
                    const bool entries = x >= 254 && x < 386 && y >= 220 && y < 290;
                    (entries ? inside : outside) += 1;
                }
            EXPECT_GT(inside, 0) << moved;
            EXPECT_EQ(outside, 0) << moved;
        }
    }
};

TEST_F(RaceDisplayRun, SoftwareCountdownRaceAndPausePanel) {
    EXPECT_EQ(Run(false), RACELOOP_QUIT);
    Check();
}

TEST_F(RaceDisplayRun, Direct3DCountdownRaceAndPausePanel) {
    EXPECT_EQ(Run(true), RACELOOP_QUIT);
    EXPECT_EQ(RenderMode, RENDER_D3D);
    Check();
}

} // namespace
