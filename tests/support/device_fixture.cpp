/*
 * Puts a display framework on a configured headless machine and takes it down again after a test.
 * Examine sets up the machine, Create adds the game window and the device, and OpenDisplay goes on
 * to the tables and viewport that ShowSceneFrame draws with. The steps share global state, chiefly
 * d3dappi, GameWindow and the screen sizes, so they must run in that order.
 */
#include "tests/support/device_fixture.h"

#include <gtest/gtest.h>

#include "core/app_state.h"
#include "core/cd_state.h"
#include "core/cdaudio.h"
#include "core/d3dapp.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "platform/os/window.h"
#include "raster/ground.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "shell/winmain.h"

namespace device_testing {

using namespace plat;

void DeviceTest::SetUp() {
    DisplayTest::SetUp();
    ResetShellState();
    D3DAppISetDefaults();
    RenderMode = RENDER_SOFT;
}

void DeviceTest::TearDown() {
    // A race set up on the display may have opened the CD device; it is closed as the game closes
    // it, before a second SetUp in the same test resets the shell state and loses its id.
    if (MciDeviceId) CloseCDDevice();
    // Surfaces a test gave pages by hand have no state for the page manager to release.
    for (int i = 0; i < TPAGE_COUNT; ++i) {
        ReleaseObject(d3dappi.lpTextureMat[i]);
        ReleaseObject(d3dappi.lpTexture[i]);
        ReleaseObject(d3dappi.lpTextureSurf[i]);
    }
    // The hand-made page surfaces came from the framework's display object, so they are released
    // before it is destroyed.
    D3DAppDestroy();
    FreeTPageBuffers();
    DisplayTest::TearDown();
}

int DeviceTest::Examine(const DisplayMachineConfig& machine) {
    headless::ConfigureDisplayMachine(machine);
    return ExamineMachine();
}

// Returns 0 with no window opened when the examination fails. A given mode is set after the
// examination and before the device is created.
int DeviceTest::Create(const DisplayMachineConfig& machine, const DisplayModeRecord* mode) {
    if (!Examine(machine)) return 0;
    OpenGameWindow();
    if (mode) RVOverrideDisplayMode(mode->width, mode->height, mode->bpp);
    return CreateAgain();
}

// The checks here are EXPECTs, so a failed step marks the test failed but the later steps still
// run.
void DeviceTest::OpenDisplay(bool with3D, int bpp) {
    const DisplayModeRecord mode{640, 480, bpp};
    EXPECT_EQ(Create(DefaultDisplayMachine(with3D), &mode), 1);
    SWIDTH = d3dappi.RenderSize.cx, SHEIGHT = d3dappi.RenderSize.cy;
    if (SBPP == 8) Allocate8BitTextureArea(); // as start-up does
    EXPECT_EQ(InitZarvoR_B(), 1);
    SetScreenDimensions();
    SetViewSize();
    SetMainViewport();
    if (RenderMode == RENDER_SOFT && SBPP == 8) {
        InstallPalette(LogoPalette.data(), 0); // as start-up does
        CreateZarvoRPalette();
    }
}

const std::vector<uint32_t>& DeviceTest::ShowSceneFrame() {
    InitPlayfieldQuads();
    // Starts the list empty, so a second call in one test does not add to the entries of the frame
    // before.
    DrawListCount = 0;
    BuildScene();
    if (RenderMode == RENDER_SOFT) {
        EXPECT_EQ(S3D_RenderFrame(), 1);
        EXPECT_EQ(d3dappi.lpFrontBuffer->Flip(nullptr, DDFLIP_WAIT), 0);
    } else {
        D3DAppShowBackBuffer();
    }
    return Backend().LastFrame();
}

void DeviceTest::OpenGameWindow() {
    GameWindow = CreateGameWindow("BackBuffer", "BackBuffer");
    hWndMain = GameWindow;
    d3dappi.hwnd = GameWindow;
}

int DeviceTest::CreateAgain() {
    return CreateD3DApp("");
}

std::vector<std::string> DeviceTest::BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : Backend().MessageBoxes()) texts.push_back(box.text);
    return texts;
}

// Opens a display object of its own on the driver and releases it before returning. A driver that
// cannot be opened also gives 0.
uint32_t DeviceTest::FreeVideoMemory(const Guid* driver) {
    Display* dd = nullptr;
    uint32_t total = 0, free = 0;
    if (CreateDisplay(driver, &dd) != DD_OK) return 0;
    dd->GetAvailableVidMem(DDSCAPS_TEXTURE, &total, &free);
    dd->Release();
    return free;
}

// Needs the device created first. A failed ASSERT leaves only this helper, and TearDown releases
// the surface.
void DeviceTest::GiveTPageSurface(int page) {
    SurfaceDesc desc;
    desc.fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.width = desc.height = 256;
    desc.format = display_testing::Format565();
    desc.caps = DDSCAPS_TEXTURE | DDSCAPS_ALLOCONLOAD;
    ASSERT_EQ(d3dappi.lpDD->CreateSurface(&desc, &d3dappi.lpTextureSurf[page]), DD_OK);
}

// Id 2 gives the bytes 32 to 47. Ids 0 to 15 give distinct results; 16 wraps round to the bytes of
// 0.
Guid GuidOf(uint8_t id) {
    Guid g;
    for (int i = 0; i < 16; ++i) g.bytes[i] = static_cast<uint8_t>(id * 16 + i);
    return g;
}

DisplayDriverConfig SecondaryCard(uint8_t id, uint32_t videoMemory) {
    DisplayDriverConfig d = DefaultDisplayMachine(true).drivers[0];
    d.primary = false;
    d.guid = GuidOf(id);
    d.name = "card" + std::to_string(id);
    d.description = "3D card " + std::to_string(id);
    d.caps.caps = DDCAPS_3D;
    d.caps.videoMemoryTotal = videoMemory;
    // Card 1 has driver bytes from 16 and device bytes from 144. Card ids 0 to 7 keep all driver
    // and device ids apart.
    d.devices[0].guid = GuidOf(static_cast<uint8_t>(id + 8));
    return d;
}

} // namespace device_testing
