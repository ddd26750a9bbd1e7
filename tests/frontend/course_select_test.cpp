// Course select on the headless platform, driven by the first key set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frontend_words.h"
#include "data/data_state.h"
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

// Scripts pad input frame by frame, runs the course select screen to its end on the 16-bit
// software back end, then checks the result, the globals it left, the drawn sprites and the music
// calls. Press collects the input in pads_ and AtFrame hooks sample state while the screen runs,
// so both have to be set up before Run. Progress and cursor live in globals, which SetUp puts into
// a known state and table-driven cases overwrite. The last test runs a chain of flow stages on one
// input timeline instead of a single screen.
constexpr int AFTER_FADE_IN = 40;
constexpr int SLIDE = 20; // frames enough for the cursor to reach the next icon
[[maybe_unused]] constexpr uint16_t ACCEPT = 0x0400, BACK = 0x0100, LEFT = 0x4000, RIGHT = 0x8000,
                                    UP = 0x1000, DOWN = 0x2000;
constexpr int SPRITE_ADDITIVE = 0x20;
constexpr int LOCK_U = 144;

class CourseSelect : public testing_support::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenScreens(ScreenBackEnd::Soft16);
        // Status 1 is open but not won, and 0 closes the fifth course, so the cursor can reach
        // positions 0 to 3 unless a test changes this.
        for (int c = 0; c < 4; ++c) ProgressRecord.CourseStatus[c] = 1;
        ProgressRecord.CourseStatus[4] = 0;
        FrontEndState[FE_COURSECURSOR] = 0;
    }
    // Presses of one frame, counted from the end of the fade-in; a press repeated `hold` frames.
    void Press(int frame, uint16_t bits, int hold = 1) {
        for (int k = 0; k < hold; ++k) {
            const size_t at = size_t(AFTER_FADE_IN + frame + k);
            // The gap up to the new frame is filled with zeros, meaning no buttons. Bits are then
            // ORed in, so presses may be added in any order and combine when they share a frame.
            if (pads_.size() <= at) pads_.resize(at + 1, 0);
            pads_[at] |= bits;
        }
    }
    ScreenRun Run(int maxFrames = 600) { return Run(CourseSelectScreen, maxFrames); }
    // The pad words are handed over here, just before the screen starts, so a Press made after Run
    // has no effect on that run.
    ScreenRun Run(int (*screen)(), int maxFrames = 600) {
        SetPads(pads_);
        return RunScreen(screen, maxFrames);
    }
    // Needed between the cases of a loop: Press ORs into pads_, so an earlier case's accept or
    // back would otherwise end the next run too soon.
    void Reset() {
        pads_.clear();
        ClearInput();
    }
    std::vector<uint16_t> pads_;
};

// Whether a frame's draw list holds a sprite from the page and, when given, with those flags and
// from texel column u.
bool HasSprite(const testing_support::ScreenFrameRecord& f, int page, int flags = -1, int u = -1) {
    for (const DrawListPrim& p : f.prims)
        if (p.page == page && (flags < 0 || (p.flags & flags) == flags) && (u < 0 || (p.v[0].U >> 16) == u))
            return true;
    return false;
}

