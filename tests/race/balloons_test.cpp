// Balloon hunt: the balloons' places and colours for a local and a network race, their shadows,
// and collecting them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/random.h"
#include "net/net_state.h"
#include "race/balloons.h"
#include "race/objects.h"
#include "race/race_state.h"
#include "tests/race/course_objects_fixture.h"
#include "tests/support/race_harness.h"

namespace {

class BalloonHunt : public CourseObjectsTest {
  protected:
    void SetUp() override {
        CourseObjectsTest::SetUp();
        SubMode = SUB_BALLOONS;
        GameMode = MODE_TIMEATTACK;
        Course = COURSE_CITY;
        SRand(19438);
    }
    static int Active() {
        return static_cast<int>(
            std::count_if(std::begin(Balloons), std::end(Balloons),
                          [](const BalloonRecord& b) { return b.active == BALLOON_STANDING; }));
    }
};

TEST_F(BalloonHunt, ARaceStandsFourBalloonsPerRacerAndOneMore) {
    for (int32_t racers : {1, 2, 3, 4, 5}) {
        RACERCOUNT = racers;
        PlaceBalloons();
        EXPECT_EQ(Active(), std::min(4 * racers + 1, 17)) << racers;
    }
    // Every balloon stands at its course place, whether it is used or not.
    for (int i = 0; i < BALLOONS; ++i) {
        EXPECT_EQ(Balloons[i].x, BalloonTable[2][i][0]);
        EXPECT_EQ(Balloons[i].height, BalloonTable[2][i][1]);
        EXPECT_EQ(Balloons[i].quad, &BalloonQuads[i]);
    }
    // Outside balloon hunt none is used.
    SubMode = SUB_RACE;
    PlaceBalloons();
    EXPECT_EQ(Active(), 0);
}

TEST_F(BalloonHunt, TheColoursAreShuffledAmongTheBalloons) {
    ShuffleItemColours();
    std::set<int32_t> colours;
    int moved = 0;
    for (int i = 0; i < BALLOONS; ++i) {
        colours.insert(Balloons[i].red << 16 | Balloons[i].green << 8 | Balloons[i].blue);
        if (Balloons[i].red != BalloonTable[0][i][0] || Balloons[i].green != BalloonTable[0][i][1] ||
            Balloons[i].blue != BalloonTable[0][i][2])
            ++moved;
    }
    EXPECT_EQ(colours.size(), 17u);
    EXPECT_GT(moved, 5);
}

TEST_F(BalloonHunt, EveryMachineOfANetworkRacePlacesTheHostsOrder) {
    PLAYERCOUNT = 2;
    SubMode = SUB_RACE; // a network race uses its balloons whatever the mode
    ShuffleNetItemOrder();
    std::set<int> places, colours;
    for (uint16_t w : GameInfo.itemOrder) places.insert(w & 0xFF), colours.insert(w >> 8);
    EXPECT_EQ(places.size(), 17u);
    EXPECT_EQ(colours.size(), 17u);
    PlaceNetItems();
    EXPECT_EQ(Active(), 9);
    for (int j = 0; j < 9; ++j) {
        const uint16_t w = GameInfo.itemOrder[j];
        EXPECT_EQ(Balloons[j].x, BalloonTable[2][w & 0xFF][0]);
        EXPECT_EQ(Balloons[j].red, BalloonTable[0][w >> 8][0]);
    }
}

TEST_F(BalloonHunt, ANetworkOrderNamingNoPlaceLeavesThatSlotUnused) {
    PLAYERCOUNT = 7; // taken as four players
    for (int i = 0; i < BALLOONS; ++i) GameInfo.itemOrder[i] = static_cast<uint16_t>(i * 257);
    GameInfo.itemOrder[3] = 0x0011; // place 17
    GameInfo.itemOrder[5] = 0xFF00; // colour 255
    PlaceNetItems();
    EXPECT_EQ(Active(), 15);
    EXPECT_EQ(Balloons[3].active, -1);
    EXPECT_EQ(Balloons[5].active, -1);
}

TEST_F(BalloonHunt, RunningIntoABalloonCollectsIt) {
    RACERCOUNT = 2;
    PlaceBalloons();
    for (BalloonRecord& b : Balloons) b.active = -1;
    BalloonRecord& b = Balloons[4];
    b.active = BALLOON_STANDING;
    // Both racers within 128 units in the same frame both get it.
    Player& r0 = Racer(0, 0, 0, 0);
    Player& r1 = Racer(1, 0, 0, 0);
    r0.y = -b.height * 4096, r0.x = (b.x + 100) * 4096, r0.z = b.z * 4096;
    r1.y = -(b.height - 60) * 4096, r1.x = b.x * 4096, r1.z = (b.z - 100) * 4096;
    Players[2] = Player{};
    PickUpItems();
    EXPECT_EQ(b.active, -1);
    EXPECT_EQ(r0.balloons, 1);
    EXPECT_EQ(r1.balloons, 1);
    EXPECT_EQ(CollectedBalloons[0][0], 4);
    EXPECT_EQ(CollectedBalloons[1][0], 4);
    EXPECT_EQ(r0.sound, 22);
    EXPECT_EQ(r0.flash, 0x30001);
    EXPECT_EQ(SparkleRequests[3].x, b.x * 256);
    // Just out of reach nothing happens.
    Balloons[5].active = BALLOON_STANDING;
    r0.x = (Balloons[5].x + 128) * 4096, r0.y = -Balloons[5].height * 4096, r0.z = Balloons[5].z * 4096;
    PickUpItems();
    EXPECT_EQ(Balloons[5].active, BALLOON_STANDING);
}

TEST_F(BalloonHunt, ARacerHoldsFiveBalloonsAtMost) {
    RACERCOUNT = 1;
    PlaceBalloons();
    Player& r = Racer(0, 0, 0, 0);
    r.balloons = 4;
    // Two balloons at one place, both reached in the same frame.
    for (int i : {6, 7}) {
        Balloons[i] = Balloons[6];
        Balloons[i].active = BALLOON_STANDING;
    }
    CollectedBalloons[0][4] = -7;
    r.x = Balloons[6].x * 4096, r.y = -Balloons[6].height * 4096, r.z = Balloons[6].z * 4096;
    PickUpItems();
    EXPECT_EQ(r.balloons, 5);
    EXPECT_EQ(CollectedBalloons[0][4], 6);
    EXPECT_EQ(Balloons[7].active, -1);
}

TEST_F(BalloonHunt, TheShadowSquareLiesOnTheFloorUnderTheBalloon) {
    // A floor 40 units up from x -500..500, z -500..500, rising 100 units along z.
    testing_support::TerrainBuilder t(-1000, -1000, 64, 64);
    t.AddFlatFloor(-500, -500, 500, 500, -40, -140, 0, 4);
    t.Install();
    ItemQuad q;
    MakeItemQuad(0, 300, 0, &q, 35);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(q.corner[k][1], 90 + (q.corner[k][2]) / 10, 2) << k;
    // Corners in order (-,+), (+,+), (+,-), (-,-) across and along.
    EXPECT_LT(q.corner[0][0], q.corner[1][0]);
    EXPECT_GT(q.corner[1][2], q.corner[2][2]);
    EXPECT_NEAR(q.corner[1][2] - q.corner[2][2], 70, 2);
    // Without a floor the square lies flat on the ground plane.
    MakeItemQuad(5000, 300, 5000, &q, 35);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(q.corner[k][1], 0);
    EXPECT_EQ(q.corner[1][0] - q.corner[0][0], 68);
}

} // namespace
