// Reviewed pictures of character select and course select on the software back end at 8 and 16
// bits and on the 3D device, each compared pixel for pixel (the headless back ends are exact).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frontend_words.h"
#include "core/pad_state.h"
#include "core/random.h"
#include "data/data_state.h"
#include "frontend/screens.h"
#include "race/race_state.h"
#include "shell/shell_state.h"
#include "tests/support/golden.h"
#include "tests/support/screen_harness.h"

namespace {

using testing_support::ScreenBackEnd;
using testing_support::ScreenRun;

constexpr int SHOWN_FRAME = 98; // well after the fade-in: the models face the viewer, the markers show
constexpr uint16_t ACCEPT = 0x0400;

class SelectScreenPictures : public testing_support::ScreenTest,
                             public ::testing::WithParamInterface<ScreenBackEnd> {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenScreens(GetParam());
        keepPictures = true;
        // The screens keep what the racer records hold from before (a blink under way shows in
        // the faces); the pictures start from fresh records.
        for (Player& p : Players) p = Player{};
    }
    // The faces blink at random: the blinks and the generator start again just before the frame
    // that is compared, so what ran before (in this process too) does not show in it.
    void SteadyFaces() {
        AtFrame(SHOWN_FRAME, [] {
            for (Player& p : Players) p.flash = 0;
            SRand(1);
        });
    }
    void ExpectFrame(const ScreenRun& run, const std::string& screen) {
        ASSERT_GT(run.pictures.size(), size_t(SHOWN_FRAME));
        testing_support::ExpectGolden("menu/" + screen + "_" + testing_support::BackEndName(GetParam()),
                                      run.pictures[size_t(SHOWN_FRAME)], run.width, run.height);
    }
};

// Two players of a split-screen game: player 1 has confirmed and cheers, player 2 still chooses;
// one locked character shows its portrait under the lock, the others still hidden their silhouettes.
TEST_P(SelectScreenPictures, CharacterSelect) {
    PLAYERCOUNT = 2, GameMode = MODE_MULTIPLAYER, SubMode = 0;
    Players[0].pad = &PadWords[0];
    Players[1].pad = &PadWords[1];
    ProgressRecord.CharacterStatus[4] = 1;
    ProgressRecord.CharacterStatus[5] = 2;
    std::vector<uint16_t> pads(45, 0);
    pads[44] = ACCEPT;
    SetPads(pads);
    SteadyFaces();
    const ScreenRun run = RunScreen(CharacterSelectScreen, SHOWN_FRAME + 1);
    ExpectFrame(run, "character_select");
}

// The island under the cursor, won, so its mark turns beside the preview; the emerald course is
// still closed and locked.
TEST_P(SelectScreenPictures, CourseSelect) {
    for (int c = 0; c < 4; ++c) ProgressRecord.CourseStatus[c] = 1;
    ProgressRecord.CourseStatus[0] = 2;
    ProgressRecord.CourseStatus[4] = 0;
    FrontEndState[FE_COURSECURSOR] = 0;
    const ScreenRun run = RunScreen(CourseSelectScreen, SHOWN_FRAME + 1);
    ExpectFrame(run, "course_select");
}

INSTANTIATE_TEST_SUITE_P(BackEnds, SelectScreenPictures,
                         ::testing::Values(ScreenBackEnd::Soft8, ScreenBackEnd::Soft16,
                                           ScreenBackEnd::Device3D),
                         [](const auto& param) {
                             return std::string(testing_support::BackEndName(param.param));
                         });

} // namespace
