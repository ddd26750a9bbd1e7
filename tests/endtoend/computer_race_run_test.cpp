// A whole five-racer race through the race loop on the headless display: player 1 driven by the
// keyboard, four computer racers. The race recorded live plays back as a replay with the same
// racer state in every frame after the countdown point where the random cursors restart, with
// frame skip on or off and whatever the cosmetic random numbers do; so does its demo file, and so
// they do on the courses where racer 0 takes a capsule on the grid during the longer live countdown.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>

#include "core/app_state.h"
#include "core/pause_state.h"
#include "core/random.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/tables.h"
#include "data/data_state.h"
#include "frontend/input.h"
#include "net/net_state.h"
#include "platform/os/display_host.h"
#include "platform/os/headless/headless.h"
#include "platform/scancodes.h"
#include "race/cameras.h"
#include "race/course_objects.h"
#include "race/demo.h"
#include "race/fixed.h"
#include "race/nearest.h"
#include "race/physics.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "race/racer.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "shell/raceloop.h"
#include "shell/shell_state.h"
#include "tests/support/device_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/race_harness.h"
#include "tests/support/state_hash.h"

namespace {

// FNV-1a of the five racer records, per presented frame, keyed by the frame counter.
using testing_support::FrameHashes;

// The headless backend with a hook at every presented frame: it hashes the race and, in a live
// race, steers player 1 through the keyboard for the next frame.
class RaceWatchBackend : public plat::headless::HeadlessBackend {
  public:
    FrameHashes hashes;
    bool drive = false;
    int cosmeticRands = 0;       // Rand() calls after each frame, standing in for effects and weather
    bool countdownPrize = false; // racer 0 held a capsule prize during the countdown

    void FramePresented(uint64_t count) override {
        HeadlessBackend::FramePresented(count);
        hashes[FrameCounter] = testing_support::RacersHash();
        if (Countdown > 0 && Players[0].capsulePrize != 0) countdownPrize = true;
        for (int i = 0; i < cosmeticRands; ++i) Rand();
        if (drive) Steer();
    }

  private:
    // Along the centre line at about half speed for one lap, then hands off.
    void Steer() {
        const Player& r = Players[0];
        bool go = false, left = false, right = false;
        if (Countdown == 0 && positionnum > 0 && r.laps < 1) {
            int32_t p = FindNearest3D(PositionPoints, r.x >> 12, -r.y >> 12, r.z >> 12, positionnum);
            const TrackPoint& t = PositionPoints[(p + 4) % positionnum];
            int32_t d =
                AngleDelta(AngleOf(int64_t{t.x} - (r.x >> 12), int64_t{t.z} - (r.z >> 12)), r.heading);
            go = r.forwardSpeed < 0x18000;
            left = d < -24;
            right = d > 24;
        }
        SetKey(plat::DIK_UP, go);
        SetKey(plat::DIK_LEFT, left);
        SetKey(plat::DIK_RIGHT, right);
    }
};

class ComputerRaceRun : public device_testing::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        auto backend = std::make_unique<RaceWatchBackend>();
        watch_ = backend.get();
        plat::InstallBackend(std::move(backend));
        ASSERT_EQ(Create(plat::DefaultDisplayMachine(false)), 1);
        DefaultKeys();
        InitDirectInput();
        InitSineTables();
        InitRandomTables();
    }
    void TearDown() override {
        CloseDirectInput();
        DeviceTest::TearDown();
        plat::DestroyGameWindow(GameWindow);
        GameWindow = nullptr;
    }

    // The race set-up of a grand-prix race on the course, then the race loop to its end. An
    // attract demo plays the streams loaded from its file, with their length.
    int RunRace(int course, int32_t playback, int32_t frameSkip) {
        for (Player& p : Players) p = Player{};
        GameMode = MODE_GRANDPRIX, SubMode = SUB_RACE, PlaybackKind = playback, MirrorMode = 0,
        HostSimulates = 0;
        PLAYERCOUNT = 1, RACERCOUNT = 5, VIEWCOUNT = 1;
        NetworkGame = NetworkLobbyGame = 0;
        FrameSkip = frameSkip, FrameCounter = 0, TotalFrames = 0;
        GameSettings.Difficulty = 1;
        GameSettings.CDMusic = 0;
        GameSettings.GhostOn = 0;
        RenderMode = RENDER_SOFT;
        TickRate = 30;
        AllGo = 1;
        if (playback != PLAYBACK_DEMO) PadStreamLength = PADBUFFER_SIZE;
        ResetRaceState();
        if (!testing_support::LoadGeneratedCourse(testing_support::BuildDir(), course)) return -1;
        if (TrackRings != nullptr)
            for (int32_t k = 0; k < TRACKRINGCOUNT && k < TRACKRING_CAPACITY; ++k) TrackRings[k].state = 0;
        InitCollisionPointers();
        PlaceStartGrid();
        for (int i = 0; i < PLAYERS; ++i) {
            ResetRacer(&Players[i], i == 0 ? 0 : (2 * i + course) % CHARACTERS);
            Players[i].pad = &PadWords[0];
        }
        InitRaceAI();
        Countdown = playback != 0 ? 80 : 210;
        ResetChaseCamera(&Players[0], &ChaseCamera[0]);
        SetupCourseObjects();
        InitParticles();
        InitRaceStart();
        watch_->hashes.clear();
        watch_->countdownPrize = false;
        watch_->drive = playback == 0;
        return RunRaceFrameLoop();
    }

    RaceWatchBackend* watch_ = nullptr;
};

