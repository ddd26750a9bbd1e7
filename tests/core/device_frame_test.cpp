// The framework's per-frame services: clearing, presenting, lost surfaces, the pause around
// message boxes and the materials.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/d3dapp.h"
#include "core/errors.h"
#include "core/tpages.h"
#include "platform/os/headless/headless_display.h"
#include "platform/os/window.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "shell/shell_state.h"
#include "tests/support/device_fixture.h"

using namespace plat;
using device_testing::DeviceTest;
using headless::DeviceCallKind;
using headless::DisplayCall;

namespace {

// Fills a surface's every byte with value.
void Fill(Surface* s, uint8_t value) {
    SurfaceDesc d;
    ASSERT_EQ(s->Lock(nullptr, &d, 0, nullptr), DD_OK);
    // Fills pitch times height bytes, so any padding at the row ends is written too.
    std::memset(d.pixels, value, static_cast<size_t>(d.pitch) * d.height);
    s->Unlock(nullptr);
}

// Whether every byte of a surface's rows holds value.
bool AllBytes(Surface* s, uint8_t value) {
    SurfaceDesc d;
    // A failed lock counts as a mismatch: the gtest ASSERT macros can't be used in a function that
    // returns a value.
    if (s->Lock(nullptr, &d, 0, nullptr) != DD_OK) return false;
    bool all = true;
    const auto* p = static_cast<const uint8_t*>(d.pixels);
    // Compares width * 2 bytes a row, which suits 16-bit pixels only, and skips the padding. A
    // mismatch ends the loops through all, not by a return, so the surface is still unlocked.
    for (int32_t y = 0; y < d.height && all; ++y)
        for (int32_t x = 0; x < d.width * 2; ++x)
            all = all && p[static_cast<size_t>(y) * d.pitch + x] == value;
    s->Unlock(nullptr);
    return all;
}

// Returns copies, so the records stay valid when the log is cleared or grows.
std::vector<headless::DeviceCallRecord> Calls(DeviceCallKind kind) {
    std::vector<headless::DeviceCallRecord> out;
    for (const auto& r : headless::DeviceCallLog())
        if (r.kind == kind) out.push_back(r);
    return out;
}

} // namespace

class DeviceFrame : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // The tests below rely on what this machine gives: a 3D device, a z-buffer and a 640 x 480
        // screen of 16 bits.
        ASSERT_EQ(Create(DefaultDisplayMachine(true)), 1);
    }
};

TEST_F(DeviceFrame, ClearingTheBackBuffer) {
    // The materials must exist first, since the clear uses the ground material as its background.
    // Making them also sets a background, so the log is started only afterwards; otherwise two
    // such calls would be counted.
    D3DGenerateMaterials();
    // Filled with ones so that zeros afterwards can only come from the clear.
    Fill(d3dappi.lpBackBuffer, 0xFF);
    headless::StartDeviceCallLog();
    EXPECT_EQ(D3DAppClearBackBuffer(), 1);
    EXPECT_TRUE(AllBytes(d3dappi.lpBackBuffer, 0));
    auto backgrounds = Calls(DeviceCallKind::SetBackground);
    ASSERT_EQ(backgrounds.size(), 1u);
    EXPECT_EQ(backgrounds[0].a, d3dappi.lpGroundMatHandle);
    auto clears = Calls(DeviceCallKind::Clear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].a, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    EXPECT_EQ(clears[0].rect.right, 640);
    EXPECT_EQ(clears[0].rect.bottom, 480);

    // Without the z-buffer nothing is cleared.
    FrameworkRenderState.UseZBuffer = 0;
    Fill(d3dappi.lpBackBuffer, 0x55);
    headless::ClearDeviceCallLog();
    // Skipping the clear still counts as success, and the 0x55 bytes prove that the buffer was
    // left alone.
    EXPECT_EQ(D3DAppClearBackBuffer(), 1);
    EXPECT_TRUE(AllBytes(d3dappi.lpBackBuffer, 0x55));
    EXPECT_TRUE(Calls(DeviceCallKind::Clear).empty());

    d3dappi.bRenderingIsOK = 0;
    EXPECT_EQ(D3DAppClearBackBuffer(), 0);
    EXPECT_STREQ(GetLastErrorText(),
                 "Cannot call D3DAppClearBackBuffer while bRenderingIsOK is FALSE.\n\r\n");
}

