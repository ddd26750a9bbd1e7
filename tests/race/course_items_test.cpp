// The items every course carries: tokens, special pick-ups, capsules and the warp, taken through
// their trigger spheres; which of them each mode shows; the warp ride and its trail.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/core_state.h"
#include "race/course_objects.h"
#include "race/object_state.h"
#include "race/objects.h"
#include "race/race_state.h"
#include "race/scenery.h"
#include "shell/shell_state.h"
#include "tests/race/course_objects_fixture.h"

namespace {

// Fixture for the item tests. A hidden item is one whose radius is -1, so IslandItems() also
// serves to bring taken or mode-hidden items back between the rounds of a loop.
class CourseItems : public CourseObjectsTest {
  protected:
    // The island's items, all at the origin's neighbourhood but 1000 units apart.
    void IslandItems() {
        Course = COURSE_ISLAND;
        int32_t x = 0;
        // x grows before each call, so 601 lands at 1000, 500 at 2000, 503 at 3000 and so on; the
        // second loop carries on from 10000. The spacing is far beyond the 128-unit trigger reach,
        // so a racer placed at one item cannot set off its neighbour.
        for (int32_t index : {601, 500, 503, 606, 607, 502, 604, 605, 498}) Object(index, x += 1000, 100, 0);
        for (int32_t index : {547, 543, 541, 542, 545, 549, 548, 544, 546}) Object(index, x += 1000, 100, 0);
    }
    // Returns a reference into VisObj, not a copy: a record fetched before a trigger call shows
    // the radius, pivot and angle as they are after it.
    const VisObjRecord& At(int32_t index) { return VisObj[index]; }
};

// Runs one racer through one item per case. A computer racer leaves tokens and the special item
// standing and silent, yet does open a capsule, though without a sound. The same token raises
// TokenCount or OtherTokenCount depending on the trigger kind.
TEST_F(CourseItems, EachTriggerKindHasItsEffect) {
    IslandItems();
    struct Case {
        int32_t object;
        int32_t kind;
        bool hidden;
        int16_t sound;
        int32_t tokens, otherTokens, emeralds, capsuleTimer;
    } cases[] = {
        {606, TRIGGER_PLAYER, true, 27, 1, 0, 0, 0},     {606, TRIGGER_OTHERPLAYER, true, 27, 0, 1, 0, 0},
        {606, TRIGGER_COMPUTER, false, -1, 0, 0, 0, 0},  {498, TRIGGER_PLAYER, true, 28, 0, 0, 1, 0},
        {498, TRIGGER_COMPUTER, false, -1, 0, 0, 0, 0},  {601, TRIGGER_PLAYER, false, 26, 0, 0, 0, 90},
        {500, TRIGGER_COMPUTER, false, -1, 0, 0, 0, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "object " << c.object << " kind " << c.kind);
        IslandItems();
        TokenCount = OtherTokenCount = EmeraldFlags = 0;
        // Cleared for each case because both hits on 606 ask for a sparkle at the same place; a
        // leftover request would satisfy the second check.
        SparkleRequests[3] = {};
        const VisObjRecord& o = At(c.object);
        // Off centre on purpose: offsets of 60, 20 and -60 give a distance of about 87, inside the
        // sphere of 128.
        Player& r = Racer(0, o.pivotX + 60, o.pivotY + 20, o.pivotZ - 60);
        RacerTriggers(TriggerLists[0], &r, c.kind);
        EXPECT_EQ(o.radius == -1, c.hidden);
        EXPECT_EQ(r.sound, c.sound);
        EXPECT_EQ(TokenCount, c.tokens);
        EXPECT_EQ(OtherTokenCount, c.otherTokens);
        EXPECT_EQ(EmeraldFlags, c.emeralds);
        EXPECT_EQ(r.capsuleTimer, c.capsuleTimer);
        if (c.hidden) {
            EXPECT_EQ(r.flash, 0x30001);
            // The sparkle for 498 sits 50 units above its pivot, the one for a token right on it.
            // Requests are in 256ths of a unit with y negated, so a pivot at height 100 with the
            // lift gives -(100 + 50) * 256 = -38400.
            const int32_t lift = c.object == 498 ? 50 : 0;
            EXPECT_EQ(SparkleRequests[3].x, o.pivotX * 256);
            EXPECT_EQ(SparkleRequests[3].y, -(o.pivotY + lift) * 256);
        }
        if (c.capsuleTimer) {
            // Slot 0 belongs to 601 and slot 1 to 500. Each slot is used by a single case, so the
            // 256 cannot be left over from an earlier one.
            EXPECT_EQ(CourseObjects.CapsuleSpin[c.object == 601 ? 0 : 1], 256);
        }
    }
}

TEST_F(CourseItems, TriggerSpheresReachOneHundredAndTwentyEightUnitsAndTheWarpIsFlat) {
    IslandItems();
    const VisObjRecord& token = At(606);
    // Inside at 127 units, outside at 128, in three dimensions.
    EXPECT_EQ(FindTrigger(TriggerLists[0], token.pivotX, token.pivotY + 127, token.pivotZ), TRIGGER_TOKEN);
    EXPECT_EQ(FindTrigger(TriggerLists[0], token.pivotX, token.pivotY + 128, token.pivotZ), 0);
    // The warp is tested in the ground plane only.
    const VisObjRecord& warp = At(503);
    EXPECT_EQ(FindTrigger(TriggerLists[0], warp.pivotX + 100, warp.pivotY + 5000, warp.pivotZ), TRIGGER_WARP);
    // FindTrigger returns the kind of trigger and leaves the number of the object it found in
    // TriggerObject.
    EXPECT_EQ(TriggerObject, 503);
    // A hidden object triggers nothing.
    VisObj[503].radius = -1;
    EXPECT_EQ(FindTrigger(TriggerLists[0], warp.pivotX, warp.pivotY, warp.pivotZ), 0);
}

TEST_F(CourseItems, TheFifthTokenPlaysItsFanfareInsteadOfTheTokenSound) {
    IslandItems();
    Player& r = Players[0];
    int n = 0;
    // Nothing is reset between rounds, since the count has to build from 1 to 5 on the same racer.
    // Each token is visited once because taking it hides it.
    for (int32_t index : {606, 607, 502, 604, 605}) {
        const VisObjRecord& o = At(index);
        Racer(0, o.pivotX, o.pivotY, o.pivotZ);
        RacerTriggers(TriggerLists[0], &r, TRIGGER_PLAYER);
        ++n;
        EXPECT_EQ(TokenCount, n);
        EXPECT_EQ(r.sound, n < 5 ? 27 : -1) << "token " << n;
    }
}

TEST_F(CourseItems, ACapsuleDoesNothingMoreWhileTheLastPrizeIsStillShowing) {
    IslandItems();
    const VisObjRecord& o = At(601);
    Player& r = Racer(0, o.pivotX, o.pivotY, o.pivotZ);
    // Any value other than 0 and 90 would do: 40 shows both that the timer is not restarted at 90
    // and that it is not cleared.
    r.capsuleTimer = 40;
    RacerTriggers(TriggerLists[0], &r, TRIGGER_PLAYER);
    EXPECT_EQ(r.capsuleTimer, 40);
    EXPECT_EQ(CourseObjects.CapsuleSpin[0], 0);
}

// The grid lies on a capsule on some courses: during the countdown it is taken only from the
// point where the random cursors restart, by human and computer racers alike.
TEST_F(CourseItems, ACapsuleIsTakenDuringTheCountdownOnlyFromTheRestartPoint) {
    for (int32_t kind : {TRIGGER_PLAYER, TRIGGER_COMPUTER})
        for (int32_t countdown : {210, 80, 61, 60, 1, 0}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " countdown " << countdown);
            IslandItems();
            // Placing the items does not touch the spin, so it is set for each round; 64 then
            // means the capsule was left alone and 256 that it was hit.
            CourseObjects.CapsuleSpin[0] = 64;
            const VisObjRecord& o = At(601);
            Player& r = Racer(0, o.pivotX, o.pivotY, o.pivotZ);
            Countdown = countdown;
            RacerTriggers(TriggerLists[0], &r, kind);
            const bool taken = countdown <= 60;
            EXPECT_EQ(r.capsuleTimer, taken ? 90 : 0);
            EXPECT_EQ(CourseObjects.CapsuleSpin[0], taken ? 256 : 64);
        }
    Countdown = 0;
}

