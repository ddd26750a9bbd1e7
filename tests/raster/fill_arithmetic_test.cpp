// The scan converter's division without a divide must truncate exactly as the division does, and
// its packed attributes must step each field by its own step.
#include <gtest/gtest.h>

#include <climits>

#include "raster/fill_core.h"

namespace {

TEST(FillArithmetic, ReciprocalDivisionTruncatesLikeDivision) {
    uint32_t state = 19438;
    for (int32_t n = 1; n < 5000; ++n) {
        const fill::Divisor d{n};
        const int32_t fixed[] = {0,
                                 1,
                                 -1,
                                 n,
                                 -n,
                                 n - 1,
                                 1 - n,
                                 n + 1,
                                 -n - 1,
                                 2 * n,
                                 INT32_MAX,
                                 INT32_MIN,
                                 INT32_MIN + 1,
                                 INT32_MAX - n,
                                 INT32_MIN + n,
                                 (INT32_MAX / n) * n,
                                 -(INT32_MAX / n) * n};
        for (int32_t a : fixed) ASSERT_EQ(d.Divide(a), a / n) << a << " / " << n;
        for (int i = 0; i < 200; ++i) {
            state = state * 1103515245u + 12345u;
            const int32_t a = int32_t(state ^ (state >> 13) * 2654435761u);
            ASSERT_EQ(d.Divide(a), a / n) << a << " / " << n;
            // Multiples and their neighbours, where rounding would show first.
            const int32_t q = int32_t(state % 65536) - 32768;
            if (int64_t(q) * n > INT32_MIN + n && int64_t(q) * n < INT32_MAX - n) {
                for (int32_t e : {-1, 0, 1})
                    ASSERT_EQ(d.Divide(q * n + e), (q * n + e) / n) << q << " x " << n;
            }
        }
    }
}

// One add moves every packed field by its own step, whatever its sign, up to the largest steps a
// run has: all the light across one pixel, doubled on the checkerboard. There the field lands past
// the light range, after the last pixel visited, where nothing reads it; it still holds the sum.
TEST(FillArithmetic, PackedStepsMoveEachFieldByItsOwnStep) {
    using fill::Attrs;
    using fill::LIGHT_MAX;
    using fill::UV_LIMIT;
    const struct {
        const char* what;
        Attrs from, step;
    } cases[] = {
        {"small steps", {100, -100, 7, 8, 9}, {3, -5, 1, -1, 2}},
        {"all the light up and down", {0, 0, 0, LIGHT_MAX, 0}, {5, -7, LIGHT_MAX, -LIGHT_MAX, LIGHT_MAX}},
        {"the whole texel range",
         {UV_LIMIT, -UV_LIMIT, LIGHT_MAX, 0, LIGHT_MAX},
         {-2 * UV_LIMIT, 2 * UV_LIMIT, -LIGHT_MAX, LIGHT_MAX, -LIGHT_MAX}},
        {"doubled checkerboard step", {0, 0, 0, 0, LIGHT_MAX}, {0, 0, 0, 0, 2 * LIGHT_MAX}},
        {"doubled checkerboard step down", {0, 0, 0, 0, 2 * LIGHT_MAX}, {0, 0, 0, 0, -2 * LIGHT_MAX}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Attrs& a = c.from;
        const Attrs& d = c.step;
        const Attrs sum{a.u + d.u, a.v + d.v, a.r + d.r, a.g + d.g, a.b + d.b};
        const fill::Packed p = fill::Pack(a), s = fill::PackSteps(d), want = fill::Pack(sum);
        EXPECT_EQ(p.uv + s.uv, want.uv);
        EXPECT_EQ(p.rgb + s.rgb, want.rgb);
    }
}

} // namespace
