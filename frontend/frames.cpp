/*
 * Paces frames by polling the clock without sleeping.
 */
#include "frontend/frames.h"

#include <cstdlib>

#include "platform/os/timer.h"

void WaitFrameEnd(uint32_t frameStart) {
    for (;;) {
        int32_t elapsed = std::abs(static_cast<int32_t>(plat::TimeGetTime() - frameStart));
        // Adding 1 avoids a division by zero within the first millisecond.
        if (1000 / (elapsed + 1) <= 30) return;
    }
}
