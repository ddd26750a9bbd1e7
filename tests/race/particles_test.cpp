// Racer particles and footprints: what each motion emits, how the slots are handed out and age,
// the pick-up bursts, the time-attack glitter and where footprints land.
#include <gtest/gtest.h>

#include <vector>

#include "core/core_state.h"
#include "core/random.h"
#include "core/settings_state.h"
#include "core/tpage_state.h"
#include "data/data_state.h"
#include "race/animation.h"
#include "race/particles.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "shell/shell_state.h"
#include "tests/support/race_harness.h"
#include "tests/support/restartable.h"

namespace {

// Drives the particle and footprint code one call at a time: a test puts the race globals in a
// known state, calls one emitter or the updater, then reads the pools directly. The pools, the
// slot counter and the random table cursor are globals shared by all tests here, so whatever a
// test does not reset leaks into the next. Slots are handed out in order from the counter, which
// is why checks can name a slot by number. Two fixtures share this scheme: one for particles, and
// one that places two racers on flat ground for footprints.
class RacerParticlesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::ResetRaceForTest();
        FreeRacerParticles();
        // A request with a nonzero x is still pending, so a leftover one could add a burst to a
        // later count.
        for (SparkleRequest& q : SparkleRequests) q = {};
        // Two different page numbers, so the page stored in a particle shows which of the two
        // roles the emitter read.
        TPageRoles[TPAGEROLE_EFFECTS] = 7;
        TPageRoles[TPAGEROLE_EFFECTS2] = 8;
        Player& r = testing_support::PlaceRacer(0, 0, 100, 0, 200, 0);
        r.onGround = 1;
        r.animSequence = 0;
    }
    static int Live() {
        int n = 0;
        for (const RacerParticle& p : RacerParticles) n += p.life > 0;
        return n;
    }
    // Particles emitted by one call for racer 0 (the slot counter starts at 0).
    static int Emitted(Player& r, int withSparkles = 0) {
        // Both resets must come before the emit: the first new particle then lands in slot 0, and
        // Live() counts this call's particles alone.
        FreeRacerParticles();
        RaceCounters[PARTICLESLOT] = 0;
        EmitRacerParticles(&r, withSparkles);
        return Live();
    }
};

} // namespace

TEST_F(RacerParticlesTest, EachMotionRaisesItsOwnParticles) {
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers and change only
        // the racer passed in.
        void (*set)(Player&);
        int count;
        int16_t life;
        uint8_t u, v;
        uint16_t flags;
        int32_t gravity;
    } cases[] = {
        {"still", [](Player&) {}, 0, 0, 0, 0, 0, 0},
        {"straight ahead", [](Player& r) { r.forwardSpeed = 0x20000; }, 0, 0, 0, 0, 0, 0},
        {"reversing", [](Player& r) { r.forwardSpeed = -0x1000; }, 3, 10, 192, 128, 0x10, -32},
        {"sliding", [](Player& r) { r.forwardSpeed = 0x1000, r.sideSpeed = 0x2000; }, 3, 10, 192, 128, 0x10,
         -32},
        {"skidding", [](Player& r) { r.forwardSpeed = 0x20000, r.skid = 5; }, 3, 10, 192, 128, 0x10, -32},
        {"standing list", [](Player& r) { r.forwardSpeed = -0x1000, r.animSequence = 2; }, 0, 0, 0, 0, 0, 0},
        {"character 4 never dusts", [](Player& r) { r.forwardSpeed = -0x1000, r.type = 4; }, 0, 0, 0, 0, 0,
         0},
        {"charging", [](Player& r) { r.specialAnim = 3, r.forwardSpeed = -0x1000; }, 4, 10, 192, 128, 0x10,
         -32},
        {"charging in the air", [](Player& r) { r.specialAnim = 3, r.onGround = 0; }, 0, 0, 0, 0, 0, 0},
        {"spin dash", [](Player& r) { r.dashCharge = 0x84, r.forwardSpeed = 0x1000; }, 3, 10, 192, 128, 0x10,
         128},
        {"wading", [](Player& r) { r.sinkDepth = 0x30000, r.forwardSpeed = 0x1000; }, 3, 17, 0, 224, 0, 128},
        {"under water", [](Player& r) { r.sinkDepth = 0x60000, r.forwardSpeed = 0x1000; }, 1, 31, 0, 208,
         0x10, 0},
        {"speed-up", [](Player& r) { r.speedUpTimer = 5, r.forwardSpeed = 0x1000; }, 3, 10, 0, 96, 0x20, -32},
        {"character 9", [](Player& r) { r.type = 9, r.forwardSpeed = 0x1000; }, 2, 10, 0, 96, 0x20, -32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows count on a fresh racer. A sinkDepth of 0x60000 left from the underwater row,
        // for example, would spoil the speed-up row after it.
        Player& r = testing_support::PlaceRacer(0, 0, 100, 0, 200, 0);
        r.onGround = 1;
        // Runs after onGround is set, so a row such as charging in the air can clear it again.
        c.set(r);
        ASSERT_EQ(Emitted(r), c.count);
        if (c.count == 0) continue;
        const RacerParticle& p = RacerParticles[0];
        EXPECT_EQ(p.life, c.life);
        EXPECT_EQ(p.u, c.u);
        EXPECT_EQ(p.v, c.v);
        EXPECT_EQ(p.drawFlags, c.flags);
        EXPECT_EQ(p.gravity, c.gravity);
        // The dust rows, with u 192, come from the second effects page; the splash, bubble and
        // glow rows come from the first.
        EXPECT_EQ(p.page, c.u == 192 ? 8 : 7);
    }
}

