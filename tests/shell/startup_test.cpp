// Start-up: the order of the start-up calls, the processor speed estimate, the first-start choice
// of detail and display mode, and the early returns of WinMain.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>

#include "core/app_state.h"
#include "core/frontend_words.h"
#include "core/machine_state.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "frontend/frontend_state.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "platform/os/headless/headless.h"
#include "platform/os/window.h"
#include "race/race_state.h"
#include "scene/scene_state.h"
#include "shell/shell_state.h"
#include "shell/winmain.h"
#include "tests/support/program_fixture.h"

using testing_support::ProgramOutcome;
using testing_support::ProgramTest;

namespace {

// The player closes the window once this many frames have been presented.
void CloseAtFrame(plat::headless::HeadlessBackend& b, uint64_t frame) {
    plat::headless::ScriptEvent close;
    close.frame = frame;
    close.close = true;
    b.SetScript({close});
}

} // namespace

// Most of these tests run WinMain on the headless backend and judge it by its outcome, its call
// log, its message boxes and the globals it leaves set.
class StartUp : public ProgramTest {};

// The check for the data folders has to come before any window exists: the program shows one box,
// logs the same problem and ends with code 1.
TEST_F(StartUp, WithoutItsDataTreeItSaysWhereItLookedAndWhatIsMissingAndEnds) {
    const struct {
        const char* present; // the one data folder there, or none
        const char* named;
    } cases[] = {
        {nullptr, "has no general and bin folders."},
        {"general", "has no bin folder."},
        {"bin", "has no general folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        // A fresh backend and call log for each case.
        TearDown();
        // SetUp builds a folder that has its data tree, so both data folders are removed first and
        // only the one under test is put back.
        SetUp();
        std::filesystem::remove_all(HostPath("general"));
        std::filesystem::remove_all(HostPath("bin"));
        if (c.present) std::filesystem::create_directories(HostPath(c.present));
        plat::SetExecutablePath(HostPath("zarvor").c_str());
        // The value stays empty if WinMain returns instead of exiting, so the comparison with 1
        // fails for a plain return as well as for a wrong code.
        std::optional<int> exitCode;
        try {
            WinMain(nullptr, nullptr, "", 1);
        } catch (const testing_support::ProgramExited& e) {
            exitCode = e.code;
        }
        EXPECT_EQ(exitCode, 1);
        ASSERT_EQ(Backend().MessageBoxes().size(), 1u);
        const std::string& text = Backend().MessageBoxes()[0].text;
        EXPECT_NE(text.find(plat::ProgramFolder() + " " + c.named), std::string::npos) << text;
        // The report carries only the first line of the box, the part before the first carriage
        // return.
        EXPECT_TRUE(Logged("ReportProblem(" + text.substr(0, text.find('\r')) + ")"));
        EXPECT_FALSE(Logged("CreateWindow(BackBuffer)"));
    }
}

TEST_F(StartUp, RunsItsStepsInOrderThenTheLogos) {
    // Three frames are enough to get past the start-up and into the logo screen, the last step
    // checked below.
    CloseAtFrame(Backend(), 3);
    ProgramOutcome outcome = RunWinMain();
    ASSERT_EQ(outcome.exitCode, 0);

    const std::vector<std::string> steps = {"SetCurrentDirectory",
                                            "CalculateClockSpeed",
                                            "DisableCDAutoRun",
                                            "DefaultGameSettings",
                                            "LoadGameState",
                                            "ExamineMachine",
                                            "RegisterClass(BackBuffer)",
                                            "CreateWindow(BackBuffer)",
                                            "ShowCursor(0)",
                                            "D3DAppISetDefaults",
                                            "DefaultKeys",
                                            "LoadKeys",
                                            "EmptyInputHook",
                                            "InitDirectSound",
                                            "InitDirectInput",
                                            "ChooseDisplayMode",
                                            "RVOverrideDisplayMode",
                                            "CreateD3DApp",
                                            "InitZarvoR_B",
                                            "SetScreenDimensions",
                                            "SetViewSize",
                                            "SetMainViewport",
                                            "CoInitialize",
                                            "CreateHandshake",
                                            "ResetFrontEndView",
                                            "KobuLogoScreen"};
    EXPECT_EQ(LoggedAmong(steps), steps);

    // The same log is read a second time with a finer list. It opens up the stretch between
    // InitZarvoR_B and SetScreenDimensions, which stand next to each other in the list above.
    const std::vector<std::string> second = {"InitZarvoR_B",
                                             "SetEmblemColours",
                                             "OpenCDDevice",
                                             "LoadCharacterModels",
                                             "LoadCharacterAnimations",
                                             "LoadCharacterGouraudTables",
                                             "TintCharacterGouraudTables",
                                             "MakePlayfieldUVTable",
                                             "InitSineTables",
                                             "InitRandomTables",
                                             "InitColourRamps",
                                             "ResetProgressRecord",
                                             "ScanGhostTimes",
                                             "InitPolygonPointers",
                                             "ResetPolygonFunctionPointers",
                                             "RegisterPlayerPackages",
                                             "SetScreenDimensions"};
    EXPECT_EQ(LoggedAmong(second), second);
    // The software back end keeps no 3D texture-coordinate table; the chooser is not shown.
    EXPECT_FALSE(Logged("D3D_InitUVTable"));
    EXPECT_FALSE(Logged("SwitchDriverScreen"));
}

TEST_F(StartUp, SetsTheSecondStageStartValues) {
    // The run closes at its first frame, before any menu input could change the values that the
    // second stage sets.
    CloseAtFrame(Backend(), 1);
    ASSERT_EQ(RunWinMain().exitCode, 0);
    EXPECT_EQ(FrontEndState[FE_PLAYERCOUNT], 1);
    EXPECT_EQ((std::vector<int>{FrontEndState[FE_CHARCURSORS], FrontEndState[FE_CHARCURSORS + 1],
                                FrontEndState[FE_CHARCURSORS + 2], FrontEndState[FE_CHARCURSORS + 3]}),
              (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(FrontEndState[FE_RETURNMENU], 3);
    EXPECT_EQ(
        (std::vector<int>{FrontEndState[FE_CHOSENCHARACTERS], FrontEndState[FE_CHOSENCHARACTERS + 1],
                          FrontEndState[FE_CHOSENCHARACTERS + 2], FrontEndState[FE_CHOSENCHARACTERS + 3]}),
        (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(EmblemModel[0].instance.radius, 190);
    EXPECT_EQ(EmblemModel[6].instance.radius, 146);
    EXPECT_EQ(TickRate, 30);
    EXPECT_EQ(DrawListCapacity, 10240);
    EXPECT_EQ(MaxDrawDistance, 1023);
    EXPECT_EQ(MinDrawDistance, 255);
    EXPECT_EQ(DemoIndex, -1);
    EXPECT_EQ(TextureMemoryClass, 8);
    // The stand-in machine starts the software renderer at 320 x 240 x 16.
    EXPECT_EQ(RenderMode, RENDER_SOFT);
    EXPECT_EQ(SWIDTH, 320);
    EXPECT_EQ(SHEIGHT, 240);
    // The mode packs the width into the high 16 bits and the height into the low 16: 0x0140 is 320
    // and 0x00F0 is 240.
    EXPECT_EQ(GameSettings.CurrentMode, 0x014000F0);
    EXPECT_EQ(GameSettings.Interlace, 0);
}

// The class name is registered beforehand, so WinMain's own registration fails. By then the
// autorun is already switched off and the settings are loaded, but this path is a plain return and
// not a shut-down: it writes no settings file and leaves the autorun value alone.
TEST_F(StartUp, WindowClassFailureReturnsAtOnceWithoutABox) {
    ASSERT_TRUE(plat::RegisterWindowClass("BackBuffer", &WindowProc)); // taken already
    SetAutoRunValue(0x91);
    ProgramOutcome outcome = RunWinMain();
    EXPECT_EQ(outcome.returned, 0);
    EXPECT_TRUE(Backend().MessageBoxes().empty());
    EXPECT_FALSE(FileInFolder("zarvor.inf"));
    EXPECT_EQ(AutoRunValue(), 0xFF); // as the start-up left it
}

// This failure comes one step after the class registration. It also returns 0 without going
// through the shut-down, but unlike the class failure it shows a box.
TEST_F(StartUp, WindowCreationFailureShowsItsBoxAndSavesNothing) {
    Backend().SetWindowFails(true);
    SetAutoRunValue(0x91);
    ProgramOutcome outcome = RunWinMain();
    EXPECT_EQ(outcome.returned, 0);
    ASSERT_EQ(Backend().MessageBoxes().size(), 1u);
    EXPECT_EQ(Backend().MessageBoxes()[0].text, "CreateWindowEx failed\r\n");
    EXPECT_EQ(Backend().MessageBoxes()[0].caption, "ZarvoR");
    EXPECT_FALSE(FileInFolder("zarvor.inf"));
    EXPECT_EQ(AutoRunValue(), 0xFF);
}

TEST_F(StartUp, WindowProcedureAnswersAsTheGameExpects) {
    // The window can only be created from a class that is registered, and creating it already
    // sends WindowProc a message, which is why AppActive is checked before any message is sent by
    // hand.
    ASSERT_TRUE(plat::RegisterWindowClass("BackBuffer", &WindowProc));
    plat::WindowHandle w = plat::CreateGameWindow("BackBuffer", "BackBuffer");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(AppActive, 0); // the creation message carries 0
    EXPECT_EQ(WindowProc(w, plat::MSG_ACTIVATEAPP, 1, 0), 0);
    EXPECT_EQ(AppActive, 1);
    // Each of these messages must be answered with 0; the number of the failing one is printed.
    for (uint32_t msg :
         {plat::MSG_DESTROY, plat::MSG_KEYDOWN, plat::MSG_KEYUP, plat::MSG_NCACTIVATE, 0x0400u})
        EXPECT_EQ(WindowProc(w, msg, 0, 0), 0) << msg;
}

// CPUSPEED from the average of ten sample times.
TEST(ClockSpeed, EstimateAndItsBoundsOnFastMachines) {
    // The speed is 28,220,000,000 divided by the average time in ms: 100 ms gives 282,200,000 and
    // 14 ms gives 2,015,714,285. At 13 ms the quotient would be about 2,170,769,230, more than an
    // int32_t holds, so the result stops at INT32_MAX. An average of 0 gives the same bound, as
    // there is nothing to divide by.
    struct Case {
        uint32_t ms;
        int32_t speed;
    } cases[] = {
        {100, 282200000}, {150, 188133333}, {14, 2015714285}, {13, INT32_MAX}, {1, INT32_MAX}, {0, INT32_MAX},
    };
    for (const Case& c : cases) {
        uint32_t samples[10];
        for (uint32_t& s : samples) s = c.ms;
        EXPECT_EQ(ClockSpeedFromSamples(samples), c.speed) << c.ms << " ms";
    }
    // Integer average: 9 samples of 0 and one of 9 ms average 0 ms.
    uint32_t mixed[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
    EXPECT_EQ(ClockSpeedFromSamples(mixed), INT32_MAX);
}

// These tests skip WinMain: they fill in the machine record by hand and call ChooseDisplayMode or
// IsDisplayModeListed directly, so the outcome depends only on the mode list, RenderMode, CPUSPEED
// and the settings.
class FirstStart : public testing_support::HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // Clearing PC also clears its pointers, so DD and the mode list must be set after it. DD
        // points into PC itself, at the first driver record.
        PC = {};
        PC.DD = &PC.ddinfo[0];
        SetModes(
            {{320, 200, 8}, {320, 240, 8}, {640, 480, 8}, {320, 200, 16}, {320, 240, 16}, {640, 480, 16}});
        DefaultGameSettings();
    }
    // Replaces the driver's whole list, keeping the given order, so tests can name a mode by its
    // index: Modes[4] of the default list is 320 x 240 x 16. PC.Mode goes back to the first entry.
    // The list must not be empty or longer than the Modes array, as neither is checked here.
    void SetModes(const std::vector<DisplayModeRecord>& modes) {
        DDDriverRecord& dd = PC.ddinfo[0];
        dd.ModeCount = 0;
        for (const DisplayModeRecord& m : modes) dd.Modes[dd.ModeCount++] = m;
        PC.Mode = &dd.Modes[0];
    }
};

TEST_F(FirstStart, DetailAndModeFromTheProcessorSpeed) {
    // softMode packs width and height as above: 0x014000C8 is 320 x 200 and 0x014000F0 is 320 x
    // 240. The software settings are chosen from the speed under either renderer, but in the 3D
    // rows the mode requested is 640 x 480 x 16 at every speed. The renderers differ in detail
    // only at the two slowest speeds: at 200 MHz, for example, software gets draw distance 1
    // without lighting and 3D gets 2 with it.
    struct Case {
        int renderMode;
        int mhz;
        int drawDistance, softLighting, subdivide, softBpp, softMode;
        DisplayModeRecord requested;
    } cases[] = {
        {RENDER_SOFT, 180, 1, 0, 0, 8, 0x014000C8, {320, 200, 8}},
        {RENDER_SOFT, 200, 1, 0, 1, 16, 0x014000F0, {320, 240, 16}},
        {RENDER_SOFT, 270, 2, 1, 1, 16, 0x014000F0, {320, 240, 16}},
        {RENDER_SOFT, 300, 3, 1, 1, 16, 0x014000F0, {320, 240, 16}},
        {RENDER_SOFT, 400, 4, 1, 1, 16, 0x014000F0, {320, 240, 16}},
        {RENDER_D3D, 180, 1, 1, 1, 8, 0x014000C8, {640, 480, 16}},
        {RENDER_D3D, 200, 2, 1, 1, 16, 0x014000F0, {640, 480, 16}},
        {RENDER_D3D, 270, 2, 1, 1, 16, 0x014000F0, {640, 480, 16}},
        {RENDER_D3D, 300, 3, 1, 1, 16, 0x014000F0, {640, 480, 16}},
        {RENDER_D3D, 400, 4, 1, 1, 16, 0x014000F0, {640, 480, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.renderMode == RENDER_SOFT ? "software " : "3D ") << c.mhz << " MHz");
        // ChooseDisplayMode(0) writes into the settings and moves PC.Mode, so both are put back
        // for each row; otherwise a value left by the row before could pass for a fresh choice.
        DefaultGameSettings();
        PC.Mode = &PC.ddinfo[0].Modes[0];
        RenderMode = c.renderMode;
        CPUSPEED = c.mhz * 1000000;
        // The argument 0 means that no settings are stored, so detail and mode are worked out from
        // CPUSPEED, which is in Hz.
        ChooseDisplayMode(0);
        EXPECT_EQ(GameSettings.DrawDistance, c.drawDistance);
        EXPECT_EQ(GameSettings.SoftLighting, c.softLighting);
        EXPECT_EQ(GameSettings.Subdivide, c.subdivide);
        EXPECT_EQ(GameSettings.SoftBpp, c.softBpp);
        EXPECT_EQ(GameSettings.SoftMode, c.softMode);
        ASSERT_NE(PC.Mode, nullptr);
        EXPECT_EQ(PC.Mode->width, c.requested.width);
        EXPECT_EQ(PC.Mode->height, c.requested.height);
        EXPECT_EQ(PC.Mode->bpp, c.requested.bpp);
    }
}

TEST_F(FirstStart, SoftwareModeMissingAtSixteenBitsFallsBackToEight) {
    // A 16-bit mode is still listed, but not at 320 x 240, the size a fast machine gets in
    // software.
    SetModes({{320, 200, 8}, {320, 240, 8}, {640, 480, 8}, {640, 480, 16}});
    RenderMode = RENDER_SOFT;
    CPUSPEED = 400000000;
    ChooseDisplayMode(0);
    EXPECT_EQ(GameSettings.SoftBpp, 8);
    // Only the depth gives way: the size stays 320 x 240, and the draw distance is still the 4
    // that 400 MHz earns.
    EXPECT_EQ(GameSettings.DrawDistance, 4);
    EXPECT_EQ(PC.Mode->bpp, 8);
    EXPECT_EQ(PC.Mode->width, 320);
    EXPECT_EQ(PC.Mode->height, 240);
}

// With the argument 1 the settings count as the player's own. The speed of 100 MHz and the mode of
// 640 x 480 differ from what a first start would pair, so any new choice made from the speed would
// show in the comparison.
TEST_F(FirstStart, StoredSettingsAreOnlyRequested) {
    RenderMode = RENDER_SOFT;
    CPUSPEED = 100000000;
    // The shift binds tighter than the or, so this is 640 in the high half and 480 in the low
    // half.
    GameSettings.SoftMode = 640 << 16 | 480;
    GameSettings.SoftBpp = 8;
    // The copy is taken after the edits above, and the whole block is compared, so a change to any
    // field fails the test.
    GameSettingsBlock before = GameSettings;
    ChooseDisplayMode(1);
    EXPECT_EQ(std::memcmp(&before, &GameSettings, sizeof before), 0);
    EXPECT_EQ(PC.Mode->width, 640);
    EXPECT_EQ(PC.Mode->bpp, 8);

    // A stored mode the driver does not offer leaves the examined mode chosen.
    GameSettings.SoftMode = 800 << 16 | 600;
    // The mode chosen beforehand is deliberately not the first in the list, so that falling back
    // to the first entry would not pass for leaving the choice alone.
    PC.Mode = &PC.ddinfo[0].Modes[4];
    ChooseDisplayMode(1);
    EXPECT_EQ(PC.Mode, &PC.ddinfo[0].Modes[4]);
}

TEST_F(FirstStart, ModeListLookupStaysWithinItsDepth) {
    // Both sizes asked for below are in this list, but not at every depth, so a lookup that
    // matched on size alone would fail: 320 x 240 has no 8-bit entry and 640 x 480 no 15-bit one.
    SetModes({{320, 200, 8}, {640, 480, 8}, {320, 240, 15}, {320, 240, 16}, {640, 480, 16}});
    EXPECT_EQ(IsDisplayModeListed(640, 480, 8), 1);
    EXPECT_EQ(IsDisplayModeListed(320, 240, 8), 0);
    EXPECT_EQ(IsDisplayModeListed(320, 240, 15), 1);
    EXPECT_EQ(IsDisplayModeListed(640, 480, 16), 1);
    EXPECT_EQ(IsDisplayModeListed(640, 480, 15), 0);
    // No entry has this depth, so the search has to stop at the end of the list.
    EXPECT_EQ(IsDisplayModeListed(640, 480, 32), 0);
    // Without a driver record there is no list to search, and the answer is 0 even for a mode that
    // was found just before.
    PC.DD = nullptr;
    EXPECT_EQ(IsDisplayModeListed(640, 480, 16), 0);
}
