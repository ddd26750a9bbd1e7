#include <gtest/gtest.h>

#include "core/settings_state.h"
#include "race/fixed.h"
#include "race/movement.h"
#include "race/physics.h"
#include "race/race_state.h"
#include "race/terrain.h"
#include "shell/shell_state.h"
#include "tests/support/race_harness.h"

using testing_support::PlaceRacer;
using testing_support::TerrainBuilder;

namespace {

[[maybe_unused]] constexpr int32_t U = 4096;

class PadMovement : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::ResetRaceForTest();
        tb.AddFlatFloor(-500, -500, 500, 500, -10, -10, 0);
        tb.Install();
    }
    // A racer standing on the level floor.
    Player& Stand(int character, int32_t heading = 0) {
        Player& r = PlaceRacer(0, character, 0, -10, 0, heading);
        r.normalY = -4096;
        r.onFloor = 1;
        return r;
    }
    TerrainBuilder tb{-1024, -1024, 64, 64};
};

TEST_F(PadMovement, JumpImpulseOnLevelAndSlopedFloors) {
    struct Case {
        const char* what;
        int16_t nx, ny, nz;
        int32_t vz;   // velocity before the jump
        int32_t runZ; // motion of the previous frame along z
        int32_t wantVx, wantVz, wantVy;
    } cases[] = {
        // Standing still or on a level floor: straight up, -24 << 12 for character 0.
        {"standing", 0, -3784, 1567, 0, 0, 0, 0, -98304},
        {"level", 0, -4096, 0, 0x20000, 0x20000, 0, 0x20000, -98304},
        // n' = (0, -20000, 880), |n'| = 20019: j = (0, -98210, 4321).
        {"slope, no run", 0, -4000, 880, 0x20000, 0, 0, 4321, -98210},
        // Running down the slope adds the jump to the run.
        {"downhill", 0, -4000, 880, 0x20000, 0x20000, 0, 0x20000 + 4321, -98210},
        // Running up it mirrors the run at the floor: 32 x (880 x 880 / 2048 - 4096).
        {"uphill", 0, -4000, 880, -0x20000, -0x20000, 0, 32 * (378 - 4096), -98210},
    };
    for (const Case& c : cases) {
        Player& r = Stand(0);
        r.normalX = c.nx;
        r.normalY = c.ny;
        r.normalZ = c.nz;
        r.vz = c.vz;
        OldPrevX = 0;
        OldPrevZ = 0;
        r.prevX = 0;
        r.prevZ = c.runZ;
        EXPECT_EQ(JumpImpulse(&r, 24), c.wantVy) << c.what;
        EXPECT_EQ(r.vx, c.wantVx) << c.what;
        EXPECT_EQ(r.vz, c.wantVz) << c.what;
    }
}

TEST_F(PadMovement, JumpLaunchAndRelease) {
    Player& r = Stand(0);
    MovePlayerRacer(&r, 0x0020);
    EXPECT_EQ(r.jumpButton, 1);
    EXPECT_EQ(r.jumping, 1);
    EXPECT_EQ(r.motionState, 2);
    EXPECT_EQ(r.onGround, 0);
    EXPECT_EQ(r.sound, 7);
    EXPECT_EQ(r.vy, -98304 + 0x2000); // gravity already added
    EXPECT_EQ(ShieldBouncePhase, 384);
    MovePlayerRacer(&r, 0x0020);
    EXPECT_EQ(r.jumpButton, -1); // held
    // Letting go while rising at -0x20000 keeps (-0x20000 + 0x6000) / 2.
    r.vy = -0x20000;
    MovePlayerRacer(&r, 0);
    EXPECT_EQ(r.vy, -0xD000);
    EXPECT_EQ(r.jumping, 0);
    // A slower rise is only halved, toward zero.
    r.jumping = 1;
    r.vy = -51201; // just below the cut-off
    MovePlayerRacer(&r, 0);
    EXPECT_EQ(r.vy, (-51201 + 0x6000) / 2);
    r.jumping = 1;
    r.vy = -3;
    MovePlayerRacer(&r, 0);
    EXPECT_EQ(r.vy, -1);
}

