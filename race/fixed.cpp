#include "race/fixed.h"

int64_t ISqrt64(int64_t v) {
    if (v <= 0) return 0;
    uint64_t n = static_cast<uint64_t>(v);
    uint64_t root = 0;
    uint64_t bit = uint64_t{1} << 62;
    while (bit > n) bit >>= 2;
    while (bit) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return static_cast<int64_t>(root);
}

namespace {

// Largest angle t in 0..1023 whose tangent is at most y / x (x, y >= 0, not both 0), searched on
// the sine table so that every build gets the same answer; exact tells whether tan t = y / x.
int32_t FirstQuadrant(int64_t y, int64_t x, bool& exact) {
    if (x == 0) {
        exact = true;
        return 1024;
    }
    int32_t lo = 0, hi = 1023;
    while (lo < hi) {
        int32_t m = (lo + hi + 1) / 2;
        if (static_cast<int64_t>(SinTable[m]) * x <= static_cast<int64_t>(SinTable[m + 1024]) * y)
            lo = m;
        else
            hi = m - 1;
    }
    exact = static_cast<int64_t>(SinTable[lo]) * x == static_cast<int64_t>(SinTable[lo + 1024]) * y;
    return lo;
}

} // namespace

int32_t ArcTan2(int64_t a, int64_t b) {
    if (a == 0 && b == 0) return 0;
    // Keep the products with table values inside 64 bits.
    while (a > (int64_t{1} << 47) || a < -(int64_t{1} << 47) || b > (int64_t{1} << 47) ||
           b < -(int64_t{1} << 47)) {
        a /= 2;
        b /= 2;
    }
    int64_t ay = a < 0 ? -a : a;
    int64_t ax = b < 0 ? -b : b;
    bool exact = false;
    int32_t t = FirstQuadrant(ay, ax, exact);
    // Truncation toward zero of the full angle: pi - t rounds the other way unless t is exact.
    int32_t mag = b >= 0 ? t : 2048 - (exact ? t : t + 1);
    return a < 0 ? -mag : mag;
}
