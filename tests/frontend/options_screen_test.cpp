// The options screen run on the headless platform: its pages, value editing, the sound and music
// tests, key and joystick redefinition, the exit confirmation and the display changes it makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "data/keys.h"
#include "frontend/options_screen.h"
#include "frontend/screen_frame.h"
#include "frontend/screens.h"
#include "platform/files.h"
#include "platform/scancodes.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "shell/cdaudio.h"
#include "shell/gameflow.h"
#include "shell/input.h"
#include "shell/input_devices.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "tests/support/golden.h"
#include "tests/support/screen_harness.h"

namespace {

using testing_support::ScreenBackEnd;
using testing_support::ScreenRun;

constexpr int AFTER_FADE_IN = 40;
constexpr int SETTLE = 8; // frames for the cursor to reach the next row
constexpr uint16_t ACCEPT = 0x0400, BACK = 0x0100, LEFT = 0x4000, RIGHT = 0x8000, UP = 0x1000, DOWN = 0x2000;

class OptionsScreenTest : public testing_support::ScreenTest {
  protected:
    void TearDown() override {
        CloseDirectSound();
        ScreenTest::TearDown();
    }
    void Open(ScreenBackEnd backEnd = ScreenBackEnd::Soft16) {
        OpenScreens(backEnd);
        InitDirectSound(); // the screen set-up has opened the CD device already
    }
    // Pads at frames counted from the end of the fade-in.
    void PadsAt(std::vector<std::pair<int, uint16_t>> presses) {
        std::vector<uint16_t> pads;
        for (auto [frame, pad] : presses) {
            const size_t at = size_t(AFTER_FADE_IN + frame);
            if (pads.size() <= at) pads.resize(at + 1, 0);
            pads[at] |= pad;
        }
        SetPads(pads);
    }
    // The screen opens on `page` with item `index` under the cursor once the fade-in is over.
    void StartOn(int32_t page, int32_t index) {
        AtFrame(AFTER_FADE_IN - 1, [=] { SetOptionsPage(page, index); });
    }
    // A key of the keyboard held for a few frames from `frame` after the fade-in.
    void PressKey(uint8_t code, int frame, int frames = 3) {
        HoldKey(code, AFTER_FADE_IN + frame, AFTER_FADE_IN + frame + frames - 1);
    }
};

TEST_F(OptionsScreenTest, ValuesStopSilentlyAtTheirEndsAndTheVolumeIsStillApplied) {
    Open();
    ASSERT_NE(SoundDevice, nullptr);
    struct Case {
        const char* what;
        int32_t page, index;
        int32_t GameSettingsBlock::*field;
        int32_t start;
        uint16_t move;
        int32_t end;
        std::vector<int> sounds; // the move, then back to the main page and back out
    };
    const Case cases[] = {
        {"difficulty at its top", OPTIONS_GAME, 0, &GameSettingsBlock::Difficulty, 2, RIGHT, 2, {0, 0}},
        {"difficulty at its foot", OPTIONS_GAME, 0, &GameSettingsBlock::Difficulty, 0, LEFT, 0, {0, 0}},
        {"difficulty raised", OPTIONS_GAME, 0, &GameSettingsBlock::Difficulty, 1, RIGHT, 2, {1, 0, 0}},
        {"weather stepped back", OPTIONS_GAME, 2, &GameSettingsBlock::WeatherMode, 3, LEFT, 2, {1, 0, 0}},
        {"volume at its top", OPTIONS_SOUND, 4, &GameSettingsBlock::SfxVolume, 8, RIGHT, 8, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearInput();
        GameSettings.*c.field = c.start;
        SfxMasterVolume = 1234; // anything SetSfxVolume would not give
        StartOn(c.page, c.index);
        PadsAt({{0, c.move}, {SETTLE, BACK}, {2 * SETTLE, BACK}});
        const ScreenRun run = RunScreen(OptionsScreen);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(GameSettings.*c.field, c.end);
        EXPECT_EQ(run.sounds, c.sounds);
        if (c.field == &GameSettingsBlock::SfxVolume) EXPECT_EQ(SfxMasterVolume, SFX_MIN_VOLUME + 312 * 8);
    }
}

TEST_F(OptionsScreenTest, ItemsTheSetUpCannotUseAreNotOffered) {
    Open();
    struct Case {
        const char* what;
        bool sound, cd, joystick;
        std::vector<int32_t> offered, skipped;
    };
    const Case cases[] = {
        {"everything", true, true, true, {3, 17, 18, 19, 20, 21, 24, 25, 28, 29, 35}, {}},
        {"no sound device", false, true, true, {3, 18, 19, 21}, {17, 20}},
        {"no CD audio", true, false, true, {3, 17, 20}, {18, 19, 21}},
        {"neither", false, false, true, {}, {3, 17, 18, 19, 20, 21}},
        {"no joystick", true, true, false, {32, 33, 34, 36}, {35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloseDirectSound();
        if (c.sound) InitDirectSound();
        CDAudioAvailable = c.cd ? 1 : 0;
        JoystickCount = c.joystick ? 1 : 0;
        for (int32_t item : c.offered) EXPECT_TRUE(OptionItemAvailable(item)) << item;
        for (int32_t item : c.skipped) EXPECT_FALSE(OptionItemAvailable(item)) << item;
    }
    JoystickCount = 0;
}

TEST_F(OptionsScreenTest, TheThreeDDeviceGraphicsPageStepsOverWhatItCannotChange) {
    Open(ScreenBackEnd::Device3D);
    GameSettings.Interlace = 1;
    GameSettings.DrawDistance = 2;
    StartOn(OPTIONS_GRAPHICS, 0);
    int32_t reached = -1;
    // Down from the display mode lands on the draw distance, which right then raises.
    PadsAt({{0, DOWN}, {3 * SETTLE, RIGHT}, {4 * SETTLE, BACK}, {5 * SETTLE, BACK}});
    AtFrame(AFTER_FADE_IN + SETTLE, [&] { reached = OptionsWork.item; });
    for (int32_t item : {24, 25, 28, 29}) EXPECT_FALSE(OptionItemAvailable(item)) << item;
    const ScreenRun run = RunScreen(OptionsScreen);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(reached, 26);
    EXPECT_EQ(GameSettings.DrawDistance, 3);
    EXPECT_EQ(GameSettings.Interlace, 1);
}

} // namespace

namespace {

// Reviewed pictures of the pages, taken a few frames after the fade-in.
class OptionsScreenLooks : public OptionsScreenTest {
  protected:
    std::vector<uint32_t> Picture(int32_t page, int32_t index, std::function<void()> before = {}) {
        ClearInput();
        StartOn(page, index);
        if (before) AtFrame(AFTER_FADE_IN, before);
        keepPictures = true;
        const ScreenRun run = RunScreen(OptionsScreen, AFTER_FADE_IN + 4);
        EXPECT_FALSE(run.finished);
        width_ = run.width, height_ = run.height;
        return run.pictures.empty() ? std::vector<uint32_t>{} : run.pictures.back();
    }
    void Expect(const std::string& name, const std::vector<uint32_t>& picture) {
        testing_support::ExpectGolden("options/" + name, picture, width_, height_);
    }
    int width_ = 0, height_ = 0;
};

// The graphics page: display mode digits, depth, distance and view size pictures; the 3D device
// shows interlace off and lighting and translucency on.
TEST_F(OptionsScreenLooks, GraphicsPageSoftware16) {
    Open(ScreenBackEnd::Soft16);
    GameSettings.DrawDistance = 3;
    Expect("graphics_soft16", Picture(OPTIONS_GRAPHICS, 3));
}

TEST_F(OptionsScreenLooks, GraphicsPageSoftware8) {
    Open(ScreenBackEnd::Soft8);
    GameSettings.DrawDistance = 3;
    Expect("graphics_soft8", Picture(OPTIONS_GRAPHICS, 3));
}

TEST_F(OptionsScreenLooks, GraphicsPage3DDevice) {
    Open(ScreenBackEnd::Device3D);
    GameSettings.DrawDistance = 3;
    Expect("graphics_device3d", Picture(OPTIONS_GRAPHICS, 3));
}

TEST_F(OptionsScreenLooks, MainSoundAndExitPagesAndTheKeyMaps) {
    Open();
    GameSettings.SfxVolume = 6;
    Expect("main_soft16", Picture(OPTIONS_MAIN, 0));
    Expect("sound_soft16", Picture(OPTIONS_SOUND, 4));
    Expect("game_soft16", Picture(OPTIONS_GAME, 2));
    Expect("exit_soft16", Picture(OPTIONS_EXIT, 0));
    Expect("keymaps_soft16", Picture(OPTIONS_CONTROLS, 0, [] {
               FrontEndState[FE_KEYMODE] = KEYMODE_SHOW;
               FrontEndState[FE_NEXTKEY] = -1;
           }));
}

} // namespace
