// A view camera placed by hand, for tests that look at a course from a fixed point.
#pragma once
#include "raster/raster_state.h"

namespace testing_support {

// The camera at (cx, cy, cz) in world units (y up) turned to look at (tx, ty, tz), with its fixed
// and float matrices and its view vector made as the cameras make them.
void AimViewCamera(ViewCameraRecord& v, double cx, double cy, double cz, double tx, double ty, double tz);

} // namespace testing_support
