/*
 * Puts race globals into a chosen state by hand, calls CheckRaceEnd and checks what it left
 * behind: RaceEndCode, the fade values, a SaveDemo entry in the platform call log, the podium
 * orbit and the random cursors. The state is global, so the fixture resets it before each test,
 * and the table-driven tests call Restart() before each row. A code stays set once given, so
 * without that a row would read the code of the row before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/app_state.h"
#include "core/core_state.h"
#include "core/pad_state.h"
#include "net/net_state.h"
#include "platform/calllog.h"
#include "race/race_end.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "shell/shell_state.h"
#include "tests/support/race_harness.h"
#include "tests/support/restartable.h"

namespace {

class RaceEndTest : public testing_support::RestartableTest {
  protected:
    void SetUp() override {
        testing_support::ResetRaceForTest();
        ResetRaceState();
        TickRate = 30;
        HostSimulates = 0;
        NetworkGame = NetworkLobbyGame = 0;
        RACERCOUNT = 5;
        // ResetRaceState keeps Players as part of the set-up, so laps left by an earlier test
        // would count as a finish here.
        for (Player& p : Players) p.laps = 0;
        plat::StartCallLog();
    }
    void TearDown() override {
        plat::StopCallLog();
        HostSimulates = 0;
    }
    static bool DemoSaved() {
        // The log is searched as a whole, so a check of one single frame has to start a new log
        // first.
        auto log = plat::CallLog();
        return std::find(log.begin(), log.end(), std::string("SaveDemo")) != log.end();
    }
};

TEST_F(RaceEndTest, EachConditionGivesItsCode) {
    // PLAYERCOUNT decides who is human: racer 1 with 3 laps gives 0 in a race for one and 1 with
    // two players. The time limit must be exceeded, so 212400 + 1 gives 2 but 212400 gives 0. Four
    // finishers outrank the player's own finish in the same frame, 2 over 1.
    struct Case {
        const char* what;
        void (*set)();
        int32_t code;
    } cases[] = {
        {"player finished", [] { Players[0].laps = 3; }, 1},
        {"second player finished", [] { PLAYERCOUNT = 2, Players[1].laps = 3; }, 1},
        {"computer racer finished", [] { Players[1].laps = 3; }, 0},
        {"hidden character finished", [] { GameMode = MODE_HIDDENRACE, Players[1].laps = 3; }, 1},
        {"time limit", [] { Players[0].lapTimes[0] = 212400 | LAPRECORD_MARK, Players[0].lapTimes[1] = 1; },
         2},
        {"time limit reached exactly", [] { Players[0].lapTimes[0] = 212400; }, 0},
        {"four finishers", [] { FinishCount = 4; }, 2},
        {"fourth finisher and player in one frame", [] { FinishCount = 4, Players[0].laps = 3; }, 2},
        {"start in playback", [] { PlaybackKind = PLAYBACK_DEMO, AnyPad = PAD_START; }, 3},
        {"start in a live race", [] { AnyPad = PAD_START; }, 0},
        {"tag with four caught", [] { GameMode = MODE_TIMEATTACK, SubMode = SUB_TAG, TokenCount = 4; }, 1},
        {"balloon hunt with five balloons",
         [] {
             GameMode = MODE_MULTIPLAYER, SubMode = SUB_BALLOONS, PLAYERCOUNT = 2, Players[1].balloons = 5;
         },
         1},
    };
    for (const Case& c : cases) {
        Restart();
        c.set();
        CheckRaceEnd();
        EXPECT_EQ(RaceEndCode, c.code) << c.what;
        if (c.code) {
            EXPECT_EQ(FadeState, 2) << c.what;
            EXPECT_EQ(FadeStep, 16) << c.what;
        }
        AnyPad = 0;
        PlaybackKind = PLAYBACK_LIVE;
        // The mode survives ResetRaceState, so it is put back by hand and does not leak into the
        // next row.
        GameMode = MODE_GRANDPRIX, SubMode = SUB_RACE;
        PLAYERCOUNT = 1;
    }
}

TEST_F(RaceEndTest, OnlyALiveGrandPrixOrMultiplayerRaceWritesADemo) {
    struct Case {
        int32_t mode, sub, playback, network;
        bool saves;
    } cases[] = {{0, 0, 0, 0, true},  {1, 0, 0, 0, true},  {2, 0, 0, 0, false},
                 {1, 3, 0, 0, false}, {0, 0, 2, 0, false}, {1, 0, 0, 1, false}};
    for (const Case& c : cases) {
        Restart();
        GameMode = c.mode, SubMode = c.sub, PlaybackKind = c.playback, NetworkGame = c.network;
        Players[0].laps = 3;
        Players[0].balloons = 0;
        CheckRaceEnd();
        EXPECT_EQ(DemoSaved(), c.saves) << c.mode << " " << c.sub << " " << c.playback << " " << c.network;
        // Set once: a later frame writes nothing more.
        plat::StartCallLog();
        CheckRaceEnd();
        EXPECT_FALSE(DemoSaved());
    }
    GameMode = SubMode = PlaybackKind = NetworkGame = 0;
}

// TickRate 30 makes eight seconds 240 frames. The counter starts at 1 and gains one a call, so it
// is 241 when code 4 appears and 242 after the extra call. The orbit turns 15 a frame: 240 * 15 =
// 3600, still short of the wrap at 4096.
TEST_F(RaceEndTest, PodiumCountsUpOrbitsAndEndsAtEightSeconds) {
    PodiumCounter = 1;
    Players[0].laps = 3; // finishes are not tested on the podium
    int frames = 0;
    while (RaceEndCode == 0 && frames < 1000) {
        CheckRaceEnd();
        ++frames;
    }
    EXPECT_EQ(frames, 240);
    EXPECT_EQ(RaceEndCode, 4);
    EXPECT_EQ(FinishOrbitAngle, (240 * 15) % 4096);
    CheckRaceEnd(); // the orbit goes on through the fade-out
    EXPECT_EQ(PodiumCounter, 242);
    EXPECT_EQ(RaceEndCode, 4);
}

// The restart waits for exactly 60: at 61 the byte cursor keeps its 77. PARTICLESLOT is not among
// the counters cleared and keeps its 9. FrameCounter becomes 150, which equals the 210 of a live
// countdown less 60.
TEST_F(RaceEndTest, CountdownSixtyRestartsTheCursorsAndCycles) {
    Countdown = 61;
    RandomWordCursor = RandomTable + 200;
    RandomByteCursor = 77;
    RaceCounters[CYCLE5] = 3;
    RaceCounters[PARTICLESLOT] = 9;
    CheckRaceEnd();
    EXPECT_EQ(RandomByteCursor, 77);
    Countdown = 60;
    PlaybackKind = PLAYBACK_REPLAY; // replays too
    CheckRaceEnd();
    EXPECT_EQ(RandomWordCursor, RandomTable);
    EXPECT_EQ(RandomByteCursor, 0);
    EXPECT_EQ(RaceCounters[CYCLE5], 0);
    EXPECT_EQ(RaceCounters[PARTICLESLOT], 9);
    EXPECT_EQ(FrameCounter, 150);
    PlaybackKind = PLAYBACK_LIVE;
}

TEST_F(RaceEndTest, AClientOfTheHostDoesNothingDuringTheRace) {
    // This flag alone holds back both the finish and the restart at 60, though laps and countdown
    // are set to trigger them.
    HostSimulates = 1;
    Countdown = 60;
    RandomByteCursor = 5;
    Players[0].laps = 3;
    CheckRaceEnd();
    EXPECT_EQ(RaceEndCode, 0);
    EXPECT_EQ(RandomByteCursor, 5);
    PodiumCounter = 10; // the podium runs on the client
    CheckRaceEnd();
    EXPECT_EQ(PodiumCounter, 11);
}

} // namespace
