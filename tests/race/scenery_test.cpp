// The animated course textures, the ring gates' panels and doors, and the moving scenery of the
// courses: the city's reels and knocked objects, the factory's crates, door and emeralds, and the
// ruin's barriers.
#include <gtest/gtest.h>

#include "core/core_state.h"
#include "race/object_state.h"
#include "race/objects.h"
#include "race/physics.h"
#include "race/race_state.h"
#include "race/scenery.h"
#include "race/texture_rows.h"
#include "raster/raster_state.h"
#include "shell/shell_state.h"
#include "tests/race/course_objects_fixture.h"
#include "tests/support/race_harness.h"

namespace {

constexpr int32_t T = 65536;

class Scenery : public CourseObjectsTest {
  protected:
    void SetUp() override {
        CourseObjectsTest::SetUp();
        std::copy(std::begin(AnimRowStart), std::end(AnimRowStart), std::begin(AnimRows));
        AnimPolyCount = GatePolyCount = 0;
    }
    // A terrain with ring gates of the given costs, each a wall circle around (0, 1000 * g).
    void Gates(std::initializer_list<int16_t> costs) {
        testing_support::TerrainBuilder t(-4000, -4000, 256, 256);
        int16_t g = 0;
        for (int16_t cost : costs) {
            const int32_t z = 1000 * g++;
            const int w = t.AddWall({{-100, -50, z - 100}, {100, -50, z - 100}, {100, -50, z + 100}}, 0xFFFF);
            t.AddGate(static_cast<int16_t>(w), -1, 0, 0, cost);
        }
        t.Install();
    }
};

TEST_F(Scenery, ARowShowsItsFramesInItsSequenceAtItsPace) {
    // Row 0 (period 1, sequence 0 1 2 3 3 2 1 0): each frame for two frames, the end frames for four.
    AnimRows[0].page = 5;
    Object(10, 0, 0, 0);
    ScenePolygon* p = Polygons(10, 1, 5, 240, 32, 16, 32);
    CollectAnimPolys(5, 240, 32, 16, 32, 0);
    ASSERT_EQ(AnimPolyCount, 1);
    EXPECT_EQ(p->animRow, 0);
    std::vector<int32_t> shown;
    for (int f = 0; f < 16; ++f) {
        StepAnimRow(0);
        ApplyAnimRows();
        shown.push_back(p->texCoords[3][1] / T);
    }
    EXPECT_EQ(shown,
              (std::vector<int32_t>{96, 96, 128, 128, 160, 160, 160, 160, 128, 128, 96, 96, 64, 64, 64, 64}));
    // The corners keep their place within the frame.
    EXPECT_EQ(p->texCoords[1][0], 128 * T + 16 * T - 1);
    EXPECT_EQ(p->texCoords[1][1], 64 * T + 32 * T - 1);
}

TEST_F(Scenery, OnlyPolygonsWhollyInsideTheRectangleOnItsPageAreAnimated) {
    Object(10, 0, 0, 0);
    ScenePolygon* p = Polygons(10, 4, 5, 64, 32, 64, 32);
    p[1].texCoords[2][0] = 128 * T; // one corner over the right edge
    p[2].tpage = 6;
    SetRect(p[3], 60, 32, 64, 32); // starts left of it
    CollectAnimPolys(5, 64, 32, 64, 32, 1);
    EXPECT_EQ(AnimPolyCount, 1);
    EXPECT_EQ(AnimPolys[0].polygon, &p[0]);
    EXPECT_EQ(p[0].tpage, 0); // moved to row 1's page
}

TEST_F(Scenery, AnimatedPolygonsStopAtTheTablesCapacity) {
    Object(10, 0, 0, 0);
    Polygons(10, ANIMPOLY_CAPACITY + 20, 5, 64, 32, 64, 32);
    CollectAnimPolys(5, 64, 32, 64, 32, 1);
    EXPECT_EQ(AnimPolyCount, ANIMPOLY_CAPACITY);
    const int32_t panels[4] = {10, -1, -1, -1};
    CollectGatePanels(50, 0, panels);
    CollectGateDoors(0, panels);
    EXPECT_EQ(AnimPolyCount, ANIMPOLY_CAPACITY);
    EXPECT_EQ(GateDoorRecords[0].panelCount, 0);
}

TEST_F(Scenery, AGateOpensAtItsRingCostThenItsDoorOpensAndItsPanelBlinks) {
    // The island's gate 0 costs 20: object 453 carries a panel and a door polygon.
    Course = COURSE_ISLAND;
    Gates({20, 50});
    Object(453, 0, 0, 0);
    ScenePolygon* p = Polygons(453, 2, 5, 16, 104, 48, 24);
    SetRect(p[1], 0, 0, 64, 64);
    SetupIsland();
    EXPECT_EQ(GateDoorRecords[0].panelCount, 1);
    EXPECT_EQ(GateDoorRecords[0].doorCount, 1);
    EXPECT_EQ(AnimPolyCount, 0); // gate records are not rows'
    EXPECT_EQ(GatePolyCount, 2);

    Player& r = Racer(0, 0, 35, 0);
    r.rings = 19;
    CheckRingGates(&r);
    EXPECT_FALSE(RingGateOpen(0));
    IslandLogic(0);
    EXPECT_EQ(p[1].texCoords[3][0], 0);
    r.rings = 20;
    CheckRingGates(&r);
    EXPECT_TRUE(RingGateOpen(0));
    EXPECT_EQ(r.rings, 0);
    // The door takes its three frames one every second frame, then stays open.
    std::vector<int32_t> door;
    for (int f = 0; f < 10; ++f) {
        RaceCounters[CYCLE2] = f & 1;
        RaceCounters[CYCLE8] = f & 7;
        IslandLogic(0);
        door.push_back(p[1].texCoords[3][1] / T);
    }
    EXPECT_EQ(door, (std::vector<int32_t>{64, 64, 128, 128, 192, 192, 192, 192, 192, 192}));
    EXPECT_EQ(CourseObjects.GateState[0], 3);
    EXPECT_EQ(p[1].texCoords[3][0], 192 * T);
    // The panel shows the first blink frame on cycle 0 and the second on cycle 4.
    RaceCounters[CYCLE8] = 4;
    IslandLogic(0);
    EXPECT_EQ(p[0].texCoords[3][1], 216 * T);
    EXPECT_EQ(p[0].texCoords[3][0], 144 * T);
}

TEST_F(Scenery, EachReelStopsOnASymbolAndTheReelsStartAgainAfterTheirPause) {
    Course = COURSE_CITY;
    Object(696, 0, 0, 0);
    ScenePolygon* p = Polygons(696, 122, 8, 64, 0, 32, 32);
    SetupCity();
    EXPECT_EQ(p[120].texCoords[0][0], 95 * T + T - 1);
    EXPECT_EQ(p[119].texCoords[0][0], 64 * T);
    int lastStop = -1;
    for (int f = 1; f < 400 && CourseObjects.ReelDone != 8; ++f) {
        SpinReels();
        lastStop = f;
    }
    ASSERT_EQ(CourseObjects.ReelDone, 8);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(CourseObjects.ReelPos[i] % (32 * T), 0) << i;
        EXPECT_EQ(CourseObjects.ReelPos[i], CourseObjects.ReelStop[i]);
    }
    EXPECT_GT(lastStop, 210);
    EXPECT_EQ(p[120].texCoords[0][1], 224 * T - CourseObjects.ReelPos[0]);
    // Cleared in the 91st frame after the last stop; reel A moves in the frame after that.
    for (int f = 0; f < 90; ++f) SpinReels();
    EXPECT_EQ(CourseObjects.ReelDone, 8);
    SpinReels();
    EXPECT_EQ(CourseObjects.ReelDone, 0);
    EXPECT_EQ(CourseObjects.ReelSpeed[0], 0);
    SpinReels();
    EXPECT_EQ(CourseObjects.ReelSpeed[0], 0x8000);
}

