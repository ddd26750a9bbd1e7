// Character select on the headless platform: one player on the first key set, or two players on
// both key sets as the join screen assigns them.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/frontend_words.h"
#include "core/pad_state.h"
#include "data/data_state.h"
#include "frontend/screens.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "shell/shell_state.h"
#include "tests/support/screen_harness.h"

namespace {

using testing_support::ScreenBackEnd;
using testing_support::ScreenRun;

constexpr int AFTER_FADE_IN = 40;
constexpr int SLIDE = 15;  // frames enough for a marker to reach the next slot
constexpr int SCROLL = 25; // frames enough for slot 0's portrait to scroll
[[maybe_unused]] constexpr uint16_t ACCEPT = 0x0400, BACK = 0x0100, LEFT = 0x4000, RIGHT = 0x8000,
                                    UP = 0x1000, DOWN = 0x2000, CAMERA = 0x0040;

class CharacterSelect : public testing_support::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenScreens(ScreenBackEnd::Soft16);
        GameMode = 0, SubMode = 0, PLAYERCOUNT = 1, RACERCOUNT = 5;
        for (Player& p : Players) p.pad = nullptr;
    }

    // Both key sets drive a player of a split-screen game.
    void TwoPlayers() {
        PLAYERCOUNT = 2, GameMode = MODE_MULTIPLAYER;
        Players[0].pad = &PadWords[0];
        Players[1].pad = &PadWords[1];
    }

    // A press of one frame, counted from the end of the fade-in, by player 0 or 1.
    void Press(int player, int frame, uint16_t bits) {
        const int at = AFTER_FADE_IN + frame;
        if (player == 0) {
            if (pads_.size() <= size_t(at)) pads_.resize(size_t(at) + 1, 0);
            pads_[size_t(at)] |= bits;
            return;
        }
        for (uint16_t bit = 1; bit != 0; bit = uint16_t(bit << 1))
            if (bits & bit) HoldKey(testing_support::KeyForPadBit(bit, 1), at, at);
    }

    // Runs the screen; a screen still waiting after maxFrames comes back unfinished.
    ScreenRun Run(int maxFrames = 400) {
        SetPads(pads_);
        return RunScreen(CharacterSelectScreen, maxFrames);
    }

    void SetStatus(int character, int32_t status) { ProgressRecord.CharacterStatus[character] = status; }

    // The single player comes back to the character it chose last time.
    void Returning(int32_t slot, int32_t character) {
        FrontEndState[FE_PLAYERCOUNT] = 1;
        FrontEndState[FE_CHARCURSORS] = slot;
        FrontEndState[FE_CHOSENCHARACTERS] = character;
    }

    std::vector<uint16_t> pads_;
};

std::array<int, 4> ComputerRacers() {
    return {Players[1].type, Players[2].type, Players[3].type, Players[4].type};
}

