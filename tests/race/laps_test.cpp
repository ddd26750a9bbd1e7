#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/app_state.h"
#include "core/core_state.h"
#include "core/random.h"
#include "data/data_state.h"
#include "net/net_state.h"
#include "race/laps.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "shell/shell_state.h"
#include "tests/support/race_harness.h"

namespace {

// A start box across x = -100..100 with the finish line on z = 0: racing goes toward +z, the box
// reaches 400 units back from the line.
TrackPoint gBox[4] = {{-100, 0, 0}, {100, 0, 0}, {100, 0, -400}, {-100, 0, -400}};

class LapsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::ResetRaceForTest();
        ResetRaceState();
        StartBoxPoints = gBox;
        STARTBOXPOINTCOUNT = 4;
        for (int32_t& t : BestLapTargets) t = 100000;
        testing_support::PlaceRacer(0, 2, 0, 0, -50, 0);
    }
    Player& r = Players[0];
    void At(int32_t x, int32_t z) {
        r.x = x * 4096;
        r.z = z * 4096;
        CheckGates(&r);
    }
    // Leaves the box to the side, comes back behind the line and crosses it forwards.
    void RunLap() {
        At(500, 50);
        At(0, -50);
        At(0, 50);
    }
};

TEST_F(LapsTest, TheFirstCrossingStartsLapOneAndTheFourthFinishes) {
    At(0, -50);
    EXPECT_EQ(r.sector, 7);
    At(0, 50);
    EXPECT_EQ(r.sector, 6);
    EXPECT_EQ(r.lineArmed, 0);
    EXPECT_EQ(r.laps, 0);
    RunLap();
    RunLap();
    EXPECT_EQ(r.laps, 2);
    EXPECT_EQ(FinishCount, 0);
    RunLap();
    EXPECT_EQ(r.laps, 3);
    EXPECT_EQ(r.progress, 0xFFFFFFFFu);
    EXPECT_EQ(FinishCount, 1);
    RunLap(); // a finished racer counts no more laps
    EXPECT_EQ(r.laps, 3);
    EXPECT_EQ(FinishCount, 1);
}

TEST_F(LapsTest, CrossingBackwardsAndForwardsAgainCountsNoLap) {
    At(0, -50);
    At(0, 50);
    RunLap();
    ASSERT_EQ(r.laps, 1);
    At(0, -50); // backwards over the line: armed again
    EXPECT_EQ(r.lineArmed, 1);
    At(0, 50);
    EXPECT_EQ(r.laps, 1);
    EXPECT_EQ(r.lineArmed, 0);
    RunLap();
    EXPECT_EQ(r.laps, 2);
}

TEST_F(LapsTest, ReverseTimeAttackRacesTheOtherWay) {
    GameMode = MODE_TIMEATTACK;
    SubMode = SUB_REVERSE;
    At(0, 50);
    At(0, -50); // the first crossing against the box's direction starts the lap
    EXPECT_EQ(r.lineArmed, 0);
    At(500, -50);
    At(0, 50);
    At(0, -50);
    EXPECT_EQ(r.laps, 1);
}

TEST_F(LapsTest, OnTheCityCourseTheLineCountsOnlyOnTheGroundOrHighUp) {
    Course = COURSE_CITY;
    struct Case {
        int32_t y;
        bool counts;
    } cases[] = {{0, true}, {-4096, false}, {-5681152, false}, {-5681153, true}, {-9000000, true}};
    for (const Case& c : cases) {
        testing_support::PlaceRacer(0, 2, 0, 0, -50, 0);
        r.y = c.y;
        At(0, -50);
        At(0, 50);
        EXPECT_EQ(r.lineArmed, c.counts ? 0 : 1) << c.y;
        EXPECT_EQ(r.sector, 6) << c.y; // the sector follows the racer all the same
    }
}

TEST_F(LapsTest, WithoutAStartBoxNoLapIsCounted) {
    STARTBOXPOINTCOUNT = 3;
    At(0, -50);
    At(0, 50);
    EXPECT_EQ(r.sector, 0);
    EXPECT_EQ(r.lineArmed, 1);
}

