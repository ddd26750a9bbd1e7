// Frame pacing, and the black frames that screens and loops not built yet show.
#pragma once
#include <cstdint>

// Spins on the millisecond clock until 1000 / (elapsed + 1) is at most 30, so a frame lasts at
// least 32 ms from frameStart; a slow frame is not made up.
void WaitFrameEnd(uint32_t frameStart);
// Shows count black frames of the screen's size, each a paced frame that removes one message and
// reads the pads: cleared and presented through the display device when it exists.
void ShowBlankFrames(int count);
