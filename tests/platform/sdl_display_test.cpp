// A test scene drawn by the 3D device into a flip chain and presented through the SDL backend in a
// real window. Runs where a display exists (the test command gives it a virtual one). With
// ZARVOR_SHOW_MS set the window stays up that long, for a screenshot.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/os/display_host.h"
#include "platform/os/headless/headless.h"
#include "platform/os/sdl/sdl_backend.h"
#include "platform/os/window.h"
#include "tests/support/display_fixture.h"

using namespace plat;
using namespace display_testing;

namespace {

// Sky, a chequered floor in perspective, a keyed sprite standing on it, and a translucent panel.
void DrawTestScene(Scene3D& s) {
    s.Clear(0, 0, 0);
    s.SetGameStates();
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    // With no texture bound, the vertex colours give the gradient. Depth 0.99 is the farthest in
    // the scene, and the quad ends at row 160, where the floor begins.
    s.DrawQuad(Vertex(0, 0, 0.99f, 0xFF2850C8), Vertex(640, 0, 0.99f, 0xFF2850C8),
               Vertex(640, 160, 0.99f, 0xFFA0C8FF), Vertex(0, 160, 0.99f, 0xFFA0C8FF));
    // Squares are 32 texels wide, so the texture holds 8 by 8 of them. Texel (0, 0) is dark and
    // (32, 0) is white; the dark ones gain green as y grows, towards the viewer.
    TextureHandle floor = s.MakeTexture(256, 256, Format565(), [](int x, int y) {
        return ((x / 32 + y / 32) & 1) ? 0xFFFFu : static_cast<uint32_t>(0x2000 | (y >> 3) << 5 | 0x0008);
    });
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, floor);
    // rhw = (y - 100) / 380: a floor from the horizon at row 160 down past the bottom.
    auto rhw = [](float y) { return (y - 100.0f) / 380.0f; };
    // The formula gives 1 at row 480 and 60 / 380, about 0.16, at row 160. These differing values
    // make the squares shrink with distance; equal ones would map the texture without perspective.
    // It reaches zero at row 100, so the far edge must stay below that row on the screen.
    s.DrawQuad(Vertex(-160, 480, 0.2f, 0xFFFFFFFF, 0, 1, rhw(480)),
               Vertex(800, 480, 0.2f, 0xFFFFFFFF, 1, 1, rhw(480)),
               Vertex(428, 160, 0.9f, 0xFFFFFFFF, 1, 0, rhw(160)),
               Vertex(212, 160, 0.9f, 0xFFFFFFFF, 0, 0, rhw(160)));
    TextureHandle sprite = s.MakeDiscSprite(20, 30, {255, 255, 0, 0}, {200, 40, 40, 0});
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, sprite);
    // The quad spans columns 250 to 390 and rows 180 to 320, so its centre is (320, 250), the
    // pixel the test reads back. Moving it means changing that check too.
    s.DrawQuad(Vertex(250, 180, 0.5f, 0xFFFFFFFF, 0, 0), Vertex(390, 180, 0.5f, 0xFFFFFFFF, 1, 0),
               Vertex(390, 320, 0.5f, 0xFFFFFFFF, 1, 1), Vertex(250, 320, 0.5f, 0xFFFFFFFF, 0, 1));
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    // Drawn last because it blends with what is already there: alpha 0x80 is about half. It starts
    // at row 380, clear of the sprite.
    s.DrawQuad(Vertex(40, 380, 0.05f, 0x80000000), Vertex(600, 380, 0.05f, 0x80000000),
               Vertex(600, 450, 0.05f, 0x80FF8000), Vertex(40, 450, 0.05f, 0x80FF8000));
}

TEST(SdlDisplay, PresentsATestSceneInAWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    std::string error;
    std::unique_ptr<Backend> sdl = sdl::CreateSdlBackend(&error);
    // A backend that cannot start skips the test instead of failing it.
    if (!sdl) GTEST_SKIP() << error;
    InstallBackend(std::move(sdl));
    headless::ResetDisplay();
    WindowHandle window = CreateGameWindow("BackBuffer", "BackBuffer");
    ASSERT_NE(window, nullptr);
    {
        Display* dd = nullptr;
        ASSERT_EQ(CreateDisplay(nullptr, &dd), DD_OK);
        dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
        ASSERT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
        SurfaceDesc desc;
        desc.fields = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        desc.backBufferCount = 1;
        Surface *front = nullptr, *back = nullptr;
        ASSERT_EQ(dd->CreateSurface(&desc, &front), DD_OK);
        // The back buffer is created with the front one but fetched separately, and the test
        // releases both before the display and the window go.
        ASSERT_EQ(front->GetAttachedSurface(DDSCAPS_BACKBUFFER, &back), DD_OK);
        {
            // The desktop machine offers the 3D device without being asked.
            Scene3D scene(dd, back);
            DrawTestScene(scene);
            // The scene is ended before the flip so that the drawing is complete when the back
            // buffer is presented.
            scene.device->EndScene();
            ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
            const uint32_t* shown = nullptr;
            int w = 0, h = 0;
            ASSERT_TRUE(ScreenImage(&shown, &w, &h));
            EXPECT_EQ(w, 640);
            EXPECT_EQ(h, 480);
            // Pixels are stored row by row, so row 250, column 320 is index 160320. White vertices
            // leave the sprite's yellow unchanged.
            EXPECT_EQ(shown[250 * 640 + 320], 0xFFFF00u); // the sprite's disc
            // A scene is opened again so that the helper is destroyed with one open, the state it
            // was in while drawing.
            scene.device->BeginScene();
        }
        if (const char* ms = std::getenv("ZARVOR_SHOW_MS")) {
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(ms));
            // Events are pumped every 20 ms so the window keeps responding while it is shown. A
            // value that is not a number reads as 0 and ends the wait at once.
            while (std::chrono::steady_clock::now() < until) {
                CurrentBackend().PumpEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        back->Release();
        front->Release();
        dd->Release();
    }
    DestroyGameWindow(window);
    headless::ResetDisplay();
    // Later tests in the same process get the headless backend in place of the SDL one.
    InstallBackend(headless::CreateHeadlessBackend());
}

} // namespace

TEST(SdlDisplay, TheThreeDDeviceCanBeTakenAway) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    std::string error;
    std::unique_ptr<Backend> sdl = sdl::CreateSdlBackend(&error);
    if (!sdl) GTEST_SKIP() << error;
    DisplayHost* host = sdl->Display();
    ASSERT_NE(host, nullptr);
    {
        // The override ends with this block, before the next one starts. With the setting at -1
        // (unset) this backend lists one 3D device.
        testing_support::ScopedRunConfig unset([](RunConfig& c) { c.device3D = -1; });
        EXPECT_EQ(host->DescribeDisplayMachine().drivers[0].devices.size(), 1u);
    }
    // The same host is asked again, so the description has to follow the current setting instead
    // of one taken when the backend was created.
    testing_support::ScopedRunConfig off([](RunConfig& c) { c.device3D = 0; });
    EXPECT_TRUE(host->DescribeDisplayMachine().drivers[0].devices.empty());
}
