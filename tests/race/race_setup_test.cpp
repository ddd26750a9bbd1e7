/*
 * Fills in the globals a race is started from, calls one set-up step at a time (ResetRaceState,
 * PlaceStartGrid, InitRaceStart, ChooseWeather, InitLevel) and checks the globals it leaves.
 * GameMode and the racers' types outlast ResetRaceState, so fixture tests that change the mode put
 * it back or set it anew. Many checks first plant a value that the step must overwrite or must
 * keep, so a step that does nothing fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/pad_state.h"
#include "core/pause_state.h"
#include "core/random.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "net/net_state.h"
#include "race/camera_state.h"
#include "race/cameras.h"
#include "race/object_state.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/support/race_harness.h"
#include "tests/support/state_hash.h"

namespace {

class RaceSetupTest : public ::testing::Test {
  protected:
    std::vector<TrackPoint> podium;
    // The points go in after ResetRaceState, which puts PODIUMPOINTCOUNT back. PodiumPoints
    // borrows the vector's memory, so data() is taken once the vector is full and can no longer
    // move. Point i is (100i, 10 + i, -50i), so a racer's place tells which point it came from.
    void SetUp() override {
        testing_support::ResetRaceForTest();
        ResetRaceState();
        for (int i = 0; i < 11; ++i) podium.push_back({i * 100, 10 + i, -i * 50});
        PodiumPoints = podium.data();
        PODIUMPOINTCOUNT = 11;
        Course = COURSE_FACTORY;
    }
};

// A new race puts back every value of the run states and keeps the set-up it was started with: of
// the globals set below, only the set-up's still differ from their start values afterwards.
TEST(RaceReset, ANewRacePutsBackWhatARaceSetsUpAndKeepsItsSetUp) {
    // Globals that were already changed before this test are noted first, so that only names new
    // in the second list count against the reset.
    const std::vector<std::string> before = testing_support::GlobalsChangedSinceStart();
    // One value of each run state.
    Paused = 1, AnyPad = 0x10, RandomByteCursor = 3, FadeLevel = -64, PODIUMPOINTCOUNT = 4;
    Countdown = 9, OldPrevX = 5, TVCameraPoint[0] = 2, TriggerObject = 4;
    // The set-up.
    GameMode = MODE_TIMEATTACK, GhostCharacter = 2, Players[1].type = 7;
    ResetRaceState();
    const std::vector<std::string> after = testing_support::GlobalsChangedSinceStart();
    const std::set<std::string> kept = {"race/GameMode", "race/GhostCharacter", "race/Players"};
    for (const std::string& name : after) {
        const bool changedNow = std::find(before.begin(), before.end(), name) == before.end();
        EXPECT_TRUE(!changedNow || kept.count(name)) << name;
    }
    // The other direction: a reset that also wiped the set-up would pass the loop above.
    for (const std::string& name : kept)
        EXPECT_TRUE(std::find(after.begin(), after.end(), name) != after.end()) << name;
    // Players is listed as one name for the whole array, so single fields need their own checks.
    EXPECT_EQ(Players[1].type, 7);
    EXPECT_EQ(Players[0].sound, -1); // racer 0's engine sound starts again
}

TEST_F(RaceSetupTest, GridPlacesByMode) {
    PlaceStartGrid();
    for (int i = 0; i < 5; ++i) {
        const TrackPoint& p = podium[StartOrder[i]];
        // World units become 20.12 fixed point by * 4096, and the height changes sign.
        EXPECT_EQ(Players[i].x, p.x * 4096);
        EXPECT_EQ(Players[i].y, -p.y * 4096);
        EXPECT_EQ(Players[i].heading, 3072);
        EXPECT_EQ(Players[i].position, i + 1);
    }
    GameMode = MODE_MULTIPLAYER;
    RACERCOUNT = 4;
    PlaceStartGrid();
    // Here a racer stands midway between two points. Racer 0 is between 6 and 7, at x (600 + 700)
    // / 2 = 650; * 2048 does the halving and the scaling at once.
    EXPECT_EQ(Players[0].x, (600 + 700) * 2048);
    EXPECT_EQ(Players[3].z, -(400 + 450) * 2048);
    GameMode = MODE_TIMEATTACK;
    SubMode = SUB_REVERSE;
    PlaceStartGrid();
    // Reverse starts from point 10, turned by half of the 4096 circle: 3072 + 2048 = 5120, which
    // wraps to 1024. Racer 1 gets the same place.
    EXPECT_EQ(Players[0].x, 1000 * 4096);
    EXPECT_EQ(Players[0].heading, (3072 + 2048) & 4095);
    EXPECT_EQ(Players[1].x, Players[0].x);
    EXPECT_EQ(Players[1].heading, Players[0].heading);
    // A course without the reverse start point leaves racer 0 on its grid place.
    PODIUMPOINTCOUNT = 10;
    PlaceStartGrid();
    EXPECT_EQ(Players[0].x, podium[7].x * 4096);
    GameMode = MODE_GRANDPRIX, SubMode = SUB_RACE;
}

TEST_F(RaceSetupTest, RaceTypeAndTVCameraAtRaceStart) {
    struct Case {
        int32_t mode, sub, type;
    } cases[] = {{0, 0, 2}, {1, 0, 3}, {2, 0, 4}, {2, 2, 5}, {3, 0, 1}, {101, 0, 6}};
    for (const Case& c : cases) {
        GameMode = c.mode, SubMode = c.sub;
        TVCameraPoint[2] = 7;
        TVShotTimer[1] = 9;
        InitRaceStart();
        EXPECT_EQ(RaceCounters[RACETYPE], c.type) << c.mode << " " << c.sub;
        EXPECT_EQ(TVCameraPoint[2], -1);
        EXPECT_EQ(TVShotTimer[1], 0);
        EXPECT_EQ(FadeLevel, -256);
        EXPECT_EQ(FadeStep, 4);
    }
    // The loop above leaves type 6, so the 1 checked below cannot be left over from it.
    GameMode = MODE_HIDDENINTRO;
    InitRaceStart();
    GameMode = MODE_HIDDENRACE;
    InitRaceStart();
    EXPECT_EQ(RaceCounters[RACETYPE], 1); // kept from the introduction
    GameMode = MODE_GRANDPRIX, SubMode = SUB_RACE;
}

TEST_F(RaceSetupTest, WeatherByModeAndCourse) {
    // WeatherMode 1 gives none, 2 rain and 3 snow, but course 5 stays dry when asked for rain, and
    // in mode 2 the snow asked for comes with sub-mode 2 and not with 0 or 1.
    struct Case {
        int32_t course, mode, sub, weatherMode, weather;
    } cases[] = {{1, 0, 0, 2, 1}, {1, 0, 0, 3, 2}, {5, 0, 0, 2, 0}, {1, 0, 0, 1, 0},
                 {2, 2, 0, 3, 0}, {2, 2, 1, 3, 0}, {2, 2, 2, 3, 2}};
    for (const Case& c : cases) {
        Course = c.course, GameMode = c.mode, SubMode = c.sub;
        GameSettings.WeatherMode = c.weatherMode;
        // 9 is no weather value, so a call that leaves Weather alone cannot pass.
        Weather = 9;
        ChooseWeather();
        EXPECT_EQ(Weather, c.weather) << c.course << " " << c.mode << " " << c.sub << " " << c.weatherMode;
    }
    LightVariant = 3;
    ProgressRecord.RaceCount = 7;
    ChooseWeather();
    EXPECT_EQ(LightVariant, 0);
    EXPECT_EQ(ProgressRecord.RaceCount, 8);
    PlaybackKind = PLAYBACK_REPLAY; // a replay keeps the race's weather and is not counted
    Weather = 1;
    ChooseWeather();
    EXPECT_EQ(Weather, 1);
    EXPECT_EQ(LightVariant, 0);
    EXPECT_EQ(ProgressRecord.RaceCount, 8);
    // Random weather: none 2/3, rain 2/9, snow 1/9 of the generator's draws.
    PlaybackKind = PLAYBACK_LIVE;
    GameMode = MODE_GRANDPRIX;
    Course = COURSE_ISLAND;
    GameSettings.WeatherMode = 0;
    // The fixed seed repeats the same draws. Of 9000, the shares 2/3, 2/9 and 1/9 are 6000, 2000
    // and 1000, and each tolerance is over six standard deviations of independent draws.
    SRand(19438);
    int counts[3] = {};
    for (int i = 0; i < 9000; ++i) {
        ChooseWeather();
        ++counts[Weather];
    }
    EXPECT_NEAR(counts[0], 6000, 300);
    EXPECT_NEAR(counts[1], 2000, 250);
    EXPECT_NEAR(counts[2], 1000, 200);
}

TEST_F(RaceSetupTest, InitLevelStartsTheCountdownAndTheRecordTargets) {
    Course = COURSE_CITY;
    GameMode = MODE_TIMEATTACK;
    SubMode = SUB_REVERSE;
    for (int c = 0; c < CHARACTERS; ++c) ProgressRecord.CharacterRecords[c][25 + 1] = 1000 + c;
    ProgressRecord.CourseRecords[5][1] = 777;
    PlaybackKind = PLAYBACK_LIVE;
    for (PlayfieldQuad& q : PlayfieldQuads) q.corner[2].u = q.corner[2].v = -1.0f;
    InitLevel();
    EXPECT_EQ(Countdown, 210);
    // Each ground rectangle samples inside one tile cell from corner 0 to corner 2.
    for (const PlayfieldQuad& q : PlayfieldQuads) {
        EXPECT_FLOAT_EQ(q.corner[0].u, 0.0001f);
        EXPECT_FLOAT_EQ(q.corner[2].u, 0.4999f);
        EXPECT_FLOAT_EQ(q.corner[2].v, 0.4999f);
        EXPECT_FLOAT_EQ(q.corner[3].u, 0.0001f);
    }
    EXPECT_EQ(BestLapTargets[0], 777);
    // Slot 0 holds the course record and slot 1 + c that of character c, so character 4 gives 1000
    // + 4.
    EXPECT_EQ(BestLapTargets[1 + 4], 1004);
    EXPECT_EQ(MultiplayerRace, 0);
    EXPECT_EQ(PhaseCounters[1], 700);
    EXPECT_EQ(ChaseCamera[0].preset, 0);
    PlaybackKind = PLAYBACK_DEMO;
    InitLevel();
    EXPECT_EQ(Countdown, 80);
    PlaybackKind = PLAYBACK_LIVE;
    GameMode = MODE_GRANDPRIX, SubMode = SUB_RACE;
}

} // namespace
