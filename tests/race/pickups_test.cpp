// Rings on the course: touched and collected, pulled from afar by an invincible racer, flown in,
// and back after three seconds.
#include <gtest/gtest.h>

#include "race/object_state.h"
#include "race/particle_state.h"
#include "race/pickups.h"
#include "race/race_state.h"
#include "race/scenery.h"
#include "tests/race/course_objects_fixture.h"

namespace {

class Rings : public CourseObjectsTest {
  protected:
    TrackRing& Ring(int32_t x, int32_t height, int32_t z) {
        // The reference points into the table itself, so a test sees what CheckPickups later
        // writes to the ring's state; 0 means ready to be taken.
        TrackRing& r = TrackRings[TRACKRINGCOUNT++];
        r = {x, height, z, 0};
        return r;
    }
};

// Offsets are ring minus racer. x and z accept -50 to 49 and height -100 to 99, so 49 is taken and
// 50 is not, while -50 is taken and -51 is not.
TEST_F(Rings, TheTouchBoxIsHalfOpen) {
    struct Case {
        int32_t dx, dh, dz;
        bool taken;
    } cases[] = {
        {0, 0, 0, true},    {49, 99, 49, true}, {-50, -100, -50, true}, {50, 0, 0, false},
        {0, 100, 0, false}, {0, 0, 50, false},  {-51, 0, 0, false},     {0, -101, 0, false},
    };
    RACERCOUNT = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dh << " " << c.dz);
        // Each case reuses slot 0, so a ring left at state 90 by the case before cannot affect
        // this one.
        TRACKRINGCOUNT = 0;
        TrackRing& ring = Ring(1000 + c.dx, 200 + c.dh, 3000 + c.dz);
        Player& r = Racer(0, 1000, 200, 3000);
        CheckPickups();
        EXPECT_EQ(r.rings, c.taken ? 1 : 0);
        EXPECT_EQ(ring.state, c.taken ? 90 : 0);
        EXPECT_EQ(r.sound, c.taken ? 29 : -1);
        if (c.taken) {
            EXPECT_EQ(r.flash, 0x30001);
            // Sparkles use 1/256 units with y pointing down: for the second case, height 299
            // becomes -76544.
            EXPECT_EQ(SparkleRequests[0].x, ring.x * 256);
            EXPECT_EQ(SparkleRequests[0].y, -ring.y * 256);
        }
    }
}

TEST_F(Rings, TheLowerRacerIndexTakesARingTouchedByTwo) {
    RACERCOUNT = 2;
    Ring(0, 100, 0);
    // Racer 1 stands exactly on the ring and racer 0 is 10 units off, so choosing the nearest
    // racer would fail here.
    Racer(0, 10, 100, 0);
    Racer(1, 0, 100, 0);
    CheckPickups();
    EXPECT_EQ(Players[0].rings, 1);
    EXPECT_EQ(Players[1].rings, 0);
}

TEST_F(Rings, ACollectedRingComesBackAfterNinetyFramesWithASparkle) {
    TrackRing& ring = Ring(0, 100, 0);
    Player& r = Racer(0, 0, 100, 0);
    CheckPickups();
    r.x = 5000 * 4096; // gone from the ring
    int frames = 0;
    while (ring.state != 0 && frames < 200) {
        // Cleared before every step, so the sparkle checked below must come from the very frame
        // that brought the ring back.
        SparkleRequests[2] = {};
        CheckPickups();
        ++frames;
    }
    EXPECT_EQ(frames, 90);
    EXPECT_EQ(SparkleRequests[2].x, 0);
    EXPECT_EQ(SparkleRequests[2].y, -100 * 256);
}

TEST_F(Rings, AnInvinciblePlayerPullsRingsThatCountWhenTheyArrive) {
    Player& r = Racer(0, 0, 100, 0);
    r.shield = 200;
    // Far outside the touch box on all three axes, so only the pull can take it.
    TrackRing& ring = Ring(400, 300, -450);
    CheckPickups();
    EXPECT_EQ(ring.state, 90);
    EXPECT_EQ(r.rings, 0); // not yet
    EXPECT_EQ(r.shield, 199);
    const PickupEffectRecord& e = PickupEffects[0];
    EXPECT_EQ(e.life, 300);
    EXPECT_EQ(e.x, 400 * 256);
    EXPECT_EQ(RaceCounters[PICKUPSLOT], 1);
    int frames = 0;
    while (e.life > 0 && frames < 300) {
        UpdatePickupEffects();
        ++frames;
    }
    EXPECT_EQ(r.rings, 1);
    // Ending well short of the starting life of 300 shows the flight ended by arrival.
    EXPECT_LT(frames, 100);
    EXPECT_EQ(r.sound, 29);
    EXPECT_NE(SparkleRequests[1].x, 0);
}

TEST_F(Rings, APulledRingIsLostWhenTheInvincibilityRunsOut) {
    Player& r = Racer(0, 0, 100, 0);
    // CheckPickups still pulls the ring but uses up this last frame, so the flight step finds no
    // shield left.
    r.shield = 1;
    Ring(400, 100, 0);
    CheckPickups();
    ASSERT_EQ(PickupEffects[0].life, 300);
    UpdatePickupEffects();
    EXPECT_EQ(PickupEffects[0].life, 0);
    EXPECT_EQ(r.rings, 0);
}

TEST_F(Rings, InAMultiplayerRaceAPulledRingCountsTheRacersPosition) {
    GameMode = MODE_MULTIPLAYER;
    RACERCOUNT = 2;
    // Racer 0 is kept far away, leaving racer 1 to receive the ring; position 4 makes it worth
    // four.
    Racer(0, 5000, 100, 0);
    Player& r = Racer(1, 0, 100, 0);
    r.position = 4;
    r.shield = 100;
    Ring(0, 100, 100);
    CheckPickups();
    for (int f = 0; f < 100; ++f) UpdatePickupEffects();
    EXPECT_EQ(r.rings, 4);
}

TEST_F(Rings, TheFactoryDispenserDeliversToRacerZeroWithoutAShield) {
    // Racer 0 stands at the dispenser; its rings arrive although it has no shield.
    Course = COURSE_FACTORY;
    GameMode = MODE_GRANDPRIX;
    RACERCOUNT = 1;
    Player& r = Racer(0, 7309, 944, -3829);
    r.y = -944 * 4096;
    RaceCounters[CYCLE5] = 0;
    FactoryLogic(0);
    ASSERT_EQ(PickupEffects[0].life, 300);
    EXPECT_EQ(PickupEffects[0].target, 0);
    for (int f = 0; f < 120; ++f) UpdatePickupEffects();
    EXPECT_EQ(r.rings, 1);
}

TEST_F(Rings, FlyingRingSlotsAreTakenInTurnAndWrap) {
    RaceCounters[PICKUPSLOT] = 31;
    StartPickupEffect(0, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(PickupEffects[31].life, 300);
    EXPECT_EQ(RaceCounters[PICKUPSLOT], 0);
    // An index past the table restarts at slot 0 and leaves 1; wrapping 77 modulo 32 would leave
    // 14.
    RaceCounters[PICKUPSLOT] = 77; // never past the table
    StartPickupEffect(0, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(RaceCounters[PICKUPSLOT], 1);
}

} // namespace