TEST_F(RacerParticlesTest, DustTakesTheWeatherAndAsksForASkidSound) {
    Player& r = Players[0];
    r.forwardSpeed = -0x4000;
    // On course 1 the strip moves down 16 per weather step: 128, 144, 160. Course 5 keeps 128 even
    // with weather 1.
    const struct {
        int32_t course, weather;
        uint8_t v;
        uint16_t flags;
    } weathers[] = {{1, 0, 128, 0x10}, {1, 1, 144, 0}, {1, 2, 160, 0x10}, {5, 1, 128, 0x10}};
    for (const auto& w : weathers) {
        Course = w.course, Weather = w.weather;
        // Cleared on each pass, so the 32 checked below must come from this call and not from the
        // pass before.
        r.sound = -1;
        Emitted(r);
        EXPECT_EQ(RacerParticles[0].v, w.v) << w.course << " " << w.weather;
        EXPECT_EQ(RacerParticles[0].drawFlags, w.flags);
        EXPECT_EQ(r.sound, 32); // every 8th frame, character 0
    }
    // Away from the start of the 8-frame cycle the dust still appears but the sound stays unset.
    r.sound = -1, RaceCounters[CYCLE8] = 3;
    Emitted(r);
    EXPECT_EQ(r.sound, -1);
    r.type = 3, RaceCounters[CYCLE8] = 0;
    Emitted(r);
    EXPECT_EQ(r.sound, 16);
}

TEST_F(RacerParticlesTest, DustStartsAtTheRacerWithJitterFromTheRandomTable) {
    Player& r = Players[0];
    r.x = 100 * 4096, r.y = -20 * 4096, r.z = 200 * 4096;
    r.vx = 0x4000, r.vz = -0x2000, r.forwardSpeed = -0x1000;
    // Saved before the emit so the test can read back the same table words the emitter used.
    const uint8_t* start = RandomWordCursor;
    Emitted(r);
    EXPECT_EQ(RandomWordCursor, start + 12); // two words (x, z) per puff
    for (int k = 0; k < 3; ++k) {
        // The words are stored low byte first. Puff k owns four bytes from 4k: x in the first two,
        // z in the last two.
        const uint16_t wx = start[4 * k] | start[4 * k + 1] << 8,
                       wz = start[4 * k + 2] | start[4 * k + 3] << 8;
        const RacerParticle& p = RacerParticles[k];
        // The low four bits give an offset of -8 to 7 units. Particles count 256 to the unit
        // against the racer's 4096, so low bits of 3 give (3 - 8 + 100) * 256 = 24320.
        EXPECT_EQ(p.x, ((wx & 15) - 8 + 100) * 256);
        // Negative y is up, so the puff starts 0x300 / 256 = 3 units above the racer.
        EXPECT_EQ(p.y, -20 * 256 - 0x300);
        EXPECT_EQ(p.z, ((wz & 15) - 8 + 200) * 256);
        // A shift of 4 would only change the scale from 4096 to 256; the fifth bit halves the
        // speed. 4 units a frame becomes 512, or 2 units.
        EXPECT_EQ(p.vx, 0x4000 >> 5);
        EXPECT_EQ(p.vz, -0x2000 >> 5);
    }
}

