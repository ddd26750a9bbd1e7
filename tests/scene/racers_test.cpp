// The racer pass: the call order of each back end, the time-attack ghost on alternate frames, the
// conditions of the tag, effect sprite, trail, icon and shadow, and the network name labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/settings_state.h"
#include "data/data_state.h"
#include "net/net_state.h"
#include "platform/calllog.h"
#include "race/race_state.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/scene/course_fixture.h"

namespace course_testing {
namespace {

// Checks the pass through the call log instead of its output: Run records the names of the
// functions called while one back end draws, and the tests compare or count those names. SetUp
// leaves a racer with no tag, shield or trail, and ShowEverything switches all the optional parts
// on at once.
class RacerPass : public CourseTest {
  protected:
    void SetUp() override {
        CourseTest::SetUp();
        for (Player& p : Players) {
            p = Player{};
            // 0x0FFFFFFF is the value that hides both parts: the tag when tagHeight holds it, the
            // effect sprite when shieldPhase does. A zeroed Player would not be enough, since 0 is
            // not that value.
            p.tagHeight = p.shieldPhase = 0x0FFFFFFF;
        }
        GameMode = MODE_GRANDPRIX;
        SubMode = SUB_RACE;
        GameSettings.GhostOn = 0;
        GhostLoaded = 0;
        NetworkGame = NetworkLobbyGame = 0;
        // At CYCLE2 0 the ghost is in a frame that shows it, and at CYCLE3 0 the icon is in the
        // one frame of three that hides it.
        RaceCounters[CYCLE2] = RaceCounters[CYCLE3] = 0;
        RACERCOUNT = 5;
    }
    void TearDown() override {
        plat::StopCallLog();
        CourseTest::TearDown();
    }
    // A racer showing everything: prize tag, shield, warp trail, icon (character 0 rolling).
    void ShowEverything(Player& p) {
        // The tag needs both a prize other than 0 and a real tagHeight; the sprite likewise needs
        // both shield and shieldPhase. The type is not set here, so the icon relies on SetUp
        // having left it at 0.
        p.capsulePrize = 3;
        p.tagHeight = -0x10000;
        p.shield = -1;
        p.shieldPhase = 4;
        p.warping = 1;
        p.animSequence = 1;
        p.visible = 1;
        // This counter is global and not part of the player, so a test that wants the icon's
        // hidden frame has to set it back to 0 after calling this method.
        RaceCounters[CYCLE3] = 1;
    }
    // Returns the names in call order. The pass logs its own name first, which is why the expected
    // lists begin with S3D_DrawRacers or D3D_DrawRacers.
    std::vector<std::string> Run(bool d3d, int count) {
        plat::StartCallLog();
        if (d3d)
            D3D_DrawRacers(count);
        else
            S3D_DrawRacers(count);
        std::vector<std::string> log = plat::CallLog();
        plat::StopCallLog();
        return log;
    }
    int Count(const std::vector<std::string>& log, const std::string& name) {
        return int(std::count(log.begin(), log.end(), name));
    }
};

// Whole lists are compared, so an extra, missing or swapped call fails. The shadow shows the
// difference best: the software pass calls it just before the character, the Direct3D pass before
// everything else.
TEST_F(RacerPass, EachBackEndCallsTheDrawersInItsOwnOrder) {
    ShowEverything(Players[0]);
    const std::vector<std::string> software = {
        "S3D_DrawRacers",    "S3D_DrawRacerTag",    "S3D_DrawRacerEffectSprite", "S3D_DrawSpeedTrail",
        "S3D_DrawRacerIcon", "S3D_DrawRacerShadow", "S3D_DrawCharacter"};
    EXPECT_EQ(Run(false, 1), software);
    const std::vector<std::string> direct3d = {
        "D3D_DrawRacers",   "D3D_DrawRacerShadow",       "D3D_DrawRacerIcon",
        "D3D_DrawRacerTag", "D3D_DrawRacerEffectSprite", "D3D_DrawSpeedTrail",
        "D3D_DrawCharacter"};
    EXPECT_EQ(Run(true, 1), direct3d);
}

// Two racers are drawn and the ghost is one of them, so a hidden frame logs one character and a
// shown frame two. Only sub-modes 0 and 1 alternate, and only with the ghost both switched on and
// loaded; in the other rows both frames must log two.
TEST_F(RacerPass, TheTimeAttackGhostShowsOnEveryOtherFrame) {
    struct Case {
        int subMode, ghostOn, loaded;
        bool alternates;
    } cases[] = {{0, 1, 1, true},  {1, 1, 1, true},  {0, 0, 1, false},
                 {0, 1, 0, false}, {2, 1, 1, false}, {3, 1, 1, false}};
    for (const Case& c : cases) {
        GameMode = MODE_TIMEATTACK;
        SubMode = c.subMode;
        GameSettings.GhostOn = c.ghostOn;
        GhostLoaded = c.loaded;
        for (int frame = 0; frame < 2; ++frame) {
            RaceCounters[CYCLE2] = frame;
            const auto log = Run(false, 2);
            const bool hidden = c.alternates && frame == 1;
            EXPECT_EQ(Count(log, "S3D_DrawCharacter"), hidden ? 1 : 2)
                << "sub-mode " << c.subMode << " frame " << frame;
            EXPECT_EQ(Count(log, "S3D_DrawRacerShadow"), 2) << "the shadow shows on every frame";
        }
    }
}

// The three counts cannot be negative, so a sum of 0 means that none of the three was called. The
// icon's count of 1 shows that the racer was still processed.
TEST_F(RacerPass, TimeAttackShowsNoTagEffectOrTrail) {
    ShowEverything(Players[0]);
    GameMode = MODE_TIMEATTACK;
    const auto log = Run(true, 1);
    EXPECT_EQ(Count(log, "D3D_DrawRacerTag") + Count(log, "D3D_DrawRacerEffectSprite") +
                  Count(log, "D3D_DrawSpeedTrail"),
              0);
    EXPECT_EQ(Count(log, "D3D_DrawRacerIcon"), 1);
}

TEST_F(RacerPass, EachPartNeedsItsOwnConditions) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; the CYCLE3 row
        // reaches its counter as a global.
        void (*change)(Player&);
        const char* part;
        bool shown;
    } cases[] = {
        {"a prize of 0 hides the tag", [](Player& p) { p.capsulePrize = 0; }, "S3D_DrawRacerTag", false},
        {"no tag offset hides the tag", [](Player& p) { p.tagHeight = 0x0FFFFFFF; }, "S3D_DrawRacerTag",
         false},
        {"no shield hides the sprite", [](Player& p) { p.shield = 0; }, "S3D_DrawRacerEffectSprite", false},
        {"no effect size hides the sprite", [](Player& p) { p.shieldPhase = 0x0FFFFFFF; },
         "S3D_DrawRacerEffectSprite", false},
        {"the trail follows the warp", [](Player& p) { p.warping = 0; }, "S3D_DrawSpeedTrail", false},
        {"or the trail still fading", [](Player& p) { p.warping = 0, p.warpTrail = 2; }, "S3D_DrawSpeedTrail",
         true},
        {"character 9 has an icon", [](Player& p) { p.type = 9; }, "S3D_DrawRacerIcon", true},
        {"character 3 has none", [](Player& p) { p.type = 3; }, "S3D_DrawRacerIcon", false},
        {"only while rolling", [](Player& p) { p.animSequence = 2; }, "S3D_DrawRacerIcon", false},
        {"only while racing", [](Player& p) { p.visible = 0; }, "S3D_DrawRacerIcon", false},
        {"two frames of three", [](Player&) { RaceCounters[CYCLE3] = 0; }, "S3D_DrawRacerIcon", false},
        {"sinking hides the shadow", [](Player& p) { p.sinkDepth = 1; }, "S3D_DrawRacerShadow", false},
        {"almost sunk", [](Player& p) { p.sinkDepth = 0x5FFFF; }, "S3D_DrawRacerShadow", false},
        {"wholly sunk shows it again", [](Player& p) { p.sinkDepth = 0x60000; }, "S3D_DrawRacerShadow", true},
    };
    // The three sinking rows mark both ends of the hidden range: the shadow is gone from depth 1
    // up to 0x5FFFF and back at 0x60000.
    for (const Case& c : cases) {
        Restart();
        ShowEverything(Players[0]);
        c.change(Players[0]);
        EXPECT_EQ(Count(Run(false, 1), c.part), c.shown ? 1 : 0) << c.what;
    }
}

// Five racers with one label call show that the labels are drawn once for the whole pass and not
// once per racer; being last in the log puts them after the last character. NetworkGame alone is
// enough, as NetworkLobbyGame stays 0.
TEST_F(RacerPass, NameLabelsOnlyInANetworkRaceOnceAfterTheRacers) {
    auto log = Run(false, 5);
    EXPECT_EQ(Count(log, "S3D_DrawPlayerNames"), 0);
    EXPECT_EQ(Count(log, "S3D_DrawCharacter"), 5);
    NetworkGame = 1;
    log = Run(true, 5);
    EXPECT_EQ(Count(log, "D3D_DrawPlayerNames"), 1);
    EXPECT_EQ(log.back(), "D3D_DrawPlayerNames");
}

} // namespace
} // namespace course_testing
