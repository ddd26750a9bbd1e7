/*
 * Checks the integer maths on angles, where 4096 units make a full turn, and on square roots.
 * Fixed tables of cases pin the exact rounding at edges, while a pseudo-random sweep compares the
 * arctangent with the standard library's. Both arctangent tests call InitSineTables first, so
 * neither depends on the other having run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "core/tables.h"
#include "race/fixed.h"

namespace {

// The reference: the standard arctangent scaled to 4096ths of a turn, truncated toward zero.
int32_t ReferenceAngle(int64_t a, int64_t b) {
    // atan2 returns -pi to pi, so the result lies in -2048..2048; the cast drops the fraction.
    return static_cast<int32_t>(std::atan2(static_cast<double>(a), static_cast<double>(b)) * 4096.0 /
                                (2.0 * M_PI));
}

TEST(FixedPoint, ArcTangentTruncatesTowardZeroAtTheAxesAndDiagonals) {
    InitSineTables();
    // One part in a million off the negative axis is about 0.0007 units, so 2047.9993 truncates to
    // 2047.
    struct Case {
        int64_t a, b;
        int32_t angle;
    } cases[] = {
        {0, 0, 0},           {0, 100, 0},         {100, 0, 1024},        {0, -100, 2048},
        {-100, 0, -1024},    {100, 100, 512},     {-100, 100, -512},     {100, -100, 1536},
        {-100, -100, -1536}, {1, -1000000, 2047}, {-1, -1000000, -2047}, // just off the negative axis
        {1, 1000000, 0},     {-1, 1000000, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ArcTan2(c.a, c.b), c.angle) << c.a << ", " << c.b;
    // AngleOf gives the same direction without a sign: -1024 + 4096 = 3072.
    EXPECT_EQ(AngleOf(-100, 0), 3072);
    EXPECT_EQ(AngleOf(-100, -100), 2560);
}

TEST(FixedPoint, ArcTangentWithinOneUnitOfTheStandardOne) {
    InitSineTables();
    // A fixed seed repeats the same vectors on every run.
    uint32_t state = 12345;
    auto next = [&]() {
        state = state * 1103515245u + 12345u;
        // The top 24 bits, centred on zero: -8388608 to 8388607.
        return static_cast<int32_t>(state >> 8) - (1 << 23);
    };
    for (int i = 0; i < 20000; ++i) {
        int64_t a = next(), b = next();
        if (i % 3 == 0) a >>= 12; // small and lopsided vectors too
        if (i % 5 == 0) b >>= 16;
        int32_t got = ArcTan2(a, b), want = ReferenceAngle(a, b);
        ASSERT_LE(std::abs(got - want), 1) << a << ", " << b;
    }
    // Magnitudes beyond 48 bits are scaled down first.
    EXPECT_EQ(ArcTan2(int64_t{1} << 60, int64_t{1} << 60), 512);
}

TEST(FixedPoint, SquareRootTruncates) {
    // Negative input gives 0. The last two roots exceed 32 signed bits, so the result must be
    // 64-bit.
    struct Case {
        int64_t v, root;
    } cases[] = {{-5, 0},
                 {0, 0},
                 {1, 1},
                 {3, 1},
                 {4, 2},
                 {8, 2},
                 {9, 3},
                 {400774400, 20019},
                 {(int64_t{1} << 62), int64_t{1} << 31},
                 {INT64_MAX, 3037000499}};
    for (const Case& c : cases) EXPECT_EQ(ISqrt64(c.v), c.root) << c.v;
}

TEST(FixedPoint, AnglesWrapEuclidean) {
    struct Case {
        int32_t in, wrapped;
    } cases[] = {{0, 0}, {4095, 4095}, {4096, 0}, {-1, 4095}, {-4096, 0}, {-4097, 4095}, {9000, 808}};
    for (const Case& c : cases) EXPECT_EQ(WrapAngle(c.in), c.wrapped) << c.in;
    // 10 - 4090 = -4080, which wraps to the shorter way, 16.
    EXPECT_EQ(AngleDelta(10, 4090), 16);
    EXPECT_EQ(AngleDelta(4090, 10), -16);
    // Exactly half a turn comes out negative, so deltas span -2048..2047.
    EXPECT_EQ(AngleDelta(2048, 0), -2048);
    // Turning by a step the shorter way, snapping inside the step.
    EXPECT_EQ(TurnToward(4090, 100, 32), 26);
    // The shorter way is down through 0, a delta of -106, so one step gives 100 - 32.
    EXPECT_EQ(TurnToward(100, 4090, 32), 68);
    EXPECT_EQ(TurnToward(100, 120, 32), 120);
    EXPECT_EQ(TurnToward(100, 80, 32), 80);
    // Division and shift differ on negatives.
    EXPECT_EQ(-7 / 2, -3);
    EXPECT_EQ(-7 >> 1, -4);
    // The step is larger than the magnitude, so the value stops at 0 instead of passing to 3.
    EXPECT_EQ(TowardZero(-5, 8), 0);
    EXPECT_EQ(TowardZero(20, 8), 12);
}

} // namespace