TEST_F(CourseSelect, AcceptGivesTheCourseOfTheListPosition) {
    struct Case {
        const char* what;
        int32_t emerald, kept;
        int rights;
        int32_t course, stored;
    };
    // List position and course number differ: positions 0, 2, 3 and 4 give courses 1, 4, 3 and 5.
    // Five rights end at position 3 while the emerald course is closed and at 4 once it is open.
    const Case cases[] = {
        {"island", 0, 0, 0, 1, 0},
        {"position 2 is the ruin", 0, 0, 2, 4, 2},
        {"position 3 is the factory", 0, 0, 3, 3, 3},
        {"the cursor stops at the factory", 0, 0, 5, 3, 3},
        {"a kept emerald cursor starts on the island", 0, 4, 0, 1, 0},
        {"the open emerald course", 1, 0, 5, 5, 4},
        {"a kept emerald cursor stays", 1, 4, 0, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgressRecord.CourseStatus[4] = c.emerald;
        FrontEndState[FE_COURSECURSOR] = c.kept;
        Reset();
        for (int k = 0; k < c.rights; ++k) Press(SLIDE * k, RIGHT);
        // The accept comes one full slide after the last right: five rights fall on frames 0 to 80
        // and the accept on 100, when the cursor has settled.
        const int acceptAt = SLIDE * c.rights;
        Press(acceptAt, ACCEPT);
        int32_t courseAtFade = -1;
        // Two frames after the accept the fade-out must be running with Course already set; -1
        // marks a fade that has not begun.
        AtFrame(AFTER_FADE_IN + acceptAt + 2, [&] { courseAtFade = FadeState == 2 ? Course : -1; });
        const ScreenRun run = Run();
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(courseAtFade, c.course);
        EXPECT_EQ(Course, c.course);
        EXPECT_EQ(FrontEndState[FE_COURSECURSOR], c.stored);
        ASSERT_FALSE(run.music.empty());
        EXPECT_EQ(run.music.back(), "StopCD");
        // The lock lies over the emerald icon only while that course is closed.
        EXPECT_EQ(HasSprite(run.frames[size_t(AFTER_FADE_IN)], TPageRoles[TPAGEROLE_BACKDROP] + 1,
                            SPRITE_ADDITIVE, LOCK_U),
                  c.emerald == 0);
    }
}

TEST_F(CourseSelect, BackKeepsTheMusicAndTheCourseUnderTheCursor) {
    Press(0, RIGHT);
    Press(SLIDE, RIGHT);
    Press(2 * SLIDE, BACK);
    const ScreenRun run = Run();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, SCREEN_BACK);
    // Two rights reach position 2, which is course 4. Course follows the cursor even on back,
    // while the stored cursor keeps its starting 0.
    EXPECT_EQ(Course, 4);
    EXPECT_EQ(FrontEndState[FE_COURSECURSOR], 0);
    for (const std::string& m : run.music) EXPECT_NE(m, "StopCD");
}

TEST_F(CourseSelect, TheTiltStopsAtItsEnds) {
    struct Case {
        uint16_t hold;
        int32_t tilt;
    };
    for (const Case& c : {Case{UP, 672}, Case{DOWN, 1}}) {
        SCOPED_TRACE(c.tilt);
        Reset();
        // The button is held on frames 40 to 139, long enough to reach the end of the range, and
        // the tilt is sampled on frame 140, before back is pressed on 141.
        Press(0, c.hold, 100);
        int32_t tilt = -1;
        AtFrame(AFTER_FADE_IN + 100, [&] { tilt = CoursePreviewTilt; });
        Press(101, BACK);
        const ScreenRun run = Run();
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(tilt, c.tilt);
    }
}

TEST_F(CourseSelect, TheWonMarkShowsOnlyForAWonCourse) {
    for (int32_t status : {1, 2}) {
        SCOPED_TRACE(status);
        ProgressRecord.CourseStatus[0] = status;
        Reset();
        Press(0, BACK);
        const ScreenRun run = Run();
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(HasSprite(run.frames[size_t(AFTER_FADE_IN)], TPageRoles[TPAGEROLE_BACKDROP] + 2),
                  status == 2);
    }
}

// From the main menu to the race: grand prix, the first character, the city. Each accept falls
// after the fade-in of the screen it is meant for.
TEST_F(CourseSelect, TheFlowWalksFromTheMainMenuToTheRace) {
    FrontEndState[FE_MODEMENU] = 0;
    FrontEndState[FE_RETURNMENU] = 0;
    Press(0, ACCEPT);
    Press(80, ACCEPT);
    Press(150, RIGHT);
    Press(180, ACCEPT);
    // One run spans three screens, so the presses land on frames 40, 120, 190 and 220 of the whole
    // walk. The lambda captures nothing, which lets it convert to the plain function pointer Run
    // takes.
    const ScreenRun run = Run([] {
        int stage = STAGE_MODE_MENU;
        // Three stages are enough to reach the race. The limit also ends the walk if a screen
        // leads back to an earlier stage, and the result check then fails.
        for (int k = 0; k < 3 && (stage == STAGE_MODE_MENU || stage == STAGE_CHARACTER_SELECT ||
                                  stage == STAGE_COURSE_SELECT);
             ++k)
            stage = RunFlowStage(stage);
        return stage;
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, STAGE_RACE_ENTRY);
    EXPECT_EQ(GameMode, MODE_GRANDPRIX);
    EXPECT_EQ(Course, 2);
    for (int i = 0; i < PLAYERS; ++i) EXPECT_EQ(RacerCharacters[i], i) << i;
    EXPECT_EQ(run.music.back(), "StopCD");
}

} // namespace
