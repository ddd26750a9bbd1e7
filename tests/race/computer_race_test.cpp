// Four computer racers and one pad-driven racer run whole races on the generated courses, with the
// race steps in the race loop's order.
#include <gtest/gtest.h>

#include <string>

#include "core/app_state.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "net/net_state.h"
#include "race/computer.h"
#include "race/fixed.h"
#include "race/laps.h"
#include "race/movement.h"
#include "race/nearest.h"
#include "race/physics.h"
#include "race/race_end.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "race/racer.h"
#include "raster/raster_state.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"
#include "tests/support/race_harness.h"

namespace {

// The pad of player 1: steers along the centre line a few points ahead of the nearest one, and
// keeps to about half its top speed; after its first lap it lets go of the pad and rolls to a
// stop, so that the race ends with the four computer racers' finish.
uint16_t ScriptPad(const Player& r) {
    if (Countdown != 0 || positionnum == 0 || r.laps >= 1) return 0;
    int32_t p = FindNearest3D(PositionPoints, r.x >> 12, -r.y >> 12, r.z >> 12, positionnum);
    const TrackPoint& t = PositionPoints[(p + 4) % positionnum];
    int32_t d = AngleDelta(AngleOf(int64_t{t.x} - (r.x >> 12), int64_t{t.z} - (r.z >> 12)), r.heading);
    uint16_t pad = r.forwardSpeed < 0x18000 ? PAD_ACCELERATE : 0;
    if (d < -24) pad |= PAD_LEFT;
    if (d > 24) pad |= PAD_RIGHT;
    return pad;
}

constexpr int kFrameLimit = 30 * 60 * 12;

struct RaceResult {
    int frames = 0;
    int finishFrame[PLAYERS] = {};
};

RaceResult RunRace(int course) {
    RaceResult res;
    testing_support::ResetRaceForTest();
    GameMode = MODE_GRANDPRIX;
    SubMode = SUB_RACE;
    RACERCOUNT = 5;
    PLAYERCOUNT = VIEWCOUNT = 1;
    TickRate = 30;
    AllGo = 1;
    NetworkGame = NetworkLobbyGame = 0;
    HostSimulates = 0;
    GameSettings.Difficulty = 1;
    ResetRaceState();
    if (!testing_support::LoadGeneratedCourse(testing_support::BuildDir(), course)) return res;
    for (int32_t& t : BestLapTargets) t = 3600;
    PlaceStartGrid();
    for (int i = 0; i < PLAYERS; ++i) ResetRacer(&Players[i], i == 0 ? 0 : (i * 2 + course) % CHARACTERS);
    InitRaceAI();
    InitRaceStart();
    FadeState = 0, FadeLevel = 0;
    Countdown = 210;
    for (; res.frames < kFrameLimit; ++res.frames) {
        if (RaceEndCode != 0) break;
        CheckRaceEnd();
        for (int i = 0; i < RACERCOUNT; ++i) CheckGates(RacerTable[i]);
        UpdatePositions(RACERCOUNT);
        uint16_t pad = ScriptPad(Players[0]);
        MovePlayerRacer(RacerTable[0], pad);
        StepComputerRacers();
        StepRacerPhysics(RacerTable[0]);
        TickRaceCounters(TICK_RACING);
        for (int i = 1; i < PLAYERS; ++i)
            if (Players[i].laps == RACE_LAPS && res.finishFrame[i] == 0) res.finishFrame[i] = res.frames;
    }
    return res;
}

TEST(ComputerRace, FourComputerRacersFinishThreeLapsOnTheGeneratedCourses) {
    for (int course : {1, 2, 3, 4, 5}) {
        RaceResult res = RunRace(course);
        ASSERT_GT(res.frames, 0) << "course " << course << " not generated";
        EXPECT_EQ(RaceEndCode, 2) << "course " << course << ": the race ends with the fourth finisher";
        for (int i = 1; i < PLAYERS; ++i) {
            const Player& r = Players[i];
            EXPECT_EQ(r.laps, RACE_LAPS) << "course " << course << " racer " << i << " at (" << (r.x >> 12)
                                         << ", " << (r.z >> 12) << ") node " << r.aiNode;
            // Three laps in under ten minutes, no lap under ten seconds.
            EXPECT_LT(res.finishFrame[i], 30 * 60 * 10) << "course " << course << " racer " << i;
            for (int lap = 0; lap < RACE_LAPS; ++lap)
                EXPECT_GT(r.lapTimes[lap] & LAPTIME_MASK, 60 * 10) << "course " << course << " racer " << i;
        }
    }
}

} // namespace
