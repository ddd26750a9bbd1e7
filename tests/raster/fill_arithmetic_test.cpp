// The scan converter's division without a divide must truncate exactly as the division does.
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

} // namespace
