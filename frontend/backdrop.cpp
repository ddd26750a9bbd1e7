#include "frontend/backdrop.h"

// Not yet built: the backdrop tint ramps at 15/16 bits and through the inverse colour table at 8 bits.
void S3D_TintBackdropPage(int32_t, int32_t, int32_t) {}
