#include <gtest/gtest.h>

#include <cmath>

#include "core/core_state.h"
#include "core/random.h"
#include "core/tables.h"
#include "shell/shell_state.h"

TEST(SineTables, AccumulatedAngleGivesTheKnownEntries) {
    InitSineTables();
    struct Case {
        int index;
        int32_t value;
    } cases[] = {{0, 0},        {1024, 16383}, {2048, 0},   {3072, -16383}, {2004, 1104},
                 {4052, -1104}, {4414, 7679},  {318, 7678}, {512, 11585}};
    for (const Case& c : cases) EXPECT_EQ(SinTable[c.index], c.value) << "entry " << c.index;
    // Away from the few accumulated-rounding entries the table is 16384 sin, truncated.
    int differ = 0;
    for (int i = 0; i < SINTABLE_SIZE; ++i) {
        int32_t direct = static_cast<int32_t>(16384.0 * std::sin(i * 2.0 * M_PI / 4096.0));
        if (direct != SinTable[i]) ++differ;
        EXPECT_NEAR(SinTableF[i], std::sin(i * 2.0 * M_PI / 4096.0), 1e-4);
    }
    EXPECT_EQ(differ, 5);
    // The cosine of a reads entry a + 1024: the table runs a quarter turn past the full turn so
    // that every angle's cosine is in it.
    const struct {
        int angle;
        int32_t value;
    } cosines[] = {{0, 16383}, {1024, 0}, {2048, -16383}, {3072, 0}, {3390, 7679}};
    for (const auto& c : cosines) EXPECT_EQ(CosTable[c.angle], c.value) << "angle " << c.angle;
    // Truncated, and the few accumulated-rounding entries one lower.
    for (int a = 0; a < 4096; ++a)
        EXPECT_NEAR(CosTable[a], 16384.0 * std::cos(a * 2.0 * M_PI / 4096.0), 2.0) << "angle " << a;
}

TEST(RandomGenerator, LinearCongruentialSequence) {
    // Independent reference: the recurrence written out in 64-bit arithmetic.
    uint64_t state = 12345;
    SRand(12345);
    for (int i = 0; i < 10000; ++i) {
        state = (state * 1103515245ull + 12345ull) & 0xFFFFFFFFull;
        ASSERT_EQ(Rand(), static_cast<int>((state >> 16) & 0x7FFF)) << "draw " << i;
    }
    SRand(0);
    EXPECT_EQ(Rand(), 0);     // state 12345 >> 16
    EXPECT_EQ(Rand(), 21468); // the next state's high bits
}

TEST(RandomGenerator, TablesFromTheFixedSeed) {
    InitRandomTables();
    const uint8_t tableStart[] = {253, 169, 200, 30, 119, 26, 166, 55};
    const uint8_t bytesStart[] = {88, 136, 8, 136};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(RandomTable[i], tableStart[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(RandomBytes[i], bytesStart[i]) << i;
    // Later draws continue from the state the 2304 table draws left.
    uint64_t state = 19438;
    for (int i = 0; i < 2304; ++i) state = (state * 1103515245ull + 12345ull) & 0xFFFFFFFFull;
    EXPECT_EQ(RandomState, static_cast<uint32_t>(state));
    uint8_t first[2048];
    std::copy(RandomTable, RandomTable + 2048, first);
    InitRandomTables();
    EXPECT_TRUE(std::equal(first, first + 2048, RandomTable));
}
