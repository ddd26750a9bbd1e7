// The podium scene and the races against hidden characters: who stands where, what a hidden race
// decides, and how long each scene runs by the race-end rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/app_state.h"
#include "core/cd_state.h"
#include "data/data_state.h"
#include "race/camera_state.h"
#include "race/particle_state.h"
#include "race/podium.h"
#include "race/race_end.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "shell/shell_state.h"
#include "tests/support/race_harness.h"

namespace {

class PodiumTest : public ::testing::Test {
  protected:
    void SetUp() override { Arrange(); }
    // The scene before the podium: five racers who finished, every object of the course shown.
    // Test bodies that try several cases call it again before each one.
    void Arrange() {
        testing_support::ResetRaceForTest();
        TickRate = 30;
        points_.resize(11);
        for (int k = 0; k < 11; ++k) points_[k] = {100 * k, 10 + k, -50 * k};
        PodiumPoints = points_.data(), PODIUMPOINTCOUNT = 11;
        ASSERT_TRUE(AllocateCourseTables());
        std::fill(VisObj, VisObj + VISOBJ_CAPACITY, VisObjRecord{});
        for (int k = 0; k < VISOBJ_CAPACITY; ++k) VisObj[k].radius = 50;
        TRACKOBJECTCOUNT = VISOBJ_CAPACITY;
        RACERCOUNT = 5;
        for (int i = 0; i < PLAYERS; ++i) {
            Player& r = testing_support::PlaceRacer(i, i, 0, 0, 0, 0);
            r.position = static_cast<int16_t>(5 - i);
            r.laps = 3;
        }
        for (RacerParticle& p : RacerParticles) p.life = 5;
        for (Footprint& f : Footprints) f.life = 100;
        SparkleRequests[3] = {1, 1, 1};
        RaceEndCode = 1, PodiumCounter = 0, FinishCount = 4;
    }
    void TearDown() override {
        PodiumPoints = nullptr, PODIUMPOINTCOUNT = 0;
        std::fill(VisObj, VisObj + VISOBJ_CAPACITY, VisObjRecord{});
        TRACKOBJECTCOUNT = 0;
        PodiumCounter = 0, RaceEndCode = 0, GameMode = MODE_GRANDPRIX, FadeState = 0, FadeLevel = 0;
    }
    static void ExpectOn(const Player& r, int k) {
        EXPECT_EQ(r.x, PodiumPoints[k].x * 4096);
        EXPECT_EQ(r.y, -PodiumPoints[k].y * 4096);
        EXPECT_EQ(r.z, PodiumPoints[k].z * 4096);
    }
    // Frames of the race-end step until the scene reports its end.
    static int FramesToEnd() {
        int frames = 0;
        while (RaceEndCode != 4 && frames < 1000) {
            CheckRaceEnd();
            ++frames;
        }
        return frames;
    }
    std::vector<TrackPoint> points_;
};

} // namespace

TEST_F(PodiumTest, RacersStandOnThePointsOfTheirPlacesAndTheSceneRunsEightSeconds) {
    RACERCOUNT = 3;
    Players[4].dashCharge = 7; // beyond RACERCOUNT: placed but not reset
    Players[1].dashCharge = 7;
    InitPodium();
    const int32_t headings[PLAYERS] = {1024, 512, 1536, 1536, 1280};
    for (int i = 0; i < PLAYERS; ++i) {
        SCOPED_TRACE(i);
        ExpectOn(Players[i], 4 - i);
        EXPECT_EQ(Players[i].heading, headings[i]);
        EXPECT_EQ(Players[i].laps, 3);
    }
    EXPECT_EQ(Players[1].dashCharge, 0);
    EXPECT_EQ(Players[4].dashCharge, 7);
    EXPECT_EQ(PodiumCounter, 1);
    EXPECT_EQ(RaceEndCode, 0);
    EXPECT_EQ(FinishCount, 0);
    EXPECT_EQ(FadeLevel, -256);
    EXPECT_EQ(FadeState, 1);
    EXPECT_EQ(FadeStep, 16);
    EXPECT_EQ(RaceMusicState, 1);
    for (const RacerParticle& p : RacerParticles) EXPECT_EQ(p.life, 0);
    for (const Footprint& f : Footprints) EXPECT_EQ(f.life, 0);
    EXPECT_EQ(SparkleRequests[3].x, 0);
    // The camera starts 100 units beside its racer and 192 above it (camera axes, 1/16 units).
    EXPECT_EQ(ChaseCamera[0].x, (-Players[0].x / 4096 + 100) * 16);
    EXPECT_EQ(ChaseCamera[0].height, (-Players[0].y / 4096 + 192) * 16);
    // The podium counter counts up from 1; the frame that finds it at 240 ends the scene.
    EXPECT_EQ(FramesToEnd(), 240);
    EXPECT_EQ(PodiumCounter, 241);
}

