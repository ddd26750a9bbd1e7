// Display modes: the search of the driver's mode list, stepping through the modes of a depth and
// switching the software screen between 8 and 16 bits, on both back ends.
#include <gtest/gtest.h>

#include <vector>

#include "core/app_state.h"
#include "core/d3dapp.h"
#include "core/frontend_words.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "frontend/display_modes.h"
#include "frontend/frontend_state.h"
#include "platform/os/display_host.h"
#include "platform/os/headless/headless_display.h"
#include "race/sound.h"
#include "raster/fillers.h"
#include "raster/palette.h"
#include "raster/polygon_tables.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/support/device_fixture.h"

namespace {

using plat::headless::DisplayCall;

constexpr int SFX_MODE_CHANGED = 28;

// The chosen driver's mode list, given directly.
void GiveModes(const std::vector<DisplayModeRecord>& modes) {
    PC = {};
    PC.DD = &PC.ddinfo[0];
    PC.DD->ModeCount = static_cast<int32_t>(modes.size());
    for (size_t i = 0; i < modes.size(); ++i) PC.DD->Modes[i] = modes[i];
}

TEST(DisplayModeSearch, FindsModesOnlyWithinTheirDepth) {
    // 8-bit 320x200 and 400x300; 16-bit 320x240, 640x480, 800x600.
    GiveModes({{320, 200, 8}, {400, 300, 8}, {320, 240, 16}, {640, 480, 16}, {800, 600, 16}});
    struct Case {
        int width, height, depth, index;
    } cases[] = {
        {400, 300, 8, 1},  // listed
        {640, 480, 8, 0},  // listed only at 16 bits: the first 8-bit mode, never the 16-bit one
        {320, 240, 16, 2}, // listed
        {800, 600, 16, 2}, // wider than 640: the first 16-bit mode
        {512, 384, 16, 2}, // not listed
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindResMatch(c.width, c.height, c.depth), c.index)
            << c.width << "x" << c.height << "x" << c.depth;

    SBPP = 8;
    FindDepthRange();
    EXPECT_EQ(FrontEndState[FE_FIRSTMODE], 0);
    EXPECT_EQ(FrontEndState[FE_LASTMODE], 1);
    SBPP = 16;
    FindDepthRange();
    EXPECT_EQ(FrontEndState[FE_FIRSTMODE], 2);
    EXPECT_EQ(FrontEndState[FE_LASTMODE], 3); // 800x600 is past the options' widest mode

    SWIDTH = 640, SHEIGHT = 480;
    FindCurrentMode();
    EXPECT_EQ(FrontEndState[FE_DISPLAYMODE], 3);
    SWIDTH = 1024, SHEIGHT = 768;
    FindCurrentMode();
    EXPECT_EQ(FrontEndState[FE_DISPLAYMODE], 0);
}

TEST(DisplayModeSearch, ADepthWithoutModesOffersNone) {
    // Only 16-bit modes, the last run ending at the list's end.
    GiveModes({{320, 200, 16}, {320, 240, 16}, {640, 480, 16}});
    EXPECT_EQ(FindResMatch(320, 200, 8), -1);
    SBPP = 16;
    FindDepthRange();
    EXPECT_EQ(FrontEndState[FE_FIRSTMODE], 0);
    EXPECT_EQ(FrontEndState[FE_LASTMODE], 2);
    SBPP = 8;
    FindDepthRange();
    EXPECT_LT(FrontEndState[FE_LASTMODE], FrontEndState[FE_FIRSTMODE]);
    FrontEndState[FE_DISPLAYMODE] = 0;
    EXPECT_EQ(AdjustResolution(1), 0);
    EXPECT_EQ(FrontEndState[FE_DISPLAYMODE], 0);

    // Only modes wider than 640 at 16 bits: nothing to step to either.
    GiveModes({{320, 200, 8}, {800, 600, 16}, {1024, 768, 16}});
    SBPP = 16;
    FrontEndState[FE_DISPLAYMODE] = 1;
    EXPECT_EQ(AdjustResolution(-1), 0);
    EXPECT_EQ(FrontEndState[FE_DISPLAYMODE], 1);
}

// A display device created in a given mode, with the sound effects of the sample data.
class DisplayModes : public device_testing::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        testing_support::LinkProgramInto(folder_.Path());
        DefaultGameSettings();
        InitDirectSound();
    }
    void TearDown() override {
        CloseDirectSound();
        ClosePaletteStuff();
        FreeSoftTPages();
        DeviceTest::TearDown();
        plat::DestroyGameWindow(GameWindow);
        GameWindow = nullptr;
    }
    // Creates the device in the mode and sets the screen up as start-up does.
    void Start(const plat::DisplayMachineConfig& machine, DisplayModeRecord mode) {
        ASSERT_EQ(Create(machine, &mode), 1) << LastErrorText;
        SWIDTH = d3dappi.RenderSize.cx;
        SHEIGHT = d3dappi.RenderSize.cy;
        ASSERT_EQ(SWIDTH, mode.width);
        if (SBPP == 8) Allocate8BitTextureArea();
        InitColourRamps();
        InitPolygonPointers();
        ResetPolygonFunctionPointers();
        SetScreenDimensions();
        SetViewSize();
        SetMainViewport();
        if (RenderMode == RENDER_SOFT && SBPP == 8) {
            InstallPalette(LogoPalette.data(), 0);
            CreateZarvoRPalette();
        }
        GameSettings.CurrentMode = SWIDTH << 16 | SHEIGHT;
        GameSettings.SoftBpp = SBPP == 8 ? 8 : 16;
        FindCurrentMode();
    }
    // Whether the change sound started since the last call.
    bool ChangeSoundPlayed() {
        Backend().AdvanceClock(10); // the play cursor moves as the output mixes
        const bool playing = IsSfxPlaying(SFX_MODE_CHANGED) != 0;
        StopSfx(SFX_MODE_CHANGED);
        return playing;
    }
    // The screen can be drawn into and shown.
    void ExpectUsableDisplay() {
        ASSERT_TRUE(d3dappi.bRenderingIsOK);
        ASSERT_NE(d3dappi.lpBackBuffer, nullptr);
        plat::SurfaceDesc desc;
        ASSERT_EQ(d3dappi.lpBackBuffer->Lock(nullptr, &desc, 0, nullptr), plat::DD_OK);
        EXPECT_EQ(desc.width, SWIDTH);
        EXPECT_EQ(desc.height, SHEIGHT);
        d3dappi.lpBackBuffer->Unlock(nullptr);
        EXPECT_EQ(d3dappi.lpFrontBuffer->Flip(nullptr, plat::DDFLIP_WAIT), plat::DD_OK);
    }
};

