// The logo screens and the title run on the headless platform: when they leave, what they return,
// the emblem, the logo card's mirror flips and corner colours, and the title music.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/cd_state.h"
#include "core/cdaudio.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "frontend/frontend_state.h"
#include "frontend/screens.h"
#include "platform/calllog.h"
#include "platform/os/timer.h"
#include "shell/shell_state.h"
#include "tests/support/screen_harness.h"

namespace {

using testing_support::ScreenBackEnd;
using testing_support::ScreenRun;

// Scripted input and AtFrame hooks are queued before RunScreen, which plays the screen over them
// and returns the recorded frames, result, sounds and music calls to check. The pad words are
// separate bits, so buttons held together are or-ed.
constexpr uint16_t START = 0x0800, ACCEPT = 0x0400, BACK = 0x0100, UP = 0x1000, CAMERA = 0x0040;
constexpr int TITLE_FADE_IN = 40; // frames; the title fades in at 8 a frame

// Sets the title up again before each run, and gives RunScreen a single function to call for both
// steps.
int Title() {
    InitTitleStuff();
    return TitleScreen();
}

// The first frame whose fade is running out, -1 when none.
int FadeOutFrame(const ScreenRun& run) {
    for (size_t i = 0; i < run.frames.size(); ++i)
        if (run.frames[i].fadeState == 2) return static_cast<int>(i);
    return -1;
}

// Matches whole log entries only: "StopCD" does not count an entry that carries arguments, such as
// "StopCD(1)".
int Count(const std::vector<std::string>& log, const std::string& entry) {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

class TitleScreens : public testing_support::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenScreens(ScreenBackEnd::Soft16, false);
    }
    void TearDown() override {
        // Runs for every case, also those that never opened the CD; the base class tears down only
        // after the device is closed.
        CloseCD();
        ScreenTest::TearDown();
    }

  public:
    // The CD device over the sample disc's tracks; closed again by TearDown.
    static void OpenCD() {
        GameSettings.CDMusic = 1;
        if (!MciDeviceId) MciDeviceId = OpenCDDevice(); // start-up may have opened it already
        // Follows the device id, so a failed open leaves CD audio marked unavailable instead of
        // claiming a device that is not there.
        CDAudioAvailable = MciDeviceId != 0 ? 1 : 0;
    }
    static void CloseCD() {
        // Zeroing the id afterwards makes a second call harmless: the device is closed only while
        // an id is held.
        if (MciDeviceId) CloseCDDevice();
        MciDeviceId = 0;
        CDAudioAvailable = 0;
    }

  protected:
    // pads[i] held in frame i; `pad` held in frames from..until.
    static void Hold(std::vector<uint16_t>& pads, uint16_t pad, int from, int until) {
        // Only ever grows the script, filling new frames with no buttons. Both ends are inclusive,
        // so from == until is a press of one frame, and or-ing lets several holds overlap.
        if (pads.size() <= size_t(until)) pads.resize(size_t(until) + 1, 0);
        for (int f = from; f <= until; ++f) pads[size_t(f)] |= pad;
    }
};

TEST_F(TitleScreens, ALogoLeavesAfterFourWholeSecondsOrWhenAcceptAndBackAreHeldTogether) {
    struct Case {
        const char* what;
        uint16_t pad;
        bool skips;
    };
    const Case cases[] = {{"nothing", 0, false},
                          {"accept alone", ACCEPT, false},
                          {"back alone", BACK, false},
                          {"accept and back", ACCEPT | BACK, true}};
    for (int (*logo)() : {KobuLogoScreen, QuenwickLogoScreen}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<uint16_t> pads;
            Hold(pads, c.pad, 30, 60);
            // Drops the script of the case before, so none of its buttons reach this run.
            ClearInput();
            SetPads(pads);
            uint32_t entry = 0;
            // The clock does not start at zero for each run, so the time of the first frame is
            // kept as the base for the second counts below.
            AtFrame(0, [&] { entry = plat::TimeGetTime(); });
            const ScreenRun run = RunScreen(logo);
            ASSERT_TRUE(run.finished);
            EXPECT_EQ(run.result, 1);
            const int out = FadeOutFrame(run);
            ASSERT_GE(out, 0);
            if (c.skips) {
                // The fade-out starts in the very first frame with both buttons down; no longer
                // hold is needed.
                EXPECT_EQ(out, 30);
            } else {
                // The whole-second count moved on by 4 in the frame the fade-out began, not before.
                EXPECT_EQ(run.frames[size_t(out)].clock / 1000 - entry / 1000, 4u);
                EXPECT_EQ(run.frames[size_t(out) - 1].clock / 1000 - entry / 1000, 3u);
            }
        }
    }
}

