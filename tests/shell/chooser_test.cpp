// The renderer chooser: the choices it returns, its cursor, its idle time, its display failures,
// both 16-bit layouts, and the start-up around it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/app_state.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "frontend/input.h"
#include "platform/os/display_host.h"
#include "platform/os/files.h"
#include "platform/os/headless/headless.h"
#include "platform/os/headless/headless_display.h"
#include "race/sound.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"
#include "shell/chooser.h"
#include "shell/shell_state.h"
#include "shell/shutdown.h"
#include "shell/winmain.h"
#include "tests/support/device_fixture.h"
#include "tests/support/program_fixture.h"

namespace {

using plat::headless::DisplayCall;
using plat::headless::ScriptEvent;

constexpr uint8_t KEY_SPACE = 0x39; // accept
constexpr uint8_t KEY_UP = 0xC8;
constexpr uint8_t KEY_DOWN = 0xD0;
// The fade-in lasts 22 frames; input counts from then on.
constexpr uint64_t FADED_IN = 24;

ScriptEvent Key(uint64_t frame, uint8_t code, bool down) {
    ScriptEvent e;
    e.frame = frame;
    e.code = code;
    e.down = down;
    return e;
}

// A key pressed at frame and let go two frames later.
void Press(std::vector<ScriptEvent>& script, uint64_t frame, uint8_t code) {
    script.push_back(Key(frame, code, true));
    script.push_back(Key(frame + 2, code, false));
}

// The program as start-up leaves it just before the chooser: window, keys, sound and input, on a
// machine with a 3D device.
class Chooser : public testing_support::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        testing_support::LinkProgramInto(folder_.Path());
        plat::SetProgramFolder(folder_.Path());
        plat::headless::ResetDisplay();
        ResetShellState();
        DefaultGameSettings();
        RenderMode = RENDER_D3D;
    }
    void TearDown() override {
        ReleaseChooserDisplay();
        CloseDirectInput();
        CloseDirectSound();
        FreeSoftTPages();
        plat::DestroyGameWindow(GameWindow);
        GameWindow = nullptr;
        plat::headless::ResetDisplay();
        ProgramTest::TearDown();
    }
    void Open(bool modes555 = false) {
        plat::DisplayMachineConfig machine = plat::DefaultDisplayMachine(true);
        machine.modes555 = modes555;
        plat::headless::ConfigureDisplayMachine(machine);
        plat::RegisterWindowClass("BackBuffer", WindowProc);
        GameWindow = plat::CreateGameWindow("BackBuffer", "BackBuffer");
        DefaultKeys();
        InitDirectSound();
        InitDirectInput();
    }
    int Run(const std::vector<ScriptEvent>& script) {
        Backend().SetScript(script);
        return SwitchDriverScreen();
    }
};

TEST_F(Chooser, ReturnsTheEntryUnderTheCursor) {
    struct Case {
        const char* what;
        std::vector<uint8_t> moves;
        int result;
    } cases[] = {
        {"preselected", {}, RENDER_D3D},           {"up", {KEY_UP}, RENDER_SOFT},
        {"up, up", {KEY_UP, KEY_UP}, RENDER_SOFT}, {"up, down", {KEY_UP, KEY_DOWN}, RENDER_D3D},
        {"down", {KEY_DOWN}, RENDER_D3D},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSettings.ViewSize = 2;
        const uint64_t start = Backend().FramesShown();
        std::vector<ScriptEvent> script;
        uint64_t frame = start + FADED_IN;
        for (uint8_t key : c.moves) {
            Press(script, frame, key);
            frame += 20; // the cursor is at rest again
        }
        Press(script, frame, KEY_SPACE);
        EXPECT_EQ(Run(script), c.result);
        // It returned at the end of the fade-out that the accept started.
        EXPECT_LE(Backend().FramesShown(), frame + 26);
        EXPECT_EQ(RenderMode, RENDER_D3D); // start-up sets the choice
        EXPECT_EQ(EarlyExit, 1);           // until start-up has released its display
        EXPECT_EQ(SavedViewSize, 2);
        EXPECT_EQ(Backend().LastFrameWidth(), 640);
        EXPECT_EQ(Backend().LastFrameHeight(), 480);
        ReleaseChooserDisplay();
    }
}

TEST_F(Chooser, IgnoresAcceptWhileTheCursorMoves) {
    Open();
    std::vector<ScriptEvent> script;
    Press(script, FADED_IN, KEY_UP);
    script.push_back(Key(FADED_IN + 2, KEY_SPACE, true)); // the cursor needs 9 frames to arrive
    script.push_back(Key(FADED_IN + 6, KEY_SPACE, false));
    Press(script, 60, KEY_SPACE);
    EXPECT_EQ(Run(script), RENDER_SOFT);
    EXPECT_GE(Backend().FramesShown(), 60u + 20u);
    EXPECT_EQ(ChooserCursorY, 318);
}

