// The logo screens' palette built into the program. Entry 0 is pure green, the key of every
// texture page; the others an evenly spread colour cube and greys.
#include "raster/palette.h"

namespace {

using Palette = std::array<uint8_t, PALETTE_BYTES>;

constexpr void SetEntry(Palette& p, int i, int r, int g, int b) {
    p[i * 3] = uint8_t(r);
    p[i * 3 + 1] = uint8_t(g);
    p[i * 3 + 2] = uint8_t(b);
}

// Entries from `first` on: every colour of a cube with the given number of levels per channel.
constexpr int AddCube(Palette& p, int first, int redLevels, int greenLevels, int blueLevels) {
    int i = first;
    for (int r = 0; r < redLevels; ++r)
        for (int g = 0; g < greenLevels; ++g)
            for (int b = 0; b < blueLevels; ++b)
                SetEntry(p, i++, r * 255 / (redLevels - 1), g * 255 / (greenLevels - 1),
                         b * 255 / (blueLevels - 1));
    return i;
}

// Logo screens: a 6 x 7 x 6 cube (green, which the eye tells apart best, gets one level more)
// and three greys between its levels.
constexpr Palette MakeLogoPalette() {
    Palette p{};
    SetEntry(p, 0, 0, 255, 0);
    int i = AddCube(p, 1, 6, 7, 6);
    for (int k = 1; i < PALETTE_ENTRIES; ++k) SetEntry(p, i++, k * 64 - 32, k * 64 - 32, k * 64 - 32);
    return p;
}

} // namespace

const Palette LogoPalette = MakeLogoPalette();
