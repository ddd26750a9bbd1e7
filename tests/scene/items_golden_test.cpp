// Reviewed frames of the balloon hunt and of the shadows under course objects: a time-attack
// balloon hunt on the island seen from a fixed camera beside a balloon, and the island's first
// token with its shadow square in a grand prix, drawn by the software back end at 16 bits and by
// the 3D device, each compared with its reference image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/frontend_state.h"
#include "platform/display_host.h"
#include "platform/png_writer.h"
#include "race/cameras.h"
#include "race/race_state.h"
#include "raster/ground.h"
#include "raster/raster_state.h"
#include "raster/screen_passes.h"
#include "raster/texture_pages.h"
#include "scene/scene.h"
#include "core/d3dapp.h"
#include "shell/gameflow.h"
#include "core/settings.h"
#include "shell/shell_state.h"
#include "shell/winmain.h"
#include "tests/support/device_fixture.h"
#include "tests/support/harness.h"

namespace {

// Compares a frame with its reference image; ZARVOR_UPDATE_GOLDEN=1 writes the reference instead.
// A few pixels may differ (rounding of the 3D device's interpolation), no more.
void ExpectItemsGolden(const std::string& name, const std::vector<uint32_t>& xrgb, int w, int h) {
    const std::string golden = testing_support::SourceDir() + "/tests/golden/items/" + name + ".png";
    const char* update = std::getenv("ZARVOR_UPDATE_GOLDEN");
    if (update && std::strcmp(update, "1") == 0) {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        ASSERT_TRUE(plat::WritePng(golden, xrgb.data(), w, h));
        return;
    }
    std::vector<uint32_t> expected;
    int ew = 0, eh = 0;
    ASSERT_TRUE(plat::ReadPng(golden, expected, ew, eh)) << "missing reference image " << golden;
    ASSERT_EQ(ew, w);
    ASSERT_EQ(eh, h);
    size_t differ = 0;
    for (size_t i = 0; i < expected.size(); ++i) differ += (expected[i] & 0xFFFFFF) != (xrgb[i] & 0xFFFFFF);
    if (differ > expected.size() / 1000) {
        const std::string actual = testing_support::BuildDir() + "/golden-actual/" + name + ".png";
        std::filesystem::create_directories(std::filesystem::path(actual).parent_path());
        plat::WritePng(actual, xrgb.data(), w, h);
        ADD_FAILURE() << name << ": " << differ << " pixels differ from " << golden << " (see " << actual
                      << ")";
    }
}

class ItemsGolden : public device_testing::DeviceTest {
  protected:
    void TearDown() override {
        FreeSoftTPages();
        DeviceTest::TearDown();
    }
    // Creates the display, sets up a race on the island in the given mode with racer 0 alone and
    // makes its camera look at `target` (whole units, y up) from `eye`; returns the frame shown.
    const std::vector<uint32_t>& Draw(bool with3D, int gameMode, int subMode) {
        testing_support::LinkProgramInto(folder_.Path());
        DefaultGameSettings();
        const DisplayModeRecord mode{640, 480, 16};
        EXPECT_EQ(Create(plat::DefaultDisplayMachine(with3D), &mode), 1);
        SWIDTH = d3dappi.RenderSize.cx, SHEIGHT = d3dappi.RenderSize.cy;
        EXPECT_EQ(InitZarvoR_B(), 1);
        SetScreenDimensions();
        SetViewSize();
        SetMainViewport();
        Course = 1, GameMode = gameMode, SubMode = subMode, PlaybackKind = 0;
        PLAYERCOUNT = 1, RACERCOUNT = gameMode == 2 ? 1 : 5, VIEWCOUNT = 1;
        for (int i = 0; i < PLAYERS; ++i) Players[i].type = int16_t(i);
        GameSettings.WeatherMode = 1; // no rain or snow
        GameSettings.GhostOn = 0;
        RunFlowStage(STAGE_RACE_SETUP);
        RaceStart();
        while (FadeState != 0) StepFade();
        GameSettings.Interlace = 0;
        FrontEndState[11] = 0;
        FrameCounter = 40; // the balloons' bob, rock and swing
        return Present();
    }
    const std::vector<uint32_t>& Present() {
        InitPlayfieldQuads();
        DrawListCount = 0;
        BuildScene();
        if (RenderMode == RENDER_SOFT) {
            EXPECT_EQ(S3D_RenderFrame(), 1);
            EXPECT_EQ(d3dappi.lpFrontBuffer->Flip(nullptr, plat::DDFLIP_WAIT), 0);
        } else {
            D3DAppShowBackBuffer();
        }
        return Backend().LastFrame();
    }
    static void LookAt(double tx, double ty, double tz, double cx, double cy, double cz) {
        ViewCameraRecord& v = ViewCamera[0];
        v = ViewCameraRecord{};
        v.x = int32_t(cx * 4096), v.y = int32_t(cy * 4096), v.z = int32_t(cz * 4096);
        v.ix = v.x >> 12, v.iy = v.y >> 12, v.iz = v.z >> 12;
        v.fx = float(cx), v.fy = float(cy), v.fz = float(cz);
        const double dx = tx - cx, dz = tz - cz;
        v.yaw = int32_t(std::lround(std::atan2(-dx, dz) * 4096 / (2 * M_PI))) & 4095;
        v.pitch = int32_t(std::lround(-std::atan2(cy - ty, std::hypot(dx, dz)) * 4096 / (2 * M_PI))) & 4095;
        CameraMatrixFixed(&v);
        CameraViewVector(&v);
        CameraMatrixFloat(&v);
    }
    // The balloon hunt: the camera 260 units from the first standing balloon, 70 above it.
    const std::vector<uint32_t>& DrawBalloonHunt(bool with3D) {
        Draw(with3D, 2, 3);
        const BalloonRecord* b = nullptr;
        for (const BalloonRecord& r : Balloons)
            if (r.active >= 0 && !b) b = &r;
        EXPECT_NE(b, nullptr);
        if (!b) return Backend().LastFrame();
        LookAt(b->x, b->height - 20, b->z, b->x + 200, b->height + 70, b->z - 170);
        return Present();
    }
    // The first token of the island and its shadow square, from 220 units away and 90 above.
    const std::vector<uint32_t>& DrawTokenShadow(bool with3D) {
        Draw(with3D, 0, 0);
        const ItemQuad& q = ItemQuads[0];
        const double x = (q.corner[0][0] + q.corner[2][0]) / 2.0, z = (q.corner[0][2] + q.corner[2][2]) / 2.0;
        const double y = q.corner[0][1];
        LookAt(x, y + 20, z, x - 160, y + 90, z + 150);
        return Present();
    }
};

TEST_F(ItemsGolden, BalloonHuntSoftware) {
    const auto& frame = DrawBalloonHunt(false);
    ExpectItemsGolden("balloons_soft16", frame, Backend().LastFrameWidth(), Backend().LastFrameHeight());
}

TEST_F(ItemsGolden, BalloonHuntDirect3D) {
    const auto& frame = DrawBalloonHunt(true);
    ExpectItemsGolden("balloons_d3d", frame, Backend().LastFrameWidth(), Backend().LastFrameHeight());
}

TEST_F(ItemsGolden, ObjectShadowSoftware) {
    const auto& frame = DrawTokenShadow(false);
    ExpectItemsGolden("token_shadow_soft16", frame, Backend().LastFrameWidth(), Backend().LastFrameHeight());
}

TEST_F(ItemsGolden, ObjectShadowDirect3D) {
    const auto& frame = DrawTokenShadow(true);
    ExpectItemsGolden("token_shadow_d3d", frame, Backend().LastFrameWidth(), Backend().LastFrameHeight());
}

} // namespace
