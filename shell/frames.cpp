/*
 * Holds frames to a fixed pace by polling the millisecond clock, and shows black frames at that
 * pace.
 */
#include "shell/frames.h"

#include <cstdlib>
#include <vector>

#include "platform/timer.h"
#include "platform/window.h"
#include "shell/shell_state.h"

void WaitFrameEnd(uint32_t frameStart) {
    for (;;) {
        int32_t elapsed = std::abs(static_cast<int32_t>(plat::TimeGetTime() - frameStart));
        // Integer division sets the frame length: 31 ms gives 1000 / 32 = 31 and waits on, 32 ms
        // gives 1000 / 33 = 30 and returns. The + 1 avoids dividing by zero.
        if (1000 / (elapsed + 1) <= 30) return;
    }
}

void ShowBlankFrames(int count) {
    int w = SWIDTH > 0 ? SWIDTH : 1, h = SHEIGHT > 0 ? SHEIGHT : 1;
    std::vector<uint32_t> black(static_cast<size_t>(w) * h, 0);
    for (int i = 0; i < count; ++i) {
        plat::PeekMessageRemove(&AppMsg);
        FrameStartTime = plat::TimeGetTime();
        plat::PresentFrame(black.data(), w, h);
        TotalFrames += 1;
        WaitFrameEnd(FrameStartTime);
    }
}
