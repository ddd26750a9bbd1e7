#include "raster/screen_passes.h"

#include "platform/calllog.h"
#include "raster/raster_state.h"

void StepFade() {
    // Not yet built: the 8-bit palette fade. A zero step, which only the screens not built yet
    // leave behind, moves by 8 so that a fade still ends.
    plat::LogCall("StepFade");
    const int32_t step = FadeStep != 0 ? FadeStep : 8;
    if (FadeState == 1) {
        FadeLevel += step;
        if (FadeLevel > 0) FadeLevel = 0, FadeState = 0;
    } else {
        FadeLevel -= step;
        if (FadeLevel < -256) FadeLevel = -256, FadeState = 0;
    }
}
