#include <gtest/gtest.h>

#include <cstring>

#include "data/data_state.h"
#include "race/fixed.h"
#include "race/physics.h"
#include "race/race_state.h"
#include "race/terrain.h"
#include "tests/support/race_harness.h"

using testing_support::PlaceRacer;
using testing_support::TerrainBuilder;

namespace {

constexpr int32_t U = 4096; // one world unit in 20.12

class TrackPhysics : public ::testing::Test {
  protected:
    void SetUp() override { testing_support::ResetRaceForTest(); }
    // A 2048-unit grid of 64-unit cells around the origin.
    TerrainBuilder tb{-1024, -1024, 64, 64};
};

TEST_F(TrackPhysics, HeaderGivesSectionsCountsAndGrid) {
    tb.AddFlatFloor(-100, -100, 100, 100, -10, -10, 0);
    tb.AddWall({{0, -50, 0}, {10, -50, 0}}, 1);
    tb.AddGate(0, -1, 0, 0, 5);
    tb.Install();
    EXPECT_EQ(TERRAINFLOORCOUNT, 1);
    EXPECT_EQ(TERRAINQUADCOUNT, 1);
    EXPECT_EQ(TERRAINVERTEXCOUNT, 4);
    EXPECT_EQ(TERRAINWALLCOUNT, 1);
    EXPECT_EQ(WALLPOINTCOUNT, 2);
    EXPECT_EQ(RINGGATECOUNT, 1);
    EXPECT_EQ(GridOriginX, -1024);
    EXPECT_EQ(GridCellDepth, 64);
    EXPECT_EQ(CollisionGridUsable, 1);
    // Two vertices' worth of odd half-words get two filler bytes before the next section.
    EXPECT_EQ(TerrainTriangles % 4, 0);
}

TEST_F(TrackPhysics, FloorHeightOnLevelAndSlopedQuads) {
    int flat = tb.AddFlatFloor(-100, -100, 100, 100, -10, -10, 0);
    // Rises 100 units over 200 along +z, in four quads.
    int ramp = tb.AddFlatFloor(200, 0, 300, 200, -20, -120, 0, 4);
    tb.Install();
    struct Case {
        int floor;
        int32_t x, z;   // units
        int32_t quad;   // expected quad of the strip
        int32_t height; // 20.12
    } cases[] = {
        {flat, 0, 0, 0, -10 * U},
        {flat, -99, 99, 0, -10 * U},
        {ramp, 250, 0, 0, -20 * U},
        {ramp, 250, 25, 0, -(20 * U + 50 * U / 4)}, // a quarter of the first 50-unit quad
        {ramp, 210, 120, 2, -80 * U},
        {ramp, 299, 199, 3, -(20 * U + 199 * U / 2)}, // 199/200 of the rise
    };
    for (const Case& c : cases) {
        ASSERT_EQ(PointInFloor(c.x * U, c.z * U, c.floor), 1) << c.x << "," << c.z;
        EXPECT_EQ(LastFloor, c.floor);
        EXPECT_EQ(LastFloorQuad, c.quad) << c.x << "," << c.z;
        EXPECT_NEAR(FloorQuadHeight(c.x * U, c.z * U, c.floor, LastFloorQuad), c.height, 2)
            << c.x << "," << c.z;
    }
    // Outside every edge.
    for (auto p : {std::pair{-101, 0}, std::pair{101, 0}, std::pair{0, -101}, std::pair{0, 101}})
        EXPECT_EQ(PointInFloor(p.first * U, p.second * U, flat), 0) << p.first << "," << p.second;
}

TEST_F(TrackPhysics, RacerOverNoFloorStaysOnTheGroundPlane) {
    tb.Install();
    Player& r = PlaceRacer(0, 0, 10, -5, 10, 0);
    r.motionState = 1;
    r.onGround = 0;
    r.y = 3 * U; // below the ground plane
    StepRacerPhysics(&r);
    EXPECT_EQ(r.floorY, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.onGround, 1);
}

TEST_F(TrackPhysics, LastEntryOfACellListCounts) {
    // Two floors in one cell: the list's last entry is the higher one, which must be taken.
    tb.AddFlatFloor(-30, -30, 30, 30, -10, -10, 0);
    tb.AddFlatFloor(-20, -20, 20, 20, -40, -40, 0);
    tb.Install();
    Player& r = PlaceRacer(0, 0, 0, -40, 0, 0);
    FindFloor(&r);
    EXPECT_EQ(r.floorIndex, 1);
    EXPECT_EQ(r.floorY, -40 * U);
}

TEST_F(TrackPhysics, HeadBumpUnderAHigherLayer) {
    tb.AddFlatFloor(-50, -50, 50, 50, -100, -100, 1);
    tb.Install();
    Player& r = PlaceRacer(0, 0, 0, -20, 0, 0, 0);
    r.motionState = 2;
    r.onGround = 0;
    r.vy = -0x10000;
    FindFloor(&r);
    EXPECT_EQ(r.vy, 0);
    EXPECT_EQ(r.layer, 0);
    EXPECT_EQ(r.floorY, 0);
    EXPECT_EQ(r.onFloor, 0);
    // Falling past it from below the 128-unit reach: not taken, no bump.
    Player& s = PlaceRacer(1, 0, 0, -(100 - 130), 0, 0, 0);
    s.motionState = 2;
    s.onGround = 0;
    s.vy = -0x10000;
    FindFloor(&s);
    EXPECT_EQ(s.vy, -0x10000);
}

TEST_F(TrackPhysics, LeavingAHigherLayerKeepsTheLastVerticalMotion) {
    tb.AddFlatFloor(-50, -50, 50, 50, -100, -100, 1);
    tb.Install();
    Player& r = PlaceRacer(0, 0, 80, -100, 0, 0, 1); // beside the high floor, still on layer 1
    r.lastDy = 0x1234;
    FindFloor(&r);
    EXPECT_EQ(r.vy, 0x1234);
    EXPECT_EQ(r.onGround, 0);
    EXPECT_EQ(r.motionState, 1);
    EXPECT_EQ(r.layer, 1); // until it lands
}

TEST_F(TrackPhysics, LedgeDropFallsOrSnaps) {
    // A level deck ending at z = 0 over lower level floors. A drop of more than 0x19000 (25 units)
    // starts a fall, a smaller one snaps the racer down.
    tb.AddFlatFloor(-200, -200, 200, 0, -200, -200, 0);
    tb.AddFloor({{-200, -50, 0}, {-200, -50, 200}}, {{-100, -50, 0}, {-100, -50, 200}}, 0);
    tb.AddFloor({{-100, -175, 0}, {-100, -175, 200}}, {{0, -175, 0}, {0, -175, 200}}, 0);
    tb.AddFloor({{0, -180, 0}, {0, -180, 200}}, {{200, -180, 0}, {200, -180, 200}}, 0);
    tb.Install();
    struct Case {
        int32_t x;
        int32_t drop; // 20.12
        bool falls;
    } cases[] = {{-150, 150 * U, true}, {-50, 25 * U, false}, {100, 20 * U, false}};
    for (const Case& c : cases) {
        Player& r = PlaceRacer(0, 0, c.x, -200, 10, 0);
        r.normalY = -4096;
        r.prevZ = -10 * U; // walked off the edge this frame
        StepRacerPhysics(&r);
        EXPECT_EQ(r.motionState, c.falls ? 1 : 0) << c.x;
        EXPECT_EQ(r.onGround, c.falls ? 0 : 1) << c.x;
        EXPECT_EQ(r.vy, 0);
        EXPECT_EQ(r.floorY == -200 * U + c.drop, c.falls) << c.x;
        if (c.falls)
            EXPECT_EQ(r.y, -200 * U);
        else
            EXPECT_EQ(r.y, r.floorY); // snapped down, the slope step shortening the descent
    }
}

TEST_F(TrackPhysics, LandingStraightDownReachesTheFloor) {
    tb.AddFlatFloor(-100, -100, 100, 100, -10, -10, 0);
    tb.Install();
    Player& r = PlaceRacer(0, 0, 0, -30, 0, 0);
    r.onGround = 0;
    r.motionState = 1;
    r.prevY = -30 * U;
    r.y = -5 * U; // fell through the floor's height this frame
    StepRacerPhysics(&r);
    EXPECT_EQ(r.onGround, 1);
    EXPECT_EQ(r.y, -10 * U);
}

TEST_F(TrackPhysics, SlopeStepShortensClimbsAndSettlesOnAFlatFloor) {
    Player& r = PlaceRacer(0, 0, 0, 0, 0, 0);
    r.onGround = 1, r.wallHit = 0;
    // A 45-degree climb: the step along the slope is cut to its horizontal length.
    r.prevX = r.prevY = r.prevZ = 0;
    r.x = 64 * U, r.floorY = -64 * U, r.z = 0;
    SlopeStep(&r);
    // In 1/64 units: 4096 x 4096 / isqrt(2 x 4096^2) = 2896, times 64.
    EXPECT_EQ(r.x, 2896 * 64);
    EXPECT_EQ(r.floorY, -2896 * 64);
    // Just above a flat floor after coming down: the racer reaches the floor's height exactly.
    r.prevX = 0, r.prevY = -63, r.x = 10 * U, r.floorY = 0;
    SlopeStep(&r);
    GroundClamp(&r);
    EXPECT_EQ(r.y, 0);
}

TEST_F(TrackPhysics, WorldBoundsClampToTheGrid) {
    tb.Install();
    struct Case {
        int32_t x, z, wantX, wantZ;
        bool vxZero, vzZero;
    } cases[] = {
        {2000, 0, 1023, 0, true, false}, // origin + 32 x 64 - 1
        {-1500, 100, -1024, 100, true, false},    {0, 5000, 0, 1023, false, true},
        {-2000, -2000, -1024, -1024, true, true}, {1023, 1023, 1023, 1023, false, false},
    };
    for (const Case& c : cases) {
        Player& r = PlaceRacer(0, 0, c.x, 0, c.z, 0);
        r.vx = r.vz = 0x1000;
        FindFloor(&r);
        EXPECT_EQ(r.x >> 12, c.wantX) << c.x;
        EXPECT_EQ(r.z >> 12, c.wantZ) << c.z;
        EXPECT_EQ(r.vx == 0, c.vxZero) << c.x;
        EXPECT_EQ(r.vz == 0, c.vzZero) << c.z;
    }
}

TEST_F(TrackPhysics, RingGateOpensForItsCost) {
    int door = tb.AddWall({{-50, -50, 0}, {50, -50, 0}}, 0x0001);
    tb.AddGate(static_cast<int16_t>(door), -1, 0x0080, 0, 20);
    tb.Install();
    Player& r = PlaceRacer(0, 0, 0, 0, 5, 0);
    r.rings = 19;
    CheckRingGates(&r);
    EXPECT_EQ(GateWord(0, GATE_STATE), 1);
    EXPECT_EQ(r.rings, 19);
    r.rings = 20;
    CheckRingGates(&r);
    EXPECT_EQ(GateWord(0, GATE_STATE), 0);
    EXPECT_EQ(r.rings, 0);
    // The door's mask and the spare mask were exchanged.
    EXPECT_EQ(WallMask(door), 0x0080);
    EXPECT_EQ(static_cast<uint16_t>(GateWord(0, GATE_SPAREA)), 0x0001);
    // An open gate is not paid again.
    r.rings = 50;
    CheckRingGates(&r);
    EXPECT_EQ(r.rings, 50);
}

// A racer running from z = +10 to z = -10 through a wall along +x.
Player& RunIntoWall(int32_t forwardSpeed, int16_t motionState = 0) {
    Player& r = PlaceRacer(0, 0, 0, 0, -10, 2048);
    r.prevX = 0;
    r.prevZ = 10 * U;
    r.prevY = r.y;
    r.forwardSpeed = forwardSpeed;
    r.motionState = motionState;
    r.vx = 1000;
    r.vz = -20 * U;
    WallCollide(&r);
    return r;
}

TEST_F(TrackPhysics, BreakableWallThresholds) {
    int w = tb.AddWall({{-100, -50, 0}, {100, -50, 0}}, 0x0001, 0, 1);
    tb.Install();
    struct Case {
        int32_t gameMode, subMode;
        int32_t forwardSpeed;
        int16_t motionState;
        bool breaks;
    } cases[] = {
        {0, 0, 0x18000, 0, false}, // pushed back at exactly the threshold
        {0, 0, 0x18001, 0, true},
        {0, 0, 0x1000, 1, true}, // in the air it always breaks
        {2, 0, 0x1000, 0, true}, // time attack: racer 0 breaks it at any speed
    };
    for (const Case& c : cases) {
        GameMode = c.gameMode;
        SubMode = c.subMode;
        SetWallMask(w, 0x0001);
        Player& r = RunIntoWall(c.forwardSpeed, c.motionState);
        EXPECT_EQ(r.wallHit, 1);
        EXPECT_EQ(r.flash, 0x30002);
        EXPECT_EQ(WallMask(w), c.breaks ? 0x80 : 0x0001) << c.forwardSpeed;
        EXPECT_EQ(r.wallBounce, c.breaks ? 1 : 0);
        if (c.breaks && c.gameMode == 0) {
            EXPECT_EQ(r.vz, -20 * U * 3 / 4);
            EXPECT_EQ(r.vx, 750);
            EXPECT_EQ(r.z, -10 * U);
        }
        if (!c.breaks) {
            // Pushed back out: a = 1024, n = 81900 into the wall, r = -27300, vz = 27300 x 4095 / 4096.
            EXPECT_EQ(r.vx, 0);
            EXPECT_EQ(r.vz, 27293);
            EXPECT_EQ(r.z, 10 * U + 27293);
        }
    }
}

TEST_F(TrackPhysics, WallsStopOnlyTheirLayersAndFromOutside) {
    tb.AddWall({{-100, -50, 0}, {100, -50, 0}}, 0x0002); // layer 1 only
    tb.Install();
    Player& r = RunIntoWall(0x1000);
    EXPECT_EQ(r.wallHit, 0);
    EXPECT_EQ(r.z, -10 * U);
    // The other way round is the wall's inside: nothing happens either.
    Player& s = PlaceRacer(0, 0, 0, 0, 10, 0, 1);
    s.prevZ = -10 * U;
    WallCollide(&s);
    EXPECT_EQ(s.wallHit, 0);
}

TEST_F(TrackPhysics, LowWallIsClearedAboveItsTop) {
    tb.AddWall({{-100, -30, 0}, {100, -30, 0}}, 0x0001, 0, 0, 1);
    tb.Install();
    struct Case {
        int32_t y;
        bool hits;
    } cases[] = {{-20, true}, {-29, true}, {-31, false}, {-80, false}};
    for (const Case& c : cases) {
        Player& r = PlaceRacer(0, 0, 0, c.y, -10, 2048);
        r.prevZ = 10 * U;
        r.prevY = r.y;
        WallCollide(&r);
        EXPECT_EQ(r.wallHit == 1, c.hits) << c.y;
    }
}

TEST_F(TrackPhysics, PushingWallOverALongSegmentDoesNotWrap) {
    // 4000 units long: strength x 4096 x 4000 overflows 32 bits, the push must still point out.
    tb = TerrainBuilder(-4096, -4096, 256, 256);
    tb.AddWall({{-2000, -50, 0}, {2000, -50, 0}}, 0x0001, 3);
    tb.Install();
    Player& r = RunIntoWall(0x1000);
    // Back-off 27293 plus strength x (0, 4000) x 4096 / 4000 = 3 x 4096.
    EXPECT_EQ(r.vz, 27293 + 3 * 4096);
    EXPECT_EQ(r.vx, 0);
}

TEST_F(TrackPhysics, RecheckPutsTheRacerBackWhenThePushCrossesAnotherWall) {
    tb.AddWall({{-100, -50, 0}, {100, -50, 0}}, 0x0001);
    // A second wall just behind the start, crossed by the push back toward +z.
    tb.AddWall({{100, -50, 12}, {-100, -50, 12}}, 0x0001);
    tb.Install();
    Player& r = RunIntoWall(0x1000);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.z, 10 * U);
}