TEST_F(LapsTest, LapRecordsMarkEveryLapEqualToTheCharactersBest) {
    BestLapTargets[0] = 1000;
    BestLapTargets[1 + 2] = 950;
    r.laps = 1;
    r.lapTimes[0] = 900;
    EXPECT_EQ(LapRecords(&r), 1);
    EXPECT_EQ(BestLapTargets[0], 900);
    EXPECT_EQ(BestLapTargets[3], 900);
    EXPECT_EQ(r.lapTimes[0], 900 | LAPRECORD_MARK);

    // A second lap of the same time keeps both marks; the result is the lowest lap.
    r.laps = 2;
    r.lapTimes[1] = 900;
    EXPECT_EQ(LapRecords(&r), 1);
    EXPECT_EQ(r.lapTimes[0], 900 | LAPRECORD_MARK);
    EXPECT_EQ(r.lapTimes[1], 900 | LAPRECORD_MARK);

    // A faster third lap takes the mark from both.
    r.laps = 3;
    r.lapTimes[2] = 850;
    EXPECT_EQ(LapRecords(&r), 3);
    EXPECT_EQ(r.lapTimes[0], 900);
    EXPECT_EQ(r.lapTimes[1], 900);
    EXPECT_EQ(r.lapTimes[2], 850 | LAPRECORD_MARK);
    EXPECT_EQ(BestLapTargets[3], 850);
}

TEST_F(LapsTest, InMultiplayerARecordClearsTheMarksOfOtherPlayersOfTheSameCharacter) {
    GameMode = MODE_MULTIPLAYER;
    PLAYERCOUNT = RACERCOUNT = 3;
    testing_support::PlaceRacer(1, 2, 0, 0, -50, 0);
    testing_support::PlaceRacer(2, 3, 0, 0, -50, 0);
    Players[1].lapTimes[0] = 800 | LAPRECORD_MARK;
    Players[2].lapTimes[0] = 800 | LAPRECORD_MARK;
    Player& p = Players[0];
    p = Players[0];
    At(0, -50);
    At(0, 50);
    r.lapTimes[0] = 700;
    RunLap();
    ASSERT_EQ(r.laps, 1);
    EXPECT_EQ(r.lapTimes[0], 700 | LAPRECORD_MARK);
    EXPECT_EQ(Players[1].lapTimes[0], 800);                  // same character
    EXPECT_EQ(Players[2].lapTimes[0], 800 | LAPRECORD_MARK); // another character
}

// Racers along a straight centre line of 100 points, 100 units apart along +z.
class PositionsTest : public ::testing::Test {
  protected:
    std::vector<TrackPoint> line;
    void SetUp() override {
        testing_support::ResetRaceForTest();
        ResetRaceState();
        for (int i = 0; i < 100; ++i) line.push_back({0, 0, i * 100});
        PositionPoints = line.data();
        positionnum = 100;
        RACERCOUNT = 5;
    }
    void Put(int i, int32_t z, int16_t laps) {
        testing_support::PlaceRacer(i, i, 0, 0, z, 0);
        Players[i].laps = laps;
        Players[i].lineArmed = 0;
        // The key of the frame before, so that no seam correction applies.
        Players[i].progress = static_cast<uint32_t>(z / 100 + laps * 100) << 21;
    }
    // One key per racer, then the ranking.
    void UpdateAll() {
        for (int k : {1, 2, 3, 4, 0}) {
            RaceCounters[CYCLE5] = k;
            UpdatePositions(5);
        }
    }
};

TEST_F(PositionsTest, FiveRacersRankByLapThenPointThenDistance) {
    Put(0, 1000, 1); // point 10 of lap 2
    // Within one point the key grows with the distance still to go to the next point.
    Put(1, 5020, 0); // point 50, 80 units to the next point
    Put(2, 5050, 0); // point 50 (the first of two equal), 50 units to go
    Put(3, 200, 1);  // point 2 of lap 2
    Put(4, 0, 0);
    Players[4].laps = 3; // finished first
    Players[4].progress = 0xFFFFFFFF;
    UpdateAll();
    EXPECT_EQ(Players[0].progress, (uint32_t{110} << 21) + ((100u * 100u) >> 11));
    EXPECT_EQ(Players[4].progress, 0xFFFFFFFFu);
    int expected[5] = {4, 0, 3, 1, 2};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(RaceOrder[i], expected[i]) << i;
        EXPECT_EQ(Players[expected[i]].position, i + 1);
    }
}

