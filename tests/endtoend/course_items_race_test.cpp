// Headless races on the generated courses with the course objects running: the racers drive
// through the items the sample data placed on the road (tokens, capsules, the warp, the special
// pick-ups, rings), and a balloon hunt collects balloons at their fixed places.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/framework_state.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "data/data_state.h"
#include "net/net_state.h"
#include "platform/os/files.h"
#include "race/balloons.h"
#include "race/computer.h"
#include "race/course_objects.h"
#include "race/fixed.h"
#include "race/homing_shots.h"
#include "race/laps.h"
#include "race/movement.h"
#include "race/nearest.h"
#include "race/objects.h"
#include "race/particles.h"
#include "race/physics.h"
#include "race/pickups.h"
#include "race/race_end.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "race/racer.h"
#include "race/scenery.h"
#include "race/surface.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/support/course_tables.h"
#include "tests/support/harness.h"
#include "tests/support/race_harness.h"

namespace {

// Steers along the centre line, a few points ahead of the nearest one, or at an item that is
// shown just ahead (a token, capsule, special pick-up, the warp or a standing balloon), as a
// player hunting them would.
uint16_t AutoPilot(const Player& r) {
    const int32_t x = r.x >> 12, z = r.z >> 12, height = -r.y >> 12;
    const int32_t p = FindNearest3D(PositionPoints, x, -r.y >> 12, z, positionnum);
    const TrackPoint& t = PositionPoints[(p + 2) % positionnum];
    const int32_t line = AngleOf(int64_t{t.x} - x, int64_t{t.z} - z);
    int32_t want = line;
    int64_t nearest = int64_t{700} * 700;
    for (const TriggerEntry* e = TriggerLists[Course - 1]; SubMode != SUB_BALLOONS && e->object != -1; ++e) {
        const VisObjRecord* o = CourseObject(e->object);
        if (e->code == TRIGGER_BALLOONOBJECT || o == nullptr || o->radius == -1) continue;
        if (std::abs(o->pivotY - height) > 150) continue; // on another level of the course
        const int64_t dx = o->pivotX - x, dz = o->pivotZ - z;
        const int32_t bearing = AngleOf(dx, dz);
        if (dx * dx + dz * dz < nearest && std::abs(AngleDelta(bearing, r.heading)) < 900) {
            nearest = dx * dx + dz * dz;
            want = bearing;
        }
    }
    for (const BalloonRecord& b : Balloons) {
        const int64_t dx = b.x - x, dz = b.z - z;
        if (SubMode != SUB_BALLOONS || b.active != BALLOON_STANDING || std::abs(b.height - height) > 150)
            continue;
        const int32_t bearing = AngleOf(dx, dz);
        if (dx * dx + dz * dz < nearest && std::abs(AngleDelta(bearing, r.heading)) < 900) {
            nearest = dx * dx + dz * dz;
            want = bearing;
        }
    }
    const int32_t d = AngleDelta(want, r.heading);
    // Off the aim by much, or with a sharp bend ahead, it eases off to turn tighter.
    const TrackPoint& far = PositionPoints[(p + 14) % positionnum];
    const int32_t bend = std::abs(AngleDelta(AngleOf(int64_t{far.x} - t.x, int64_t{far.z} - t.z), r.heading));
    const bool fast = r.forwardSpeed > 0x28000;
    const int32_t slack = want != line ? 60 : 120; // closer to a target it turns more carefully
    uint16_t pad = std::abs(d) > slack || (bend > 300 && fast) ? 0 : PAD_ACCELERATE;
    if (d < -24) pad |= PAD_LEFT;
    if (d > 24) pad |= PAD_RIGHT;
    return pad;
}

// The game's race set-up, course files and all, with the course's software pages in 16 bits.
class CourseItemsRace : public testing_support::HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        testing_support::AllocateTrackTables();
        // A run folder of its own: the end of a grand prix writes the race's demo file.
        testing_support::LinkProgramInto(folder_.Path());
        plat::SetProgramFolder(folder_.Path());
    }
    void TearDown() override {
        FreeSoftTPages();
        FreeTPageBuffers();
        FreePaletteTables();
        for (int i = 0; i < TPAGE_COUNT; ++i) d3dappi.TPageStatus[i] = 0;
        RenderMode = RENDER_SOFT;
        HeadlessTest::TearDown();
    }
    // InitLevel for a live race of `racers` with racer 0 the player; false when the course's objects
    // or centre line did not load (the build writes every course, so that is a failure).
    static bool SetUpRace(int course, int32_t mode, int32_t subMode, int32_t racers) {
        testing_support::ResetRaceForTest();
        Course = course;
        GameMode = mode;
        SubMode = subMode;
        RACERCOUNT = racers;
        PLAYERCOUNT = VIEWCOUNT = 1;
        TickRate = 30;
        AllGo = 1;
        NetworkGame = NetworkLobbyGame = 0;
        HostSimulates = 0;
        SBPP = 16, RenderMode = RENDER_SOFT, TPageRoles[TPAGEROLE_PARALLAXPAGES] = 4, TextureMemoryClass = 8;
        ProgressRecord = ProgressRecordBlock{};
        // The models' height offsets, as the character loader sets them.
        const int32_t heights[MODEL_CAPACITY] = {35, 30, 36, 35, 10, 35, 35, 35, 35, 35};
        for (int c = 0; c < MODEL_CAPACITY; ++c) CharacterModels[c].heightOffset = heights[c];
        for (int i = 0; i < PLAYERS; ++i) Players[i].type = Players[i].model = static_cast<int16_t>(i);
        InitLevel();
        for (int32_t& t : BestLapTargets) t = 3600;
        return TRACKOBJECTCOUNT > 0 && positionnum > 0;
    }
};