TEST_F(TrackPhysics, SlopeAlignOnLevelGround) {
    tb.Install();
    Player& r = PlaceRacer(0, 0, 0, 0, 0, 700);
    r.normalX = 0;
    r.normalY = -4096;
    r.normalZ = 0;
    r.forwardSpeed = RACER_SPEED_LIMIT;
    r.pitch = 100;
    r.roll = 4000;
    SlopeAlign(&r);
    EXPECT_EQ(r.slopeTurn, 0);
    EXPECT_EQ(r.pitch, 68);
    EXPECT_EQ(r.roll, 4032);
    for (int i = 0; i < 5; ++i) SlopeAlign(&r);
    EXPECT_EQ(r.pitch, 0);
    EXPECT_EQ(r.roll, 0);
}

TEST_F(TrackPhysics, SlopeTurnsTheRacerDownhill) {
    tb.Install();
    Player& r = PlaceRacer(0, 0, 0, 0, 0, 0);
    // Facing +z on a floor falling toward +x (normal leans to +x).
    r.normalX = 1567;
    r.normalY = -3784;
    r.normalZ = 0;
    r.forwardSpeed = 20 << 12;
    SlopeAlign(&r);
    EXPECT_GT(r.slopeTurn, 0);
}

TEST_F(TrackPhysics, FloorQueriesOutsideTheGridGiveTheGround) {
    tb.AddFlatFloor(-1024, -1024, -900, -900, -30, -30, 0);
    tb.Install();
    // Inside the grid the floor is found.
    EXPECT_EQ(FloorBelow(-1000 * U, -1000 * U, 7), -30 * U);
    EXPECT_EQ(FloorHeightAt(-1000 * U, -100 * U, -1000 * U), -30 * U);
    EXPECT_EQ(FloorHitIndex, 0);
    EXPECT_EQ(FloorHeightAt(-1000 * U, -20 * U, -1000 * U), 0); // the point is below the floor
    int32_t cam[3] = {1000, 50, 1000};                          // negated world units
    EXPECT_EQ(CameraFloorAt(cam, 7), -30 * U);
    EXPECT_EQ(FloorBelow(-1000 * U, -1000 * U, -1), 0); // layer too low
    // Past the grid's far side and far before its origin.
    for (int32_t p : {1100, 5000, -1100 - 64, -200000}) {
        EXPECT_EQ(FloorBelow(p * U, 0, 7), 0) << p;
        EXPECT_EQ(FloorHeightAt(0, -100 * U, p * U), 0) << p;
        int32_t c[3] = {-p, 0, 0};
        EXPECT_EQ(CameraFloorAt(c, 7), 0) << p;
    }
}

