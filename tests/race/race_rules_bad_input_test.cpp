// Courses with empty or short point lists, and odd set-up words, run the race rules without reading
// outside any table.
#include <gtest/gtest.h>

#include <vector>

#include "data/data_state.h"
#include "data/track.h"
#include "race/cameras.h"
#include "race/laps.h"
#include "race/pickups.h"
#include "race/race_end.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "shell/shell_state.h"
#include "tests/support/race_harness.h"

namespace {

// The lists point into the test's own memory: no later test may find them.
void ForgetPointLists() {
    StartBoxPoints = PositionPoints = PodiumPoints = StartSplinePoints = CamPosPoints = nullptr;
    STARTBOXPOINTCOUNT = positionnum = PODIUMPOINTCOUNT = STARTSPLINEPOINTCOUNT = camposnum = 0;
}

TEST(RaceRulesBadInput, EmptyAndShortCourseListsRunWholeFrames) {
    std::vector<TrackPoint> one{{5, 5, 5}};
    struct Case {
        int32_t count;
        int32_t countdown;
        int32_t course;
    } cases[] = {{0, 210, 1}, {1, 200, 2}, {1, 0, 5}, {0, 80, 9}, {1, 300, 0}};
    for (const Case& c : cases) {
        testing_support::ResetRaceForTest();
        Course = c.course;
        RACERCOUNT = 5;
        ResetRaceState();
        // Every list holds c.count points: no start box, no centre line, a one-point spline and grid.
        StartBoxPoints = PositionPoints = PodiumPoints = StartSplinePoints = CamPosPoints = one.data();
        STARTBOXPOINTCOUNT = positionnum = PODIUMPOINTCOUNT = STARTSPLINEPOINTCOUNT = camposnum = c.count;
        PlaceStartGrid();
        for (int i = 0; i < PLAYERS; ++i) testing_support::PlaceRacer(i, i * 3 % 11, 0, 0, 0, 0);
        Players[2].type = -4; // a character outside the tables
        Players[3].laps = 7;
        InitRaceStart();
        ResetChaseCamera(&Players[0], &ChaseCamera[0]);
        Countdown = c.countdown;
        for (int f = 0; f < 300; ++f) {
            CheckRaceEnd();
            UpdatePositions(RACERCOUNT);
            for (int i = 0; i < PLAYERS; ++i) CheckGates(&Players[i]);
            UpdateChaseCamera(&Players[0], &ChaseCamera[0], &ViewCamera[0]);
            UpdateTVCamera(&Players[1], &ChaseCamera[1], &ViewCamera[1], CamPosPoints, 1);
            UpdateTVCamera(&Players[1], &ChaseCamera[1], &ViewCamera[1], CamPosPoints, 7);
            TickRaceCounters(TICK_RACING);
        }
        EXPECT_GE(ViewCamera[0].y, 102400);
        EXPECT_GE(TVCameraPoint[1], -1);
        EXPECT_LT(TVCameraPoint[1], c.count > 0 ? c.count : 1);
        LapRecords(&Players[2]);
    }
    UpdatePositions(0);
    UpdatePositions(PLAYERS + 1);
    ForgetPointLists();
}

TEST(RaceRulesBadInput, ACourseAtTheEdgeOfTheWorldRunsWholeFrames) {
    // The farthest points and rings the course reader lets through, and racers across the ground
    // from them: differences, squared distances and 20.12 positions all stay in range.
    constexpr int32_t edge = WORLD_COORD_LIMIT - 1;
    std::vector<TrackPoint> corners;
    for (int k = 0; k < 8; ++k)
        corners.push_back({k & 1 ? edge : -edge, k & 2 ? edge : -edge, k & 4 ? edge : -edge});
    ASSERT_TRUE(AllocateCourseTables());
    for (int32_t countdown : {200, 0}) {
        SCOPED_TRACE(countdown);
        testing_support::ResetRaceForTest();
        RACERCOUNT = 5;
        ResetRaceState();
        for (int k = 0; k < 8; ++k) TrackRings[k] = {corners[k].x, corners[k].y, corners[k].z, 0};
        TRACKRINGCOUNT = 8;
        StartBoxPoints = PositionPoints = PodiumPoints = StartSplinePoints = CamPosPoints = corners.data();
        STARTBOXPOINTCOUNT = positionnum = PODIUMPOINTCOUNT = STARTSPLINEPOINTCOUNT = camposnum = 8;
        PlaceStartGrid();
        for (int i = 0; i < PLAYERS; ++i) {
            const TrackPoint& p = corners[i % 8];
            // Opposite across the ground, at height 0: every corner holds a ring, so a racer there
            // would take it.
            testing_support::PlaceRacer(i, i, -p.x, 0, -p.z, i * 1000);
        }
        InitRaceStart();
        for (int v = 0; v < 2; ++v) ResetChaseCamera(&Players[v], &ChaseCamera[v]);
        Countdown = countdown;
        // A fixed-place shot, which picks the camera point nearest the racer.
        TVShotMode[1] = 0, TVShotTimer[1] = 100;
        for (int f = 0; f < 60; ++f) {
            CheckPickups();
            UpdatePositions(RACERCOUNT);
            for (int i = 0; i < PLAYERS; ++i) CheckGates(&Players[i]);
            UpdateChaseCamera(&Players[0], &ChaseCamera[0], &ViewCamera[0]);
            UpdateTVCamera(&Players[1], &ChaseCamera[1], &ViewCamera[1], CamPosPoints, 1);
            TickRaceCounters(TICK_RACING);
        }
        for (int k = 0; k < 8; ++k) EXPECT_EQ(TrackRings[k].state, 0) << "no racer is near ring " << k;
        EXPECT_GE(TVCameraPoint[1], 0);
        EXPECT_LT(TVCameraPoint[1], 8);
        for (int i = 0; i < PLAYERS; ++i) LapRecords(&Players[i]);
    }
    ForgetPointLists();
    TRACKRINGCOUNT = 0;
}

} // namespace