TEST_F(DeviceFrame, PresentingTheBackBuffer) {
    uint64_t frames = PresentedFrameCount();
    EXPECT_EQ(D3DAppShowBackBuffer(), 1);
    EXPECT_EQ(PresentedFrameCount(), ++frames);

    // While a box is up nothing is flipped.
    d3dappi.bRenderPaused = 1;
    EXPECT_EQ(D3DAppShowBackBuffer(), 1);
    EXPECT_EQ(PresentedFrameCount(), frames);
    d3dappi.bRenderPaused = 0;

    // A lost chain costs this frame and is restored without a word.
    headless::LoseSurfaces();
    EXPECT_EQ(D3DAppShowBackBuffer(), 1);
    EXPECT_EQ(PresentedFrameCount(), frames);
    EXPECT_EQ(d3dappi.lpFrontBuffer->IsLost(), DD_OK);
    EXPECT_EQ(d3dappi.lpBackBuffer->IsLost(), DD_OK);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(D3DAppShowBackBuffer(), 1);
    EXPECT_EQ(PresentedFrameCount(), ++frames);

    // An error other than a lost surface is not recovered from: the call returns 0 and leaves the
    // text for the caller.
    headless::InjectDisplayFault(DisplayCall::Flip, E_FAIL);
    EXPECT_EQ(D3DAppShowBackBuffer(), 0);
    EXPECT_STREQ(GetLastErrorText(), "Flipping complex display surface failed.\nGeneric failure.\r\n");

    d3dappi.bRenderingIsOK = 0;
    EXPECT_EQ(D3DAppShowBackBuffer(), 0);
    EXPECT_STREQ(GetLastErrorText(), "Cannot call D3DAppShowBackBuffer while bRenderingIsOK is FALSE.\n\r\n");
}

TEST_F(DeviceFrame, LostSurfacesAreRestoredAndReportedOnce) {
    // Gives three pages a surface; the gaps between them show that pages without one are passed
    // over.
    for (int page : {2, 5, 9}) GiveTPageSurface(page);
    headless::LoseSurfaces();
    // One box reports the display surfaces and one follows for each lost page, in page order,
    // which makes four.
    EXPECT_EQ(UpdateTPages(), 1);
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{"Lost surface - CheckForLostSurfaces.\n\r\n", "Lost surface 2.\n\r\n",
                                        "Lost surface 5.\n\r\n", "Lost surface 9.\n\r\n"}));
    for (Surface* s :
         {d3dappi.lpFrontBuffer, d3dappi.lpBackBuffer, d3dappi.lpZBuffer, d3dappi.lpTextureSurf[5]})
        EXPECT_EQ(s->IsLost(), DD_OK);
    // Everything has been restored, so a second check must add no box.
    UpdateTPages();
    EXPECT_EQ(BoxTexts().size(), 4u);

    headless::LoseSurfaces();
    headless::InjectDisplayFault(DisplayCall::Restore, E_FAIL);
    EXPECT_EQ(CheckForLostSurfaces(), 0);
    EXPECT_EQ(BoxTexts().back(), "Restoring of a lost surface failed.\nGeneric failure.\r\n");
}

TEST_F(DeviceFrame, MaterialsForTheReadyPages) {
    for (int page = 0; page < 17; ++page) {
        d3dappi.TPageStatus[page] = D3DTEXTURE_STATUS_READY;
        d3dappi.TextureHandle[page] = 100 + page;
    }
    // Page 20 is loaded but not ready, so it must get no material even though it has a texture
    // handle.
    d3dappi.TPageStatus[20] = D3DTEXTURE_STATUS_LOADED;
    d3dappi.TextureHandle[20] = 999;
    headless::StartDeviceCallLog();
    D3DGenerateMaterials();
    auto materials = Calls(DeviceCallKind::SetMaterial);
    // 19 is one background, 17 pages and one ground material, made in that order.
    ASSERT_EQ(materials.size(), 19u);
    EXPECT_EQ(materials.front().a, 0u); // the background
    EXPECT_EQ(materials.front().b, 1u);
    for (int page = 0; page < 17; ++page) {
        EXPECT_EQ(materials[1 + page].a, 100u + page);
        EXPECT_EQ(materials[1 + page].b, 16u);
        EXPECT_NE(d3dappi.lpTextureMatHandle[page], 0u);
    }
    EXPECT_EQ(materials.back().a, 0u); // the ground
    EXPECT_EQ(materials.back().b, 1u);
    EXPECT_EQ(d3dappi.lpTextureMat[20], nullptr);
    auto backgrounds = Calls(DeviceCallKind::SetBackground);
    ASSERT_EQ(backgrounds.size(), 1u);
    // The sky is the background after the materials are made; D3DAppClearBackBuffer changes it to
    // the ground.
    EXPECT_EQ(backgrounds[0].a, d3dappi.lpSkyMatHandle);
    EXPECT_NE(d3dappi.lpSkyMatHandle, d3dappi.lpGroundMatHandle);

    // Made again, the materials replace the old ones.
    Material3D* before = d3dappi.lpTextureMat[3];
    // The test's own reference keeps the old material alive through the second run. Release
    // returning 0 then proves that the framework gave up its reference.
    before->AddRef();
    D3DGenerateMaterials();
    EXPECT_NE(d3dappi.lpTextureMat[3], nullptr);
    EXPECT_EQ(before->Release(), 0u) << "the old page material is released";

    // A material that can't be made is left out.
    headless::InjectDisplayFault(DisplayCall::CreateMaterial, E_OUTOFMEMORY);
    D3DGenerateMaterials();
    // The single fault hits the first material made, the sky. Its handle must be 0 as well, and
    // the ground is still made after it.
    EXPECT_EQ(d3dappi.lpSkyMat, nullptr);
    EXPECT_EQ(d3dappi.lpSkyMatHandle, 0u);
    EXPECT_NE(d3dappi.lpGroundMat, nullptr);
}