TEST_F(PadMovement, HoldingJumpThroughALandingJumpsAgain) {
    Player& r = Stand(0);
    MovePlayerRacer(&r, 0x0200);
    ASSERT_EQ(r.jumping, 1);
    int frames = 0;
    do {
        MovePlayerRacer(&r, 0x0200);
        StepRacerPhysics(&r);
        ++frames;
    } while (!r.onGround && frames < 100);
    ASSERT_LT(frames, 100);
    // Held from the ground it stays -1: no second jump from the held button alone...
    r.sound = -1;
    MovePlayerRacer(&r, 0x0200);
    EXPECT_EQ(r.jumpButton, -1);
    EXPECT_EQ(r.onGround, 1);
    EXPECT_EQ(r.sound, -1);
    // ...but a press made in the air (2) becomes a jump on landing.
    r.onGround = 0;
    r.jumpButton = 0;
    r.motionState = 1;
    MovePlayerRacer(&r, 0x0200);
    EXPECT_EQ(r.jumpButton, 2);
    r.onGround = 1;
    r.motionState = 0;
    MovePlayerRacer(&r, 0x0200);
    EXPECT_EQ(r.jumpButton, 1);
    EXPECT_EQ(r.jumping, 1);
}

TEST_F(PadMovement, CharactersWithoutJumpPowerStayOnTheGround) {
    for (int c : {3, 4, 6, 8}) {
        Player& r = Stand(c);
        for (int i = 0; i < 10; ++i) {
            MovePlayerRacer(&r, 0x0620);
            StepRacerPhysics(&r);
            if (c != 6) {
                EXPECT_EQ(r.onGround, 1) << c;
            }
        }
        EXPECT_EQ(r.jumping, 0) << c;
        EXPECT_NE(r.sound, 7) << c;
    }
}

TEST_F(PadMovement, SpinDashReleaseSpeedFollowsItsFormula) {
    struct Case {
        int character, presses;
        int32_t heading;
    } cases[] = {{0, 4, 0}, {0, 1, 0}, {1, 4, 1024}, {2, 2, 512}};
    for (const Case& c : cases) {
        Player& r = Stand(c.character, c.heading);
        MovePlayerRacer(&r, PAD_DOWN);
        ASSERT_EQ(r.dashCharge, 2) << c.character;
        for (int i = 0; i < c.presses; ++i) {
            MovePlayerRacer(&r, PAD_DOWN | PAD_ACCELERATE);
            EXPECT_EQ(r.sound, 8);
            MovePlayerRacer(&r, PAD_DOWN);
        }
        EXPECT_EQ(r.dashCharge, 2 + c.presses);
        EXPECT_EQ(r.x, 0); // crouched: no horizontal movement
        int32_t dash = CharacterStats[c.character][STAT_DASH];
        int64_t level = c.presses;
        int32_t vx = static_cast<int32_t>((int64_t{Sin(c.heading)} * (dash >> 12) * level) >> 4);
        int32_t vz = static_cast<int32_t>((int64_t{Cos(c.heading)} * (dash >> 12) * level) >> 4);
        MovePlayerRacer(&r, 0);
        EXPECT_EQ(r.sound, 9);
        EXPECT_EQ(r.dashCharge, 1);
        // The released velocity, then one frame of drag at the frame's top speed (the dash speed).
        int64_t s = Sin4(c.heading), co = Cos4(c.heading);
        int64_t forward = (vx * s + vz * co) / 4096 - 2 * CharacterStats[c.character][STAT_DRAG];
        EXPECT_EQ(r.forwardSpeed, forward) << c.character << " " << c.presses;
    }
    // Level 6 for character 0 facing +z: 16383 x 54 x 4 >> 4 = 221170, a little under the column.
    EXPECT_EQ((int64_t{16383} * (221184 >> 12) * 4) >> 4, 221170);
}

TEST_F(PadMovement, ChargeIsDroppedBeforeTheStart) {
    Countdown = 50;
    Player& r = Stand(0);
    MovePlayerRacer(&r, PAD_DOWN);
    MovePlayerRacer(&r, PAD_DOWN | PAD_ACCELERATE);
    ASSERT_EQ(r.dashCharge, 0x83);
    MovePlayerRacer(&r, 0);
    EXPECT_EQ(r.dashCharge, 0);
    EXPECT_EQ(r.vx, 0);
    EXPECT_EQ(r.vz, 0);
    // Accelerating does nothing either.
    MovePlayerRacer(&r, PAD_ACCELERATE);
    EXPECT_EQ(r.forwardSpeed, 0);
    EXPECT_EQ(r.skid, 0);
    // A crouch that was never charged stands up.
    Countdown = 0;
    MovePlayerRacer(&r, PAD_DOWN);
    MovePlayerRacer(&r, 0);
    EXPECT_EQ(r.dashCharge, 0);
    EXPECT_NE(r.sound, 9);
}