TEST_F(PositionsTest, EqualKeysPutTheHigherIndexAhead) {
    for (int i = 0; i < 5; ++i) {
        Put(i, 3000, 0);
        Players[i].lineArmed = 1; // on the grid: key 0
    }
    UpdateAll();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Players[i].progress, 0u);
        EXPECT_EQ(RaceOrder[i], 4 - i);
    }
}

TEST_F(PositionsTest, CrossingTheStartOfTheLineKeepsTheKeyGrowing) {
    RACERCOUNT = 1;
    Put(0, 9900, 0); // last point, lap 1
    Players[0].progress = uint32_t{98} << 21;
    RaceCounters[CYCLE1] = 0;
    UpdatePositions(1);
    uint32_t before = Players[0].progress;
    EXPECT_EQ(before >> 21, 99u);
    // Past the line before the lap counter moved on: point 0 of the same lap would drop back.
    Players[0].z = 10 * 4096;
    UpdatePositions(1);
    EXPECT_GT(Players[0].progress, before);
    EXPECT_EQ(Players[0].progress >> 21, 100u);
    EXPECT_EQ(Players[0].bestProgress, Players[0].progress);
}

TEST_F(PositionsTest, AnEmptyCentreLineLeavesTheKeysAlone) {
    positionnum = 0;
    Put(0, 100, 1);
    Players[0].progress = 1234;
    RACERCOUNT = 1;
    UpdatePositions(1);
    EXPECT_EQ(Players[0].progress, 1234u);
    EXPECT_EQ(Players[0].position, 1);
}

class CountersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::ResetRaceForTest();
        ResetRaceState();
        NetworkGame = 0;
        AllGo = 1;
        TotalFrames = 0;
    }
};

TEST_F(CountersTest, CountdownPassesThreeOfflineAndStartsTheTimer) {
    Countdown = 5;
    std::vector<int32_t> seen;
    for (int f = 0; f < 6; ++f) {
        TickRaceCounters(TICK_RACING);
        seen.push_back(Countdown);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{4, 3, 2, 1, 0, 0}));
    EXPECT_EQ(StartTimer, 59); // set to 60 at 1, counting down once the countdown is over
}

TEST_F(CountersTest, ANetworkCountdownWaitsAtThreeForEveryGo) {
    NetworkGame = 1;
    AllGo = 0;
    RACERCOUNT = 2;
    NetPlayerSlot = 0;
    NetGoReceived[1] = 0;
    Countdown = 4;
    TotalFrames = 1000;
    TickRaceCounters(TICK_RACING);
    EXPECT_EQ(GoWaitStart, 1000);
    for (int f = 0; f < 50; ++f) {
        ++TotalFrames;
        TickRaceCounters(TICK_RACING);
    }
    EXPECT_EQ(Countdown, 3);
    NetGoReceived[1] = 1;
    TickRaceCounters(TICK_RACING);
    EXPECT_EQ(AllGo, 1);
    EXPECT_EQ(Countdown, 2);
    NetGoReceived[1] = 0;
    NetworkGame = 0;
}

TEST_F(CountersTest, AWaitAtThreeEndsAfterSixHundredFrames) {
    NetworkGame = 1;
    AllGo = 0;
    RACERCOUNT = 2;
    NetGoReceived[1] = 0;
    Countdown = 4;
    TickRaceCounters(TICK_RACING);
    TotalFrames = 599;
    TickRaceCounters(TICK_RACING);
    EXPECT_EQ(AllGo, 0);
    TotalFrames = 600;
    TickRaceCounters(TICK_RACING);
    EXPECT_EQ(AllGo, 1);
    NetworkGame = 0;
}

