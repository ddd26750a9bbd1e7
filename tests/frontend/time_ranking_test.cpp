// The time ranking run on the headless platform: stepping through the selectable characters and
// the open courses, its arrows, what it keeps between visits and its idle limit.
#include <gtest/gtest.h>

#include <vector>

#include "core/frontend_words.h"
#include "data/data_state.h"
#include "data/progress.h"
#include "frontend/screen_frame.h"
#include "frontend/screens.h"
#include "raster/raster_state.h"
#include "scene/scene_state.h"
#include "tests/support/golden.h"
#include "tests/support/screen_harness.h"

namespace {

using testing_support::ScreenBackEnd;
using testing_support::ScreenRun;

constexpr int AFTER_FADE_IN = 40;
constexpr uint16_t BACK = 0x0100, LEFT = 0x4000, RIGHT = 0x8000, UP = 0x1000;

class TimeRankingTest : public testing_support::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenScreens(ScreenBackEnd::Soft16);
        ResetProgressRecord(); // characters 0..3 selectable, course 5 closed
    }
    // Each press held for `hold` frames from its frame after the fade-in, then back.
    void Presses(std::vector<int> frames, uint16_t pad, int hold = 1) {
        std::vector<uint16_t> pads(size_t(AFTER_FADE_IN + 200), 0);
        int last = 0;
        for (int f : frames) {
            for (int k = 0; k < hold; ++k) pads[size_t(AFTER_FADE_IN + f + k)] = pad;
            last = f + hold;
        }
        pads[size_t(AFTER_FADE_IN + last + 4)] = BACK;
        pads.resize(size_t(AFTER_FADE_IN + last + 5));
        ClearInput();
        SetPads(pads);
    }
};

TEST_F(TimeRankingTest, CharactersStepOverLockedOnesAndStopAtTheLastSelectable) {
    struct Case {
        const char* what;
        bool nineOpen;
        int32_t start;
        uint16_t pad;
        int hold;
        int32_t end;
        std::vector<int> sounds;
    };
    const Case cases[] = {
        {"right on the last selectable", false, 3, RIGHT, 1, 3, {0}},
        {"left from 9 over the locked ones", true, 9, LEFT, 1, 3, {1, 0}},
        {"a held direction moves once", false, 0, RIGHT, 20, 1, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgressRecord.CharacterStatus[9] = c.nineOpen ? CHARSTATUS_SELECTABLE : 0;
        FrontEndState[FE_RANKINGCHARACTER] = c.start;
        Presses({0}, c.pad, c.hold);
        const ScreenRun run = RunScreen(TimeRankingScreen);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.result, SCREEN_BACK);
        EXPECT_EQ(FrontEndState[FE_RANKINGCHARACTER], c.end);
        EXPECT_EQ(run.sounds, c.sounds);
    }
}

TEST_F(TimeRankingTest, TheRightArrowIsDimWhenNoHigherCharacterIsSelectable) {
    FrontEndState[FE_RANKINGCHARACTER] = 3;
    FrontEndState[FE_RANKINGROW] = 0;
    Presses({}, 0);
    const ScreenRun run = RunScreen(TimeRankingScreen);
    ASSERT_FALSE(run.frames.empty());
    // The arrows are the 48 x 48 sprites of the sheet's top row; the right one is cut from u 152.
    const int sheet = TPageRoles[TPAGEROLE_BACKDROP] + 1;
    int lit = 0, dim = 0;
    bool rightDim = false;
    for (const DrawListPrim& p : run.frames[AFTER_FADE_IN].prims) {
        if (p.page != sheet || (p.v[0].V >> 16) != 0) continue;
        if (p.flags & PRIM_SUB) ++dim;
        if (p.flags & PRIM_ADD) ++lit;
        if ((p.v[0].U >> 16) == 152) rightDim = (p.flags & PRIM_SUB) != 0;
    }
    EXPECT_TRUE(rightDim);
    EXPECT_EQ(lit, 2); // left, and up to the next course
    EXPECT_EQ(dim, 2); // right, and down from the first course
}

TEST_F(TimeRankingTest, AClosedEmeraldCourseStopsTheRowsAtTheFactory) {
    FrontEndState[FE_RANKINGROW] = 4; // kept from a visit while the course was open
    Presses({0, 10, 20, 30, 40}, UP);
    const ScreenRun run = RunScreen(TimeRankingScreen);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(FrontEndState[FE_RANKINGROW], 3);
    EXPECT_EQ(run.sounds, (std::vector<int>{1, 1, 1, 0}));
    // Open, the fifth row is reached.
    ProgressRecord.CourseStatus[4] = COURSESTATUS_OPEN;
    Presses({0}, UP);
    ASSERT_TRUE(RunScreen(TimeRankingScreen).finished);
    EXPECT_EQ(FrontEndState[FE_RANKINGROW], 4);
}

TEST_F(TimeRankingTest, ThreeMinutesUntouchedReturnIdle) {
    ClearInput();
    AtFrame(AFTER_FADE_IN + 5, [this] { Backend().AdvanceClock(181000); });
    const ScreenRun run = RunScreen(TimeRankingScreen);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, SCREEN_IDLE);
}

// Reviewed pictures of the default record: every line shows its time (three minutes on the race
// totals, one on the laps, five on balloon hunt and tag), never dashes.
class TimeRankingLooks : public testing_support::ScreenTest {
  protected:
    void Expect(ScreenBackEnd backEnd, const std::string& name) {
        OpenScreens(backEnd);
        ResetProgressRecord();
        FrontEndState[FE_RANKINGCHARACTER] = 1;
        FrontEndState[FE_RANKINGROW] = 2;
        ExpectLastPicture(TimeRankingScreen, AFTER_FADE_IN + 4, "ranking/" + name);
    }
};

TEST_F(TimeRankingLooks, Software16) {
    Expect(ScreenBackEnd::Soft16, "defaults_soft16");
}
TEST_F(TimeRankingLooks, Software8) {
    Expect(ScreenBackEnd::Soft8, "defaults_soft8");
}
TEST_F(TimeRankingLooks, Device3D) {
    Expect(ScreenBackEnd::Device3D, "defaults_device3d");
}

} // namespace
