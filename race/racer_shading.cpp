/*
 * Maps a racer's heading to one of 32 shade levels, 128 units each; a null racer is ignored.
 */
#include "race/racer_shading.h"

#include <cstdint>

#include "data/data_state.h"
#include "data/shading.h"
#include "race/racer_state.h"

void ShadeModelByHeading(const Player* racer) {
    if (!racer) return;
    const int32_t sun = static_cast<int32_t>(int64_t{SunAngle} * 4095 / 3328);
    const int32_t d = (racer->heading - sun) & 4095;
    // Facing the sun angle gives level 15, half a turn away gives 31.
    const int level = (47 - (d >> 7)) & 31;
    CopyShadeLevel(racer->type, level, Course != COURSE_EMERALD && FlashFrames != 0);
}

void ShadeModelFixedLight(const Player* racer) {
    if (!racer) return;
    CopyShadeLevel(racer->type, 31 - ((racer->heading & 4095) >> 7), false);
}