TEST_F(TitleScreens, StartBeatsAcceptAndBackAndOnlyStartSounds) {
    struct Case {
        uint16_t pad;
        int result;
        int sounds;
    };
    // With all three buttons down the result is that of start, 1 with one sound; accept and back
    // together give 2 in silence.
    const Case cases[] = {{START | ACCEPT | BACK, 1, 1}, {START, 1, 1}, {ACCEPT | BACK, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pad);
        std::vector<uint16_t> pads;
        // A press of a single frame, the first after the fade-in. The fade-out must begin in that
        // same frame, which shows that input counts from there on.
        Hold(pads, c.pad, TITLE_FADE_IN, TITLE_FADE_IN);
        ClearInput();
        SetPads(pads);
        const ScreenRun run = RunScreen(Title);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(FadeOutFrame(run), TITLE_FADE_IN);
        EXPECT_EQ(static_cast<int>(run.sounds.size()), c.sounds);
    }
}

TEST_F(TitleScreens, FortyFiveSecondsGiveTheDemoWhileTheEmblemIsPushedAndPushesStopAtFifty) {
    std::vector<uint16_t> pads;
    // Up stays down for the whole run, so the check below also shows that pushing the emblem does
    // not put off the demo.
    Hold(pads, UP, 0, 1600);
    SetPads(pads);
    std::vector<int32_t> speeds;
    // Sampling starts 60 frames after the fade-in, when the speed has had time to build up to its
    // limit; earlier values would fall outside the range checked below.
    for (int f = TITLE_FADE_IN + 60; f < 1300; f += 7)
        AtFrame(f, [&] { speeds.push_back(TitleWork.emblemSpeed[0]); });
    uint32_t entry = 0;
    AtFrame(0, [&] { entry = plat::TimeGetTime(); });
    const ScreenRun run = RunScreen(Title);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, 2);
    const int out = FadeOutFrame(run);
    ASSERT_GT(out, 0);
    EXPECT_EQ(run.frames[size_t(out)].clock / 1000 - entry / 1000, 45u);
    // Held up, the speed reaches -50 each time it is at -48 and dies back by one a frame.
    ASSERT_FALSE(speeds.empty());
    for (int32_t v : speeds) {
        EXPECT_GE(v, -50);
        EXPECT_LE(v, -47);
    }
}

TEST_F(TitleScreens, TheCameraButtonCyclesTheSevenColourPairsOncePerPress) {
    EmblemColourPreset = 5;
    std::vector<uint16_t> pads;
    Hold(pads, CAMERA, 0, TITLE_FADE_IN + 3); // held on entry: no press
    // Three presses of five frames, at 50, 60 and 70, with five released frames after each. A
    // button that acted on every held frame would step the colours far more than three times.
    for (int k = 0; k < 3; ++k) Hold(pads, CAMERA, TITLE_FADE_IN + 10 + 10 * k, TITLE_FADE_IN + 14 + 10 * k);
    Hold(pads, START, TITLE_FADE_IN + 60, TITLE_FADE_IN + 60);
    SetPads(pads);
    std::vector<std::string> log;
    // The log is copied one frame before start is pressed, so calls made while leaving are not
    // counted.
    AtFrame(TITLE_FADE_IN + 59, [&] { log = plat::CallLog(); });
    const ScreenRun run = RunScreen(Title);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(EmblemColourPreset, 1); // 5 -> 6 -> 0 -> 1
    EXPECT_EQ(Count(log, "SetEmblemColours"), 3);
}

