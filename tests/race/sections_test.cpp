#include <gtest/gtest.h>

#include "race/fixed.h"
#include "race/movement.h"
#include "race/physics.h"
#include "race/sections.h"
#include "race/terrain.h"
#include "tests/support/race_harness.h"

using testing_support::PlaceRacer;
using testing_support::TerrainBuilder;

namespace {

constexpr int32_t U = 4096;

class TrackSectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::ResetRaceForTest();
        // 100 wide (x -50..50), 200 long (z 0..200) in four rows, 20 units up.
        section = tb.AddStraightSection(-50, 0, 50, 200, -20, 4, 0, 300);
        tb.Install();
    }
    TerrainBuilder tb{-1024, -1024, 64, 64};
    int section = 0;
    static constexpr int32_t ROWLEN = 200 * 4096 / 4;
};

TEST_F(TrackSectionTest, StandingOnASectionFloorBindsTheRacer) {
    struct Case {
        int32_t x, z;
        int32_t row, u, v;
    } cases[] = {
        {0, 25, 0, 50 * U, ROWLEN / 2},
        // Truncated distances: 19 across (E 2826), 14 along (F 3194).
        {20, 40, 0, 2826 * 100, 3194 * ROWLEN / 4096},
        // The across distance -49.99 truncates to -49 (E 40); 15 units before row 3's middle, F 901.
        {-50, 160, 3, 4000, 3 * ROWLEN + 901 * ROWLEN / 4096},
    };
    for (const Case& c : cases) {
        Player& r = PlaceRacer(0, 0, c.x, -20, c.z, 0);
        r.vx = 0x8000;
        r.vz = 0x20000;
        StepRacerPhysics(&r);
        ASSERT_EQ(r.stripMode, 1) << c.x << "," << c.z;
        EXPECT_EQ(r.stripSection, section);
        EXPECT_EQ(r.stripRow, c.row);
        EXPECT_EQ(r.stripU, c.u) << c.x << "," << c.z;
        EXPECT_EQ(r.stripV, c.v) << c.x << "," << c.z;
        EXPECT_EQ(r.stripVU, 0x8000 * 16383 / 16384);
        EXPECT_EQ(r.stripVV, 0x20000 * 16383 / 16384);
        EXPECT_EQ(r.onGround, 1);
        EXPECT_EQ(r.motionState, 0);
    }
    // A racer above the floor's surface is not bound.
    Player& r = PlaceRacer(0, 0, 0, -40, 25, 0);
    r.onGround = 0;
    r.motionState = 1;
    FindFloor(&r);
    EXPECT_EQ(r.stripMode, 0);
}

TEST_F(TrackSectionTest, EarlierSectionAndForwardRangeWin) {
    // A second section listing the same floors, forwards, and a third listing them in reverse.
    auto rec = tb.sections[0];
    tb.sections.push_back(rec);
    rec[2] = 500;
    rec[3] = static_cast<int16_t>(tb.sections[0][2] + 3); // reverse range ends on floor 3
    tb.sections.insert(tb.sections.begin(), rec);
    tb.Install();
    Player& r = PlaceRacer(0, 0, 0, -20, 175, 0);
    ASSERT_EQ(EnterTrackSection(&r, 3, -20 * U), 1);
    EXPECT_EQ(r.stripSection, 0); // the first, through its reverse range
    EXPECT_EQ(r.stripRow, 3);     // R - 1 - (b - w)
    ASSERT_EQ(EnterTrackSection(&r, 1, -20 * U), 1);
    EXPECT_EQ(r.stripSection, 0);
    EXPECT_EQ(r.stripRow, 1);
    EXPECT_EQ(EnterTrackSection(&r, 9, -20 * U), 0);
}

TEST_F(TrackSectionTest, StripToWorldAtTheEnds) {
    Player& r = PlaceRacer(0, 0, 0, -20, 25, 0);
    r.stripSection = 0;
    r.stripU = 100 * U; // the far side
    r.stripV = 200 * U; // exactly the end: last row, remainder rowLen - 1
    StripToWorld(&r, 0);
    EXPECT_EQ(r.stripRow, 3);
    // fv = (rowLen - 1) x 4096 / rowLen = 4095: 150 + 50 x 4095 / 4096 = 199 units.
    EXPECT_EQ(r.z, 199 * U);
    EXPECT_EQ(r.x, 50 * U);
    EXPECT_EQ(r.y, -20 * U);
    r.stripU = 0;
    r.stripV = -5; // before the start
    StripToWorld(&r, 0);
    EXPECT_EQ(r.stripRow, 0);
    EXPECT_EQ(r.z, 0);
    EXPECT_EQ(r.x, -50 * U);
}

TEST_F(TrackSectionTest, SidesBounceBack) {
    struct Case {
        int32_t u, vu;
        int32_t wantU, wantVU;
    } cases[] = {
        {0x1000, -0x10000, 0, 0x8000 + 0x3000},
        {100 * U - 0x1000, 0x10000, 100 * U, -0x8000 - 0x3000},
        {50 * U, 0x10000, 50 * U + 0x10000, 0x10000},
    };
    for (const Case& c : cases) {
        Player& r = PlaceRacer(1, 0, 0, -20, 25, 0); // racer 1 of a one-player race does not roll back
        r.stripMode = 1;
        r.stripSection = 0;
        r.stripU = c.u;
        r.stripV = 100 * U;
        r.stripVU = c.vu;
        r.stripVV = 0x4000;
        StepTrackSection(&r);
        EXPECT_EQ(r.stripU, c.wantU);
        EXPECT_EQ(r.stripVU, c.wantVU);
        EXPECT_EQ(r.stripVV, 0x4000);
        EXPECT_EQ(r.stripBank, 300);
    }
}

