// Reviewed frames of the balloon hunt and of the shadows under course objects: a time-attack
// balloon hunt on the island seen from a fixed camera beside a balloon, and the island's first
// token with its shadow square in a grand prix, drawn by the software back end at 16 bits and by
// the 3D device, each compared with its reference image.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/d3dapp.h"
#include "core/frontend_words.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "frontend/frontend_state.h"
#include "platform/os/display_host.h"
#include "race/cameras.h"
#include "race/object_state.h"
#include "race/race_state.h"
#include "raster/ground.h"
#include "raster/raster_state.h"
#include "raster/screen_passes.h"
#include "raster/texture_pages.h"
#include "scene/scene.h"
#include "shell/gameflow.h"
#include "shell/shell_state.h"
#include "shell/winmain.h"
#include "tests/support/device_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/harness.h"
#include "tests/support/view_camera.h"

namespace {

// Compares a frame with its reference image under tests/golden/items/, pixel for pixel: the
// headless back ends are exact.
void ExpectItemsGolden(const std::string& name, const std::vector<uint32_t>& xrgb, int w, int h) {
    testing_support::ExpectGolden("items/" + name, xrgb, w, h);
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
        OpenDisplay(with3D, 16);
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
        return ShowSceneFrame();
    }
    // The balloon hunt: the camera 260 units from the first standing balloon, 70 above it.
    const std::vector<uint32_t>& DrawBalloonHunt(bool with3D) {
        Draw(with3D, 2, 3);
        const BalloonRecord* b = nullptr;
        for (const BalloonRecord& r : Balloons)
            if (r.active >= 0 && !b) b = &r;
        EXPECT_NE(b, nullptr);
        if (!b) return Backend().LastFrame();
        testing_support::AimViewCamera(ViewCamera[0], b->x + 200, b->height + 70, b->z - 170, b->x,
                                       b->height - 20, b->z);
        return ShowSceneFrame();
    }
    // The first token of the island and its shadow square, from 220 units away and 90 above.
    const std::vector<uint32_t>& DrawTokenShadow(bool with3D) {
        Draw(with3D, 0, 0);
        const ItemQuad& q = ItemQuads[0];
        const double x = (q.corner[0][0] + q.corner[2][0]) / 2.0, z = (q.corner[0][2] + q.corner[2][2]) / 2.0;
        const double y = q.corner[0][1];
        testing_support::AimViewCamera(ViewCamera[0], x - 160, y + 90, z + 150, x, y + 20, z);
        return ShowSceneFrame();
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
