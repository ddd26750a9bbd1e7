// The main menu, the time-attack menu and the multiplayer mode menu run on the headless platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/frontend_words.h"
#include "frontend/screen_frame.h"
#include "frontend/screens.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/scene_state.h"
#include "shell/gameflow.h"
#include "shell/shell_state.h"
#include "tests/support/screen_harness.h"

namespace {

using testing_support::ScreenBackEnd;
using testing_support::ScreenRun;

constexpr int AFTER_FADE_IN = 40;
constexpr int SLIDE = 40; // frames enough for the cursor to reach the next entry
constexpr uint16_t ACCEPT = 0x0400, BACK = 0x0100, LEFT = 0x4000, RIGHT = 0x8000;

class ModeMenus : public testing_support::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenScreens(ScreenBackEnd::Soft16);
    }
    // Pads at frames counted from the end of the fade-in.
    void PadsAt(const std::vector<std::pair<int, uint16_t>>& presses) { PressAt(AFTER_FADE_IN, presses); }
};

TEST_F(ModeMenus, TheMainMenuStepsOverNetworkPlayBothWays) {
    struct Case {
        int32_t start;
        uint16_t move;
        int result;
    };
    const Case cases[] = {{4, LEFT, 3}, {2, RIGHT, 5}, {1, RIGHT, 3}, {0, LEFT, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.move);
        FrontEndState[FE_MODEMENU] = c.start;
        FrontEndState[FE_RETURNMENU] = 0;
        PadsAt({{0, c.move}, {SLIDE, ACCEPT}});
        const ScreenRun run = RunScreen(ModeSelectScreen);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(FrontEndState[FE_MODEMENU], c.result - 1);
        EXPECT_EQ(FrontEndState[FE_RETURNMENU], 3);
    }
}

TEST_F(ModeMenus, OnlyTheTimeAttackMenusMovesRestartTheIdleTime) {
    struct Case {
        int (*screen)();
        int result;
    };
    // 25 s pass, the cursor moves, 6 s more pass: 31 s after the entry but 6 s after the move.
    const Case cases[] = {{TimeAttackModeSelectScreen, SCREEN_BACK},
                          {MultiPlayerModeSelectScreen, SCREEN_IDLE}};
    for (const Case& c : cases) {
        FrontEndState[FE_TIMEATTACKMENU] = FrontEndState[FE_MULTIPLAYERMENU] = 0;
        PadsAt({{1, RIGHT}, {30, BACK}});
        AtFrame(AFTER_FADE_IN, [&] { Backend().AdvanceClock(25000); });
        AtFrame(AFTER_FADE_IN + 10, [&] { Backend().AdvanceClock(6000); });
        const ScreenRun run = RunScreen(c.screen);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.result, c.result);
    }
}

TEST_F(ModeMenus, TheFlowTurnsTimeAttackEntriesIntoSubModesAndRacerCounts) {
    struct Case {
        int32_t entry, subMode, racers;
    };
    const Case cases[] = {{0, 0, 1}, {1, 1, 1}, {2, 3, 1}, {3, 2, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        FrontEndState[FE_TIMEATTACKMENU] = c.entry;
        PadsAt({{0, ACCEPT}});
        const ScreenRun run = RunScreen([] { return RunFlowStage(STAGE_TIME_ATTACK_MENU); });
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.result, STAGE_CHARACTER_SELECT);
        EXPECT_EQ(GameMode, 2);
        EXPECT_EQ(SubMode, c.subMode);
        EXPECT_EQ(RACERCOUNT, c.racers);
        EXPECT_EQ(FrontEndState[FE_RETURNMENU], 6);
    }
}

} // namespace

