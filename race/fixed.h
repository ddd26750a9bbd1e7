// Fixed-point helpers shared by the race code: sine and cosine from the game's sine table, integer
// square root, the angle of a vector in 4096ths of a turn and the angle wrap. Angles index SinTable
// (16384 = 1.0); positions are 20.12.
#pragma once
#include <cstdint>

#include "core/core_state.h"

constexpr int32_t ANGLE_STEPS = 4096;
constexpr int32_t ANGLE_MASK = 4095;

// Euclidean wrap into 0..4095 (a & 4095 is the same for two's complement values).
inline int32_t WrapAngle(int32_t a) {
    return a & ANGLE_MASK;
}

// Signed shortest difference target - current, in -2048..2047.
inline int32_t AngleDelta(int32_t target, int32_t current) {
    return ((target - current + 2048) & ANGLE_MASK) - 2048;
}

// Sine-table values, 16384 = 1.0.
inline int32_t Sin(int32_t a) {
    return SinTable[a & ANGLE_MASK];
}
inline int32_t Cos(int32_t a) {
    return SinTable[(a & ANGLE_MASK) + 1024];
}
// Table values / 4 (toward zero), 4096 = 1.0.
inline int32_t Sin4(int32_t a) {
    return Sin(a) / 4;
}
inline int32_t Cos4(int32_t a) {
    return Cos(a) / 4;
}
// Table values >> 2 (rounded down), 4096 = 1.0.
inline int32_t Sin12(int32_t a) {
    return Sin(a) >> 2;
}
inline int32_t Cos12(int32_t a) {
    return Cos(a) >> 2;
}

// Truncated square root of a 64-bit value (0 for negative input).
int64_t ISqrt64(int64_t v);
inline int32_t ISqrt(int64_t v) {
    return static_cast<int32_t>(ISqrt64(v));
}

// The standard two-argument arctangent of (a, b), the angle whose sine goes with a and cosine with
// b, in 4096ths of a turn truncated toward zero: -2048..2048. Heading h points along
// (sin h, cos h), so ArcTan2(dx, dz) is the heading of the vector (dx, dz). ArcTan2(0, 0) is 0.
int32_t ArcTan2(int64_t a, int64_t b);
// The same wrapped into 0..4095.
inline int32_t AngleOf(int64_t a, int64_t b) {
    return WrapAngle(ArcTan2(a, b));
}

// Moves angle cur toward target by at most step, the shorter way around; a remaining difference
// below step (either way) snaps to the target. Result in 0..4095.
inline int32_t TurnToward(int32_t cur, int32_t target, int32_t step) {
    int32_t d = (target - cur) & ANGLE_MASK;
    if (d < step || d > ANGLE_STEPS - step) return WrapAngle(target);
    return WrapAngle(d < 2048 ? cur + step : cur - step);
}

// Clamps a 64-bit intermediate into the 32-bit range.
inline int32_t Clamp32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// a * b / c with a wide intermediate, truncated toward zero and clamped to 64 bits; c must not be 0.
inline int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
    __int128 q = static_cast<__int128>(a) * b / c;
    return q > INT64_MAX ? INT64_MAX : q < INT64_MIN ? INT64_MIN : static_cast<int64_t>(q);
}

// Moves v toward 0 by step, stopping at 0.
inline int64_t TowardZero(int64_t v, int64_t step) {
    if (v > 0) return v > step ? v - step : 0;
    if (v < 0) return v < -step ? v + step : 0;
    return 0;
}
