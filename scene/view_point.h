// Small pieces the flat-quad and billboard drawers share: a world offset turned into the current
// view, the projection onto the screen, the one-sided test of quads lying on the ground and the
// all-outside test against the clip rectangle.
#pragma once
#include <algorithm>
#include <cstdint>

#include "core/app_state.h"
#include "core/core_state.h"
#include "scene/scene_state.h"

struct ViewPoint {
    int32_t x, y, z;
};

inline int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// An offset from the camera (whole units, y up) in view space, each sum divided by 4096.
inline ViewPoint TurnIntoView(int64_t dx, int64_t dy, int64_t dz) {
    const int32_t* R = CameraRotation;
    return {ClampToInt32((R[0] * dx + R[4] * dy + R[8] * dz) / 4096),
            ClampToInt32((R[1] * dx + R[5] * dy + R[9] * dz) / 4096),
            ClampToInt32((R[2] * dx + R[6] * dy + R[10] * dz) / 4096)};
}

// The same with each sum shifted right by 12 (rounding toward minus infinity).
inline ViewPoint ShiftIntoView(int64_t dx, int64_t dy, int64_t dz) {
    const int32_t* R = CameraRotation;
    return {ClampToInt32((R[0] * dx + R[4] * dy + R[8] * dz) >> 12),
            ClampToInt32((R[1] * dx + R[5] * dy + R[9] * dz) >> 12),
            ClampToInt32((R[2] * dx + R[6] * dy + R[10] * dz) >> 12)};
}

// Screen column and row of a view-space point in front of the camera (z >= 1).
inline int32_t ScreenX(int64_t x, int64_t z) {
    return ClampToInt32(ViewCentreX + x * ViewScaleX / z);
}
inline int32_t ScreenY(int64_t y, int64_t z) {
    return ClampToInt32(ViewCentreY - y * ViewScaleY / z);
}

// A particle's place (8.8 world units) turned into the current view.
template <class Particle> ViewPoint ParticleInView(const Particle& p) {
    return TurnIntoView(int64_t(p.x >> 8) - CameraIntX, int64_t(p.y >> 8) - CameraIntY,
                        int64_t(p.z >> 8) - CameraIntZ);
}

// A particle's screen rectangle (x0, y0) .. (x1, y1), from its half size about its view point q.
struct ScreenRect {
    int32_t x0, y0, x1, y1;
};
template <class Particle> ScreenRect ProjectParticle(const Particle& p, const ViewPoint& q) {
    const int64_t x = q.x, y = q.y, z = q.z;
    return {ScreenX(x - p.halfWidth, z), ScreenY(y + p.halfHeight, z), ScreenX(x + p.halfWidth, z),
            ScreenY(y - p.halfHeight, z)};
}

// The rectangle lies wholly outside the clip rectangle.
inline bool OffView(const ScreenRect& r) {
    return r.x0 > ViewClipRight || r.x1 < ViewClipLeft || r.y0 > ViewClipBottom || r.y1 < ViewClipTop;
}

// The one-sided term of corners 0, 1, 2 of a flat quad: a quad shows its upper side when it is
// not negative (not positive while the course is mirrored, whose screen image is flipped).
inline bool ShowsUpperSide(const int32_t* x, const int32_t* y) {
    const int64_t d =
        (int64_t{y[0]} - y[1]) * (int64_t{x[2]} - x[1]) - (int64_t{x[0]} - x[1]) * (int64_t{y[2]} - y[1]);
    return MirrorMode ? d <= 0 : d >= 0;
}

// True when all n corners lie beyond the same edge of the clip rectangle.
inline bool AllOutside(const int32_t* x, const int32_t* y, int n) {
    bool left = true, right = true, above = true, below = true;
    for (int k = 0; k < n; ++k) {
        left = left && x[k] < ViewClipLeft;
        right = right && x[k] > ViewClipRight;
        above = above && y[k] < ViewClipTop;
        below = below && y[k] > ViewClipBottom;
    }
    return left || right || above || below;
}

// A model rotation of the built-in meshes in 4.12, acting on column vectors: R = Rx(a) Rz(c) Ry(b),
// that is first by b about y, then by c about z, then by a about x.
struct ModelRotation {
    int32_t m[3][3];
};

inline ModelRotation MultiplyRotations(const ModelRotation& p, const ModelRotation& q) {
    ModelRotation out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i][j] =
                static_cast<int32_t>((int64_t{p.m[i][0]} * q.m[0][j] + int64_t{p.m[i][1]} * q.m[1][j] +
                                      int64_t{p.m[i][2]} * q.m[2][j]) /
                                     4096);
    return out;
}

inline ModelRotation MakeModelRotation(int a, int b, int c) {
    const int32_t sa = SinTable[a & 4095] >> 2, ca = CosTable[a & 4095] >> 2;
    const int32_t sb = SinTable[b & 4095] >> 2, cb = CosTable[b & 4095] >> 2;
    const int32_t sc = SinTable[c & 4095] >> 2, cc = CosTable[c & 4095] >> 2;
    const ModelRotation rx{{{4096, 0, 0}, {0, ca, -sa}, {0, sa, ca}}};
    const ModelRotation rz{{{cc, -sc, 0}, {sc, cc, 0}, {0, 0, 4096}}};
    const ModelRotation ry{{{cb, 0, sb}, {0, 4096, 0}, {-sb, 0, cb}}};
    return MultiplyRotations(rx, MultiplyRotations(rz, ry));
}