TEST_F(PodiumTest, AHiddenRaceDecidesTheHiddenCharactersStatus) {
    const struct {
        int player, hidden, statusBefore, status, winnerPoint;
    } cases[] = {{1, 2, 0, 2, 0}, {2, 1, 0, 1, 4}, {2, 1, 2, 1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player);
        Arrange();
        GameMode = MODE_HIDDENRACE, RACERCOUNT = 2;
        Players[1].type = 7;
        ProgressRecord.CharacterStatus[7] = c.statusBefore;
        Players[0].position = static_cast<int16_t>(c.player);
        Players[1].position = static_cast<int16_t>(c.hidden);
        InitPodium();
        EXPECT_EQ(ProgressRecord.CharacterStatus[7], c.status);
        EXPECT_EQ(RaceCounters[RACETYPE], 1);
        // The winner stands on point 0, the loser on point 4.
        ExpectOn(Players[0], c.winnerPoint);
        ExpectOn(Players[1], 4 - c.winnerPoint);
    }
    ProgressRecord.CharacterStatus[7] = 0;
}

TEST_F(PodiumTest, TheHiddenRaceIntroductionThenTheRaceItself) {
    const int16_t hidden[] = {5, 6, 7, 8};
    const std::vector<std::vector<int>> objects = {{498}, {896, 897}, {781, 777}, {807, 808}};
    for (int course = 1; course <= 4; ++course) {
        SCOPED_TRACE(course);
        Arrange();
        Course = course;
        InitHiddenCharacterRace();
        EXPECT_EQ(GameMode, 3);
        EXPECT_EQ(Players[1].type, hidden[course - 1]);
        EXPECT_EQ(RacerCharacters[1], hidden[course - 1]);
        ExpectOn(Players[0], 6);
        ExpectOn(Players[1], 8);
        ExpectOn(Players[2], 7);
        EXPECT_EQ(Players[1].heading, CourseStartTable[course - 1][1]);
        EXPECT_EQ(RaceCounters[RACETYPE], 1);
        for (int k : objects[course - 1]) EXPECT_EQ(VisObj[k].radius, -1) << k;
        EXPECT_EQ(VisObj[499].radius, 50);
        for (const RacerParticle& p : RacerParticles) EXPECT_EQ(p.life, 0);
        // The introduction counts 136 frames from 104 to 240; the frame that finds 240 ends it.
        EXPECT_EQ(PodiumCounter, 104);
        EXPECT_EQ(FramesToEnd(), 137);
    }
    // At its end the game flow turns it into the race: a countdown from where the racers stand.
    GameMode = MODE_HIDDENRACE;
    Players[0].lapTimes[1] = 99;
    const int32_t x = Players[1].x;
    StartHiddenCharacterRace();
    EXPECT_EQ(Countdown, 210);
    EXPECT_EQ(Players[0].lapTimes[1], 0);
    EXPECT_EQ(Players[1].layer, CourseStartTable[3][0]);
    EXPECT_EQ(Players[1].x, x);
    EXPECT_EQ(PodiumCounter, 0);
    EXPECT_EQ(RaceEndCode, 0);
    PlaybackKind = PLAYBACK_DEMO;
    StartHiddenCharacterRace();
    EXPECT_EQ(Countdown, 60);
    PlaybackKind = PLAYBACK_LIVE;
}
