// Courses with empty or short point lists, and odd set-up words, run the race rules without reading
// outside any table.
#include <gtest/gtest.h>

#include <vector>

#include "data/data_state.h"
#include "race/cameras.h"
#include "race/laps.h"
#include "race/race_end.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "shell/shell_state.h"
#include "tests/support/race_harness.h"

namespace {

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
            TickRaceCounters();
        }
        EXPECT_GE(ViewCamera[0].y, 102400);
        EXPECT_GE(TVCameraPoint[1], -1);
        EXPECT_LT(TVCameraPoint[1], c.count > 0 ? c.count : 1);
        LapRecords(&Players[2]);
    }
    UpdatePositions(0);
    UpdatePositions(PLAYERS + 1);
}

} // namespace