// With no input for 60 seconds the entry under the cursor is taken; a move starts the time again.
TEST_F(Chooser, TimesOutAfterItsIdleTime) {
    struct Case {
        const char* what;
        uint64_t moveFrame; // 0: no move
        int result;
    } cases[] = {{"untouched", 0, RENDER_D3D}, {"moved after ten seconds", 300, RENDER_SOFT}};
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t start = Backend().FramesShown();
        const uint32_t t0 = Backend().PeekClock();
        std::vector<ScriptEvent> script;
        if (c.moveFrame) Press(script, start + c.moveFrame, KEY_UP);
        EXPECT_EQ(Run(script), c.result);
        const uint32_t moved = c.moveFrame ? static_cast<uint32_t>(c.moveFrame * 33) : 0;
        const uint32_t elapsed = Backend().PeekClock() - t0;
        EXPECT_GE(elapsed, moved + 60000);
        EXPECT_LE(elapsed, moved + 64000);
        ReleaseChooserDisplay();
    }
}

// A display that cannot be set up, locked or flipped gives 0, and the 3D back end stays.
TEST_F(Chooser, DisplayFailuresReturnZero) {
    struct Case {
        const char* what;
        DisplayCall call;
        int32_t result;
        int count;
    } cases[] = {
        {"display", DisplayCall::CreateDisplay, plat::E_FAIL, 1},
        {"mode", DisplayCall::SetDisplayMode, plat::DDERR_INVALIDMODE, 1},
        {"flip chain", DisplayCall::CreateSurface, plat::DDERR_OUTOFVIDEOMEMORY, 1},
        {"back buffer", DisplayCall::GetAttachedSurface, plat::E_FAIL, 1},
        {"busy for good", DisplayCall::Lock, plat::DDERR_WASSTILLDRAWING, 1 << 30},
        {"flip", DisplayCall::Flip, plat::DDERR_SURFACELOST, 1},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::headless::InjectDisplayFault(c.call, c.result, c.count);
        EXPECT_EQ(Run({}), 0);
        EXPECT_EQ(RenderMode, RENDER_D3D);
        plat::headless::ClearDisplayFaults();
        ReleaseChooserDisplay();
    }
}

// The chooser draws the same picture on a 5-6-5 and a 5-5-5 display, with the fillers of its depth.
class ChooserLayout : public Chooser, public testing::WithParamInterface<bool> {};

TEST_P(ChooserLayout, DrawsThePanelTheEntriesAndTheCursor) {
    const bool is555 = GetParam();
    Open(is555);
    ScriptEvent close;
    close.frame = 40; // at rest after the fade-in: the player closes the window
    close.close = true;
    Backend().SetScript({close});
    // Closing the window while the chooser runs takes the short exit.
    EXPECT_EQ(ExitCodeOf([] { SwitchDriverScreen(); }), 0);
    EXPECT_EQ(SBPP, is555 ? 15 : 16);
    EXPECT_FALSE(FileInFolder("zarvor.inf"));
    EXPECT_EQ(ChooserDD, nullptr);

    const std::vector<uint32_t>& frame = Backend().LastFrame();
    ASSERT_EQ(frame.size(), 640u * 480u);
    auto near = [&](int x, int y, uint32_t rgb) {
        const uint32_t p = frame[static_cast<size_t>(y) * 640 + x];
        for (int shift : {0, 8, 16}) {
            const int a = (p >> shift) & 255, b = (rgb >> shift) & 255;
            if (std::abs(a - b) > 12) return false;
        }
        return true;
    };
    struct Spot {
        const char* what;
        int x, y;
        uint32_t rgb;
    } spots[] = {
        {"outside", 20, 20, 0x000000},
        {"panel", 230, 170, 0x181E3C},
        {"panel border", 208, 150, 0x788CDC},
        {"software entry", 214, 322, 0x285096},
        {"3D device entry", 300, 398, 0x963C28},
        {"cursor frame on the 3D device entry", 206, 380, 0xFFDC28},
        {"between the entries", 300, 358, 0x000000},
    };
    for (const Spot& s : spots) EXPECT_TRUE(near(s.x, s.y, s.rgb)) << s.what;
}

INSTANTIATE_TEST_SUITE_P(Displays, ChooserLayout, testing::Bool());

// Start-up on a machine whose 3D device is on a second card: the software choice runs on the
// primary display driver, and the chooser's display is gone before the game's is made.
TEST_F(Chooser, StartUpTakesTheChoice) {
    plat::DisplayMachineConfig machine = plat::DefaultDisplayMachine(false);
    machine.drivers.push_back(device_testing::SecondaryCard(1, 8u << 20));
    plat::headless::ConfigureDisplayMachine(machine);

    std::vector<ScriptEvent> script;
    Press(script, FADED_IN, KEY_UP);
    Press(script, FADED_IN + 20, KEY_SPACE);
    ScriptEvent close;
    close.frame = FADED_IN + 60;
    close.close = true;
    script.push_back(close);
    Backend().SetScript(script);
    EXPECT_EQ(RunWinMain().exitCode, 0);
    EXPECT_EQ(RenderMode, RENDER_SOFT);
    EXPECT_EQ(PC.NativeSoftware, 1);
    EXPECT_EQ(PC.DD, &PC.ddinfo[0]);
    EXPECT_EQ(ChooserDD, nullptr);
    EXPECT_EQ(ChooserFront, nullptr);
    EXPECT_EQ(ChooserBack, nullptr);
    EXPECT_EQ(EarlyExit, 0);
    EXPECT_EQ(Backend().LastFrameWidth(), 320); // the software start mode
}

} // namespace
