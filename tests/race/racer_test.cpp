/*
 * Checks that ResetRacer clears a racer's motion and sounds but keeps what the grid gave it, and
 * pins chosen entries of the character tables and the order of RacerTable.
 */
#include <gtest/gtest.h>

#include "race/racer.h"

namespace {

TEST(RacerReset, StandsOnItsStartPointAndKeepsWhatTheGridSet) {
    // All fields start at zero, so those that must be cleared or kept get a nonzero value first; a
    // zero would hide a missing reset.
    Player p{};
    p.x = 100 << 12;
    p.y = -(20 << 12);
    p.z = 300 << 12;
    p.heading = 3072;
    p.layer = 2;
    p.lapTimes[1] = 777;
    p.position = 3;
    p.vx = 5;
    p.vy = 6;
    p.dashCharge = 0x84;
    p.motionState = 2;
    p.sound = 9;
    p.stripMode = 1;
    p.aiNoWalls = 7;
    Player* r = ResetRacer(&p, 7);
    EXPECT_EQ(r, &p);
    EXPECT_EQ(p.onGround, 1);
    EXPECT_EQ(p.floorY, p.y);
    // The previous place equals the start, so the difference between the two is zero on the first
    // frame.
    EXPECT_EQ(p.prevX, p.x);
    EXPECT_EQ(p.prevY, p.y);
    EXPECT_EQ(p.prevZ, p.z);
    EXPECT_EQ(p.vx, 0);
    EXPECT_EQ(p.vy, 0);
    EXPECT_EQ(p.vz, 0);
    EXPECT_EQ(p.dashCharge, 0);
    EXPECT_EQ(p.motionState, 0);
    EXPECT_EQ(p.stripMode, 0);
    EXPECT_EQ(p.playedSequence, -1);
    EXPECT_EQ(p.sound, -1);
    EXPECT_EQ(p.displayHeading, 3072);
    EXPECT_EQ(p.lineArmed, 1);
    // Both take the second argument of ResetRacer.
    EXPECT_EQ(p.type, 7);
    EXPECT_EQ(p.model, 7);
    // Not touched: the grid's layer, lap times, position and the computer-racer block.
    EXPECT_EQ(p.layer, 2);
    EXPECT_EQ(p.lapTimes[1], 777);
    EXPECT_EQ(p.position, 3);
    EXPECT_EQ(p.aiNoWalls, 7);
}

TEST(RacerTables, CharacterRowsAndClasses) {
    EXPECT_EQ(CharacterStats[0][STAT_TOPSPEED], 208896);
    EXPECT_EQ(CharacterStats[0][STAT_DASH], 221184);
    EXPECT_EQ(CharacterStats[9][STAT_TOPSPEED], 245760);
    EXPECT_EQ(CharacterStats[7][STAT_SPECIALTOP], 208896);
    for (int c : {3, 4, 6, 8}) EXPECT_EQ(CharacterStats[c][STAT_JUMP], 0) << c;
    const int16_t classes[] = {0, 0, 0, 1, 1, 2, 3, 2, 2, 2};
    for (int c = 0; c < CHARACTERS; ++c) EXPECT_EQ(CharacterClass[c], classes[c]);
    // Entry i must point at Players[i], so one racer number fits both arrays.
    for (int i = 0; i < PLAYERS; ++i) EXPECT_EQ(RacerTable[i], &Players[i]);
}

} // namespace