TEST_F(CharacterSelect, ComputerRacersFollowPlayerOnesCharacter) {
    struct Case {
        const char* what;
        int32_t slot, character; // player 1's returning choice
        bool variantsOpen;       // characters 5..8 selectable
        bool superOpen;          // character 9 selectable, slot 0 showing it
        int32_t subMode;
        std::array<int, 4> racers;
    };
    const Case cases[] = {
        {"one of the first five", 2, 2, false, false, 0, {0, 1, 3, 4}},
        {"a variant, all open", 5, 5, true, true, 0, {9, 7, 6, 8}},
        {"a variant, only the super form open", 5, 5, false, true, 0, {9, 0, 2, 1}},
        {"a variant in tag", 5, 5, false, true, SUB_TAG, {9, 2, 1, 4}},
        {"the super form", 0, 0, false, true, 0, {2, 1, 4, 3}},
        {"the super form, variants open", 0, 0, true, true, 0, {7, 5, 6, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k = 5; k <= 8; ++k) SetStatus(k, c.variantsOpen ? 2 : 0);
        SetStatus(5, c.character == 5 || c.variantsOpen ? 2 : 0);
        SetStatus(9, c.superOpen ? 2 : 0);
        FrontEndState[FE_TENTHCHARACTER] = c.superOpen && c.slot == 0 ? 40 : 0;
        SubMode = c.subMode;
        Returning(c.slot, c.character);
        pads_.clear();
        ClearInput();
        Press(0, 0, ACCEPT);
        const ScreenRun run = Run();
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(ComputerRacers(), c.racers);
        EXPECT_EQ(FrontEndState[FE_CHOSENCHARACTERS], Players[0].type);
        EXPECT_EQ(FrontEndState[FE_CHARCURSORS], c.slot);
    }
}

TEST_F(CharacterSelect, ATakenCharacterNeedsTheCameraButton) {
    struct Case {
        uint16_t extra;
        bool finished;
    };
    for (const Case& c : {Case{0, false}, Case{CAMERA, true}}) {
        SCOPED_TRACE(c.extra);
        TwoPlayers();
        pads_.clear();
        ClearInput();
        Press(0, 0, ACCEPT);               // player 1 confirms character 0
        Press(1, 1, LEFT);                 // player 2 slides onto it
        Press(1, SLIDE, ACCEPT | c.extra); // and confirms it too
        const ScreenRun run = Run(AFTER_FADE_IN + 3 * SLIDE + 40);
        EXPECT_EQ(run.finished, c.finished);
        if (!c.finished) continue;
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(Players[0].type, 0);
        EXPECT_EQ(Players[1].type, 0);
        // A split-screen game gives the other racers no new characters.
        EXPECT_EQ(Players[2].type, 2);
        EXPECT_EQ(Players[3].type, 3);
        EXPECT_EQ(Players[4].type, 4);
    }
}

TEST_F(CharacterSelect, AConfirmedPlayerWhoMovesChoosesAgain) {
    TwoPlayers();
    Press(0, 0, ACCEPT);
    Press(0, 2, RIGHT); // to slot 1: character 1
    Press(1, 1, RIGHT); // to slot 2
    Press(1, SLIDE + 2, ACCEPT);
    int32_t confirmedAfterMove = -1, poseAfterMove = -1;
    bool waitingAfterOther = false;
    AtFrame(AFTER_FADE_IN + 4, [&] {
        confirmedAfterMove = FrontEndState[FE_CONFIRMED];
        poseAfterMove = Players[0].animSequence;
    });
    AtFrame(AFTER_FADE_IN + SLIDE + 6, [&] { waitingAfterOther = FadeState == 0; });
    Press(0, 2 * SLIDE, ACCEPT);
    const ScreenRun run = Run();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(confirmedAfterMove, 0);
    EXPECT_EQ(poseAfterMove, 2); // the idle pose again
    EXPECT_TRUE(waitingAfterOther);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(Players[0].type, 1);
    EXPECT_EQ(Players[1].type, 2);
    EXPECT_EQ(FrontEndState[FE_CHARCURSORS], 1);
    EXPECT_EQ(FrontEndState[FE_CHARCURSORS + 1], 2);
}

// With the super form open, slot 0 switches between character 0 and 9 for whoever presses.
TEST_F(CharacterSelect, TheSlotZeroSwitchChangesOnlyThePressingPlayer) {
    SetStatus(9, 2);
    TwoPlayers();
    Press(1, 0, LEFT);     // player 2 onto slot 0 as well
    Press(0, SLIDE, DOWN); // player 1 takes the super form
    int32_t first = -1, second = -1, shown = -1;
    AtFrame(AFTER_FADE_IN + SLIDE + SCROLL, [&] {
        first = Players[0].type, second = Players[1].type;
        shown = FrontEndState[FE_TENTHCHARACTER];
    });
    Press(0, SLIDE + SCROLL, ACCEPT);
    Press(1, SLIDE + SCROLL, ACCEPT);
    const ScreenRun run = Run();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(first, 9);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(shown, 0); // stored only when the screen ends with a choice
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(FrontEndState[FE_TENTHCHARACTER], 40);
    EXPECT_EQ(FrontEndState[FE_CHOSENCHARACTERS], 9);
    EXPECT_EQ(FrontEndState[FE_CHOSENCHARACTERS + 1], 0);
}

TEST_F(CharacterSelect, SlotZeroScrollingDecidesLeftMovesAndRefusesConfirms) {
    struct Case {
        const char* what;
        int player2LeftAt; // frames after player 1 switched, -1 never
        int player1AcceptAt;
        bool finished;
        int32_t player2;
    };
    // The switch moves 2 a frame: past half after 11 frames, at rest after 20.
    const Case cases[] = {
        {"left before half", 5, SCROLL, true, 0},
        {"left past half", 14, SCROLL, true, 9},
        {"confirm while scrolling", -1, 3, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetStatus(9, 2);
        FrontEndState[FE_TENTHCHARACTER] = 0;
        TwoPlayers();
        pads_.clear();
        ClearInput();
        Press(0, 0, DOWN);
        if (c.player2LeftAt >= 0) Press(1, c.player2LeftAt, LEFT);
        Press(0, c.player1AcceptAt, ACCEPT);
        Press(1, 2 * SCROLL, ACCEPT | CAMERA);
        const ScreenRun run = Run(AFTER_FADE_IN + 3 * SCROLL + 40);
        EXPECT_EQ(run.finished, c.finished);
        EXPECT_EQ(Players[1].type, c.player2);
        if (c.finished) {
            EXPECT_EQ(Players[0].type, 9);
        }
    }
}

TEST_F(CharacterSelect, BackStoresNothing) {
    Returning(2, 2);
    FrontEndState[FE_TENTHCHARACTER] = 0;
    Press(0, 0, RIGHT);
    Press(0, SLIDE, BACK);
    const ScreenRun run = Run();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, SCREEN_BACK);
    EXPECT_EQ(FrontEndState[FE_CHARCURSORS], 2);
    EXPECT_EQ(FrontEndState[FE_CHOSENCHARACTERS], 2);
    EXPECT_EQ(run.sounds.back(), SFX_MENU_BACK);
}

TEST_F(CharacterSelect, OnlyASingleReturningPlayerFindsTheStoredChoice) {
    struct Case {
        const char* what;
        int32_t players, lastPlayers, status;
        std::array<int, 2> start;
    };
    const Case cases[] = {
        {"one player again", 1, 1, 2, {3, 1}},
        {"the choice is locked now", 1, 1, 1, {0, 1}},
        {"the player count changed", 1, 2, 2, {0, 1}},
        {"two players", 2, 2, 2, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrontEndState[FE_PLAYERCOUNT] = c.lastPlayers;
        FrontEndState[FE_CHARCURSORS] = 4, FrontEndState[FE_CHOSENCHARACTERS] = 4;
        FrontEndState[FE_CHARCURSORS + 1] = 4, FrontEndState[FE_CHOSENCHARACTERS + 1] = 4;
        SetStatus(4, c.status);
        if (c.status == 2) FrontEndState[FE_CHARCURSORS] = FrontEndState[FE_CHOSENCHARACTERS] = 3;
        PLAYERCOUNT = c.players;
        GameMode = c.players > 1 ? MODE_MULTIPLAYER : 0;
        pads_.clear();
        ClearInput();
        std::array<int, 2> start = {-1, -1};
        AtFrame(1, [&] { start = {Players[0].type, Players[1].type}; });
        const ScreenRun run = Run(2);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(FrontEndState[FE_PLAYERCOUNT], c.players);
    }
}

} // namespace
