// Homing shots: lock-on on a racer ahead, firing for ten rings, the flight to the target and the
// hit; a shot without a target ends.
#include <gtest/gtest.h>

#include "race/homing_shots.h"
#include "race/object_state.h"
#include "race/particles.h"
#include "race/race_state.h"
#include "tests/race/course_objects_fixture.h"

namespace {

class HomingShot : public CourseObjectsTest {
  protected:
    // A character 4 at the origin facing +z (heading 0) and a target `ahead` units in front.
    Player& Shooter(int16_t rings, int32_t ahead = 600) {
        RACERCOUNT = 5;
        for (int i = 1; i < 5; ++i) Racer(i, 40000 + 3000 * i, 0, 40000);
        Racer(1, 0, 35, ahead);
        Player& r = Racer(0, 0, 35, 0, 4);
        r.heading = 0;
        r.rings = rings;
        return r;
    }
};

TEST_F(HomingShot, NineRingsNeverLockOnOrFire) {
    Player& r = Shooter(9);
    for (int f = 0; f < 10; ++f) LaunchHomingShot(&r, PAD_JUMP);
    EXPECT_EQ(r.rings, 9);
    EXPECT_EQ(r.shotCharge, 0);
    for (const HomingShotRecord& s : HomingShots) EXPECT_EQ(s.frames, 0);
}

TEST_F(HomingShot, ALockedTargetAheadShowsAMarkerUntilTheShotIsFired) {
    Player& r = Shooter(25);
    LaunchHomingShot(&r, 0);
    EXPECT_EQ(r.shotCharge, 1);
    EXPECT_EQ(r.specialTimer, 0);
    const RacerParticle& marker = RacerParticles[HOMINGSHOT_FIRSTSLOT];
    EXPECT_EQ(marker.life, 2);
    EXPECT_EQ(marker.z, Players[1].z >> 4);
    LaunchHomingShot(&r, PAD_JUMP);
    EXPECT_EQ(r.rings, 15);
    EXPECT_EQ(r.sound, 14);
    EXPECT_EQ(HomingShots[0].frames, 450);
    EXPECT_EQ(HomingShots[0].target, &Players[1]);
    EXPECT_EQ(HomingShotNext, 1);
    // Ninety frames pass before the next lock-on.
    int frames = 0;
    while (r.specialTimer != 0 && frames < 200) {
        LaunchHomingShot(&r, PAD_JUMP);
        ++frames;
    }
    EXPECT_EQ(frames, 89);
    EXPECT_EQ(r.rings, 15);
}

TEST_F(HomingShot, RacersBehindOrFarAwayAreNotLocked) {
    for (int32_t ahead : {-600, 2000}) {
        Player& r = Shooter(25, ahead);
        LaunchHomingShot(&r, PAD_JUMP);
        EXPECT_EQ(r.rings, 25) << ahead;
    }
}

TEST_F(HomingShot, InAFourPlayerRaceTheThirdAndFourthRacersCanBeTargeted) {
    Player& r = Shooter(25);
    GameMode = MODE_MULTIPLAYER;
    RACERCOUNT = 4;
    Racer(1, 30000, 0, 30000);
    Racer(3, 0, 35, 600);
    LaunchHomingShot(&r, PAD_JUMP);
    EXPECT_EQ(HomingShots[0].target, &Players[3]);
}

TEST_F(HomingShot, TheShotFliesToItsTargetAndKnocksItUp) {
    Player& r = Shooter(25, 900);
    Player& target = Players[1];
    LaunchHomingShot(&r, PAD_JUMP);
    int frames = 0;
    while (HomingShots[0].frames > 0 && frames < 450) {
        UpdateRacerParticles();
        UpdateHomingShots();
        ++frames;
    }
    EXPECT_LT(frames, 120);
    EXPECT_EQ(target.vy, -0x18000);
    EXPECT_EQ(target.motionState, 1);
    EXPECT_EQ(target.onGround, 0);
    EXPECT_EQ(target.sound, 15);
    EXPECT_EQ(target.animSequence, 5);
    EXPECT_EQ(target.flash, 0x30003);
    EXPECT_EQ(RacerParticles[HOMINGSHOT_FIRSTSLOT].life, 0);
    // The shot laid a trail of puffs in the racer particle ring, never in the shots' slots.
    EXPECT_LT(RaceCounters[PARTICLESLOT], 60);
    EXPECT_EQ(RacerParticles[0].gravity, -32);
}

TEST_F(HomingShot, AShotWhoseTargetOutrunsItEndsAfter450Frames) {
    Player& r = Shooter(25);
    Player& target = Players[1];
    LaunchHomingShot(&r, PAD_JUMP);
    int frames = 0;
    while (HomingShots[0].frames > 0 && frames < 600) {
        target.z += 0x100000; // 256 units a frame
        UpdateRacerParticles();
        UpdateHomingShots();
        ++frames;
    }
    EXPECT_EQ(frames, 450);
    EXPECT_EQ(target.sound, -1);
    EXPECT_EQ(RacerParticles[HOMINGSHOT_FIRSTSLOT].life, 0);
}

} // namespace