// The 16-bit modes up to 640 wide of the default machine, in list order.
const DisplayModeRecord kModes16[] = {{320, 200, 16}, {320, 240, 16}, {400, 300, 16},
                                      {512, 384, 16}, {640, 400, 16}, {640, 480, 16}};

TEST_F(DisplayModes, SoftwareStepsThroughTheDepthAndStopsAtBothEnds) {
    Start(plat::DefaultDisplayMachine(false), kModes16[0]);
    ASSERT_EQ(RenderMode, RENDER_SOFT);
    const uint64_t modeSets = plat::headless::DisplayCallCount(DisplayCall::SetDisplayMode);
    EXPECT_EQ(AdjustResolution(-1), 0);
    EXPECT_FALSE(ChangeSoundPlayed());
    EXPECT_EQ(plat::headless::DisplayCallCount(DisplayCall::SetDisplayMode), modeSets);

    auto expectMode = [&](const DisplayModeRecord& m) {
        EXPECT_EQ(SWIDTH, m.width);
        EXPECT_EQ(SHEIGHT, m.height);
        EXPECT_EQ(SBPP, 16);
        EXPECT_EQ(d3dappi.RenderSize.cx, m.width);
        EXPECT_EQ(GameSettings.CurrentMode, m.width << 16 | m.height);
        EXPECT_EQ(PC.DD->Modes[FrontEndState[FE_DISPLAYMODE]].width, m.width);
        EXPECT_EQ(Viewport[5].width, m.width); // the screen was laid out again
        EXPECT_EQ(GameSettings.Interlace, 0);
        EXPECT_EQ(ScreenClearFrames, 2);
        EXPECT_EQ(FrontEndState[FE_ALTF4COOLDOWN], 1); // the next pad read skips Alt+F4
        EXPECT_TRUE(ChangeSoundPlayed());
        ExpectUsableDisplay();
    };
    for (int i = 1; i < 6; ++i) {
        GameSettings.Interlace = 1, ScreenClearFrames = 0;
        ASSERT_EQ(AdjustResolution(1), 1) << i;
        expectMode(kModes16[i]);
    }
    EXPECT_EQ(AdjustResolution(1), 0); // 800x600 is not offered
    EXPECT_FALSE(ChangeSoundPlayed());
    EXPECT_EQ(SWIDTH, 640);
    for (int i = 4; i >= 0; --i) {
        ASSERT_EQ(AdjustResolution(-1), 1) << i;
        expectMode(kModes16[i]);
    }
}

