// A grand-prix race on the island through the game flow on the headless display, player 1 steered
// along the course by the keyboard: the race, the podium and then the results screen with the
// race's own times, left through its row.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "core/pause_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "frontend/results_screen.h"
#include "frontend/screens.h"
#include "net/net_state.h"
#include "platform/scancodes.h"
#include "race/fixed.h"
#include "race/nearest.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "shell/gameflow.h"
#include "shell/shell_state.h"
#include "tests/support/screen_harness.h"

namespace {

using testing_support::ScreenBackEnd;

constexpr int FRAME_LIMIT = 20000;
int StageAfterResults = -1;

// The flow from the race set-up until the results screen has returned.
int RaceToResults() {
    int stage = STAGE_RACE_SETUP;
    for (int guard = 0; guard < 16 && stage != STAGE_RESULTS; ++guard) {
        stage = RunFlowStage(stage);
        if (stage == STAGE_EXIT || stage == STAGE_FRONT_END) return -1;
    }
    StageAfterResults = RunFlowStage(STAGE_RESULTS);
    return StageAfterResults;
}

class ResultsAfterRace : public testing_support::ScreenTest {
  protected:
    // Along the centre line while racing; on the results screen two moves right and accept.
    void Steer() {
        const Player& r = Players[0];
        bool go = false, left = false, right = false, accept = false;
        if (ResultsWork.emblemSpeed[0] != 0) { // the results screen has been set up
            ++resultsFrames_;
            right = resultsFrames_ == 50 || resultsFrames_ == 80;
            accept = resultsFrames_ == 110;
        } else if (Countdown == 0 && positionnum > 0 && r.laps < RACE_LAPS && RaceEndCode == 0) {
            const int32_t p = FindNearest3D(PositionPoints, r.x >> 12, -r.y >> 12, r.z >> 12, positionnum);
            const TrackPoint& t = PositionPoints[(p + 4) % positionnum];
            const int32_t d =
                AngleDelta(AngleOf(int64_t{t.x} - (r.x >> 12), int64_t{t.z} - (r.z >> 12)), r.heading);
            go = r.forwardSpeed < 0x20000;
            left = d < -24;
            right = d > 24;
        }
        Backend().SetKey(plat::DIK_UP, go);
        Backend().SetKey(plat::DIK_LEFT, left);
        Backend().SetKey(plat::DIK_RIGHT, right);
        Backend().SetKey(testing_support::KeyForPadBit(0x0400), accept);
    }
    int resultsFrames_ = 0;
};

TEST_F(ResultsAfterRace, AGrandPrixRaceEndsOnTheResultsScreenWithItsTimes) {
    OpenScreens(ScreenBackEnd::Soft16, false);
    GameMode = MODE_GRANDPRIX, SubMode = SUB_RACE, Course = COURSE_ISLAND, PlaybackKind = PLAYBACK_LIVE;
    PLAYERCOUNT = VIEWCOUNT = 1, RACERCOUNT = 5;
    NetworkGame = NetworkLobbyGame = 0;
    GameSettings.CDMusic = 0, GameSettings.GhostOn = 0, GameSettings.Difficulty = 1;
    TokenCount = 0, EmeraldFlags = 0;
    for (int i = 0; i < 5; ++i) Players[i].type = int16_t(i == 0 ? 2 : (2 * i + 1) % CHARACTERS);
    for (int i = 0; i < 5; ++i) RacerCharacters[i] = Players[i].type;
    ProgressRecord = {};
    for (auto& block : ProgressRecord.CharacterRecords)
        std::fill(std::begin(block), std::end(block), 99 * 3600);
    ResultsWork = ResultsScreenState{};
    // The race draws every other frame: nothing here looks at its pictures, and the steering, which
    // runs at each frame shown, still keeps to the centre line.
    FrameSkip = 1;
    for (int f = 0; f < FRAME_LIMIT; ++f) AtFrame(f, [this] { Steer(); });

    const testing_support::ScreenRun run = RunScreen(RaceToResults, FRAME_LIMIT);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, STAGE_FRONT_END); // the leave entry
    EXPECT_GT(resultsFrames_, 110);
    // The results show the race's own lap times against the records the screen updated.
    ASSERT_EQ(Players[0].laps, RACE_LAPS);
    int32_t total = 0;
    for (int k = 0; k < RACE_LAPS; ++k) {
        EXPECT_EQ(LapTimes[0][k], Players[0].lapTimes[k] & 0xFFFFFF) << k;
        EXPECT_GT(LapTimes[0][k], 0) << k;
        total += LapTimes[0][k];
    }
    EXPECT_EQ(RaceTotals[0], total);
    EXPECT_EQ(ProgressRecord.CharacterRecords[2][CHAR_RACEBEST * PROGRESS_COURSES], total);
    EXPECT_NE(std::find(run.music.begin(), run.music.end(), "PlayCD(21)"), run.music.end());
}

} // namespace
