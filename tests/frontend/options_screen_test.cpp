// The options screen run on the headless platform: its pages, value editing, the sound and music
// tests, key and joystick redefinition, the exit confirmation and the display changes it makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/cd_state.h"
#include "core/cdaudio.h"
#include "core/frontend_words.h"
#include "core/input_devices.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "core/sound_state.h"
#include "data/keys.h"
#include "frontend/input.h"
#include "frontend/options_screen.h"
#include "frontend/screen_frame.h"
#include "frontend/screens.h"
#include "platform/os/files.h"
#include "platform/os/png_writer.h"
#include "platform/scancodes.h"
#include "race/race_state.h"
#include "race/sound.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "scene/scene_state.h"
#include "shell/gameflow.h"
#include "shell/shell_state.h"
#include "tests/support/golden.h"
#include "tests/support/screen_harness.h"

namespace {

using testing_support::ScreenBackEnd;
using testing_support::ScreenRun;

constexpr int AFTER_FADE_IN = 40;
constexpr int SETTLE = 8; // frames for the cursor to reach the next row
// Items by their place on their page.
constexpr int32_t ITEM_INDEX_EXIT = 6, ITEM_INDEX_KEYS1 = 1, ITEM_INDEX_JOYSTICK = 3;
[[maybe_unused]] constexpr uint16_t ACCEPT = 0x0400, BACK = 0x0100, LEFT = 0x4000, RIGHT = 0x8000,
                                    UP = 0x1000, DOWN = 0x2000;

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
    void PadsAt(const std::vector<std::pair<int, uint16_t>>& presses) { SetPresses(AFTER_FADE_IN, presses); }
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
        if (c.field == &GameSettingsBlock::SfxVolume) {
            EXPECT_EQ(SfxMasterVolume, SFX_MIN_VOLUME + 312 * 8);
        }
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

constexpr int32_t DEFAULT_SET1[KEYMAP_KEYS] = {0x1C, 0xCB, 0xCD, 0xC8, 0xD0, 0x39, 0x1E, 0x2C, 0x2D, 0x02};

bool SetIs(int set, const int32_t (&keys)[KEYMAP_KEYS]) {
    return std::equal(std::begin(keys), std::end(keys), KeyMaps[set]);
}

TEST_F(OptionsScreenTest, AKeyRedefinitionRefusesTakenKeysAndEscapeRestoresTheSet) {
    Open();
    ASSERT_TRUE(SetIs(0, DEFAULT_SET1));
    StartOn(OPTIONS_CONTROLS, ITEM_INDEX_KEYS1);
    PadsAt({{0, ACCEPT}, {70, BACK}, {80, BACK}});
    PressKey(plat::DIK_Q, 5, 8); // taken as START
    PressKey(plat::DIK_W, 8, 2); // pressed while Q is held: not taken
    PressKey(0x31, 16);          // N, a key of set 2
    PressKey(plat::DIK_Q, 22);   // taken already
    PressKey(plat::DIK_F1, 28);  // has no name picture
    PressKey(plat::DIK_W, 34);   // taken as LEFT
    PressKey(plat::DIK_ESCAPE, 44);
    PressKey(plat::DIK_E, 44); // pressed with Escape: not taken
    struct Seen {
        int32_t mode, next, start, left;
    };
    Seen afterQ{}, refused{}, afterW{}, escaped{};
    auto look = [](Seen& s) {
        return [&s] {
            s = {FrontEndState[FE_KEYMODE], FrontEndState[FE_NEXTKEY], KeyMaps[0][0], KeyMaps[0][1]};
        };
    };
    AtFrame(AFTER_FADE_IN + 14, look(afterQ));
    AtFrame(AFTER_FADE_IN + 32, look(refused));
    AtFrame(AFTER_FADE_IN + 40, look(afterW));
    AtFrame(AFTER_FADE_IN + 50, look(escaped));
    const ScreenRun run = RunScreen(OptionsScreen);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(afterQ.mode, KEYMODE_SET1);
    EXPECT_EQ(afterQ.next, 1);
    EXPECT_EQ(afterQ.start, plat::DIK_Q);
    EXPECT_EQ(refused.next, 1);
    EXPECT_EQ(afterW.next, 2);
    EXPECT_EQ(afterW.left, plat::DIK_W);
    EXPECT_EQ(escaped.mode, KEYMODE_OFF);
    EXPECT_TRUE(SetIs(0, DEFAULT_SET1));
    // Start, the two keys taken, Escape, back to the main page and out.
    EXPECT_EQ(run.sounds, (std::vector<int>{2, 2, 2, 0, 0, 0}));
}

TEST_F(OptionsScreenTest, ARedefinedKeySetIsSavedAndDrivesThePads) {
    Open();
    plat::RemoveFile("keys.bin");
    const uint8_t keys[KEYMAP_KEYS] = {plat::DIK_Q, plat::DIK_W, plat::DIK_E, plat::DIK_R, plat::DIK_T,
                                       plat::DIK_Y, plat::DIK_U, plat::DIK_I, plat::DIK_O, plat::DIK_P};
    StartOn(OPTIONS_CONTROLS, ITEM_INDEX_KEYS1);
    PadsAt({{0, ACCEPT}});
    for (int k = 0; k < KEYMAP_KEYS; ++k) PressKey(keys[k], 4 + 4 * k, 2);
    int32_t mode = -1, item = -1;
    AtFrame(AFTER_FADE_IN + 50, [&] { mode = FrontEndState[FE_KEYMODE], item = OptionsWork.item; });
    const ScreenRun run = RunScreen(OptionsScreen, AFTER_FADE_IN + 52);
    EXPECT_EQ(mode, KEYMODE_OFF);
    EXPECT_EQ(item, 33);
    for (int k = 0; k < KEYMAP_KEYS; ++k) EXPECT_EQ(KeyMaps[0][k], keys[k]) << k;
    EXPECT_TRUE(plat::FileExists("keys.bin"));
    // The new jump key jumps.
    Backend().SetKey(plat::DIK_Y, true);
    ReadAnyPad();
    EXPECT_EQ(PadWords[0] & 0x0400, 0x0400);
    Backend().SetKey(plat::DIK_Y, false);
    DefaultKeys();
    EXPECT_EQ(LoadKeys(), 0);
    EXPECT_EQ(KeyMaps[0][5], plat::DIK_Y);
    DefaultKeys();
}

TEST_F(OptionsScreenTest, AnEightButtonJoystickIsAskedSixFunctions) {
    Backend().AttachJoystick(0, "Eight buttons", 8);
    Open();
    ASSERT_EQ(JoystickCount, 1);
    ASSERT_TRUE(OptionItemAvailable(35));
    auto press = [&](int button, int frame) {
        AtFrame(AFTER_FADE_IN + frame, [=, this] { Backend().SetJoystickButton(0, button, true); });
        AtFrame(AFTER_FADE_IN + frame + 2, [=, this] { Backend().SetJoystickButton(0, button, false); });
    };
    StartOn(OPTIONS_CONTROLS, ITEM_INDEX_JOYSTICK);
    // The keyboard's accept starts nothing; the joystick's does.
    PadsAt({{0, ACCEPT}});
    press(0, 6);
    // Button 7 twice: the second press is refused, as it is used already.
    const int buttons[7] = {7, 7, 6, 5, 4, 3, 2};
    for (int k = 0; k < 7; ++k) press(buttons[k], 12 + 6 * k);
    int32_t joyModeAfterKeyboard = -1;
    AtFrame(AFTER_FADE_IN + 4, [&] { joyModeAfterKeyboard = FrontEndState[FE_JOYMODE]; });
    const ScreenRun run = RunScreen(OptionsScreen, AFTER_FADE_IN + 56);
    EXPECT_EQ(joyModeAfterKeyboard, 0);
    EXPECT_EQ(FrontEndState[FE_JOYMODE], 0);
    const PadType& t = PadTypes[0];
    const uint16_t expected[PADTYPE_BUTTONS] = {0, 0, 0x0040, 0x0080, 0x0008, 0x0100, 0x0800, 0x0600, 0, 0};
    for (int b = 0; b < PADTYPE_BUTTONS; ++b) EXPECT_EQ(t.map[b], expected[b]) << b;
    // The start, then one sound a step.
    EXPECT_EQ(run.sounds, (std::vector<int>{2, 2, 2, 2, 2, 2, 2}));
    DefaultPadTypes();
}

TEST_F(OptionsScreenTest, APlayingMusicTestKeepsTheScreenFromTimingOut) {
    struct Case {
        bool music;
        bool finished;
    };
    Open();
    ASSERT_TRUE(CDAudioAvailable);
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.music);
        ClearInput();
        OptionsWork = {};
        StartOn(OPTIONS_SOUND, 2);
        AtFrame(AFTER_FADE_IN - 1, [] { OptionsWork.musicTest = 4; }); // track 6, five minutes
        if (c.music) PadsAt({{0, ACCEPT}});
        for (int k = 1; k <= 3; ++k)
            AtFrame(AFTER_FADE_IN + 10 * k, [this] { Backend().AdvanceClock(50000); });
        const ScreenRun run = RunScreen(OptionsScreen, AFTER_FADE_IN + 60);
        EXPECT_EQ(run.finished, c.finished);
        if (c.finished) {
            EXPECT_EQ(run.result, 1);
        }
        if (c.music) {
            EXPECT_NE(std::find(run.music.begin(), run.music.end(), "PlayCD(6)"), run.music.end());
        }
        StopCD();
    }
}