TEST_F(PadMovement, RunningDownHeldRollsAfterFiveFrames) {
    Player& r = Stand(0);
    r.vz = 0x10000;
    r.forwardSpeed = 0x10000;
    int16_t seen[6];
    for (int i = 0; i < 6; ++i) {
        MovePlayerRacer(&r, PAD_DOWN);
        seen[i] = r.dashCharge;
    }
    EXPECT_EQ(seen[0], -1);
    EXPECT_EQ(seen[3], -4);
    EXPECT_EQ(seen[4], 1);
    EXPECT_EQ(seen[5], 1);
}

TEST_F(PadMovement, WeatherGripFactors) {
    struct Case {
        int32_t weather, onIce, character, course, gameMode, subMode;
        int32_t grip;
    } cases[] = {
        {0, 0, 0, 1, 0, 0, 4608},         {1, 0, 0, 1, 0, 0, 4608 * 5 / 6}, {2, 0, 0, 1, 0, 0, 4608 * 4 / 6},
        {2, 1, 0, 1, 0, 0, 4608 * 3 / 6}, {1, 0, 4, 1, 0, 0, 3072}, // characters 4..7 keep their grip
        {1, 0, 7, 1, 0, 0, 4096},         {1, 0, 0, 5, 0, 0, 4608}, // no weather grip on course 5
        {1, 0, 0, 1, 2, 0, 4608},                                   // nor in time attack forward
        {1, 0, 0, 1, 2, 2, 4608 * 5 / 6}, {2, 0, 9, 2, 1, 0, 4608 * 4 / 6},
    };
    for (const Case& c : cases) {
        Weather = c.weather;
        Course = c.course;
        GameMode = c.gameMode;
        SubMode = c.subMode;
        Player& r = Stand(c.character);
        r.onIce = c.onIce;
        r.vx = 0x10000; // sliding sideways to the right
        MovePlayerRacer(&r, 0);
        int32_t side = 0x10000 * 4095 / 4096;
        EXPECT_EQ(r.sideSpeed, side - c.grip) << c.weather << " " << c.character << " " << c.course;
    }
}

TEST_F(PadMovement, SpringBoosterAndStopper) {
    struct Case {
        int16_t spring;
        int32_t course, character;
        int32_t vx, vz, vy;
        int16_t sound, anim;
    } cases[] = {
        {static_cast<int16_t>(0x8000 | 10), 1, 0, 100 + 10 * 1000, 200 + 10 * -500, -33330, -1, 16},
        // On the city course the booster picks sound 51 or 52 by the next random word (0xA9FD).
        {static_cast<int16_t>(0x8000 | 10), 2, 0, 100 + 10 * 1000, 200 + 10 * -500, -33330, 52, 16},
        {0x4000 | 20, 2, 0, 0, 0, -66660, 50, 16},
        {0x4000 | 20, 1, 0, 0, 0, -66660, -1, 16},
        {30, 3, 3, 100, 200, -99990, 50, 0}, // character 3 keeps its animation
    };
    for (const Case& c : cases) {
        Course = c.course;
        RandomWordCursor = RandomTable;
        tb.floors[0].spring = c.spring;
        tb.Install();
        Player& r = Stand(c.character);
        r.normalX = 1000;
        r.normalZ = -500;
        r.vx = 100;
        r.vz = 200;
        ASSERT_EQ(SpringFloor(&r), 1);
        EXPECT_EQ(r.vx, c.vx);
        EXPECT_EQ(r.vz, c.vz);
        EXPECT_EQ(r.vy, c.vy);
        EXPECT_EQ(r.sound, c.sound) << c.spring;
        EXPECT_EQ(r.animSequence, c.anim);
        EXPECT_EQ(r.motionState, 1);
        EXPECT_EQ(r.onGround, 0);
    }
    // The factory spring sound waits for its delay.
    EXPECT_EQ(SpringSoundDelay, 5);
    Player& r = Stand(0);
    SpringFloor(&r);
    EXPECT_EQ(r.sound, -1);
    // No spring, off the floor or in the air: nothing.
    tb.floors[0].spring = 0;
    tb.Install();
    EXPECT_EQ(SpringFloor(&Stand(0)), 0);
    tb.floors[0].spring = 10;
    tb.Install();
    Player& air = Stand(0);
    air.onGround = 0;
    EXPECT_EQ(SpringFloor(&air), 0);
}