TEST_F(TitleScreens, AcceptFlipsTheCardOncePerPressOnlyWhenMirrorCoursesAreOpen) {
    struct Case {
        int32_t unlocked;
        int presses;
        int32_t angle, mirror;
    };
    // One flip from 2048 ends at angle 0 with mirror on, a second brings back 2048 with mirror
    // off, and with mirror courses locked the press changes nothing.
    const Case cases[] = {{1, 1, 0, 1}, {1, 2, 2048, 0}, {0, 1, 2048, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unlocked << " " << c.presses);
        ProgressRecord.MirrorUnlocked = c.unlocked;
        // Angle and target are equal, so the card begins at rest; the run before may have left it
        // elsewhere.
        TitleLogoAngle = TitleLogoTarget = 2048;
        std::vector<uint16_t> pads;
        Hold(pads, ACCEPT, 0, TITLE_FADE_IN + 5); // held on entry: no flip
        for (int k = 0; k < c.presses; ++k)
            Hold(pads, ACCEPT, TITLE_FADE_IN + 10 + 4 * k, TITLE_FADE_IN + 11 + 4 * k);
        // Start right after: the card is still turning when the title leaves.
        Hold(pads, START, TITLE_FADE_IN + 12 + 4 * c.presses, TITLE_FADE_IN + 12 + 4 * c.presses);
        ClearInput();
        SetPads(pads);
        const ScreenRun run = RunScreen(Title);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.result, 1);
        // Start comes before the turn is over, yet the angle must equal its target: leaving the
        // title completes the flip rather than keeping a half-turned card.
        EXPECT_EQ(TitleLogoAngle, c.angle);
        EXPECT_EQ(TitleLogoTarget, c.angle);
        EXPECT_EQ(MirrorMode, c.mirror);
    }
}

TEST_F(TitleScreens, CornerColoursMoveFiveAFrameTowardTheirTargets) {
    std::vector<LogoCornerColour> seen;
    // One corner is copied in each frame from 1 to 79, targets included. Start is pressed in frame
    // 80, after the last sample.
    for (int f = 1; f < 80; ++f) AtFrame(f, [&] { seen.push_back(LogoCornerColours[1]); });
    std::vector<uint16_t> pads;
    Hold(pads, START, 80, 80);
    SetPads(pads);
    ASSERT_TRUE(RunScreen(Title).finished);
    ASSERT_GT(seen.size(), 2u);
    int moves = 0;
    for (size_t i = 1; i < seen.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            // The target is taken from the earlier sample, because the step into this frame was
            // made toward the target held then, which may since have changed.
            const int32_t before = seen[i - 1].rgb[c], target = seen[i - 1].target[c], now = seen[i].rgb[c];
            // The step is cut short at the target: from 100 toward 103 gives 103, not 105, while
            // from 100 toward 90 gives 95. At the target the value stays put.
            const int32_t expected =
                before < target ? std::min(before + 5, target) : std::max(before - 5, target);
            EXPECT_EQ(now, expected) << "frame " << i << " channel " << c;
            moves += now != before;
        }
    // Colours that never moved would pass every comparison above, so at least one real step is
    // required.
    EXPECT_GT(moves, 0);
}

TEST_F(TitleScreens, TheTitleTrackIsStoppedOnceItHasEndedAndNotStartedAgain) {
    OpenCD();
    ASSERT_NE(MciDeviceId, 0);
    // The track lasts 43.21 s: a little before its end nothing has stopped it.
    std::vector<std::string> early;
    uint32_t entry = 0, earlyClock = 0;
    AtFrame(0, [&] { entry = plat::TimeGetTime(); });
    // Log and clock are read in the same frame, so the check below can prove that this log was
    // taken before the track's end.
    AtFrame(1000, [&] { early = plat::CallLog(), earlyClock = plat::TimeGetTime(); });
    const ScreenRun run = RunScreen(Title);
    ASSERT_TRUE(run.finished);
    // Nothing is pressed, so the title runs to its 45 second limit, which lies beyond the track's
    // end at 43.21 s; the stop therefore has to happen within this run.
    EXPECT_EQ(run.result, 2);
    ASSERT_LT(earlyClock - entry, 43000u);
    EXPECT_EQ(Count(early, "StopCD"), 0);
    ASSERT_FALSE(run.music.empty());
    EXPECT_EQ(run.music[0], "PlayCD(2)");
    // Exactly one start over the whole run: a title that looped its track would show a second one
    // after the stop.
    EXPECT_EQ(std::count(run.music.begin(), run.music.end(), "PlayCD(2)"), 1);
    EXPECT_GT(std::count(run.music.begin(), run.music.end(), "StopCD"), 0);
}

} // namespace
