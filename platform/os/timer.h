// The one clock of the game: milliseconds, 32 bits, wrapping, like the system timer it stands for.
#pragma once
#include <cstdint>

namespace plat {
uint32_t TimeGetTime();
// While held, the clock runs no faster than real time, as other machines' clocks do: for the
// stretches in which the game waits on them (a virtual clock otherwise runs ahead).
void HoldClockToRealTime(bool hold);
} // namespace plat