// What the racers went through.
struct Tally {
    int tokens = 0, specials = 0, rings = 0, balloons = 0;
    int capsules[PLAYERS] = {}, warps[PLAYERS] = {};
    int frames = 0;
};

// One race frame in the race loop's order, racer 0 on the autopilot.
void RaceFrame(Tally& tally) {
    CheckRaceEnd();
    int16_t warping[PLAYERS];
    for (int i = 0; i < PLAYERS; ++i) warping[i] = Players[i].warping;
    for (int i = 0; i < RACERCOUNT; ++i) {
        CheckRacerSurface(RacerTable[i]);
        UpdateRacerWater(RacerTable[i]);
        if (SubMode < SUB_TAG) CheckGates(RacerTable[i]);
        if (GameMode != MODE_TIMEATTACK) ApplyItemCapsule(RacerTable[i]);
    }
    if (GameMode != MODE_TIMEATTACK && SubMode != SUB_TAG) UpdatePositions(RACERCOUNT);
    const uint16_t pad = Countdown == 0 && RaceEndCode == 0 ? AutoPilot(Players[0]) : 0;
    MovePlayerRacer(RacerTable[0], pad);
    if (RACERCOUNT == 5) StepComputerRacers();
    StepRacerPhysics(RacerTable[0]);
    UpdateRacerParticles();
    UpdateHomingShots();
    UpdateCourseObjects();
    AnimateCourseObjects();
    if (GameMode != MODE_TIMEATTACK) {
        CheckPickups();
        UpdatePickupEffects();
    }
    for (int i = 0; i < RACERCOUNT; ++i) {
        const Player& r = *RacerTable[i];
        if (r.capsuleTimer == 90) ++tally.capsules[i];
        if (r.warping != 0 && warping[i] == 0) ++tally.warps[i];
    }
    for (int32_t k = 0; k < TRACKRINGCOUNT; ++k)
        if (TrackRings[k].state == 90) ++tally.rings;
    for (Player& r : Players) r.sound = -1;
    TickRaceCounters(TICK_RACING);
    ++tally.frames;
}