TEST_F(TrackSectionTest, SlowRacersRollBackFromTheSummit) {
    struct Case {
        int32_t course;
        int32_t v; // stripV before the step, with stripVV 0x4000
        int64_t target, lo, base;
    } cases[] = {
        {1, 40 * U, 100 * 4096, 0, 6000},  // before half way
        {1, 150 * U, 100 * 4096, 0, 6000}, // past it
        {4, 20 * U, 50 * 4096, 0, 6000},   // course 4, first half: a quarter
        {4, 80 * U, 50 * 4096, 0, 1024},   // between 3/8 and 5/8
        {4, 110 * U, 150 * 4096, 100 * 4096, 1024},
        {4, 180 * U, 150 * 4096, 100 * 4096, 6000},
    };
    for (const Case& c : cases) {
        Course = c.course;
        Player& r = PlaceRacer(0, 0, 0, -20, 25, 0);
        r.stripMode = 1;
        r.stripSection = 0;
        r.stripU = 50 * U;
        r.stripV = c.v - 0x4000;
        r.stripVV = 0x4000;
        StepTrackSection(&r);
        int64_t gap = c.target > c.v ? c.target - c.v : c.v - c.target;
        int64_t f = 4096 - gap * 4096 / (c.target - c.lo);
        int64_t push = c.base + f * f / 1024;
        EXPECT_EQ(r.stripVV, c.v < c.target ? 0x4000 - push : 0x4000 + push) << c.course << " " << c.v;
    }
    // A fast racer is not pushed.
    Course = COURSE_ISLAND;
    Player& r = PlaceRacer(0, 0, 0, -20, 25, 0);
    r.stripMode = 1;
    r.stripU = 50 * U;
    r.stripV = 40 * U;
    r.stripVV = 0x10000;
    StepTrackSection(&r);
    EXPECT_EQ(r.stripVV, 0x10000);
}

TEST_F(TrackSectionTest, LeavingAtTheFarEndKeepsTheSpeedAlongTheHeading) {
    // Heading 1024 (along +x) for this test; the strip itself does not move.
    TerrainData[TrackSections + 20] = 0x00;
    TerrainData[TrackSections + 21] = 0x04;
    Player& r = PlaceRacer(1, 0, 0, -20, 25, 0);
    r.stripMode = 1;
    r.stripSection = 0;
    r.stripU = 50 * U;
    r.stripV = 200 * U - 0x1000;
    r.stripVU = 0;
    r.stripVV = 0x20000;
    StepRacerPhysics(&r);
    EXPECT_EQ(r.stripMode, 0);
    EXPECT_EQ(r.stripBank, 0);
    EXPECT_EQ(r.vx, 0x20000 * 16383 / 16384); // sin 1024 is 16383 in the table
    EXPECT_EQ(r.vz, 0);
    // Placed at the end of the last row, on the floor under that point (here the row's own).
    EXPECT_EQ(r.z, 199 * U);
    EXPECT_EQ(r.y, -20 * U);
}

TEST_F(TrackSectionTest, BoundRacerAlignsWithTheRow) {
    Player& r = PlaceRacer(0, 0, 0, -20, 25, 0);
    r.stripMode = 1;
    r.stripU = 50 * U;
    r.stripV = 50 * U;
    r.stripVV = 0x20000;
    r.pitch = 100;
    r.roll = 4000;
    StepRacerPhysics(&r);
    EXPECT_EQ(r.stripMode, 1);
    EXPECT_EQ(r.floorY, r.y);
    // Level rows: pitch and roll halve toward 0; the bank was set from the row.
    EXPECT_EQ(r.pitch, 50);
    EXPECT_EQ(r.roll, 4048);
    EXPECT_EQ(r.stripBank, 300);
}

TEST_F(TrackSectionTest, PadSteeringOnAStripTurnsByTwenty) {
    for (int c : {0, 3, 6, 9}) {
        Player& r = PlaceRacer(0, c, 0, -20, 25, 0);
        r.stripMode = 1;
        MovePlayerRacer(&r, PAD_LEFT);
        EXPECT_EQ(r.heading, 4076) << c;
        MovePlayerRacer(&r, PAD_RIGHT | PAD_ACCELERATE);
        MovePlayerRacer(&r, PAD_RIGHT);
        EXPECT_EQ(r.heading, 20) << c;
    }
    // Accelerating along the section: forward gains 0x1200 and loses 0x800 a frame.
    Player& r = PlaceRacer(0, 0, 0, -20, 25, 0);
    r.stripMode = 1;
    PadStripMove(&r, PAD_UP);
    EXPECT_EQ(r.stripVU, 0);
    EXPECT_EQ(r.stripVV, 0xA00 * 16383 / 16384);
}

TEST_F(TrackSectionTest, ComputerRacersKeepToTheMiddle) {
    Player& r = PlaceRacer(2, 0, 0, -20, 25, 0);
    r.stripMode = 1;
    r.stripU = 10 * U; // in the first quarter: turn right toward the middle
    ComputerStripMove(&r);
    EXPECT_EQ(r.heading, 48);
    EXPECT_EQ(r.prevZ, 25 * U);
    // forward 10000 - 3584, seen from heading 48 and turned back onto the strip.
    int64_t side, forward;
    StripToRacerFrame(&r, 48, side, forward);
    EXPECT_NEAR(forward, 10000 - 3584, 8);
    EXPECT_NEAR(side, 0, 8);
    r.heading = 0;
    r.stripU = 95 * U;
    ComputerStripMove(&r);
    EXPECT_EQ(r.heading, 4048);
    SubMode = SUB_TAG;
    r.aiReverse = 1;
    r.stripU = 50 * U;
    r.heading = 2040;
    ComputerStripMove(&r);
    EXPECT_EQ(r.heading, 2048);
}

} // namespace