TEST_F(OptionsScreenTest, TheExitAsksWithNoOfferedAndYesSavesTheSettingsAndQuits) {
    Open();
    plat::RemoveFile("zarvor.inf");
    GameSettings.Difficulty = 0;
    StartOn(OPTIONS_MAIN, ITEM_INDEX_EXIT);
    int32_t answerOffered = -1, pageAfterNo = -1;
    AtFrame(AFTER_FADE_IN + 4, [&] { answerOffered = OptionsWork.exitAnswer; });
    AtFrame(AFTER_FADE_IN + 14, [&] { pageAfterNo = FrontEndState[FE_OPTIONSPAGE]; });
    PadsAt({{0, ACCEPT}, {10, ACCEPT}, {20, ACCEPT}, {30, RIGHT}, {40, ACCEPT}});
    AtFrame(AFTER_FADE_IN + 35, [] { GameSettings.Difficulty = 2; });
    const ScreenRun run = RunScreen(OptionsScreen);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, SCREEN_QUIT);
    EXPECT_EQ(answerOffered, 0);
    EXPECT_EQ(pageAfterNo, OPTIONS_MAIN);
    EXPECT_EQ(FadeStep, 3);
    EXPECT_EQ(run.sounds, (std::vector<int>{2, 0, 2, 1, 14}));
    ASSERT_TRUE(plat::FileExists("zarvor.inf"));
    DefaultGameSettings();
    ASSERT_EQ(LoadGameState(), 1);
    EXPECT_EQ(GameSettings.Difficulty, 2);
}