constexpr int kFrameLimit = 30 * 60 * 6;

TEST_F(CourseItemsRace, RacersDriveThroughTheItemsOnEveryCourse) {
    // A live grand prix of three laps: racer 0 on the autopilot, the computer racers on their routes.
    for (int course = 1; course <= 5; ++course) {
        SCOPED_TRACE(testing::Message() << "course " << course);
        ASSERT_TRUE(SetUpRace(course, 0, 0, 5));
        Tally tally;
        while (tally.frames < kFrameLimit && !(RaceEndCode != 0 && FadeLevel <= -256)) {
            RaceFrame(tally);
            if (FadeState == 2) FadeLevel -= FadeStep;
        }
        tally.tokens = TokenCount;
        int computerCapsules = 0, computerWarps = 0;
        for (int i = 1; i < PLAYERS; ++i)
            computerCapsules += tally.capsules[i], computerWarps += tally.warps[i];
        std::printf(
            "course %d: %d frames, laps %d, tokens %d, emeralds %d, rings %d, capsules %d (computer %d), "
            "warps %d (computer %d)\n",
            course, tally.frames, Players[0].laps, tally.tokens, EmeraldFlags, tally.rings, tally.capsules[0],
            computerCapsules, tally.warps[0], computerWarps);
        EXPECT_GT(tally.rings, 0);
        EXPECT_GT(tally.warps[0], 0);
        EXPECT_GT(computerWarps, 0);
        EXPECT_EQ(Players[0].laps, 3);
        if (course == 5) continue; // no capsules, tokens or special pick-ups there
        // Every token taken is gone from the course.
        int hidden = 0;
        for (int32_t t : CurrentCourseItems()->tokens) hidden += CourseObject(t)->radius == -1;
        EXPECT_EQ(tally.tokens, 5);
        EXPECT_EQ(hidden, 5);
        EXPECT_NE(EmeraldFlags, 0);
        EXPECT_GT(tally.capsules[0], 0);
        EXPECT_GT(computerCapsules, 0);
    }
}

TEST_F(CourseItemsRace, ABalloonHuntCollectsFiveBalloonsAtTheirPlacesAndEnds) {
    for (int course = 1; course <= 5; ++course) {
        SCOPED_TRACE(testing::Message() << "course " << course);
        ASSERT_TRUE(SetUpRace(course, 2, 3, 1));
        int standing = 0;
        for (const BalloonRecord& b : Balloons) standing += b.active == BALLOON_STANDING;
        EXPECT_EQ(standing, 5);
        Tally tally;
        int32_t held = 0;
        while (tally.frames < kFrameLimit && !(RaceEndCode != 0 && FadeLevel <= -256)) {
            RaceFrame(tally);
            if (FadeState == 2) FadeLevel -= FadeStep;
            const Player& r = Players[0];
            if (r.balloons == held) continue;
            // Taken where it stands: within 128 units of its course place.
            const int32_t i = CollectedBalloons[0][held];
            const int16_t* place = BalloonTable[course][i];
            const int64_t dx = (r.x >> 12) - place[0], dy = (-r.y >> 12) - place[1],
                          dz = (r.z >> 12) - place[2];
            EXPECT_LT(dx * dx + dy * dy + dz * dz, 128 * 128) << "balloon " << i;
            EXPECT_EQ(Balloons[i].active, -1);
            held = r.balloons;
        }
        std::printf("balloon hunt on course %d: %d balloons in %d frames\n", course, Players[0].balloons,
                    tally.frames);
        EXPECT_EQ(Players[0].balloons, 5);
        EXPECT_EQ(RaceEndCode, 1);
        std::set<int32_t> distinct(std::begin(CollectedBalloons[0]), std::end(CollectedBalloons[0]));
        EXPECT_EQ(distinct.size(), 5u);
    }
}

} // namespace
