// The 8-bit palettes of the front-end screens: the title, the menus, the credits, the emerald
// results and each ending picture. Each suits the pictures its screen shows; entry 0 is the key
// green of the texture pages.
#pragma once
#include <array>
#include <cstdint>

#include "raster/raster_state.h"

using ScreenPalette = std::array<uint8_t, PALETTE_BYTES>;
constexpr int END_PALETTES = 12;

extern const ScreenPalette TitlePalette;
extern const ScreenPalette MenuPalette;
extern const ScreenPalette CreditsPalette;
extern const ScreenPalette EmeraldScreenPalette;
extern const std::array<ScreenPalette, END_PALETTES> EndPalettes;
