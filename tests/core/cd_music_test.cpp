/*
 * Plays music tracks on a simulated CD device and checks which track runs, when it ends and what
 * follows it. The fixture sets the shared globals (settings, course, playback kind, countdown,
 * players) and freezes the clock, so time passes only when a test advances it. Tests that need a
 * device open it themselves, because others check the behaviour without one. In the race tests
 * ChooseRaceMusic picks RaceTrack and the first RaceMusicState. UpdateRaceMusic then runs once a
 * frame and moves that state on as the countdown falls and tracks run out.
 */
#include <gtest/gtest.h>

#include "core/cd_state.h"
#include "core/cdaudio.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "platform/devices/cdaudio.h"
#include "platform/os/timer.h"
#include "race/race_music.h"
#include "race/race_state.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"
#include "tests/support/wave_fixtures.h"

namespace {

// The CD device over the sample disc, a live race on the first course, and the virtual clock.
class CdMusic : public testing_support::HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        testing_support::LinkProgramInto(folder_.Path());
        Backend().SetClockStep(0); // only the frames move the clock
        ResetShellState();
        DefaultGameSettings();
        GameSettings.CDMusic = 1;
        GameSettings.Vocals = 1;
        PlaybackKind = PLAYBACK_LIVE;
        Course = COURSE_ISLAND;
        PLAYERCOUNT = 1;
        PodiumCounter = 0;
        // 200 lies above the 157 at which the jingle starts, so the jingle is not yet due when a
        // test begins.
        Countdown = 200;
        for (Player& p : Players) p.type = 0;
    }
    void TearDown() override {
        // Only a test that called Open has a device to close. The id and the flag are then cleared
        // so that the next test starts without one.
        if (MciDeviceId) CloseCDDevice();
        MciDeviceId = 0;
        CDAudioAvailable = 0;
        Countdown = -1;
        HeadlessTest::TearDown();
    }
    void Open() {
        MciDeviceId = OpenCDDevice();
        CDAudioAvailable = MciDeviceId != 0 ? 1 : 0;
        ASSERT_NE(MciDeviceId, 0);
    }
    // The track the device is playing, 0 when it is stopped.
    uint32_t DeviceTrack() {
        uint32_t mode = 0, track = 0;
        // The mode is asked first, so a stopped device gives 0 whatever track it is positioned on.
        plat::GetMediaStatus(MciDeviceId, plat::MEDIA_STATUS_MODE, &mode);
        if (mode != plat::MEDIA_MODE_PLAY) return 0;
        plat::GetMediaStatus(MciDeviceId, plat::MEDIA_STATUS_CURRENT_TRACK, &track);
        return track;
    }
    // Race frames of 33 ms, counting the countdown down, until ms have passed.
    void Frames(uint32_t ms) {
        // The frame count rounds up: Frames(600) runs 19 frames and moves the clock 627 ms. The
        // music is updated before the countdown and the clock move, so the effect of the last step
        // shows only at the next update.
        for (uint32_t t = 0; t < ms; t += 33) {
            UpdateRaceMusic();
            if (Countdown > 0) Countdown -= 1;
            Backend().AdvanceClock(33);
        }
    }
};

} // namespace

TEST_F(CdMusic, PlayStartsATrackOnlyWithMusicOnAndADevice) {
    PlayCD(CD_MENU);
    EXPECT_EQ(CDPlaying, 0); // no device yet
    Open();
    GameSettings.CDMusic = 0;
    PlayCD(CD_MENU);
    EXPECT_EQ(CDPlaying, 0);
    EXPECT_EQ(DeviceTrack(), 0u);

    GameSettings.CDMusic = 1;
    const uint32_t before = plat::TimeGetTime();
    PlayCD(CD_MENU);
    EXPECT_EQ(CDPlaying, 1);
    EXPECT_EQ(CDTrack, CD_MENU);
    EXPECT_GE(static_cast<uint32_t>(CDStartTime), before);
    EXPECT_EQ(DeviceTrack(), static_cast<uint32_t>(CD_MENU));

    // With music still on, this call must leave the track playing; only the cleared setting below
    // lets it stop the device.
    StopCDIfMusicOff();
    EXPECT_EQ(DeviceTrack(), static_cast<uint32_t>(CD_MENU));
    GameSettings.CDMusic = 0;
    StopCDIfMusicOff();
    EXPECT_EQ(DeviceTrack(), 0u);
}