TEST_F(RacerParticlesTest, TheRacerEmittersWrapAtSixtyAndTheGlitterAtSixtyFour) {
    Player& r = Players[0];
    r.forwardSpeed = -0x1000;
    RaceCounters[PARTICLESLOT] = 58;
    EmitRacerParticles(&r, 0); // slots 58, 59, then 0
    EXPECT_GT(RacerParticles[58].life, 0);
    EXPECT_GT(RacerParticles[59].life, 0);
    EXPECT_GT(RacerParticles[0].life, 0);
    EXPECT_EQ(RacerParticles[60].life, 0);
    EXPECT_EQ(RaceCounters[PARTICLESLOT], 1);
    // A counter left past the racers' range (by the glitter) restarts at 0, never writes 60..63.
    FreeRacerParticles();
    RaceCounters[PARTICLESLOT] = 62;
    EmitRacerParticles(&r, 0);
    for (int k = 60; k < 64; ++k) EXPECT_EQ(RacerParticles[k].life, 0) << k;
    EXPECT_EQ(RaceCounters[PARTICLESLOT], 3);

    // The time-attack glitter hands out 60..63 and wraps at 64.
    std::vector<TrackPoint> line(100);
    for (int i = 0; i < 100; ++i) line[i] = {i * 10, 5, 0};
    // The global borrows the local vector's storage, so it has to be cleared before the vector
    // goes out of scope.
    PositionPoints = line.data(), positionnum = 100;
    GameMode = MODE_TIMEATTACK, SubMode = SUB_FORWARD;
    FreeRacerParticles();
    // Three glitters from 61 fill 61, 62 and 63, and the counter steps to 64 and wraps to 0.
    RaceCounters[PARTICLESLOT] = 61;
    EmitTrackParticles();
    EXPECT_EQ(RacerParticles[61].life, 10);
    EXPECT_EQ(RacerParticles[62].life, 10);
    EXPECT_EQ(RacerParticles[63].life, 10);
    EXPECT_EQ(RaceCounters[PARTICLESLOT], 0);
    EXPECT_EQ(RacerParticles[61].size, 24);
    EXPECT_EQ(RacerParticles[61].drawFlags, 0x20);
    PositionPoints = nullptr, positionnum = 0;
}

TEST_F(RacerParticlesTest, TrackGlitterLiesAheadOnTheCentreLineAndBehindInReverse) {
    // A short centre line wraps more than once without leaving it.
    std::vector<TrackPoint> line(12);
    for (int i = 0; i < 12; ++i) line[i] = {i * 1000, 40, 0};
    PositionPoints = line.data(), positionnum = 12;
    Players[0].x = 3000 * 4096; // nearest point 3
    for (int sub : {0, 1}) {
        SubMode = sub;
        // The test draws from the same seed first to predict the result: the first number picks
        // the distance along the line, the second the jitter. Reseeding below makes the emitter
        // draw them again in that order.
        SRand(7);
        const int d = Rand() / 1024;
        // The remainder of a negative number is negative in C++, hence the second step: 3 - 20 =
        // -17, -17 % 12 = -5, and -5 + 12 = 7.
        const int k = ((sub == 0 ? 3 + d : 3 - d) % 12 + 12) % 12;
        const int jitter = Rand() / 2 - 0x2000;
        SRand(7);
        FreeRacerParticles();
        RaceCounters[PARTICLESLOT] = 0;
        EmitTrackParticles();
        EXPECT_EQ(RacerParticles[0].x, k * 1000 * 256 + jitter) << sub;
    }
    // No centre line, no glitter.
    PositionPoints = nullptr, positionnum = 0;
    FreeRacerParticles();
    EmitTrackParticles();
    EXPECT_EQ(Live(), 0);
}

TEST_F(RacerParticlesTest, ParticlesMoveFallAnimateAndDie) {
    RacerParticle& p = RacerParticles[5];
    p = {};
    p.life = 3, p.vx = 10, p.vy = -100, p.vz = 5, p.gravity = 30;
    p.frameEnd = 32, p.framePeriod = 2, p.frameTimer = 2, p.frameStep = 16;
    UpdateRacerParticles();
    EXPECT_EQ(p.life, 2);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.vy, -70);
    // Gravity is added before the move: vy goes from -100 to -70, and y then moves by -70, not
    // -100.
    EXPECT_EQ(p.y, -70);
    EXPECT_EQ(p.frame, 0);
    UpdateRacerParticles();
    // The timer runs 2, 1, 0; at 0 the frame advances by frameStep and the timer reloads from
    // framePeriod.
    EXPECT_EQ(p.frame, 16);
    EXPECT_EQ(p.frameTimer, 2);
    UpdateRacerParticles();
    UpdateRacerParticles(); // dead: nothing moves any more
    EXPECT_EQ(p.life, 0);
    // Three live updates of 10 each; the fourth call adds nothing.
    EXPECT_EQ(p.x, 30);
    // Setting life alone revives the slot with its old frame of 16. The next step gives 32, which
    // equals frameEnd, so the frame returns to 0.
    p.life = 2;
    UpdateRacerParticles();
    UpdateRacerParticles();
    EXPECT_EQ(p.frame, 0); // the strip ends exactly at frameEnd and starts again
}

