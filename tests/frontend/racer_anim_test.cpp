// Front-end racer animation: a looping list plays without a gap, foot marks do not change the
// frame, a sequence end loops as well, and a character without the list stands still.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/racer_anim.h"
#include "race/anim_state.h"

namespace {

std::vector<int32_t> Frames(int character, int sequence, int steps) {
    Player racer{};
    SetRacerAnim(&racer, character, sequence);
    std::vector<int32_t> shown{racer.animRecordFrame + 1};
    for (int i = 0; i < steps; ++i) {
        StepRacerAnim(&racer);
        EXPECT_EQ(racer.animRecordFrame, racer.animFrame - 1);
        shown.push_back(racer.animFrame);
    }
    return shown;
}

TEST(FrontEndRacerAnimation, SetsTheCharacterAndTheStartOfTheList) {
    Player racer{};
    SetRacerAnim(&racer, 7, 6);
    EXPECT_EQ(racer.type, 7);
    EXPECT_EQ(racer.model, 7);
    EXPECT_EQ(racer.animSequence, 6);
    EXPECT_EQ(racer.frameList, AnimSequences[7][6].entries);
    EXPECT_EQ(racer.animRecordFrame, AnimSequences[7][6].entries[0] - 1);
}

TEST(FrontEndRacerAnimation, ListsLoopWithoutAGapAndFootMarksKeepTheFrame) {
    // Character 0 running: 1, 2, 3, 0x1004, 5 .. 9, 0x200A, 11, 12, -1, 13. The first frame is
    // shown when the list is set and again by the first step.
    EXPECT_EQ(Frames(0, 0, 15), (std::vector<int32_t>{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3}));
    // Standing: 29 x 61, 30 .. 64, 63 down to 53, -1, 23: the loop goes back to the 23rd entry
    // before the count, frame 54, and runs up and down from there.
    const std::vector<int32_t> standing = Frames(0, 2, 140);
    EXPECT_EQ(standing[107], 53);
    EXPECT_EQ(standing[108], 54);
    EXPECT_EQ(standing[109], 55);
    EXPECT_EQ(standing[108 + 22], 54); // a loop of 22 frames
}

TEST(FrontEndRacerAnimation, ASequenceEndLoopsLikeAJump) {
    // Unwinding a lean: 23, 22, 21, 20, 19, -2, 2 holds its last frame.
    EXPECT_EQ(Frames(0, 8, 8), (std::vector<int32_t>{23, 23, 22, 21, 20, 19, 19, 19, 19}));
    Player racer{};
    SetRacerAnim(&racer, 0, 8);
    const AnimList& list = AnimSequences[0][8];
    for (int i = 0; i < 50; ++i) {
        StepRacerAnim(&racer);
        ASSERT_GE(racer.frameList, list.entries);
        ASSERT_LT(racer.frameList, list.entries + list.count);
    }
}

TEST(FrontEndRacerAnimation, NoListStandsStill) {
    for (auto [character, sequence] : {std::pair{3, 1}, {10, 2}, {-1, 2}, {0, 18}, {0, -1}}) {
        Player racer{};
        SetRacerAnim(&racer, character, sequence);
        StepRacerAnim(&racer);
        EXPECT_EQ(racer.frameList, nullptr) << character << " " << sequence;
        EXPECT_EQ(racer.animRecordFrame, 0);
    }
}

} // namespace