class WarpRide : public CourseItems {
  protected:
    // WarpSplinePoints points straight into this vector, so it must live as long as the ride.
    // Growing it could move the data and would require setting the pointer again.
    std::vector<TrackPoint> path;
    void SetUp() override {
        CourseItems::SetUp();
        IslandItems();
        // Each step 10 units along x and 20 along z; the stored heading word is 6143 - heading.
        for (int i = 0; i < 150; ++i) path.push_back({10, 20, 6143 - 1000});
        WarpSplinePoints = path.data();
        WARPSPLINEPOINTCOUNT = static_cast<int32_t>(path.size());
    }
    // Racer 0 enters the warp with `rings` and rides until the ride ends; returns the frames ridden.
    int Ride(int16_t rings) {
        const VisObjRecord& w = At(503);
        Player& r = Racer(0, w.pivotX, w.pivotY, w.pivotZ);
        r.rings = rings;
        RacerTriggers(TriggerLists[0], &r, TRIGGER_PLAYER);
        // Three units of length per ring, capped at 150: 10 rings give 30, while 70 rings would
        // give 210 and are cut to 150.
        EXPECT_EQ(r.warpLength, std::min(3 * rings, 150));
        // Starts at 1 because the call that enters the warp already rides the first point.
        int frames = 1;
        // The longest ride takes 50 frames, so the limit of 400 only keeps a ride that fails to
        // end from hanging the test.
        while (r.warping != 0 && frames < 400) {
            RacerTriggers(TriggerLists[0], &r, TRIGGER_PLAYER);
            ++frames;
        }
        return frames;
    }
};