namespace {

constexpr uint8_t KEY_SET2_JUMP = 0x52;

// The join screen: 12 seconds, most of them passed at once after the fade-in.
TEST_F(ModeMenus, TheJoinScreenReturnsTheJoinedCountOrBack) {
    struct Case {
        const char* what;
        bool set1, set2, back;
        int result;
        int lastSound;
    };
    const Case cases[] = {
        {"nobody joins", false, false, false, 0, SFX_MENU_BACK},
        {"one player", true, false, false, 1, SFX_MENU_BACK},
        {"two players", true, true, false, 2, SFX_MENU_ACCEPT},
        {"back after joins", true, true, true, SCREEN_BACK, SFX_MENU_BACK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearInput();
        std::vector<uint16_t> pads(size_t(AFTER_FADE_IN + 10), 0);
        if (c.set1) pads[5] = ACCEPT; // during the fade-in
        if (c.back) pads[AFTER_FADE_IN + 5] = BACK;
        SetPads(pads);
        if (c.set2) HoldKey(KEY_SET2_JUMP, AFTER_FADE_IN, AFTER_FADE_IN + 1);
        AtFrame(AFTER_FADE_IN + 8, [&] { Backend().AdvanceClock(11000); });
        const ScreenRun run = RunScreen(MultiPlayerScreen);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.result, c.result);
        ASSERT_FALSE(run.sounds.empty());
        EXPECT_EQ(run.sounds.back(), c.lastSound);
        EXPECT_EQ(JoinPadCodes[0], 0);
        if (c.set2) {
            EXPECT_EQ(JoinPadCodes[1], 1);
        }
    }
}

// The countdown's two digits in a frame, read from the icon page's digit cells.
int CountdownShown(const testing_support::ScreenFrameRecord& f) {
    std::vector<int> digits;
    for (const DrawListPrim& p : f.prims)
        if (p.page == TPageRoles[37]) digits.push_back(((p.v[0].U >> 16) - 86) / 8);
    return digits.size() == 2 ? 10 * digits[0] + digits[1] : -1;
}

TEST_F(ModeMenus, TheJoinCountdownShowsTenForTwoSecondsAndTicksEachSecond) {
    ClearInput();
    // The clock is moved to 100 ms into a whole second of the countdown: second 1 at once, then,
    // after the fade-in, seconds 3 to 12 one every two frames.
    constexpr int FIRST_SET = 3;
    uint32_t start = 0;
    int32_t secondsAtFadeEnd = -1;
    const auto toSecond = [&](int32_t s) {
        const uint32_t target = (start / 1000 + uint32_t(s)) * 1000 + 100;
        ASSERT_GT(target, Backend().PeekClock()) << s;
        Backend().AdvanceClock(target - Backend().PeekClock());
    };
    const auto frameOf = [](int32_t s) { return AFTER_FADE_IN + 2 * (s - FIRST_SET); };
    AtFrame(1, [&] {
        start = ScreenWork.idleStartMs;
        toSecond(1);
    });
    AtFrame(AFTER_FADE_IN, [&] { secondsAtFadeEnd = ScreenWork.idleSeconds; });
    for (int32_t s = FIRST_SET; s <= 12; ++s) AtFrame(frameOf(s), [&, s] { toSecond(s); });
    const ScreenRun run = RunScreen(MultiPlayerScreen, 200);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(CountdownShown(run.frames[0]), 10);
    EXPECT_EQ(CountdownShown(run.frames[1]), 10);
    ASSERT_GE(secondsAtFadeEnd, 1);
    EXPECT_EQ(CountdownShown(run.frames[size_t(AFTER_FADE_IN - 1)]), 11 - secondsAtFadeEnd);
    for (int32_t s = FIRST_SET; s <= 12; ++s)
        EXPECT_EQ(CountdownShown(run.frames[size_t(frameOf(s))]), s <= 11 ? 11 - s : 0) << s;
    // A tick for each new second once the fade-in is over, up to second 11; then the result sound.
    const auto ticks = std::count(run.sounds.begin(), run.sounds.end(), SFX_MENU_MOVE);
    EXPECT_EQ(ticks, 11 - secondsAtFadeEnd);
    EXPECT_EQ(run.sounds.back(), SFX_MENU_BACK);
}

} // namespace
