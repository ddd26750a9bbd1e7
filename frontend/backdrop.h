// The menu backdrop picture.
#pragma once
#include <cstdint>

// Recolours the backdrop page (SoftTPages[TPageRoles[40]]) in place towards (red, green, blue).
void S3D_TintBackdropPage(int32_t red, int32_t green, int32_t blue);
