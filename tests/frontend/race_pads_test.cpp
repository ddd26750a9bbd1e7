/*
 * Sets keys, calls ReadRacePads once per frame and checks the pad words that come out in RacePads
 * and AnyPad, together with the stream in PadBuffer that is recorded or played back. The pause
 * menu works on the AnyPad left by the call before, so a key press needs two calls to act on it.
 * The tests share the game's globals through the live race fixture, while the last one sets the
 * menu's globals itself and calls PauseMenuInput directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/app_state.h"
#include "core/pause_state.h"
#include "data/data_state.h"
#include "frontend/input.h"
#include "frontend/racepads.h"
#include "platform/calllog.h"
#include "platform/os/headless/headless.h"
#include "platform/os/window.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "shell/raceloop.h"
#include "shell/shell_state.h"
#include "tests/support/live_race_fixture.h"

namespace {

constexpr uint8_t kEnter = 0x1C, kLeft = 0xCB, kRight = 0xCD, kUp = 0xC8, kDown = 0xD0, kSpace = 0x39,
                  kA = 0x1E;

using RacePadsTest = LiveRaceTest;

} // namespace

TEST_F(RacePadsTest, RecordingThenPlaybackGivesTheSameWordsFrameForFrame) {
    // The set includes a frame without keys, one with START and one with opposite directions, so
    // that playback has to keep empty and odd words in step too.
    const std::vector<std::vector<uint8_t>> frames = {
        {kUp}, {kUp, kLeft}, {kUp, kLeft, kSpace}, {kA, kRight}, {}, {kDown, kEnter}, {kRight, kLeft}};
    std::vector<uint16_t> live;
    for (const auto& f : frames) {
        // Releases the keys of the frame before, so each frame holds exactly its own list.
        Keys({});
        for (uint8_t c : f) Backend().SetKey(c, true);
        ReadRacePads();
        live.push_back(RacePads[0]);
        AnyPad = 0; // keeps START from opening the pause menu in this test
    }
    EXPECT_EQ(PadRecordCount, static_cast<int32_t>(frames.size()));
    PlaybackKind = PLAYBACK_REPLAY;
    // With no key down, the words compared below can only come from the recording.
    Keys({});
    for (size_t i = 0; i < live.size(); ++i) {
        ReadRacePads();
        // START is live in RacePads but left out of the recording, so it is masked from the
        // expected word.
        EXPECT_EQ(RacePads[0], live[i] & ~PAD_START) << "frame " << i;
    }
    EXPECT_EQ(PadPlayPos, static_cast<int32_t>(frames.size()));
}

TEST_F(RacePadsTest, AnyDeviceDrivesALonePlayerButStartIsNeverRecorded) {
    Keys({kUp, 0x4C /* set 2 up */, kEnter});
    ReadRacePads();
    EXPECT_EQ(RacePads[0], PAD_UP | PAD_START);
    // The same read gives START to the race and keeps it out of the stream.
    EXPECT_EQ(PadBuffer[0], PAD_UP);
}

TEST_F(RacePadsTest, CountdownPassesOnlyTheStartBitsAndRecordsFromSixty) {
    Keys({kUp, kLeft, kSpace, kA, 0x2C /* L */});
    // The keys stay down through all three reads, so only Countdown changes the result: nothing at
    // 61, up and accelerate at 60, the full word at 0. Recording starts with the read at 60.
    Countdown = 61;
    ReadRacePads();
    EXPECT_EQ(RacePads[0], 0);
    EXPECT_EQ(PadRecordCount, 0);
    Countdown = 60;
    ReadRacePads();
    EXPECT_EQ(RacePads[0], PAD_UP | PAD_ACCELERATE);
    EXPECT_EQ(PadRecordCount, 1);
    Countdown = 0;
    ReadRacePads();
    EXPECT_EQ(RacePads[0], PAD_UP | PAD_ACCELERATE | PAD_LEFT | 0x0400 | PAD_LSHOULDER);
}

TEST_F(RacePadsTest, MirrorSwapsBeforeRecordingAndPlaybackDoesNotSwapAgain) {
    MirrorMode = 1;
    Keys({kLeft});
    ReadRacePads();
    EXPECT_EQ(RacePads[0], PAD_RIGHT);
    EXPECT_EQ(PadBuffer[0], PAD_RIGHT);
    // MirrorMode is still 1 here. The stream already holds the swapped word, so a second swap
    // would turn it back into PAD_LEFT.
    PlaybackKind = PLAYBACK_REPLAY;
    Keys({});
    ReadRacePads();
    EXPECT_EQ(RacePads[0], PAD_RIGHT);
}