TEST_F(CdMusic, ATrackEndsWhenItsLengthHasPassed) {
    Open();
    PlayCD(CD_START);
    // The jingle lasts 6993 ms, so 6900 ms is still inside it and 7100 ms is past its end. From
    // then on the next track number is reported.
    Backend().AdvanceClock(6900);
    EXPECT_EQ(CurrentCDTrack(), CD_START);
    Backend().AdvanceClock(200);
    EXPECT_EQ(CurrentCDTrack(), CD_START + 1);
    // One step a call, measured from the same start.
    Backend().AdvanceClock(20000);
    EXPECT_EQ(CurrentCDTrack(), CD_PODIUM + 1);
}

TEST_F(CdMusic, LiveRacePlaysTheJingleAtTheCountdownThenLoopsTheCourseTrack) {
    Open();
    ChooseRaceMusic();
    EXPECT_EQ(RaceTrack, 6);
    EXPECT_EQ(RaceMusicState, 0);
    // Thirteen frames take the countdown from 170 to 157, but the thirteenth update still saw 158.
    // The fourteenth is the first to see 157, and it starts the jingle.
    Countdown = 170;
    Frames(33 * 13);
    EXPECT_EQ(RaceMusicState, 0);
    EXPECT_EQ(Countdown, 157);
    EXPECT_EQ(DeviceTrack(), 0u);
    Frames(33);
    EXPECT_EQ(RaceMusicState, 1);
    EXPECT_EQ(DeviceTrack(), static_cast<uint32_t>(CD_START));
    const uint32_t jingleStart = static_cast<uint32_t>(CDStartTime);

    // The course track follows the 6993 ms jingle.
    while (RaceMusicState == 1) Frames(33);
    EXPECT_EQ(RaceMusicState, 3);
    EXPECT_EQ(DeviceTrack(), 6u);
    const uint32_t courseStart = static_cast<uint32_t>(CDStartTime);
    // An end is noticed only at an update, every 33 ms, so the measured gap can exceed the track
    // length by part of a frame; 80 ms leaves room for that.
    EXPECT_NEAR(static_cast<double>(courseStart - jingleStart), 6993, 80);

    // It starts again from its beginning once its 305305 ms have passed.
    Frames(305000);
    // The clock now stands about 305052 ms after the course track's start, short of its 305305 ms,
    // so the start time must be unchanged. The next 627 ms cross the end.
    EXPECT_EQ(CDStartTime, static_cast<int32_t>(courseStart));
    Frames(600);
    EXPECT_EQ(RaceMusicState, 3);
    EXPECT_NEAR(static_cast<double>(static_cast<uint32_t>(CDStartTime) - courseStart), 305305, 80);
    EXPECT_EQ(DeviceTrack(), 6u);
}

TEST_F(CdMusic, DemosAndReplaysSkipTheJingle) {
    Open();
    PlaybackKind = PLAYBACK_DEMO;
    ChooseRaceMusic();
    // Starting in state 2 means the first update plays the course track, although the countdown is
    // still at 200.
    EXPECT_EQ(RaceMusicState, 2);
    Frames(33);
    EXPECT_EQ(RaceMusicState, 3);
    EXPECT_EQ(DeviceTrack(), 6u);
}