TEST_F(WarpRide, TheRideCostsRingsAndRidesThreeFramesARingUpToFifty) {
    struct Case {
        int16_t rings;
        int16_t ringsLeft, length;
        // Each frame uses up three units of length, so the points ridden are length / 3. At most
        // 50 rings are paid, which leaves 20 of 70. With one ring the entering call is the whole
        // ride.
        int points;
    } cases[] = {{70, 20, 150, 50}, {10, 0, 30, 10}, {1, 0, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rings << " rings");
        const int32_t startX = At(503).pivotX;
        const int frames = Ride(c.rings);
        const Player& r = Players[0];
        EXPECT_EQ(r.rings, c.ringsLeft);
        EXPECT_EQ(r.warpLength, c.length);
        EXPECT_EQ(frames, c.points);
        // Racer positions are in 4096ths of a unit. From x 3000, 50 points of 10 units end at 3500
        // * 4096.
        EXPECT_EQ(r.x, (startX + 10 * c.points) * 4096);
        EXPECT_EQ(r.heading, 1000);
        // The ride ends with the racer moving along its heading.
        EXPECT_EQ(r.vx, SinTable[1000] * 8);
        // A full turn is 4096 steps, so adding 1024, a quarter turn, reads the cosine from the
        // sine table.
        EXPECT_EQ(r.vz, SinTable[1000 + 1024] * 8);
        EXPECT_EQ(r.flash, 0x30005);
    }
}

TEST_F(WarpRide, WithoutRingsOrOffTheGroundTheWarpDoesNotTakeTheRacer) {
    const VisObjRecord& w = At(503);
    Player& r = Racer(0, w.pivotX, w.pivotY, w.pivotZ);
    RacerTriggers(TriggerLists[0], &r, TRIGGER_PLAYER);
    EXPECT_EQ(r.warping, 0);
    // With rings in hand, being off the ground is the only thing left to keep the racer out.
    r.rings = 5;
    r.onGround = 0;
    RacerTriggers(TriggerLists[0], &r, TRIGGER_PLAYER);
    EXPECT_EQ(r.warping, 0);
    // On the factory only layer 0 reaches the warp.
    Course = COURSE_FACTORY;
    // The factory's warp is 780, put where the island's stands so the racer need not move; its
    // triggers are in list 2.
    Object(780, w.pivotX, w.pivotY, w.pivotZ);
    r.onGround = 1;
    r.layer = 2;
    RacerTriggers(TriggerLists[2], &r, TRIGGER_PLAYER);
    EXPECT_EQ(r.warping, 0);
    // Changing nothing but the layer lets the ride start, which proves the layer was what refused
    // the call before.
    r.layer = 0;
    RacerTriggers(TriggerLists[2], &r, TRIGGER_PLAYER);
    EXPECT_NE(r.warping, 0);
}