TEST_F(Scenery, AKnockedCityObjectFliesBouncesAndOffTheCourseStaysHidden) {
    Course = COURSE_CITY;
    VisObjRecord& a = Object(1005, 100, 50, 100);
    SetupCity();
    Player& r = Racer(0, 100, 35, 100);
    r.vx = 40 * 4096;
    r.wallBounce = 2;
    CityLogic(0);
    EXPECT_EQ(r.sound, 24);
    EXPECT_EQ(CourseObjects.KnockState[0], 1);
    r.wallBounce = 0;
    for (int f = 0; f < 60; ++f) CityLogic(0);
    EXPECT_GT(a.pivotX, 200);
    EXPECT_EQ(a.x, a.pivotX);
    // Three bounces on the ground, then it falls through.
    EXPECT_EQ(CourseObjects.KnockBounces[0], 3);
    for (int f = 0; f < 400 && a.radius != -1; ++f) CityLogic(0);
    EXPECT_EQ(a.radius, -1);
    const int32_t x = a.pivotX;
    CityLogic(0);
    EXPECT_EQ(a.pivotX, x);
}

TEST_F(Scenery, BreakingAFactoryWallLaunchesTheNearestRestingCrate) {
    Course = COURSE_FACTORY;
    for (int k = 0; k < FACTORYCRATES; ++k) Object(FACTORYCRATE_FIRST + k, 5000 + 100 * k, 32, 0);
    SetupFactory();
    RACERCOUNT = 1;
    Player& r = Racer(0, 5000 + 100 * 7 + 30, 35, 0);
    r.wallBounce = 1;
    FactoryLogic(0);
    const VisObjRecord& crate = VisObj[FACTORYCRATE_FIRST + 7];
    EXPECT_NE(crate.angleX, 0);
    EXPECT_EQ(VisObj[FACTORYCRATE_FIRST + 6].angleX, 0);
    // The next launch takes the next nearest crate still at rest, even far away.
    r.x = -20000 * 4096;
    FactoryLogic(0);
    EXPECT_NE(VisObj[FACTORYCRATE_FIRST].angleX, 0);
    r.wallBounce = 0;
    Weather = 2; // frozen water: the crates do not bob
    for (int f = 0; f < 600; ++f) FactoryLogic(0);
    // The crate came down, lies on the ground and never rests with angle 0 again.
    EXPECT_EQ(crate.pivotY, 32);
    EXPECT_NE(crate.angleX, 0);
    EXPECT_EQ(CourseObjects.CrateFlags[7] & 1, 1);
}