TEST_F(CdMusic, ThePodiumTrackEndsInSilence) {
    Open();
    ChooseRaceMusic();
    // A nonzero PodiumCounter is what keeps the course track from following: RaceTrack has been
    // chosen, yet the device must fall silent in state 3 and stay so.
    PodiumCounter = 1;
    PlayCD(CD_PODIUM);
    RaceMusicState = 1;
    Frames(9900);
    EXPECT_EQ(RaceMusicState, 1);
    EXPECT_EQ(DeviceTrack(), static_cast<uint32_t>(CD_PODIUM));
    Frames(400);
    EXPECT_EQ(RaceMusicState, 3);
    EXPECT_EQ(DeviceTrack(), 0u);
    Frames(20000);
    EXPECT_EQ(RaceMusicState, 3);
}

TEST_F(CdMusic, WithoutMusicTheRaceStatesCycleSilently) {
    ChooseRaceMusic();
    // At 157 the jingle is due at once, but no device was opened, so nothing can start.
    Countdown = 157;
    Frames(33);
    EXPECT_EQ(CDPlaying, 0);
    // Every frame starts the course track (state 2), finds it not playing and asks again.
    for (int i = 0; i < 6; ++i) {
        Frames(33);
        EXPECT_EQ(RaceMusicState, 2);
    }
    EXPECT_EQ(CDPlaying, 0);
}

// Runs without the fixture, so it sets each global it depends on. A character9 of -1 puts that
// character in no slot; otherwise it is the index of the player who gets type 9.
TEST(CdMusicChoice, TrackByCourseVocalsReplayAndCharacterNine) {
    struct Case {
        int course, vocals, playback, players, character9, track;
    };
    // Without vocals the track number is 6 higher: course 1 goes from 6 to 12, and character 9 on
    // course 5 from 11 to 17. Playback kind 2 swaps the two sets, so course 3 gives 15 with vocals
    // and 9 without.
    const Case cases[] = {
        {1, 1, 0, 1, -1, 6},  {2, 1, 0, 1, -1, 7},  {3, 1, 0, 1, -1, 9},  {4, 1, 0, 1, -1, 8},
        {5, 1, 0, 1, -1, 10}, {1, 0, 0, 1, -1, 12}, {5, 0, 0, 1, -1, 16}, {3, 1, 2, 1, -1, 15},
        {3, 0, 2, 1, -1, 9},  {5, 1, 0, 1, 0, 11},  {5, 0, 0, 1, 0, 17},  {5, 1, 0, 2, 1, 11},
        {5, 1, 0, 1, 1, 10}, // racer 1 is a computer racer
        {4, 1, 0, 1, 0, 8},  // character 9 matters only on course 5
    };
    for (const Case& c : cases) {
        Course = c.course;
        GameSettings.Vocals = c.vocals;
        PlaybackKind = c.playback;
        PLAYERCOUNT = c.players;
        for (Player& p : Players) p.type = 0;
        if (c.character9 >= 0) Players[c.character9].type = 9;
        RaceMusicState = 0;
        ChooseRaceMusic();
        EXPECT_EQ(RaceTrack, c.track)
            << c.course << " " << c.vocals << " " << c.playback << " " << c.character9;
        EXPECT_EQ(RaceMusicState, c.playback ? 2 : 0);
    }
    // No TearDown follows here, so the changed globals are put back for the tests that run later.
    PlaybackKind = PLAYBACK_LIVE;
    PLAYERCOUNT = 1;
    for (Player& p : Players) p.type = 0;
}

TEST_F(CdMusic, TrackNumbersOutsideTheTableAreNeverLookedUp) {
    // No device is needed: the current track is worked out from CDTrack, CDStartTime and the
    // clock. Track 21 has ended after 6000 ms and gives 22, which then stays 22 however long the
    // wait.
    CDTrack = 21;
    CDStartTime = static_cast<int32_t>(plat::TimeGetTime());
    Backend().AdvanceClock(6000);
    EXPECT_EQ(CurrentCDTrack(), 22);
    Backend().AdvanceClock(600000);
    EXPECT_EQ(CurrentCDTrack(), 22);
    // Numbers below and above the table come back unchanged, although the start time is long past.
    CDTrack = -7;
    EXPECT_EQ(CurrentCDTrack(), -7);
    CDTrack = 1000000;
    EXPECT_EQ(CurrentCDTrack(), 1000000);
}