TEST_F(PadMovement, WaterSlowsAFastRacerGradually) {
    Player& r = Stand(0);
    r.sinkDepth = 0x60000; // fully under: the underwater top speed 98304
    r.vz = 0x30000;
    MovePlayerRacer(&r, PAD_ACCELERATE);
    int32_t forward = 0x30000 * 4095 / 4096 - 2 * 1024 - 0x1000;
    EXPECT_EQ(r.forwardSpeed, forward);
    // Half sunk: half the underwater top speed, and accelerating stops there.
    Player& s = Stand(0);
    s.sinkDepth = 0x10000;
    for (int i = 0; i < 100; ++i) MovePlayerRacer(&s, PAD_ACCELERATE);
    EXPECT_LE(s.forwardSpeed, 98304 / 2 + 5376);
    EXPECT_GE(s.forwardSpeed, 98304 / 2 - 5376);
}

TEST_F(PadMovement, TopSpeedRingsAndCatchUp) {
    struct Case {
        int32_t gameMode, catchUp, position, rings;
        int32_t top;
    } cases[] = {
        {0, 0, 1, 0, 208896},  {0, 0, 1, 500, 208896 + 500 * 208896 / 1000},
        {1, 1, 2, 0, 0x3C000}, // 5/4 of the top speed, at most 0x3C000
        {1, 1, 1, 0, 208896},  {1, 0, 3, 0, 208896},
    };
    for (const Case& c : cases) {
        GameMode = c.gameMode;
        GameSettings.CatchUp = c.catchUp;
        Player& r = Stand(0);
        r.position = static_cast<int16_t>(c.position);
        r.rings = static_cast<int16_t>(c.rings);
        int32_t last = -1;
        for (int i = 0; i < 300 && r.forwardSpeed != last; ++i) {
            last = r.forwardSpeed;
            MovePlayerRacer(&r, PAD_ACCELERATE);
        }
        // Accelerating stops at the first step past the top, less one frame's drag.
        int32_t accel = 3584 * 3 / 2;
        EXPECT_GE(r.forwardSpeed, std::min(c.top, RACER_SPEED_LIMIT) - 2 * 1024)
            << c.gameMode << " " << c.rings;
        EXPECT_LT(r.forwardSpeed, std::min(c.top, RACER_SPEED_LIMIT) + accel) << c.gameMode << " " << c.rings;
    }
}

TEST_F(PadMovement, ShoulderSteeringAndBraking) {
    Player& r = Stand(0);
    r.vz = 0x20000;
    r.forwardSpeed = 0x20000;
    MovePlayerRacer(&r, PAD_LSHOULDER);
    EXPECT_EQ(r.steer, 0x200);
    EXPECT_EQ(r.heading, 4096 - (0x200 >> 5));
    Player& b = Stand(0);
    b.vz = 0x20000;
    b.forwardSpeed = 0x20000;
    MovePlayerRacer(&b, PAD_LSHOULDER | PAD_RSHOULDER);
    EXPECT_EQ(b.skid, 1);
    EXPECT_EQ(b.forwardSpeed, 0x20000 * 4095 / 4096 - 2048 - 3584 * 3 / 2);
    // Turning left with the pad.
    Player& t = Stand(5);
    t.vz = 0x20000;
    t.forwardSpeed = 0x20000;
    MovePlayerRacer(&t, PAD_LEFT | PAD_ACCELERATE);
    EXPECT_EQ(t.heading, 4096 - 35);
    EXPECT_EQ(t.skid, -1);
    EXPECT_EQ(t.displayHeading, (4096 - 35 / 8 - 1) & 4095); // (-35 >> 3) = -5
}

} // namespace
