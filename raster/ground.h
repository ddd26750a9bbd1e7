// The ground plane of courses 1 to 4.
#pragma once

// The flat ground rectangles, from each view's camera.
void InitPlayfieldQuads();