// Frames from the countdown point on (the frame counter restarts at 150 there).
FrameHashes AfterCountdownPoint(const FrameHashes& all) {
    FrameHashes h;
    for (auto [frame, hash] : all)
        if (frame > 150) h[frame] = hash;
    return h;
}

TEST_F(ComputerRaceRun, ALiveRaceReplaysFrameForFrameWithFrameSkipAndCosmeticRandomNumbers) {
    ASSERT_EQ(RunRace(1, 0, 0), RACELOOP_END);
    ASSERT_EQ(RaceEndCode, 2) << "the four computer racers finish";
    int32_t lapTimes[PLAYERS][3];
    for (int i = 0; i < PLAYERS; ++i)
        for (int lap = 0; lap < 3; ++lap) lapTimes[i][lap] = Players[i].lapTimes[lap];
    for (int i = 1; i < PLAYERS; ++i) EXPECT_EQ(Players[i].laps, RACE_LAPS) << i;
    const FrameHashes live = AfterCountdownPoint(watch_->hashes);
    ASSERT_GT(live.size(), 3000u);

    // Played back as a replay: every frame the same.
    PadPlayPos = 0;
    EXPECT_EQ(RunRace(1, 2, 0), RACELOOP_END);
    const FrameHashes replay = AfterCountdownPoint(watch_->hashes);
    ASSERT_EQ(replay.size(), live.size());
    EXPECT_TRUE(testing_support::SameFrameHashes(live, replay));

    // Again with frame skip and with cosmetic random numbers drawn after every frame: the frames
    // that are drawn match.
    PadPlayPos = 0;
    SRand(4242);
    watch_->cosmeticRands = 7;
    EXPECT_EQ(RunRace(1, 2, 1), RACELOOP_END);
    watch_->cosmeticRands = 0;
    const FrameHashes skipped = AfterCountdownPoint(watch_->hashes);
    EXPECT_GT(skipped.size(), live.size() / 3);
    EXPECT_LT(skipped.size(), live.size() * 2 / 3);
    EXPECT_TRUE(testing_support::SameFrameHashes(live, skipped, false));
    for (int i = 0; i < PLAYERS; ++i)
        for (int lap = 0; lap < 3; ++lap) EXPECT_EQ(Players[i].lapTimes[lap], lapTimes[i][lap]) << i;
}

// On the city and the ruin an item capsule sits on the finish line, so racer 0 stands on it on the
// grid while the live countdown, longer than a playback's, runs. The game's own recording, played
// back as the action replay, and its demo file, played as an attract demo, still give the race as
// it was driven.
TEST_F(ComputerRaceRun, ARaceWithCapsulePrizesOnTheGridReplaysAndPlaysAsADemoFrameForFrame) {
    std::filesystem::create_directories(HostPath("bin/demos"));
    const struct {
        int course;
        const char* demo;
    } cases[] = {{COURSE_CITY, "bin\\demos\\city2.dem"}, {COURSE_RUIN, "bin\\demos\\ruin2.dem"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.course);
        ASSERT_EQ(RunRace(c.course, PLAYBACK_LIVE, 0), RACELOOP_END);
        ASSERT_EQ(RaceEndCode, 2) << "the four computer racers finish";
        EXPECT_TRUE(watch_->countdownPrize) << "racer 0 takes a prize on the grid";
        const FrameHashes live = AfterCountdownPoint(watch_->hashes);
        ASSERT_GT(live.size(), 2000u);

        PadPlayPos = 0;
        EXPECT_EQ(RunRace(c.course, PLAYBACK_REPLAY, 0), RACELOOP_END);
        EXPECT_TRUE(testing_support::SameFrameHashes(live, AfterCountdownPoint(watch_->hashes)));

        // The file holds the words up to the frame in which the race ended: the attract demo runs out
        // of words there and is left.
        ASSERT_EQ(LoadDemo(c.demo), 1);
        ASSERT_EQ(Course, c.course);
        PadPlayPos = 0;
        EXPECT_EQ(RunRace(c.course, PLAYBACK_DEMO, 0), RACELOOP_LEAVE_DEMO);
        const FrameHashes demo = AfterCountdownPoint(watch_->hashes);
        EXPECT_GT(demo.size(), live.size() - 40);
        EXPECT_TRUE(testing_support::SameFrameHashes(live, demo, false));
    }
}

} // namespace
