/*
 * Defines the constant course palettes, a normal and a snow one each; emerald has no snow palette.
 */
#include "data/palettes.h"

const CoursePaletteBytes IslandPalette{}, IslandSnowPalette{};
const CoursePaletteBytes CityPalette{}, CitySnowPalette{};
const CoursePaletteBytes RuinPalette{}, RuinSnowPalette{};
const CoursePaletteBytes FactoryPalette{}, FactorySnowPalette{};
const CoursePaletteBytes EmeraldPalette{};
