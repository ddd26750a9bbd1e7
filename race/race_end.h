// The end of a race: why it ends, the fade-out, the podium count and the fixed restart point of
// the random cursors.
#pragma once
#include <cstdint>

// The countdown value at which the random cursors and frame cycles restart: from here on a race
// depends only on its pads, whatever the length of the countdown before.
constexpr int32_t COUNTDOWN_RESTART = 60;

// Once a race frame, first of the race steps (also on the podium).
void CheckRaceEnd();
