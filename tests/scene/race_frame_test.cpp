// A software race on a generated course, drawn by the scene build and the software frame on the
// headless display: the presented frames show the sky above the horizon and the sea and ground
// below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <vector>

#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "data/ground.h"
#include "data/sky.h"
#include "platform/os/display_host.h"
#include "race/cameras.h"
#include "race/race_state.h"
#include "raster/ground.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "shell/gameflow.h"
#include "shell/shell_state.h"
#include "shell/winmain.h"
#include "tests/support/device_fixture.h"

namespace {

class SoftwareRaceFrame : public device_testing::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        testing_support::LinkProgramInto(folder_.Path());
        DefaultGameSettings();
        ASSERT_EQ(Create(plat::DefaultDisplayMachine(false)), 1);
        SWIDTH = d3dappi.RenderSize.cx, SHEIGHT = d3dappi.RenderSize.cy;
        ASSERT_EQ(InitZarvoR_B(), 1);
        SetScreenDimensions();
        SetViewSize();
        SetMainViewport();
    }

    // What the island's course set-up gives the background: panorama, ground tiles, tile map and
    // the ground plane's extents.
    static void LoadIslandBackground() {
        S3D_PickIslandParallax();
        LoadPlayfieldTilesRGB("island\\island.ply");
        LoadPlayfieldMap("island\\island.map");
        const float extents[4] = {-476.8025f, 543.5865f, 631.4084f, -564.6245f};
        std::copy(std::begin(extents), std::end(extents), PlayfieldExtents);
        PlayfieldScale = 25.0f;
        const float uv[4][2] = {
            {0.0001f, 0.0001f}, {0.4999f, 0.0001f}, {0.4999f, 0.4999f}, {0.0001f, 0.4999f}};
        for (PlayfieldQuad& q : PlayfieldQuads)
            for (int c = 0; c < 4; ++c) q.corner[c].u = uv[c][0], q.corner[c].v = uv[c][1];
    }

    // Sets up a one-player race on the course and draws frames with the chase camera behind
    // racer 0; returns the last frame shown.
    const std::vector<uint32_t>& DrawRace(int course, int frames, int32_t x) {
        Course = course, GameMode = MODE_GRANDPRIX, SubMode = SUB_RACE, PlaybackKind = PLAYBACK_LIVE;
        PLAYERCOUNT = 1, RACERCOUNT = 5, VIEWCOUNT = 1;
        GameSettings.WeatherMode = 1;
        RunFlowStage(STAGE_RACE_SETUP);
        LoadIslandBackground();
        RaceStart();
        FadeState = 0, FadeLevel = 0;
        Players[0].x = x * 4096, Players[0].z = 0, Players[0].heading = 0;
        for (int f = 0; f < frames; ++f) {
            InitPlayfieldQuads();
            UpdateChaseCamera(RacerTable[0], 0, 0);
            DrawListCount = 0;
            BuildScene();
            EXPECT_EQ(S3D_RenderFrame(), 1);
            EXPECT_EQ(d3dappi.lpFrontBuffer->Flip(nullptr, plat::DDFLIP_WAIT), 0);
        }
        return Backend().LastFrame();
    }

    enum Channel { RED, GREEN, BLUE };
    // The strongest channel of a row of the last frame, summed across it.
    Channel Dominant(int row) {
        const auto& image = Backend().LastFrame();
        const int w = Backend().LastFrameWidth();
        int64_t sum[3] = {};
        for (int x = 0; x < w; ++x) {
            const uint32_t p = image[size_t(row) * w + x];
            sum[0] += (p >> 16) & 255, sum[1] += (p >> 8) & 255, sum[2] += p & 255;
        }
        return sum[2] >= sum[0] && sum[2] >= sum[1] ? BLUE : sum[1] >= sum[0] ? GREEN : RED;
    }

    // Distinct colours of a band of rows.
    std::set<uint32_t> Colours(int firstRow, int lastRow) {
        const auto& image = Backend().LastFrame();
        const int w = Backend().LastFrameWidth();
        std::set<uint32_t> colours;
        for (int y = firstRow; y <= lastRow; ++y)
            for (int x = 0; x < w; ++x) colours.insert(image[size_t(y) * w + x]);
        return colours;
    }
};

} // namespace

TEST_F(SoftwareRaceFrame, ShowsSkySeaAndGround) {
    // Racer 0 near the west edge of the island's ground, looking along it: the sky above the
    // horizon, then the sea beyond the ground's far edge, then the ground.
    DrawRace(1, 3, -10500);
    ASSERT_EQ(Backend().LastFrameWidth(), SWIDTH);
    const int horizon = SkyViews[0].horizonRow;
    ASSERT_GT(horizon, 4);
    ASSERT_GT(PlayfieldFirstRow, horizon + 2);
    EXPECT_EQ(Dominant(horizon / 2), BLUE);
    EXPECT_EQ(Dominant(PlayfieldFirstRow - 1), BLUE);
    EXPECT_EQ(Dominant(SHEIGHT - 1), GREEN);
    EXPECT_GT(Colours(0, horizon - 1).size(), 8u); // clouds, not a flat fill
}