TEST_F(RacerParticlesTest, SparkleRequestsBurstOnlyFromRacerZerosCallBalloonFirst) {
    Player& r = Players[0];
    for (SparkleRequest& q : SparkleRequests) q = {50 << 8, -10 << 8, 70 << 8};
    Player& other = testing_support::PlaceRacer(1, 0, 0, 0, 0, 0);
    EmitRacerParticles(&other, 0);
    EXPECT_EQ(Live(), 0);
    // The request must survive the other racer's call, or the burst would be lost.
    EXPECT_NE(SparkleRequests[0].x, 0);

    // The bursts fill slots in order: 0 to 15, 16 to 21, 22 to 25 and 26 to 29, which the slot
    // checks below rely on.
    EXPECT_EQ(Emitted(r, 1), 16 + 6 + 4 + 4);
    // A served request is zeroed so that it bursts once.
    for (const SparkleRequest& q : SparkleRequests) EXPECT_EQ(q.x, 0);
    // Balloon or token: i = 8, 10, .. 38; its first glitter lives 3 * (8 / 3) frames.
    EXPECT_EQ(RacerParticles[0].life, 6);
    EXPECT_EQ(RacerParticles[0].framePeriod, 2);
    // The last of the sixteen has i = 38: 38 / 3 is 12 in whole numbers, and 3 * 12 = 36.
    EXPECT_EQ(RacerParticles[15].life, 36);
    EXPECT_EQ(RacerParticles[16].life, 6); // then the touched ring
    // The ring come back rises from below the request.
    const RacerParticle& back = RacerParticles[26];
    EXPECT_EQ(back.gravity, -64);
    // 0xC00 is 12 units, and positive is down; the negative gravity then pulls it up.
    EXPECT_EQ(back.y, -10 * 256 + 0xC00);
    EXPECT_EQ(RacerParticles[29].life, 15);
}

namespace {

// Restartable because one test loops over cases and needs the fixture's starting state again
// before each.
class FootprintsTest : public testing_support::RestartableTest {
  protected:
    void SetUp() override {
        testing_support::ResetRaceForTest();
        FreeRacerParticles();
        RACERCOUNT = 2;
        for (int i = 0; i < 2; ++i) {
            Player& r = testing_support::PlaceRacer(i, 0, 100 + 500 * i, -16, 300, 0);
            r.onGround = 1;
            r.normalX = 0, r.normalY = -4096, r.normalZ = 0; // flat ground, normal up
            r.floorY = r.y;
            // Footprints are placed only on a frame where the animation list has stepped; the
            // held-list case clears this.
            r.animStepped = 1;
        }
    }
    // Racer i's next entry is v.
    void NextEntry(int i, int16_t v) {
        entries_[i][0] = v;
        Players[i].frameList = entries_[i];
    }
    // Members, not locals, because frameList keeps pointing into them after NextEntry returns.
    int16_t entries_[2][2] = {};
};

} // namespace

TEST_F(FootprintsTest, AFootMarkPlacesThatFootOnItsSideOfTheRacer) {
    // Bit 0x2000 marks the foot on the -x side and 0x1000 the one on the +x side, at heading 0.
    // One racer gets each.
    NextEntry(0, 0x2005);
    NextEntry(1, 0x1005);
    EmitFootprints();
    // Flat ground, heading 0: the quad spans x = X + (s -+ w), z = Z +- l, at the floor height;
    // the sine table's quarter turn is just under 1.0, so a corner may fall one unit short.
    const FootprintCorner(&first)[4] = FootprintCorners[0];
    // With s = -11, w = 10 and l = 16 the mark runs from x 79 to 99 and from z 316 to 284.
    EXPECT_NEAR(first[0].x, 100 + (-11 - 10), 1);
    EXPECT_NEAR(first[1].x, 100 + (-11 + 10), 1);
    EXPECT_NEAR(first[0].z, 300 + 16, 1);
    EXPECT_NEAR(first[2].z, 300 - 16, 1);
    // Stored heights have the opposite sign to the racer's: a floor at -16 is kept as 16.
    EXPECT_NEAR(first[0].y, 16, 1);
    // Racer 1's sixteen slots follow racer 0's, so its first mark is slot 16.
    const FootprintCorner(&second)[4] = FootprintCorners[16];
    EXPECT_NEAR(second[0].x, 600 + (11 - 10), 1);
    EXPECT_NEAR(second[1].x, 600 + (11 + 10), 1);
    EXPECT_EQ(Footprints[0].life, 100);
    EXPECT_EQ(Footprints[0].x, 100);
    EXPECT_EQ(Footprints[0].y, 16);
    EXPECT_EQ(Footprints[16].life, 100);
    EXPECT_EQ(Players[0].footprintIndex, 1);
    // A foot 1 mark never also places foot 2; entries without marks place nothing.
    EXPECT_EQ(Footprints[1].life, 0);
    NextEntry(0, 12);
    EmitFootprints();
    EXPECT_EQ(Players[0].footprintIndex, 1);
}