class DevicePause : public DeviceTest {};

TEST_F(DevicePause, AnEightBitScreenGetsTheSystemColoursForTheBoxAndTheGameColoursBack) {
    const DisplayModeRecord mode{320, 240, 8};
    ASSERT_EQ(Create(DefaultDisplayMachine(false), &mode), 1);
    ASSERT_NE(lpPalette, nullptr);
    PALETTEENTRY game[256];
    for (int i = 0; i < 256; ++i)
        game[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2), 0};
    ASSERT_EQ(lpPalette->SetEntries(0, 0, 256, game), DD_OK);
    PALETTEENTRY sys[256];
    GetSystemPaletteEntries(0, 256, sys);

    EXPECT_EQ(SetPaused(1), 1);
    EXPECT_EQ(d3dappi.bRenderPaused, 1);
    PALETTEENTRY shown[256];
    lpPalette->GetEntries(0, 0, 256, shown);
    // Windows keeps the first ten and last ten palette entries for its own colours. Only those
    // change for the box, so the picture behind it keeps the game's colours in entries 10 to 245.
    for (int i : {0, 9, 246, 255}) EXPECT_EQ(shown[i].peGreen, sys[i].peGreen) << i;
    for (int i : {10, 128, 245}) EXPECT_EQ(shown[i].peGreen, game[i].peGreen) << i;

    EXPECT_EQ(SetPaused(0), 1);
    EXPECT_EQ(d3dappi.bRenderPaused, 0);
    lpPalette->GetEntries(0, 0, 256, shown);
    // All 256 entries are compared, since the game also uses the twenty that were lent to the
    // system.
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(shown[i].peRed, game[i].peRed) << i;
        EXPECT_EQ(shown[i].peGreen, game[i].peGreen) << i;
    }

    // The same around an error box.
    ErrorBox("Lost surface %d.\n", 3);
    lpPalette->GetEntries(0, 0, 256, shown);
    EXPECT_EQ(shown[0].peGreen, game[0].peGreen);
    EXPECT_EQ(d3dappi.bRenderPaused, 0);
}

TEST_F(DevicePause, ABoxBeforeTheDisplayExistsOnlyPauses) {
    // Without a display there is no palette to exchange, so both calls must cope with that, change
    // only the flag and report success.
    EXPECT_EQ(SetPaused(1), 1);
    EXPECT_EQ(d3dappi.bRenderPaused, 1);
    EXPECT_EQ(SetPaused(0), 1);
    EXPECT_EQ(d3dappi.bRenderPaused, 0);
}

TEST_F(DevicePause, TheGamePaletteGoesOnTheFrontBufferOfAnEightBitScreen) {
    const DisplayModeRecord mode{320, 240, 8};
    ASSERT_EQ(Create(DefaultDisplayMachine(false), &mode), 1);
    // Each channel gets a different pattern, so swapped channels would show: entry 40 has red 40
    // and blue 255 - 40 = 215.
    for (int i = 0; i < 256; ++i) pal[i] = {static_cast<uint8_t>(i), 7, static_cast<uint8_t>(255 - i), 0};
    CreateZarvoRPalette();
    ASSERT_NE(ZarvoRPalette, nullptr);
    Palette* front = nullptr;
    ASSERT_EQ(d3dappi.lpFrontBuffer->GetPalette(&front), DD_OK);
    // The game palette must replace the one that the creation put on the front buffer.
    EXPECT_EQ(front, ZarvoRPalette);
    front->Release();
    PALETTEENTRY e[256];
    ZarvoRPalette->GetEntries(0, 0, 256, e);
    EXPECT_EQ(e[40].peRed, 40);
    EXPECT_EQ(e[40].peBlue, 215);
    // The test had this palette made, so it drops that reference itself.
    ReleaseObject(ZarvoRPalette);
}
