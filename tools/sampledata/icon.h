// The program's icon for the desktop: the first character's face from the ending pictures on the
// title's colours, in any of the usual square sizes.
#pragma once
#include <array>

#include "tools/sampledata/image.h"

namespace sampledata {

// The sizes the desktop's icon theme holds, in pixels.
inline constexpr std::array<int, 6> kIconSizes{16, 32, 48, 64, 128, 256};

// The icon, size x size pixels: drawn large and averaged down, so small sizes stay smooth.
Image IconPicture(int size);

} // namespace sampledata