TEST_F(Scenery, ACrateOverWaterBobsUnlessTheWaterIsFrozen) {
    Course = COURSE_FACTORY;
    for (int k = 0; k < FACTORYCRATES; ++k) Object(FACTORYCRATE_FIRST + k, 5000, 32, 0);
    SetupFactory();
    PlayfieldExtents[0] = 0, PlayfieldExtents[1] = 128, PlayfieldExtents[2] = 128, PlayfieldExtents[3] = 0;
    VisObjRecord& crate = VisObj[FACTORYCRATE_FIRST];
    for (int32_t weather : {0, 2}) {
        Weather = weather;
        crate.angleX = 2048;
        CourseObjects.CratePos[0][0] = 5000 * 256;
        CourseObjects.CratePos[0][1] = 0x2000;
        CourseObjects.CrateVel[0][0] = CourseObjects.CrateVel[0][1] = CourseObjects.CrateVel[0][2] = 0;
        CourseObjects.CrateFlags[0] = 0;
        crate.pivotY = 32;
        // The crate lies off the ground picture, which counts as water.
        UpdateCrates();
        UpdateCrates();
        EXPECT_EQ(crate.pivotY, weather == 2 ? 32 : (SinTable[(2148 + 1024) & 4095] >> 10) + 48) << weather;
    }
}

TEST_F(Scenery, TheFactoryDoorOpensAndClosesInThreeStepsOfThreeFrames) {
    Course = COURSE_FACTORY;
    Object(788, 0, 0, 0);
    ScenePolygon* p = Polygons(788, 30, 5, 0, 128, 64, 64);
    SetupFactory();
    RACERCOUNT = 1;
    Player& r = Racer(0, -7130, 35, 3514);
    std::vector<int32_t> steps;
    for (int f = 0; f < 12; ++f) {
        RaceCounters[CYCLE3] = f % 3;
        FactoryLogic(0);
        steps.push_back(CourseObjects.DoorStep);
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3}));
    EXPECT_EQ(p[18].texCoords[3][0], 64 * T);
    EXPECT_EQ(p[18].texCoords[3][1], 192 * T);
    EXPECT_EQ(p[20].texCoords[3][1], 128 * T); // not a door polygon
    r.x = 0;
    for (int f = 0; f < 9; ++f) {
        RaceCounters[CYCLE3] = f % 3;
        FactoryLogic(0);
    }
    EXPECT_EQ(CourseObjects.DoorStep, 0);
    EXPECT_EQ(p[18].texCoords[3][0], 0);
    EXPECT_EQ(p[18].texCoords[3][1], 128 * T);
}

TEST_F(Scenery, AnOpenedFactoryGateLaunchesItsEmeraldAndTheSteamStarts) {
    Course = COURSE_FACTORY;
    Gates({50, 50});
    VisObjRecord& emerald = Object(777, 0, 300, 0);
    SetupFactory();
    RACERCOUNT = 1;
    Racer(0, 20000, 35, 20000);
    OpenRingGate(1);
    for (int f = 0; f < 50; ++f) FactoryLogic(0);
    EXPECT_EQ(CourseObjects.EmeraldLaunch[0], 50);
    EXPECT_EQ(emerald.pivotY, 300);
    int frames = 0;
    while (CourseObjects.EmeraldLaunch[0] != 51 && frames < 500) {
        FactoryLogic(0);
        ++frames;
    }
    EXPECT_EQ(emerald.pivotY, 154);
    EXPECT_EQ(emerald.pivotX, -5 * frames);
    // Steam rises at the vent every fourth frame.
    RaceCounters[CYCLE4] = 0;
    const int32_t slot = RaceCounters[PARTICLESLOT];
    FactoryLogic(0);
    EXPECT_EQ(RacerParticles[slot].y, -360 * 256);
    EXPECT_EQ(RacerParticles[slot].gravity, -128);
}

TEST_F(Scenery, AnOpenedRuinGateBreaksItsBarrierApartAndItVanishesAtFrame120) {
    Course = COURSE_RUIN;
    Gates({50, 20});
    for (int32_t piece : {786, 991, 993, 994}) Object(piece, 0, 0, 0);
    SetupRuin();
    OpenRingGate(0);
    int frames = 0;
    while (VisObj[786].radius != -1 && frames < 200) {
        RuinLogic(0);
        ++frames;
    }
    EXPECT_EQ(frames, 119);
    EXPECT_EQ(VisObj[786].angleX, (4096 - 69 * 12) & 4095);
    EXPECT_EQ(VisObj[991].angleZ, 69 * 12);
    EXPECT_EQ(VisObj[994].pivotY, 34 * 35 / 2);
    EXPECT_EQ(VisObj[994].radius, -1);
}

} // namespace
