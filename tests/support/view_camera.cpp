/*
 * Fills a camera record from world coordinates, then runs the three camera routines on it in turn.
 */
#include "tests/support/view_camera.h"

#include <cmath>

#include "race/cameras.h"

namespace testing_support {

void AimViewCamera(ViewCameraRecord& v, double cx, double cy, double cz, double tx, double ty, double tz) {
    v = ViewCameraRecord{};
    v.x = int32_t(cx * 4096), v.y = int32_t(cy * 4096), v.z = int32_t(cz * 4096);
    v.ix = v.x >> 12, v.iy = v.y >> 12, v.iz = v.z >> 12;
    v.fx = float(cx), v.fy = float(cy), v.fz = float(cz);
    const double dx = tx - cx, dz = tz - cz;
    // Angles count 4096 to the turn: dx -10 with dz 0 gives 1024, and the mask folds negative
    // angles into 0..4095.
    v.yaw = int32_t(std::lround(std::atan2(-dx, dz) * 4096 / (2 * M_PI))) & 4095;
    v.pitch = int32_t(std::lround(-std::atan2(cy - ty, std::hypot(dx, dz)) * 4096 / (2 * M_PI))) & 4095;
    CameraMatrixFixed(&v);
    CameraViewVector(&v);
    CameraMatrixFloat(&v);
}

} // namespace testing_support