TEST_F(DisplayModes, ThreeDDeviceRestartsInTheNextMode) {
    Start(plat::DefaultDisplayMachine(true), {640, 480, 16});
    ASSERT_EQ(RenderMode, RENDER_D3D);
    EXPECT_EQ(AdjustResolution(1), 0);
    EXPECT_FALSE(ChangeSoundPlayed());

    ScreenClearFrames = 0;
    ASSERT_EQ(AdjustResolution(-1), 1);
    EXPECT_TRUE(ChangeSoundPlayed());
    EXPECT_EQ(SWIDTH, 640);
    EXPECT_EQ(SHEIGHT, 400);
    EXPECT_EQ(PC.Mode->height, 400);
    EXPECT_EQ(d3dappi.RenderSize.cy, 400);
    EXPECT_EQ(Viewport[5].height, 400);
    EXPECT_EQ(ScreenClearFrames, 2);
    EXPECT_NE(d3dappi.lpD3DDevice, nullptr);
    EXPECT_EQ(GameSettings.CurrentMode, 640 << 16 | 400);
    ExpectUsableDisplay();
}

// A mode the display refuses leaves the old mode in place, reports 0 and plays nothing.
struct RefusedMode {
    bool with3D;
    DisplayCall call;
};
class DisplayModeRefused : public DisplayModes, public testing::WithParamInterface<RefusedMode> {};

TEST_P(DisplayModeRefused, KeepsTheOldMode) {
    const RefusedMode& c = GetParam();
    Start(plat::DefaultDisplayMachine(c.with3D), {400, 300, 16});
    const int32_t index = FrontEndState[FE_DISPLAYMODE], mode = GameSettings.CurrentMode;
    plat::headless::InjectDisplayFault(c.call, plat::DDERR_INVALIDMODE);
    EXPECT_EQ(AdjustResolution(1), 0);
    EXPECT_FALSE(ChangeSoundPlayed());
    EXPECT_EQ(SWIDTH, 400);
    EXPECT_EQ(SHEIGHT, 300);
    EXPECT_EQ(d3dappi.RenderSize.cx, 400);
    EXPECT_EQ(FrontEndState[FE_DISPLAYMODE], index);
    EXPECT_EQ(GameSettings.CurrentMode, mode);
    EXPECT_EQ(Viewport[5].width, 400);
    ExpectUsableDisplay();
    if (c.with3D) {
        EXPECT_EQ(PC.Mode->width, 400);
        EXPECT_NE(d3dappi.lpD3DDevice, nullptr);
    }
    // The next step works again.
    EXPECT_EQ(AdjustResolution(1), 1);
    EXPECT_EQ(SWIDTH, 512);
}

INSTANTIATE_TEST_SUITE_P(Calls, DisplayModeRefused,
                         testing::Values(RefusedMode{false, DisplayCall::SetDisplayMode},
                                         RefusedMode{false, DisplayCall::CreateSurface},
                                         RefusedMode{true, DisplayCall::SetDisplayMode}));

// 16 -> 8 bits keeps the size when the driver lists it at 8 bits, else takes the first 8-bit mode.
struct DepthFallback {
    bool all8BitSizes;
    int width, height;
};
class DisplayModeDepth : public DisplayModes, public testing::WithParamInterface<DepthFallback> {};