TEST_F(OptionsScreenTest, AViewSizeChangeResizesTheViewAtOnce) {
    Open();
    GameSettings.ViewSize = 4;
    const int32_t fullWidth = MainViewWidth;
    StartOn(OPTIONS_GRAPHICS, 4);
    int32_t width = 0, clears = 0;
    AtFrame(AFTER_FADE_IN + 1, [&] { width = MainViewWidth, clears = ScreenClearFrames; });
    PadsAt({{0, LEFT}, {10, BACK}, {20, BACK}});
    const ScreenRun run = RunScreen(OptionsScreen);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(GameSettings.ViewSize, 3);
    EXPECT_LT(width, fullWidth);
    EXPECT_GT(clears, 0);
}

TEST_F(OptionsScreenTest, ADisplayModeChangeTakesEffectAndIsKeptForTheNextRun) {
    Open();
    plat::RemoveFile("zarvor.inf");
    ASSERT_EQ(SWIDTH, 640);
    StartOn(OPTIONS_GRAPHICS, 0);
    PadsAt({{0, LEFT}, {20, BACK}, {30, BACK}});
    const ScreenRun run = RunScreen([] { return RunFlowStage(STAGE_OPTIONS); });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, STAGE_MODE_MENU);
    const int32_t mode = SWIDTH << 16 | SHEIGHT;
    ASSERT_NE(mode, 640 << 16 | 480);
    EXPECT_EQ(run.height, SHEIGHT); // the last frames were presented in the new mode
    EXPECT_EQ(GameSettings.CurrentMode, mode);
    // The flow saved the settings on the way out; the next start reads the new mode.
    DefaultGameSettings();
    ASSERT_EQ(LoadGameState(), 1);
    EXPECT_EQ(GameSettings.SoftMode, mode);
}