// Terrain files are outside input: whatever the header and records say, nothing is read out of
// TerrainData and no query divides by zero.
class TerrainBadInput : public TrackPhysics {};

TEST_F(TerrainBadInput, ZeroedTerrainIsAnEmptyCourse) {
    std::memset(TerrainData, 0, sizeof TerrainData);
    InitCollisionPointers();
    EXPECT_EQ(CollisionGridUsable, 0);
    Player& r = PlaceRacer(0, 0, 300, -10, 300, 0);
    r.onGround = 0;
    r.motionState = 1;
    for (int i = 0; i < 10; ++i) StepRacerPhysics(&r);
    EXPECT_EQ(r.floorY, 0);
    EXPECT_EQ(r.x, 300 * U);
    EXPECT_EQ(FloorBelow(0, 0, 7), 0);
}

TEST_F(TerrainBadInput, SectionsOutsideTheBufferAreEmpty) {
    tb.AddFlatFloor(-100, -100, 100, 100, -10, -10, 0);
    tb.AddWall({{-50, -50, 0}, {50, -50, 0}}, 1);
    std::vector<uint8_t> bytes = tb.Bytes();
    auto put = [&](int word, int32_t v) { std::memcpy(&bytes[word * 4], &v, 4); };
    put(12, 100000);          // floor count far past the end
    put(3, TERRAINDATA_SIZE); // walls start at the end
    put(17, -5);              // negative list length
    testing_support::InstallTerrainBytes(bytes);
    EXPECT_EQ(TERRAINFLOORCOUNT, 0);
    EXPECT_EQ(TERRAINWALLCOUNT, 0);
    EXPECT_EQ(COLLISIONLISTCOUNT, 0);
    Player& r = PlaceRacer(0, 0, 0, -10, 0, 0);
    StepRacerPhysics(&r);
    EXPECT_EQ(r.floorY, 0);
}

