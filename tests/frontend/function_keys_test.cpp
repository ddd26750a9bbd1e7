/*
 * Sets key states by hand and runs the race and menu key handlers one frame at a time, then checks
 * the settings, race globals and call log they change. The handlers keep a latch between calls, so
 * a press counts only after a frame in which the key was up; the helpers hold keys, run a frame
 * and release them. The screen grab tests build on the same fixture: they point the frame buffer
 * at pixels of their own, press F8 and compare the bytes of the file it writes.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/frontend_words.h"
#include "core/pad_state.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "frontend/fkeys.h"
#include "frontend/frontend_state.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "scene/scene_state.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"

namespace {

// Keys held for one frame of the race or the menus, on a 640 x 480 software screen.
class FunctionKeys : public testing_support::HeadlessTest {
  protected:
    // The call log starts last, so nothing the set-up itself calls can show up in a test's
    // expected list. The draw distance limits matter to the tests too: 255 to 1023 in four equal
    // steps of 192 gives the five levels they expect.
    void SetUp() override {
        HeadlessTest::SetUp();
        ResetShellState();
        DefaultGameSettings();
        RenderMode = RENDER_SOFT;
        SWIDTH = 640, SHEIGHT = 480, SBPP = 16, TWIDTH = 640;
        MinDrawDistance = 255, MaxDrawDistance = 1023;
        FunctionKeyLatch = 0;
        ScreenClearFrames = 0;
        FrontEndState[FE_INTERLACEFILL] = 0;
        plat::StartCallLog();
    }
    void TearDown() override {
        plat::StopCallLog();
        // Some tests point this at a local array or at the fixture's own buffer, so it must not
        // outlive them.
        FrameBufferPtr = nullptr;
        ResetShellState();
        HeadlessTest::TearDown();
    }
    // Replaces the whole key table, so Hold({}) releases everything. 0x80 is the bit that marks a
    // key as down.
    void Hold(std::initializer_list<int> keys) {
        for (uint8_t& k : KeyState) k = 0;
        for (int k : keys) KeyState[k] = 0x80;
    }
    // One race frame with these keys down, then one with none.
    void RacePress(std::initializer_list<int> keys) {
        Hold(keys);
        RaceFunctionKeys();
        // The frame without keys clears the latch; without it the next RacePress would be taken
        // for the same press still held.
        Hold({});
        RaceFunctionKeys();
    }
    // Compares the whole entry, so a call logged with its arguments is found only when they are
    // part of the name.
    static bool Logged(const std::string& name) {
        for (const std::string& c : plat::CallLog())
            if (c == name) return true;
        return false;
    }
};

} // namespace

TEST_F(FunctionKeys, AHeldKeyActsOncePerPress) {
    GameSettings.DrawDistance = 2;
    Hold({DIK_F1});
    // Five frames with the key down move the level one step, from 2 to 1; a step per frame would
    // have reached 0.
    for (int frame = 0; frame < 5; ++frame) RaceFunctionKeys();
    EXPECT_EQ(GameSettings.DrawDistance, 1);
    EXPECT_EQ(FunctionKeyLatch, 1);
    Hold({});
    RaceFunctionKeys();
    EXPECT_EQ(FunctionKeyLatch, 0);
    RacePress({DIK_F1});
    EXPECT_EQ(GameSettings.DrawDistance, 0);
    // At the bottom nothing changes, but the key still holds the latch.
    Hold({DIK_F1});
    RaceFunctionKeys();
    EXPECT_EQ(GameSettings.DrawDistance, 0);
    EXPECT_EQ(FunctionKeyLatch, 1);
    // A key held from before the race start does nothing.
    Hold({});
    RaceFunctionKeys();
    // Setting the latch by hand stands for a key already down. Otherwise F2 would raise the level
    // from 0 to 1.
    FunctionKeyLatch = 1;
    Hold({DIK_F2});
    RaceFunctionKeys();
    EXPECT_EQ(GameSettings.DrawDistance, 0);
}

TEST_F(FunctionKeys, DrawDistanceStepsThroughItsFiveLevels) {
    GameSettings.DrawDistance = 0;
    const std::vector<std::string> want = {"SetDrawDistance(447)", "SetDrawDistance(639)",
                                           "SetDrawDistance(831)", "SetDrawDistance(1023)"};
    // Six presses from level 0 reach level 4 after four. The last two must log nothing, because
    // the whole log is compared with four entries.
    for (int i = 0; i < 6; ++i) RacePress({DIK_F2});
    EXPECT_EQ(GameSettings.DrawDistance, 4);
    EXPECT_EQ(plat::CallLog(), want);
    plat::StartCallLog();
    // Four steps down lead from level 4 back to level 0, whose distance is the lower limit.
    for (int i = 0; i < 4; ++i) RacePress({DIK_F1});
    EXPECT_EQ(plat::CallLog().back(), "SetDrawDistance(255)");
}

TEST_F(FunctionKeys, RaceKeysByBackEndAndScreen) {
    struct Case {
        const char* what;
        int key, renderMode, height;
        // A row names either a setting or a global, and the other pointer is null. The loop picks
        // whichever is set.
        int32_t GameSettingsBlock::*setting; // null: a race global
        int32_t* global;
        int toggles;
    };
    const Case cases[] = {
        {"F7 software", DIK_F7, RENDER_SOFT, 480, &GameSettingsBlock::Translucency, nullptr, 1},
        {"F7 3D device", DIK_F7, RENDER_D3D, 480, &GameSettingsBlock::Translucency, nullptr, 0},
        {"F6 software", DIK_F6, RENDER_SOFT, 480, &GameSettingsBlock::Subdivide, nullptr, 1},
        {"F6 3D device", DIK_F6, RENDER_D3D, 480, &GameSettingsBlock::Subdivide, nullptr, 0},
        {"F10 640x480", DIK_F10, RENDER_SOFT, 480, &GameSettingsBlock::Interlace, nullptr, 1},
        {"F10 320x240", DIK_F10, RENDER_SOFT, 240, &GameSettingsBlock::Interlace, nullptr, 0},
        {"F10 3D device", DIK_F10, RENDER_D3D, 480, &GameSettingsBlock::Interlace, nullptr, 0},
        {"F4 software", DIK_F4, RENDER_SOFT, 480, &GameSettingsBlock::SoftLighting, nullptr, 1},
        {"F4 3D device", DIK_F4, RENDER_D3D, 480, &GameSettingsBlock::SoftLighting, nullptr, 1},
        {"F3", DIK_F3, RENDER_D3D, 480, nullptr, &ShowMiniMap, 1},
        {"F9", DIK_F9, RENDER_SOFT, 480, nullptr, &FrameSkip, 1},
    };
    for (const Case& c : cases) {
        RenderMode = c.renderMode;
        SHEIGHT = c.height;
        GameSettings.Interlace = 0;
        // A reference, so the checks below read the live value after each press, not a copy from
        // before it.
        int32_t& value = c.setting ? GameSettings.*c.setting : *c.global;
        const int32_t before = value;
        RacePress({c.key});
        // The values are 0 or 1, so the exclusive or gives the flipped one. The second press must
        // bring back the starting value, and in rows that do not toggle neither press may change
        // it.
        EXPECT_EQ(value, c.toggles ? before ^ 1 : before) << c.what;
        RacePress({c.key});
        EXPECT_EQ(value, before) << c.what;
    }
}

TEST_F(FunctionKeys, RaceKeySideEffects) {
    GameSettings.SoftLighting = 0;
    RacePress({DIK_F4});
    // The flag follows the setting: 0x40 with lighting on, 0 with it off.
    EXPECT_EQ(TrackLightFlag, 0x40);
    RacePress({DIK_F4});
    EXPECT_EQ(TrackLightFlag, 0);

    // F3 flips the race's own value from 1 to 0, and the stored setting must take the same value.
    ShowMiniMap = 1;
    RacePress({DIK_F3});
    EXPECT_EQ(GameSettings.MiniMap, 0);

    RacePress({DIK_F7});
    EXPECT_TRUE(Logged("ResetPolygonFunctionPointers"));

    GameSettings.Interlace = 0;
    RacePress({DIK_F10});
    // Switching interlacing on sets this count to 2. It is cleared by hand before the second
    // press, so the 0 checked there shows that switching off does not set it again.
    EXPECT_EQ(FrontEndState[FE_INTERLACEFILL], 2);
    FrontEndState[FE_INTERLACEFILL] = 0;
    RacePress({DIK_F10});
    EXPECT_EQ(FrontEndState[FE_INTERLACEFILL], 0);
    // Without interlacing rows, a doubled screen still counts as tall enough.
    SHEIGHT = 240;
    GameSettings.PixelDouble = 1;
    RacePress({DIK_F10});
    EXPECT_EQ(GameSettings.Interlace, 1);
}

TEST_F(FunctionKeys, ViewSizeInARaceAndInTheMenus) {
    GameSettings.ViewSize = 4;
    // View size 4 is the largest, so F12 must neither change it nor log a call.
    RacePress({DIK_F12});
    EXPECT_EQ(GameSettings.ViewSize, 4);
    EXPECT_FALSE(Logged("SetViewSize"));
    RacePress({DIK_F11});
    EXPECT_EQ(GameSettings.ViewSize, 3);
    // The panorama reload follows with its own steps.
    const std::vector<std::string> calls = plat::CallLog();
    // Guards the range below, which would run past the end of a shorter log.
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5),
              (std::vector<std::string>{"SetViewSize", "SetMainViewport", "SetPlayerViewports",
                                        "ReloadParallax", "SetParallaxSize"}));
    EXPECT_EQ(ScreenClearFrames, 2);

    // Two opposite keys together fall through to the later rows.
    ShowMiniMap = 1;
    GameSettings.DrawDistance = 2;
    // F11 with F12 and F1 with F2 cancel out, so the view size and draw distance stay put, and F3
    // is the key that acts.
    RacePress({DIK_F11, DIK_F12, DIK_F1, DIK_F2, DIK_F3});
    EXPECT_EQ(GameSettings.ViewSize, 3);
    EXPECT_EQ(GameSettings.DrawDistance, 2);
    EXPECT_EQ(ShowMiniMap, 0);

    // The menus: no player views or panorama, and only a smaller view clears the screen.
    plat::StartCallLog();
    ScreenClearFrames = 0;
    Hold({DIK_F12});
    MenuFunctionKeys();
    // F12 is still down in this second frame; the latch keeps it from adding to the log compared
    // below.
    MenuFunctionKeys();
    EXPECT_EQ(GameSettings.ViewSize, 4);
    EXPECT_EQ(plat::CallLog(), (std::vector<std::string>{"SetViewSize", "SetMainViewport",
                                                         "ResetFrontEndView", "SetDrawDistance(1023)"}));
    EXPECT_EQ(ScreenClearFrames, 0);
    EXPECT_EQ(FunctionKeyLatch, 1);
    Hold({});
    MenuFunctionKeys();
    EXPECT_EQ(FunctionKeyLatch, 0);
    Hold({DIK_F11});
    MenuFunctionKeys();
    EXPECT_EQ(GameSettings.ViewSize, 3);
    EXPECT_EQ(ScreenClearFrames, 2);
    // The race's other keys do nothing in the menus, but F10 does.
    for (int key : {DIK_F1, DIK_F2, DIK_F3, DIK_F4, DIK_F6, DIK_F7, DIK_F9}) {
        // The latch is still set by F11 when the loop starts. Hold drops that key, so the first
        // call clears the latch, and it must stay 0 because the menus do not act on these keys.
        Hold({key});
        MenuFunctionKeys();
        EXPECT_EQ(FunctionKeyLatch, 0) << key;
    }
    GameSettings.Interlace = 0;
    // No release frame is needed first, since the loop above left the latch at 0.
    Hold({DIK_F10});
    MenuFunctionKeys();
    EXPECT_EQ(GameSettings.Interlace, 1);
}

namespace {

// A small screen whose rows lie further apart than its width; the padding must never be written.
class ScreenGrab : public FunctionKeys {
  protected:
    // Copies the packed pixels into a padded buffer, presses F8 for one frame and returns the
    // bytes of the file written. The pitch counts pixels, not bytes, and must be at least the
    // width.
    std::vector<uint8_t> Grab(int bpp, const std::vector<uint16_t>& pixels, int width, int height,
                              int pitch) {
        SBPP = bpp, SWIDTH = width, SHEIGHT = height, TWIDTH = pitch;
        const int bytes = bpp == 8 ? 1 : 2;
        // The filler marks the padding: a grab that stepped by the width instead of the pitch
        // would bring 0xEE bytes into the result. With a pitch of 5 at 16 bits, pixel (1, 1)
        // starts at byte (5 + 1) * 2 = 12.
        buffer_.assign(static_cast<size_t>(pitch) * height * bytes, 0xEE);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint16_t p = pixels[static_cast<size_t>(y) * width + x];
                uint8_t* at = buffer_.data() + (static_cast<size_t>(y) * pitch + x) * bytes;
                // Low byte first, as a 16-bit screen holds its words; at 8 bits the low byte is
                // the palette index.
                at[0] = static_cast<uint8_t>(p);
                if (bytes == 2) at[1] = static_cast<uint8_t>(p >> 8);
            }
        FrameBufferPtr = buffer_.data();
        // The name is taken before the grab, because writing a file moves the number on.
        const std::string name = "grab" + std::to_string(GrabNumber) + ".raw";
        GrabLatch = 0;
        Hold({DIK_F8});
        GrabScreen();
        Hold({});
        GrabScreen();
        return testing_support::ReadBytes(HostPath(name));
    }
    // A member and not a local, since the frame buffer pointer still points into it after Grab
    // returns.
    std::vector<uint8_t> buffer_;
};

} // namespace

// The files hold three bytes a pixel: red, green, blue. Five-bit channels are multiplied by 8 and
// six-bit ones by 4, so 0x8410 with its channels 16, 32 and 16 becomes 128, 128, 128.
TEST_F(ScreenGrab, WritesRowsByThePitchAtEachDepth) {
    // 5-6-5: white is 248, 252, 248.
    EXPECT_EQ(Grab(16, {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x8410, 0x0000}, 3, 2, 5),
              (std::vector<uint8_t>{248, 252, 248, 248, 0, 0, 0, 252, 0, 0, 0, 248, 128, 128, 128, 0, 0, 0}));
    // 5-5-5: the top bit is no colour.
    EXPECT_EQ(Grab(15, {0x7FFF, 0x7C00, 0x03E0, 0x001F, 0x8000, 0x4210}, 2, 3, 7),
              (std::vector<uint8_t>{248, 248, 248, 248, 0, 0, 0, 248, 0, 0, 0, 248, 0, 0, 0, 128, 128, 128}));
    // 8 bits: the working palette.
    PaletteRGB[0] = {0, 0, 0};
    // Palette colours go into the file unscaled, so values that are not multiples of 8 show that
    // no 5-bit rounding takes place.
    PaletteRGB[1] = {10, 20, 30};
    PaletteRGB[255] = {255, 128, 1};
    EXPECT_EQ(Grab(8, {1, 255, 0, 255}, 2, 2, 9),
              (std::vector<uint8_t>{10, 20, 30, 255, 128, 1, 0, 0, 0, 255, 128, 1}));
    // The number starts at 1 and the three grabs above each moved it on by one.
    EXPECT_EQ(GrabNumber, 4);
    // A 320 x 240 screen is 230,400 bytes.
    EXPECT_EQ(Grab(16, std::vector<uint16_t>(320 * 240, 0x1234), 320, 240, 384).size(), 230400u);
}

TEST_F(ScreenGrab, OneFilePerPressOfF8) {
    SBPP = 16, SWIDTH = 2, SHEIGHT = 1, TWIDTH = 2;
    uint16_t pixels[2] = {0xFFFF, 0};
    FrameBufferPtr = reinterpret_cast<uint8_t*>(pixels);
    // Held from before the race start: nothing.
    GrabLatch = 1;
    Hold({DIK_F8});
    for (int i = 0; i < 3; ++i) GrabScreen();
    EXPECT_FALSE(plat::FileExists("grab1.raw"));
    Hold({});
    GrabScreen();
    EXPECT_EQ(GrabLatch, 0);
    Hold({DIK_F8});
    // Three frames with the key down write grab1.raw and must not go on to grab2.raw.
    for (int i = 0; i < 3; ++i) GrabScreen();
    EXPECT_TRUE(plat::FileExists("grab1.raw"));
    EXPECT_FALSE(plat::FileExists("grab2.raw"));
    Hold({});
    GrabScreen();
    Hold({DIK_F8});
    GrabScreen();
    EXPECT_EQ(testing_support::ReadBytes(HostPath("grab2.raw")),
              (std::vector<uint8_t>{248, 252, 248, 0, 0, 0}));
    EXPECT_EQ(GrabNumber, 3);
}