TEST_F(CountersTest, CyclesAndLapTimers) {
    Countdown = 0;
    FrameCounter = 0;
    RACERCOUNT = 1;
    Players[0].laps = 1;
    Players[1].laps = 3;
    for (int f = 0; f < 37; ++f) TickRaceCounters(TICK_RACING);
    EXPECT_EQ(RaceCounters[CYCLE3], 37 % 3);
    EXPECT_EQ(RaceCounters[CYCLE5], 37 % 5);
    EXPECT_EQ(RaceCounters[CYCLE32], 37 % 32);
    EXPECT_EQ(RingFrame, 37 % 16);
    EXPECT_EQ(EffectFrame, 37 % 8);
    EXPECT_EQ(FrameCounter, 37);
    EXPECT_EQ(Players[0].lapTimes[1], 74);
    EXPECT_EQ(Players[1].lapTimes[0], 0);
    Countdown = 10;
    TickRaceCounters(TICK_RACING);
    EXPECT_EQ(Players[0].lapTimes[1], 74); // no lap time during the countdown
}

TEST_F(CountersTest, NotRacingMovesOnlyTheFrameAndAnimationCounters) {
    Countdown = 2, StartTimer = 0, SpringSoundDelay = 5;
    FrameCounter = 0;
    RACERCOUNT = 1;
    Players[0].laps = 1;
    Players[0].lapTimes[1] = 0;
    const int32_t cycle3 = RaceCounters[CYCLE3];
    const uint8_t* word = RandomWordCursor;
    const int32_t byte = RandomByteCursor;
    for (int f = 0; f < 5; ++f) TickRaceCounters(TICK_NOT_RACING);
    EXPECT_EQ(FrameCounter, 5);
    EXPECT_EQ(RingFrame, 5);
    EXPECT_EQ(EffectFrame, 5);
    EXPECT_EQ(Countdown, 2);
    EXPECT_EQ(SpringSoundDelay, 5);
    EXPECT_EQ(RaceCounters[CYCLE3], cycle3);
    EXPECT_EQ(RandomWordCursor, word);
    EXPECT_EQ(RandomByteCursor, byte);
    Countdown = 0;
    TickRaceCounters(TICK_NOT_RACING);
    EXPECT_EQ(Players[0].lapTimes[1], 0);
    TickRaceCounters(TICK_RACING);
    EXPECT_EQ(Players[0].lapTimes[1], 2);
}

TEST_F(CountersTest, RandomCursorsWrapAtOrPastTheirEnds) {
    // The frame step visits words 0..513 and bytes 0..255.
    for (int w = 0; w < 513; ++w) TickRaceCounters(TICK_RACING);
    EXPECT_EQ(RandomWordCursor, RandomTable + 2 * 513);
    EXPECT_EQ(RandomByteCursor, 513 % 256);
    TickRaceCounters(TICK_RACING);
    EXPECT_EQ(RandomWordCursor, RandomTable);
    // A cursor that reads moved past the restart point, or off the table, starts again.
    RandomWordCursor = RandomTable + 2 * 700;
    RandomByteCursor = 255;
    TickRaceCounters(TICK_RACING);
    EXPECT_EQ(RandomWordCursor, RandomTable);
    EXPECT_EQ(RandomByteCursor, 0);
    RandomByteCursor = 4000;
    TickRaceCounters(TICK_RACING);
    EXPECT_EQ(RandomByteCursor, 0);
    // Reads never leave the tables.
    RandomWordCursor = RandomTable + RANDOMTABLE_SIZE - 1;
    NextRandomWord();
    EXPECT_EQ(RandomWordCursor, RandomTable + 2);
    RandomWordCursor = RandomTable + RANDOMTABLE_SIZE - 2;
    NextRandomWord();
    EXPECT_EQ(RandomWordCursor, RandomTable + RANDOMTABLE_SIZE);
    NextRandomWord();
    EXPECT_EQ(RandomWordCursor, RandomTable + 2);
    RandomByteCursor = RANDOMBYTES_SIZE;
    EXPECT_EQ(NextRandomByte(), RandomBytes[0]);
}

} // namespace
