#include "raster/ground.h"

#include "platform/calllog.h"

void InitPlayfieldQuads() {
    // Not yet built: the ground rectangles.
    plat::LogCall("InitPlayfieldQuads");
}