TEST_F(TerrainBadInput, BrokenRecordsAreSkipped) {
    int f = tb.AddFlatFloor(-100, -100, 100, 100, -10, -10, 0);
    tb.AddFlatFloor(-100, -100, 100, 100, -20, -20, 0);
    tb.AddFlatFloor(-100, -100, 100, 100, -30, -30, 0);
    tb.AddWall({{-50, -50, 0}, {50, -50, 0}}, 1);
    tb.floors[1].quadCount = 0;    // no quads
    tb.floors[2].firstQuad = 200;  // quads past the table
    tb.quads[0].corner[2] = 60000; // corner outside the vertices
    tb.walls[0].pointCount = 200;  // points past the table
    tb.AddGate(57, 99, 0, 0, 0);   // walls that do not exist
    tb.Install();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(PointInFloor(0, 0, i), 0) << i;
    EXPECT_EQ(PointInFloor(0, 0, 999), 0);
    EXPECT_EQ(FloorQuadHeight(0, 0, f, 5), 0);
    Player& r = PlaceRacer(0, 0, 0, -10, -10, 2048);
    r.prevZ = 10 * U;
    r.rings = 10;
    StepRacerPhysics(&r);
    EXPECT_EQ(r.onFloor, 0);
    EXPECT_EQ(r.wallHit, 0);
    EXPECT_EQ(r.rings, 10);
    OpenRingGate(0);
    OpenRingGate(-3);
    OpenRingGate(50);
}

