// The looped character sounds on the headless sound device with the sample effects: which loops
// play for which racers, at the highest pitch and the nearest level, and when they stop.
#include <gtest/gtest.h>

#include "core/core_state.h"
#include "core/random.h"
#include "core/settings.h"
#include "core/sound_state.h"
#include "core/tables.h"
#include "net/net_state.h"
#include "platform/os/sound.h"
#include "platform/os/window.h"
#include "race/camera_state.h"
#include "race/race_state.h"
#include "race/racer_sounds.h"
#include "race/sound.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"
#include "tests/support/sound_fixture.h"

namespace {

constexpr int kFly = 11, kRun3 = 5, kWater3 = 17, kEngine = 6;

class RacerSoundsTest : public testing_support::SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        InitSineTables();
        InitRandomTables();
        RandomWordCursor = RandomTable;
        InitDirectSound();
        ASSERT_NE(SoundDevice, nullptr);
        GameMode = MODE_GRANDPRIX, PLAYERCOUNT = 1, RACERCOUNT = 5, NetworkGame = NetworkLobbyGame = 0;
        for (Player& p : Players) p = Player{}, p.sound = -1;
        for (ChaseCameraRecord& c : ChaseCamera) c = {};
    }
    void TearDown() override {
        SoundTest::TearDown();
        GameMode = MODE_GRANDPRIX;
    }
    static bool Looping(int slot) {
        uint32_t status = 0;
        SfxBuffers[slot]->GetStatus(&status);
        return (status & plat::SOUND_STATUS_PLAYING) && (status & plat::SOUND_STATUS_LOOPING);
    }
    static uint32_t Frequency(int slot) {
        uint32_t hz = 0;
        SfxBuffers[slot]->GetFrequency(&hz);
        return hz;
    }
    static int32_t Volume(int slot) {
        int32_t v = 0;
        SfxBuffers[slot]->GetVolume(&v);
        return v;
    }
    // Racer i of character c, d world units from its view's camera along x.
    static Player& Racer(int i, int c, int32_t d) {
        Player& r = Players[i];
        r.type = static_cast<int16_t>(c);
        r.x = d * 4096;
        ChaseCamera[i].x = 0;
        return r;
    }
    // The random word the pitch adds, & 31.
    static int32_t Jitter() { return (RandomWordCursor[0] | RandomWordCursor[1] << 8) & 31; }
};

} // namespace

TEST_F(RacerSoundsTest, TheEngineLoopFollowsItsRacersSpeedAndDistance) {
    Player& r = Racer(0, 4, 160);
    r.forwardSpeed = 0x20000; // pitch 128 + jitter
    const uint8_t* cursor = RandomWordCursor;
    UpdateRacerSounds();
    EXPECT_EQ(RandomWordCursor, cursor); // the pitch only peeks at the random word
    ASSERT_TRUE(Looping(kEngine));
    EXPECT_EQ(Frequency(kEngine), SfxLoopFrequency(128 + Jitter()));
    EXPECT_EQ(Volume(kEngine), SfxLoopVolume(160 * 256 / 4096));
    // Charging plays at 224; drifting adds 64; the pitch stays within 32..255.
    r.specialAnim = 3;
    UpdateRacerSounds();
    EXPECT_EQ(Frequency(kEngine), SfxLoopFrequency(224 + Jitter()));
    r.specialAnim = 0, r.forwardSpeed = 0x3F000, r.driftDir = 1;
    UpdateRacerSounds();
    EXPECT_EQ(Frequency(kEngine), SfxLoopFrequency(255));
    r.forwardSpeed = -0x40000, r.driftDir = 0;
    UpdateRacerSounds();
    EXPECT_EQ(Frequency(kEngine), SfxLoopFrequency(32));
    // Sunk, or 4096 units away, the racer is not heard and the loop stops.
    r.sinkDepth = 0x1000;
    UpdateRacerSounds();
    EXPECT_FALSE(Looping(kEngine));
    r.sinkDepth = 0, r.x = 4096 * 4096;
    UpdateRacerSounds();
    EXPECT_FALSE(Looping(kEngine));
    r.x = 4095 * 4096;
    UpdateRacerSounds();
    EXPECT_TRUE(Looping(kEngine));
}

TEST_F(RacerSoundsTest, SplitScreenRacersShareEachLoopAtTheHighestPitchAndNearestLevel) {
    GameMode = MODE_MULTIPLAYER, PLAYERCOUNT = 2;
    Player& land = Racer(0, 3, 800);
    Player& water = Racer(1, 3, 200);
    land.forwardSpeed = 0x30000;  // 192
    water.forwardSpeed = 0x10000; // 64
    water.specialAnim = 2;
    UpdateRacerSounds();
    ASSERT_TRUE(Looping(kRun3));
    ASSERT_TRUE(Looping(kWater3));
    const uint32_t hz = SfxLoopFrequency(192 + Jitter());
    EXPECT_EQ(Frequency(kRun3), hz);
    EXPECT_EQ(Frequency(kWater3), hz);
    EXPECT_EQ(Volume(kRun3), SfxLoopVolume(200 * 256 / 4096));
    EXPECT_EQ(Volume(kWater3), Volume(kRun3));
    // The land runner leaves the water runner's loop alone and the other way round.
    land.type = 0;
    UpdateRacerSounds();
    EXPECT_FALSE(Looping(kRun3));
    EXPECT_TRUE(Looping(kWater3));
    water.type = 0;
    UpdateRacerSounds();
    EXPECT_FALSE(Looping(kWater3));
}

TEST_F(RacerSoundsTest, OnlyHumanRacersAreHeardAndTheFlightStopsWhenNoneFlies) {
    // A computer racer of character 4 next to the camera is never heard.
    Racer(0, 0, 10);
    Racer(2, 4, 10).forwardSpeed = 0x20000;
    UpdateRacerSounds();
    EXPECT_FALSE(Looping(kEngine));

    Player& flyer = Racer(0, 1, 10);
    flyer.animSequence = 13;
    UpdateRacerSounds();
    ASSERT_TRUE(Looping(kFly));
    EXPECT_EQ(Frequency(kFly), SfxLoopFrequency(56));
    // Landed: the next frame's mix stops it; StopFlySound stops it as soon as nobody flies.
    flyer.animSequence = 0;
    Backend().AdvanceClock(50); // the loop has moved on from its start
    StopFlySound();
    EXPECT_FALSE(Looping(kFly));

    // In a network race only the local racer is heard, from its own camera.
    GameMode = MODE_MULTIPLAYER, NetworkGame = 1, NetPlayerSlot = 1, PLAYERCOUNT = 2;
    Racer(0, 4, 10).forwardSpeed = 0x20000;
    UpdateRacerSounds();
    EXPECT_FALSE(Looping(kEngine));
    Racer(1, 4, 10).forwardSpeed = 0x20000;
    UpdateRacerSounds();
    EXPECT_TRUE(Looping(kEngine));
    NetworkGame = 0, NetPlayerSlot = 0;
}
