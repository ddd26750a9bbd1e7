// The one clock of the game: milliseconds, 32 bits, wrapping, like the system timer it stands for.
#pragma once
#include <cstdint>

namespace plat {
uint32_t TimeGetTime();
} // namespace plat