TEST_F(WarpRide, TheTrailHoldsSixteenPointsNewestFirstAndFadesAfterTheRide) {
    const VisObjRecord& w = At(503);
    Player& r = Racer(0, w.pivotX, w.pivotY, w.pivotZ);
    // 60 rings buy the full 50 points, more than enough to fill the trail and show that its count
    // stops growing at 15.
    r.rings = 60;
    RacerTriggers(TriggerLists[0], &r, TRIGGER_PLAYER);
    int maxCount = 0;
    while (r.warping != 0) {
        RacerTriggers(TriggerLists[0], &r, TRIGGER_PLAYER);
        maxCount = std::max<int>(maxCount, r.trailCount);
        EXPECT_EQ(TrailPoints[0][0].x, r.x >> 12);
        EXPECT_EQ(TrailPoints[0][0].z, r.z >> 12);
    }
    EXPECT_EQ(maxCount, 15);
    // Successive entries lie one step of the path apart.
    EXPECT_EQ(TrailPoints[0][0].x - TrailPoints[0][1].x, 10);
    EXPECT_EQ(r.warpTrail, 15);
    int frames = 0;
    // The fade runs inside RacerTriggers, so the calls must go on after the ride. By then the
    // racer is 500 units along x and 1000 along z from the warp, out of its reach, and cannot
    // enter again.
    while (r.warpTrail != 0 && frames < 20) {
        RacerTriggers(TriggerLists[0], &r, TRIGGER_PLAYER);
        ++frames;
    }
    EXPECT_EQ(frames, 5); // three points a frame
}

TEST_F(WarpRide, APathShorterThanTheRideEndsTheRideAtItsEnd) {
    // Shrinking a vector does not move its data, so WarpSplinePoints stays valid and only the
    // count has to follow.
    path.resize(20);
    WARPSPLINEPOINTCOUNT = 20;
    const int32_t startX = At(503).pivotX;
    const int frames = Ride(50);
    // 50 rings ask for 50 points but the path has 20: twenty frames ride them, and one more finds
    // the path used up and ends the ride.
    EXPECT_EQ(frames, 21);
    EXPECT_EQ(Players[0].x, (startX + 10 * 20) * 4096);
    EXPECT_EQ(Players[0].warping, 0);
}