TEST_P(DisplayModeDepth, SwitchesBothWays) {
    const DepthFallback& c = GetParam();
    plat::DisplayMachineConfig machine = plat::DefaultDisplayMachine(false);
    if (!c.all8BitSizes)
        std::erase_if(machine.drivers[0].modes,
                      [](const plat::DisplayModeConfig& m) { return m.bpp == 8 && m.width != 320; });
    Start(machine, {400, 300, 16});
    EXPECT_EQ(AdjustColourDepth(1), 0); // at 16 bits already
    EXPECT_FALSE(ChangeSoundPlayed());

    ASSERT_EQ(AdjustColourDepth(-1), 1);
    EXPECT_TRUE(ChangeSoundPlayed());
    EXPECT_EQ(SBPP, 8);
    EXPECT_EQ(GameSettings.SoftBpp, 8);
    EXPECT_EQ(SWIDTH, c.width);
    EXPECT_EQ(SHEIGHT, c.height);
    EXPECT_EQ(GameSettings.CurrentMode, c.width << 16 | c.height);
    EXPECT_EQ(PC.DD->Modes[FrontEndState[FE_DISPLAYMODE]].bpp, 8);
    EXPECT_EQ(PC.DD->Modes[FrontEndState[FE_DISPLAYMODE]].width, c.width);
    // The 8-bit tables, the palette on the screen, the pages in one block, a fade from black.
    EXPECT_NE(InverseColourTable, nullptr);
    ASSERT_NE(ZarvoRPalette, nullptr);
    plat::Palette* shown = nullptr;
    ASSERT_EQ(d3dappi.lpFrontBuffer->GetPalette(&shown), plat::DD_OK);
    EXPECT_EQ(shown, ZarvoRPalette);
    shown->Release();
    EXPECT_NE(TPageArea8, nullptr);
    EXPECT_GE(SoftTPages[0], TPageArea8);
    EXPECT_EQ(FadeState, 1);
    EXPECT_EQ(FadeLevel, -256);
    EXPECT_EQ(pRender, &PolygonFunctions8);
    ExpectUsableDisplay();

    EXPECT_EQ(AdjustColourDepth(-1), 0); // at 8 bits already
    ASSERT_EQ(AdjustColourDepth(1), 1);
    EXPECT_EQ(SBPP, 16);
    EXPECT_EQ(GameSettings.SoftBpp, 16);
    EXPECT_EQ(InverseColourTable, nullptr);
    EXPECT_EQ(TPageArea8, nullptr);
    EXPECT_NE(SoftTPages[0], nullptr); // the front-end pages again, in 16 bits
    EXPECT_EQ(pRender, &PolygonFunctions16);
    ExpectUsableDisplay();
}

INSTANTIATE_TEST_SUITE_P(Machines, DisplayModeDepth,
                         testing::Values(DepthFallback{true, 400, 300}, DepthFallback{false, 320, 200}));

TEST_F(DisplayModes, DepthChangeKeepsTheTranslucencySetting) {
    GameSettings.Translucency = 0;
    Start(plat::DefaultDisplayMachine(false), {320, 240, 16});
    ASSERT_EQ(AdjustColourDepth(-1), 1);
    EXPECT_EQ(pRender->DrawPolyTexHalf, &S3D_DrawPolyTexMesh8);
    EXPECT_EQ(pRender->DrawPolyGouraudQuarter, &S3D_DrawPolyGouraudMesh8);
    ASSERT_EQ(AdjustColourDepth(1), 1);
    EXPECT_EQ(pRender->DrawPolyTexHalf, &S3D_DrawPolyTexMesh16);
}

TEST_F(DisplayModes, ARefusedDepthKeepsTheSixteenBitScreen) {
    Start(plat::DefaultDisplayMachine(false), {320, 240, 16});
    plat::headless::InjectDisplayFault(DisplayCall::SetDisplayMode, plat::DDERR_INVALIDMODE);
    EXPECT_EQ(AdjustColourDepth(-1), 0);
    EXPECT_FALSE(ChangeSoundPlayed());
    EXPECT_EQ(SBPP, 16);
    EXPECT_EQ(GameSettings.SoftBpp, 16);
    EXPECT_EQ(GameSettings.CurrentMode, 320 << 16 | 240);
    EXPECT_EQ(TPageArea8, nullptr);
    EXPECT_EQ(pRender, &PolygonFunctions16);
    EXPECT_EQ(PC.DD->Modes[FrontEndState[FE_DISPLAYMODE]].bpp, 16);
    ExpectUsableDisplay();
}

} // namespace
