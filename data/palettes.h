// The 8-bit palettes of the five courses (normal and snow); entry 0 is the key green.
#pragma once
#include <array>
#include <cstdint>

#include "raster/raster_state.h"

using CoursePaletteBytes = std::array<uint8_t, PALETTE_BYTES>;
extern const CoursePaletteBytes IslandPalette, IslandSnowPalette;
extern const CoursePaletteBytes CityPalette, CitySnowPalette;
extern const CoursePaletteBytes RuinPalette, RuinSnowPalette;
extern const CoursePaletteBytes FactoryPalette, FactorySnowPalette;
extern const CoursePaletteBytes EmeraldPalette;