TEST_F(TerrainBadInput, ZeroCellSizeAndUnterminatedLists) {
    tb.AddFlatFloor(-100, -100, 100, 100, -10, -10, 0);
    std::vector<uint8_t> bytes = tb.Bytes();
    int32_t zero = 0;
    std::memcpy(&bytes[21 * 4], &zero, 4);
    testing_support::InstallTerrainBytes(bytes);
    EXPECT_EQ(CollisionGridUsable, 0);
    Player& r = PlaceRacer(0, 0, 0, -10, 0, 0);
    StepRacerPhysics(&r);
    EXPECT_EQ(r.floorY, 0);

    // Every cell starting at the last entry, which lacks its end mark, and one past the end.
    tb.Install();
    for (int i = 0; i < COLLISIONCELLS; ++i) {
        int16_t start = static_cast<int16_t>(i % 2 ? COLLISIONLISTCOUNT - 1 : COLLISIONLISTCOUNT + 3);
        TerrainData[CollisionCells + i * 2] = static_cast<uint8_t>(start);
        TerrainData[CollisionCells + i * 2 + 1] = static_cast<uint8_t>(start >> 8);
    }
    TerrainData[CollisionLists + (COLLISIONLISTCOUNT - 1) * 2 + 1] &= 0x7F;
    Player& s = PlaceRacer(0, 0, 0, -10, 0, 0);
    StepRacerPhysics(&s);
    EXPECT_EQ(s.x, 0);
}

TEST_F(TerrainBadInput, DegenerateFloorTriangles) {
    // All four corners on one z, and a quad folded onto a line: heights come out finite.
    tb.AddFloor({{-50, -10, 0}, {-50, -10, 0}}, {{50, -10, 0}, {50, -10, 0}}, 0);
    tb.AddFloor({{0, -10, -50}, {0, -20, 50}}, {{0, -10, -50}, {0, -20, 50}}, 0);
    tb.quads[0].ny = tb.quads[1].ny = -4096;
    tb.quads[0].nx = tb.quads[0].nz = tb.quads[1].nx = tb.quads[1].nz = 0;
    tb.Install();
    for (int f = 0; f < 2; ++f)
        for (int32_t x : {-60, 0, 60})
            for (int32_t z : {-60, 0, 60}) {
                int32_t h = FloorQuadHeight(x * U, z * U, f, 0);
                EXPECT_GE(h, -30 * U);
                EXPECT_LE(h, 0);
            }
}

} // namespace
