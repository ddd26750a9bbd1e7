// The tests' race harness against the game's own race frame: a run of the race loop and a run of
// StepHumanRacers from the same start leave the same racer and the same per-frame counters, over
// more frames than the random cursors take to wrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/app_state.h"
#include "core/core_state.h"
#include "core/pause_state.h"
#include "data/data_state.h"
#include "race/net_game.h"
#include "race/race_state.h"
#include "shell/raceloop.h"
#include "shell/shell_state.h"
#include "tests/support/live_race_fixture.h"
#include "tests/support/race_harness.h"

namespace {

// What the harness steps besides the racers, as the race loop leaves it after a frame.
struct FrameCounters {
    long wordCursor = 0;
    int32_t byteCursor = 0, springSoundDelay = 0, countdown = 0;
    int32_t cycles[RACECOUNTERS] = {};
    // Where racer 0 is, how it is turned and how it moves.
    std::vector<int64_t> racer;

    static FrameCounters Now() {
        FrameCounters c;
        c.wordCursor = RandomWordCursor - RandomTable;
        c.byteCursor = RandomByteCursor;
        c.springSoundDelay = SpringSoundDelay;
        c.countdown = Countdown;
        std::copy(std::begin(RaceCounters), std::end(RaceCounters), c.cycles);
        const Player& p = Players[0];
        c.racer = {p.x,  p.y,  p.z,      p.pitch,        p.heading,   p.roll,     p.vx,
                   p.vy, p.vz, p.floorY, p.forwardSpeed, p.sideSpeed, p.onGround, p.rings};
        return c;
    }
};

class RaceFrameHarness : public LiveRaceTest {};

TEST_F(RaceFrameHarness, HarnessStepsTheCountersAsTheRaceLoopDoesPastTheCursorWrap) {
    // One human racer standing on a flat floor in a time attack on the course without weather, so
    // that nothing but the frame's own counters moves the random cursors.
    testing_support::ResetRaceForTest();
    GameMode = MODE_TIMEATTACK, SubMode = SUB_RACE, Course = COURSE_EMERALD;
    TickRate = 30, AllGo = 1;
    testing_support::TerrainBuilder tb(-1024, -1024, 64, 64);
    tb.AddFlatFloor(-900, -900, 900, 900, -16, -16, 0, 6);
    tb.Install();
    testing_support::PlaceRacer(0, 0, 0, -16, 0, 0);
    // Racer 0's lap time runs out after `frames` frames, which ends the race; the fade-out adds a
    // few more. The word cursor wraps after RANDOMWORD_LAST + 1 frames, the byte cursor after
    // RANDOMBYTES_SIZE: the run passes both twice.
    constexpr int32_t frames = 2 * (RANDOMWORD_LAST + 1) + 50;
    constexpr int32_t RACE_TIME_LIMIT = 7080; // seconds x TickRate of racer 0's three laps
    Players[0].lapTimes[0] = RACE_TIME_LIMIT * TickRate - 2 * frames;
    // A starting countdown and spring delay, so that the run also steps them down to rest.
    Countdown = 40, SpringSoundDelay = 5;
    const Player start = Players[0];
    const FrameCounters before = FrameCounters::Now();
    FrameSkip = 1 << 20; // draws the first frame only: the run is about the simulation
    Backend().SetClockStep(40);

    ASSERT_EQ(RunRaceFrameLoop(), RACELOOP_END);
    ASSERT_EQ(RaceEndCode, 2);
    const int32_t played = TotalFrames;
    ASSERT_GT(played, frames);
    const FrameCounters game = FrameCounters::Now();

    Players[0] = start;
    RandomWordCursor = RandomTable + before.wordCursor;
    RandomByteCursor = before.byteCursor;
    SpringSoundDelay = before.springSoundDelay;
    Countdown = before.countdown;
    std::copy(std::begin(before.cycles), std::end(before.cycles), RaceCounters);
    const uint16_t idle[4] = {};
    for (int32_t f = 0; f < played; ++f) testing_support::StepHumanRacers(idle);
    const FrameCounters harness = FrameCounters::Now();

    EXPECT_EQ(harness.wordCursor, game.wordCursor) << "after " << played << " frames";
    EXPECT_EQ(harness.byteCursor, game.byteCursor);
    EXPECT_EQ(harness.springSoundDelay, game.springSoundDelay);
    EXPECT_EQ(harness.countdown, game.countdown);
    EXPECT_TRUE(std::equal(std::begin(harness.cycles), std::end(harness.cycles), std::begin(game.cycles)));
    EXPECT_EQ(harness.racer, game.racer);
}

} // namespace