TEST_F(FootprintsTest, NoFootprintsInWaterInTheAirOrFromFlyingCharacterOne) {
    struct Case {
        const char* what;
        void (*set)(Player&);
    } cases[] = {
        {"in water", [](Player& r) { r.waterState = 1; }},
        {"in the air", [](Player& r) { r.onGround = 0; }},
        {"warping", [](Player& r) { r.warping = 4; }},
        {"list held", [](Player& r) { r.animStepped = 0; }},
        {"character 1 running fast", [](Player& r) { r.type = 1, r.animSequence = 12; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        c.set(Players[0]);
        // A valid foot mark is always supplied, so only the case's own condition can stop the
        // footprint.
        NextEntry(0, 0x2005);
        EmitFootprints();
        EXPECT_EQ(Footprints[0].life, 0);
    }
    // With the ghost on in time attack, only the player leaves footprints.
    Restart();
    GameMode = MODE_TIMEATTACK, SubMode = SUB_FORWARD, GameSettings.GhostOn = 1;
    NextEntry(0, 0x2005);
    // Both racers get a mark, so an empty slot 16 shows the second was skipped rather than idle.
    NextEntry(1, 0x2005);
    EmitFootprints();
    EXPECT_EQ(Footprints[0].life, 100);
    EXPECT_EQ(Footprints[16].life, 0);
}

TEST_F(FootprintsTest, SixteenFootprintsARacerThenTheOldestIsTaken) {
    NextEntry(0, 0x2005);
    for (int n = 0; n < 17; ++n) {
        // One unit further each time, so the stored x tells which call filled a slot: slot 15
        // holds n = 15, and n = 16 goes back to slot 0.
        Players[0].x = (100 + n) * 4096;
        EmitFootprints();
    }
    EXPECT_EQ(Players[0].footprintIndex, 1);
    EXPECT_EQ(Footprints[0].x, 116); // the 17th took slot 0 again
    EXPECT_EQ(Footprints[15].x, 115);
    EXPECT_EQ(Footprints[16].life, 0); // racer 1's slots untouched
    FreeRacerParticles();
    for (const Footprint& f : Footprints) EXPECT_EQ(f.life, 0);
}

TEST_F(FootprintsTest, AFootprintTurnsWithTheHeadingAndTiltsWithTheGround) {
    Player& r = Players[0];
    r.heading = 1024; // a quarter turn: the length now lies along x
    // Called directly, so none of the conditions in EmitFootprints apply. Foot 2 sits at +11,
    // which makes its near edge 11 - 10 = 1.
    PlaceFootprint(0, 2);
    const FootprintCorner(&q)[4] = FootprintCorners[0];
    // Corner (d, l) = (1, 16) turned a quarter: along x by l, along z by -d.
    EXPECT_NEAR(q[0].x, 100 + 16, 1);
    EXPECT_NEAR(q[0].z, 300 - 1, 1);
    // On a slope the corners ahead and behind lie at different heights.
    r.heading = 0;
    // 2048 / 4096 is the sine of 30 degrees and 3547 / 4096 its cosine, so the normal keeps its
    // length of 4096.
    r.normalX = 0, r.normalY = -3547, r.normalZ = 2048; // 30 degrees about x
    PlaceFootprint(0, 2);
    EXPECT_NE(FootprintCorners[1][0].y, FootprintCorners[1][2].y);
    // Corners 0 and 1 differ only across the slope, so they share a height; 0 and 2 lie 32 units
    // apart along z and do not.
    EXPECT_NEAR(FootprintCorners[1][0].y, FootprintCorners[1][1].y, 1);
}