TEST_F(RacePadsTest, GhostFeedsItsWordsAndStopsAtItsEnd) {
    GameMode = MODE_TIMEATTACK;
    RACERCOUNT = 2;
    GhostLoaded = 1;
    GhostSampleCount = 3;
    GhostSamples[0] = PAD_UP, GhostSamples[1] = PAD_LEFT | PAD_UP, GhostSamples[2] = PAD_RIGHT;
    // Five reads against three samples: the last two give 0, and PadPlayPos stays at 3 instead of
    // running on.
    const uint16_t expected[5] = {PAD_UP, PAD_LEFT | PAD_UP, PAD_RIGHT, 0, 0};
    Keys({kDown});
    for (uint16_t e : expected) {
        ReadRacePads();
        EXPECT_EQ(RacePads[1], e);
        EXPECT_EQ(AnyPad, PAD_DOWN); // time attack: the ghost is not part of AnyPad
    }
    EXPECT_EQ(PadPlayPos, 3);
}

TEST_F(RacePadsTest, DemoStartOnAnyDeviceReachesAnyPad) {
    PlaybackKind = PLAYBACK_DEMO;
    PadStreamLength = 2;
    PadBuffer[0] = PAD_UP;
    Keys({0x0F /* set 2 start */});
    ReadRacePads();
    // The demo drives the racer from its stream alone. The live START is added to AnyPad only.
    EXPECT_EQ(RacePads[0], PAD_UP);
    EXPECT_EQ(AnyPad, PAD_UP | PAD_START);
}

TEST_F(RacePadsTest, PauseLatchesAcrossOpeningConfirmingAndClosing) {
    Keys({kEnter});
    ReadRacePads(); // START reaches AnyPad; the menu opens from it in the next frame
    EXPECT_EQ(Paused, 0);
    ReadRacePads();
    EXPECT_EQ(Paused, 1);
    ReadRacePads(); // START still held does not confirm
    EXPECT_EQ(Paused, 1);
    // The release takes two reads: the first still handles the old START and then empties AnyPad,
    // the second sees it empty and clears the latch.
    Keys({});
    ReadRacePads();
    ReadRacePads();
    EXPECT_EQ(PauseLatch, 0);
    Keys({kEnter});
    ReadRacePads();
    ReadRacePads(); // the press reaches AnyPad: continue
    EXPECT_EQ(Paused, 0);
    EXPECT_EQ(PauseLatch, 1);
    ReadRacePads(); // held: it does not reopen
    ReadRacePads();
    EXPECT_EQ(Paused, 0);
    Keys({});
    ReadRacePads();
    ReadRacePads();
    Keys({kEnter});
    ReadRacePads();
    ReadRacePads();
    EXPECT_EQ(Paused, 1);
}

TEST_F(RacePadsTest, ChoosingRestartOrQuitStartsTheFadeOut) {
    Paused = 1;
    PauseSelection = 1;
    // Presetting AnyPad stands for a press in the frame before, so one read is enough to confirm.
    AnyPad = PAD_START;
    Keys({kEnter});
    ReadRacePads();
    EXPECT_EQ(PauseChosen, 1);
    EXPECT_EQ(FadeState, 2);
    EXPECT_EQ(FadeStep, 16);
    // Once chosen, the menu takes no more input.
    EXPECT_EQ(PauseMenuInput(), 0);
}

// Modes 3 and 4 step over entry 1, so down from 0 lands on 2 and up from 2 on 0. The selection
// does not wrap: down at 2 stays at 2.
TEST(PauseMenu, HiddenCharacterModesSkipRestartBothWays) {
    struct Case {
        int mode, from;
        uint16_t pad;
        int to;
    } cases[] = {
        {0, 0, PAD_DOWN, 1}, {0, 2, PAD_UP, 1}, {3, 0, PAD_DOWN, 2}, {3, 2, PAD_UP, 0},
        {4, 0, PAD_DOWN, 2}, {4, 2, PAD_UP, 0}, {0, 2, PAD_DOWN, 2}, {0, 0, PAD_UP | PAD_DOWN, 0},
    };
    for (const Case& c : cases) {
        GameMode = c.mode;
        PauseSelection = c.from;
        // A navigation latch left by the row before would block this row's move.
        PauseChosen = PauseNavLatch = 0;
        PauseLatch = 1;
        AnyPad = c.pad;
        EXPECT_EQ(PauseMenuInput(), 0);
        EXPECT_EQ(PauseSelection, c.to) << "mode " << c.mode << " from " << c.from;
    }
    // Holding the direction moves once.
    GameMode = MODE_GRANDPRIX;
    PauseSelection = 0;
    PauseNavLatch = 0;
    AnyPad = PAD_DOWN;
    // Both calls see the same held direction. The first moves from 0 to 1 and latches, so the
    // second leaves the selection at 1.
    PauseMenuInput();
    PauseMenuInput();
    EXPECT_EQ(PauseSelection, 1);
    GameMode = MODE_GRANDPRIX;
}
