/*
 * Drives the chase camera, the fly-in along the start path, the view matrices and the trackside TV
 * camera frame by frame, and checks the nearest-point searches on small tables. The camera tests
 * share the global race state and work on slot 0: one record holds the camera's own motion, and
 * the update turns it into the view record. Three scales meet in the expected values: chase
 * positions count 16 to a world unit, racer and view positions 4096, and angles 4096 to a full
 * turn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/app_state.h"
#include "core/screen_state.h"
#include "data/data_state.h"
#include "race/cameras.h"
#include "race/fixed.h"
#include "race/nearest.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "shell/shell_state.h"
#include "tests/support/race_harness.h"

namespace {

class CamerasTest : public ::testing::Test {
  protected:
    // Member storage, so the pointer a test puts in StartSplinePoints stays valid for the whole
    // test.
    std::vector<TrackPoint> spline;
    void SetUp() override {
        testing_support::ResetRaceForTest();
        ResetRaceState();
        RenderMode = RENDER_SOFT;
        MirrorMode = 0;
        TerrainBuilderFlat();
        testing_support::PlaceRacer(0, 0, 0, 0, 0, 0);
    }
    // Installs terrain to which no floor or wall has been added, so the racer's own height of 0 is
    // the reference for the expected camera heights.
    static void TerrainBuilderFlat() {
        testing_support::TerrainBuilder tb(-4096, -4096, 256, 256);
        tb.Install();
    }
    ChaseCameraRecord& chase = ChaseCamera[0];
    ViewCameraRecord& view = ViewCamera[0];
};

// A press counts only after a frame with the button up: the second PAD_CAMERA in a row leaves
// preset 1 standing. The third press wraps from 2 back to 0, and another pad bit held at the same
// time does not hide the press.
TEST_F(CamerasTest, TheCameraButtonCyclesThePresetsOncePerPress) {
    ResetChaseCamera(&Players[0], &chase);
    std::vector<int32_t> presets;
    uint16_t pads[] = {PAD_CAMERA, PAD_CAMERA, 0, PAD_CAMERA, 0, PAD_CAMERA | PAD_ACCELERATE, 0, 0};
    for (uint16_t p : pads) {
        ToggleCameraView(&chase, p);
        presets.push_back(chase.preset);
    }
    EXPECT_EQ(presets, (std::vector<int32_t>{1, 1, 1, 2, 2, 0, 0, 0}));
    EXPECT_EQ(chase.distance, ChasePresets[0][0]);
    ToggleCameraView(&chase, PAD_CAMERA);
    EXPECT_EQ(chase.distance, 1152);
    EXPECT_EQ(chase.raise, 48);
}

TEST_F(CamerasTest, TheFlyInFollowsItsHalfOfTheStartPath) {
    // Points 0..179 lie 1000 units up, 180..359 2000 units up: the height the camera starts at
    // tells which half it used.
    for (int k = 0; k < 360; ++k) spline.push_back({0, k < 180 ? 1000 : 2000, 0});
    // Taken after the last push_back, because a growing vector may move its points.
    StartSplinePoints = spline.data();
    STARTSPLINEPOINTCOUNT = 360;
    struct Case {
        int32_t mode, sub, countdown, height;
    } cases[] = {{0, 0, 210, 1000}, {0, 0, 31, 1000}, {2, 1, 210, 2000}, {2, 1, 80, 2000}, {0, 0, 30, 0}};
    // Each half has 180 points, one for each countdown value from 210 down to 31. At 30 the path
    // is over, so the expected height is that of the chase place, 112 units above a racer at 0.
    for (const Case& c : cases) {
        GameMode = c.mode, SubMode = c.sub, Countdown = c.countdown;
        ResetChaseCamera(&Players[0], &chase);
        EXPECT_EQ(chase.height, 16 * (c.height + 112)) << c.mode << " " << c.sub << " " << c.countdown;
    }
    // A path shorter than the countdown needs: the camera takes its chase place instead.
    GameMode = MODE_TIMEATTACK, SubMode = SUB_REVERSE, Countdown = 200;
    // The reverse race uses the second half, which begins at point 180, one past the end of a path
    // of 180 points.
    STARTSPLINEPOINTCOUNT = 180;
    ResetChaseCamera(&Players[0], &chase);
    EXPECT_EQ(chase.height, 16 * 112);
    GameMode = MODE_GRANDPRIX, SubMode = SUB_RACE;
}

// The camera eases towards its place, so 200 updates are run before the position is compared.
// Preset 0 has distance 768, which puts the camera 768 / 4 = 192 units behind the racer.
TEST_F(CamerasTest, TheChaseCameraSettlesBehindTheRacerAndAboveTheMinimumHeight) {
    Countdown = 0;
    Players[0].heading = Players[0].displayHeading = 1024;
    ResetChaseCamera(&Players[0], &chase);
    for (int f = 0; f < 200; ++f) UpdateChaseCamera(&Players[0], &chase, &view);
    EXPECT_EQ(chase.lag, 18);
    // Heading 1024 runs along +x: the camera stands back along -x, a quarter of the preset's
    // distance in world units.
    EXPECT_NEAR(view.ix, -768 / 4, 4);
    EXPECT_NEAR(view.iz, 0, 4);
    EXPECT_EQ(view.iy, 112);
    // A racer far below: the camera stays 25 units up at least.
    chase.raise = -2000;
    for (int f = 0; f < 200; ++f) UpdateChaseCamera(&Players[0], &chase, &view);
    // The floor of 25 units in view scale: 25 * 4096 = 102400.
    EXPECT_EQ(view.y, 102400);
}

// One update closes a quarter of the gap: from 2000 off, 500 is removed and 1500 remains. An
// offset of 2000 is just under the half turn of 2048, so the short way is straight back, even
// where the masked angle has wrapped past 0 or 4095.
TEST_F(CamerasTest, AnglesTurnTheShorterWay) {
    Countdown = 0;
    ResetChaseCamera(&Players[0], &chase);
    for (int f = 0; f < 100; ++f) UpdateChaseCamera(&Players[0], &chase, &view);
    int32_t settled = chase.yaw;
    chase.yaw = static_cast<int16_t>((settled + 2000) & 4095);
    UpdateChaseCamera(&Players[0], &chase, &view);
    EXPECT_EQ(AngleDelta(chase.yaw, settled), 2000 - 500);
    chase.yaw = static_cast<int16_t>((settled - 2000) & 4095);
    UpdateChaseCamera(&Players[0], &chase, &view);
    EXPECT_EQ(AngleDelta(chase.yaw, settled), -2000 + 500);
}

TEST_F(CamerasTest, TheMirroredCourseFlipsTheFirstColumnOnly) {
    view.pitch = 300;
    view.yaw = 1100;
    // The float angles are the same 300 and 1100 steps in radians, so that the fixed and float
    // matrices can be compared with each other below.
    view.fpitch = static_cast<float>(300 * 6.283185307 / 4096);
    view.fyaw = static_cast<float>(1100 * 6.283185307 / 4096);
    CameraMatrixFixed(&view);
    CameraMatrixFloat(&view);
    ViewCameraRecord plain = view;
    MirrorMode = 1;
    CameraMatrixFixed(&view);
    CameraMatrixFloat(&view);
    MirrorMode = 0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            int sign = col == 0 ? -1 : 1;
            EXPECT_EQ(view.rotation[row][col], sign * plain.rotation[row][col]) << row << col;
            EXPECT_FLOAT_EQ(view.frotation[row][col], sign * plain.frotation[row][col]) << row << col;
        }
    // The two forms agree to a table step.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_NEAR(plain.rotation[row][col] / 4096.0, plain.frotation[row][col], 0.003) << row << col;
}

class TVCameraTest : public CamerasTest {
  protected:
    // Places 0 and 1 lie on either side of the origin along x, so moving the racer from x 900 to
    // -900 changes which is nearest; place 2 is far from both positions.
    std::vector<TrackPoint> places{{1000, 50, 0}, {-1000, 50, 0}, {0, 50, 3000}};
    void SetUp() override {
        CamerasTest::SetUp();
        CamPosPoints = places.data();
        camposnum = 3;
        InitRaceStart();
    }
};

TEST_F(TVCameraTest, TheScriptChangesShotEvery120Frames) {
    std::vector<int32_t> modes;
    // A shot lasts 121 calls, its timer running from 120 down to 0. The timer reads 120 on one
    // call per shot, so each of the 14 shots adds one mode to the list.
    for (int f = 0; f < 121 * 14; ++f) {
        UpdateTVCamera(&Players[0], &chase, &view, CamPosPoints, 0);
        if (TVShotTimer[0] == 120) modes.push_back(TVShotMode[0]);
    }
    EXPECT_EQ(modes, (std::vector<int32_t>{2, 0, 1, 0, 2, 0, 3, 0, 2, 0, 1, 0, 3, 2}));
}

TEST_F(TVCameraTest, AFixedShotPicksTheNearestPlaceAndRechoosesAtNinetySixtyThirty) {
    TVScriptIndex[0] = 2; // the (0, 0) fixed shot
    Players[0].x = 900 * 4096;
    UpdateTVCamera(&Players[0], &chase, &view, CamPosPoints, 0);
    EXPECT_EQ(TVShotMode[0], 0);
    EXPECT_EQ(TVCameraPoint[0], 0);
    // Chase positions are stored negated: place 0 at x 1000 becomes -1000 * 16.
    EXPECT_EQ(chase.x, -1000 * 16);
    // Moving near another place: kept until the timer reaches 90.
    Players[0].x = -900 * 4096;
    while (TVShotTimer[0] > 91) UpdateTVCamera(&Players[0], &chase, &view, CamPosPoints, 0);
    // The loop stops with the timer at 91, so the old place must still be held here; the single
    // call that follows brings it to 90 and makes the new choice.
    EXPECT_EQ(TVCameraPoint[0], 0);
    UpdateTVCamera(&Players[0], &chase, &view, CamPosPoints, 0);
    EXPECT_EQ(TVShotTimer[0], 90);
    EXPECT_EQ(TVCameraPoint[0], 1);
    EXPECT_EQ(chase.x, 1000 * 16); // snapped to the new place
    // Still the nearest at 60: no snap, the camera eases on.
    while (TVShotTimer[0] > 60) UpdateTVCamera(&Players[0], &chase, &view, CamPosPoints, 0);
    EXPECT_EQ(TVCameraPoint[0], 1);
}

TEST_F(TVCameraTest, ACourseWithoutCameraPlacesKeepsNoPoint) {
    camposnum = 0;
    TVScriptIndex[0] = 2;
    // 130 calls outlast one shot of 121, so the change to the next shot is also made with an empty
    // place table.
    for (int f = 0; f < 130; ++f) UpdateTVCamera(&Players[0], &chase, &view, CamPosPoints, 0);
    EXPECT_EQ(TVCameraPoint[0], -1);
    EXPECT_GE(view.y, 102400);
}

TEST(NearestPoint, SearchesAndTies) {
    TrackPoint pts[] = {{10, 0, 0}, {0, 0, 10}, {-10, 0, 0}, {5, 5, 5}};
    // (5, 5, 5) has squared distance 75 against 100 for the other three. Leaving it out makes
    // those three tie.
    EXPECT_EQ(FindNearest3D(pts, 0, 0, 0, 4), 3);
    EXPECT_EQ(FindNearest3D(pts, 0, 0, 0, 3), 0); // the first of equal points
    // An empty table gives 0 here, the same as a match on the first point, while the 2D search
    // gives -1.
    EXPECT_EQ(FindNearest3D(pts, 0, 0, 0, 0), 0);
    int16_t nodes[3 * ROUTENODE_WORDS] = {};
    nodes[0] = 10, nodes[1] = 0;
    nodes[8] = -10, nodes[9] = 0;
    nodes[16] = 0, nodes[17] = -20;
    EXPECT_EQ(FindNearest2D(nodes, 0, 0, 2), 1);  // a later node at an equal distance wins
    // Node 2 holds z -20, which is read as 20 and so lies 1 unit from the query at 19. Without the
    // negation it would be 39 units away and lose to the other two, at about 21.
    EXPECT_EQ(FindNearest2D(nodes, 0, 19, 3), 2); // z is compared negated
    EXPECT_EQ(FindNearest2D(nodes, 0, 0, 0), -1);
}

} // namespace