TEST_F(CourseItems, EachModeShowsItsItems) {
    struct Case {
        int32_t mode;
        bool tokens, specials, capsules;
    } cases[] = {{0, true, true, true}, {1, false, false, true}, {2, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        // Undoes the hiding of the previous mode, so each mode starts with all items visible.
        IslandItems();
        GameMode = c.mode;
        PlaceCourseItems();
        EXPECT_EQ(At(606).radius != -1, c.tokens);
        EXPECT_EQ(At(498).radius != -1, c.specials);
        EXPECT_EQ(At(601).radius != -1, c.capsules);
        EXPECT_EQ(At(503).radius, 100);
        for (int32_t b : {547, 543, 541, 542, 545, 549, 548, 544, 546}) EXPECT_EQ(At(b).radius, -1);
    }
}

TEST_F(CourseItems, TheGrandPrixHidesTokensOnceTheHiddenCharacterIsWonAndOwnedEmeralds) {
    IslandItems();
    // The two records act on different items: this one hides all five tokens, the emerald's hides
    // 498. Capsules depend on neither.
    ProgressRecord.CharacterStatus[5] = 2;
    ProgressRecord.EmeraldStatus[0] = 2;
    PlaceCourseItems();
    for (int32_t t : {606, 607, 502, 604, 605}) EXPECT_EQ(At(t).radius, -1);
    EXPECT_EQ(At(498).radius, -1);
    EXPECT_EQ(At(601).radius, 100);
}

TEST_F(CourseItems, ACourseWithoutTheItemNumbersSetsUpWithoutTouchingAnything) {
    // A course of 100 objects: none of the fixed item numbers exist.
    for (int32_t i = 0; i < 100; ++i) Object(i, i, 0, 0);
    VisObj[500].radius = 77; // past the course: must stay untouched
    // All five courses are set up in turn over the same objects, so a stray write by any one of
    // them shows in the checks at the end.
    for (int32_t c = 1; c <= 5; ++c) {
        Course = c;
        SetupCourseObjects();
        for (int f = 0; f < 5; ++f) {
            UpdateCourseObjects();
            AnimateCourseObjects();
        }
    }
    EXPECT_EQ(VisObj[500].radius, 77);
    for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(VisObj[i].radius, 100);
    EXPECT_EQ(AnimPolyCount, 0);
}

TEST_F(CourseItems, ItemShadowsLieUnderTheItemsInListOrder) {
    Course = COURSE_FACTORY;
    // The objects are placed in a different order from the item list, so a shadow assigned by
    // order of placement would lie under the wrong item.
    int32_t x = 0;
    for (int32_t index : {778, 979, 980, 780, 779, 981, 982, 983, 984, 777, 781})
        Object(index, x += 1000, 200, 0);
    PlaceCourseItems();
    // [5] is 777 (listed first on the factory), [6] 781, [7..9] the capsules; half-sides 40 and 45.
    EXPECT_NEAR(ItemQuads[5].corner[1][0] - ItemQuads[5].corner[0][0], 80, 2);
    EXPECT_EQ((ItemQuads[5].corner[0][0] + ItemQuads[5].corner[1][0]) / 2, At(777).pivotX);
    EXPECT_EQ((ItemQuads[6].corner[0][0] + ItemQuads[6].corner[1][0]) / 2, At(781).pivotX);
    EXPECT_NEAR(ItemQuads[7].corner[1][0] - ItemQuads[7].corner[0][0], 90, 2);
    EXPECT_EQ((ItemQuads[9].corner[0][0] + ItemQuads[9].corner[1][0]) / 2, At(980).pivotX);
    EXPECT_EQ(ItemQuads[0].corner[0][1], 0); // no floor: on the ground plane
}

TEST_F(CourseItems, PhasesSpinTheItemsAndBobTheWarp) {
    IslandItems();
    SetupCourseObjects();
    // Read before the first animation call, because the bob overwrites pivotY and only
    // WarpBaseHeight keeps the resting height.
    const int32_t base = At(503).pivotY;
    EXPECT_EQ(CourseObjects.WarpBaseHeight, base);
    for (int f = 0; f < 8; ++f) AnimateCourseObjects();
    EXPECT_EQ(At(601).angleY, 8 * 64);
    EXPECT_EQ(At(606).angleY, 8 * 96);
    EXPECT_EQ(At(498).angleY, 8 * 128);
    // Eight frames of 128 make 1024, a quarter turn, so the warp is at the top of its bob. Its
    // sway runs at half that rate, and the mask brings a negative angle back into 0 to 4095.
    EXPECT_EQ(At(503).pivotY, base + (SinTable[8 * 128] >> 10));
    EXPECT_EQ(At(503).angleY, (SinTable[4 * 128] >> 6) & 4095);
    // The spinning objects of the island turn by 819 a frame and start again past 4094.
    EXPECT_EQ(CourseObjects.IslandAngle, 3 * 819);
}

TEST_F(CourseItems, AHitCapsuleSparklesUntilItsSpinIsBackToRest) {
    IslandItems();
    SetupCourseObjects();
    CourseObjects.CapsuleSpin[0] = 256;
    // Starting at 58 makes the slot number wrap almost at once, which tests that it stays below
    // 60.
    RaceCounters[PARTICLESLOT] = 58;
    int sparkles = 0;
    for (int f = 0; f < 200; ++f) {
        const int32_t before = RaceCounters[PARTICLESLOT];
        EmitCourseParticles(601, 500, -1);
        // Each sparkle moves the slot on, so a changed slot, wrapped or not, marks a call that
        // emitted one.
        if (RaceCounters[PARTICLESLOT] != before) ++sparkles;
        EXPECT_LT(RaceCounters[PARTICLESLOT], 60);
    }
    // The spin falls by 2 a call, from 256 to 64 in 96 calls. The other 104 calls show that it
    // rests there and emits nothing more.
    EXPECT_EQ(sparkles, (256 - 64) / 2);
    EXPECT_EQ(CourseObjects.CapsuleSpin[0], 64);
    // A sparkle lives 31 frames, near the capsule.
    const RacerParticle& p = RacerParticles[0];
    EXPECT_EQ(p.life, 31);
    EXPECT_NEAR(p.x / 256, At(601).pivotX, 64);
    EXPECT_NEAR(-p.y / 256, At(601).pivotY, 16);
}

} // namespace