// What the options changed is what the next race uses: its view is the smaller size chosen and
// its racer answers to the redefined keys.
TEST_F(OptionsScreenTest, TheNextRaceShowsTheNewViewSizeAndAnswersToTheRedefinedKeys) {
    Open();
    GameSettings.ViewSize = 4;
    StartOn(OPTIONS_GRAPHICS, 4);
    PadsAt({{0, LEFT}, {4, LEFT}, {12, BACK}, {20, BACK}});
    ASSERT_EQ(RunScreen(OptionsScreen).result, 1);
    ASSERT_EQ(GameSettings.ViewSize, 2);

    const uint8_t keys[KEYMAP_KEYS] = {plat::DIK_Q, plat::DIK_W, plat::DIK_E, plat::DIK_R, plat::DIK_T,
                                       plat::DIK_Y, plat::DIK_U, plat::DIK_I, plat::DIK_O, plat::DIK_P};
    ClearInput();
    StartOn(OPTIONS_CONTROLS, ITEM_INDEX_KEYS1);
    PadsAt({{0, ACCEPT}, {60, BACK}, {70, BACK}}); // the backs come from the new keys
    for (int k = 0; k < KEYMAP_KEYS; ++k) PressKey(keys[k], 4 + 4 * k, 2);
    ASSERT_EQ(RunScreen(OptionsScreen).result, 1);
    ASSERT_EQ(KeyMaps[0][6], plat::DIK_U); // accelerate

    Course = 1, GameMode = 0, SubMode = 0, PlaybackKind = 0;
    PLAYERCOUNT = 1, RACERCOUNT = 5, VIEWCOUNT = 1;
    GameSettings.WeatherMode = 1;
    GameSettings.CDMusic = 0;
    ClearInput();
    SetPads(std::vector<uint16_t>(400, 0x0100)); // accelerate, now on U
    keepPictures = true;
    const ScreenRun run = RunScreen(
        [] {
            RunFlowStage(STAGE_RACE_SETUP);
            return RunFlowStage(STAGE_RACE_START);
        },
        300);
    EXPECT_LT(MainViewWidth, SWIDTH);
    EXPECT_LT(MainViewHeight, SHEIGHT);
    EXPECT_NE(Players[0].vx | Players[0].vz, 0); // under way
    // The frame shows the race inside the smaller view and black around it. (The race itself is
    // not compared with a reference: what it shows depends on the racers earlier tests chose.)
    ASSERT_FALSE(run.pictures.empty());
    const std::vector<uint32_t>& frame = run.pictures.back();
    auto at = [&](int x, int y) { return frame[size_t(y) * size_t(run.width) + size_t(x)] & 0xFFFFFF; };
    EXPECT_EQ(at(MainViewLeft / 2, run.height / 2), 0u);
    EXPECT_EQ(at(run.width / 2, MainViewTop / 2), 0u);
    int lit = 0;
    for (int x = MainViewLeft; x < MainViewLeft + MainViewWidth; x += 8) lit += at(x, run.height / 2) != 0;
    EXPECT_GT(lit, MainViewWidth / 16);
    const std::string dir = testing_support::TestOutputDir();
    plat::WritePng(dir + "/next_race_viewsize2.png", frame.data(), run.width, run.height);
    DefaultKeys();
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
