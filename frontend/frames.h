// Frame pacing.
#pragma once
#include <cstdint>

// Spins on the millisecond clock until 1000 / (elapsed + 1) is at most 30, so a frame lasts at
// least 32 ms from frameStart; a slow frame is not made up.
void WaitFrameEnd(uint32_t frameStart);
