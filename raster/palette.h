// The 8-bit palette and the tables built from it: inverse colour, light, blends, add and sub.
#pragma once
#include <array>
#include <cstdint>

#include "raster/raster_state.h"
#include "raster/screen_palettes.h"

// InstallPalette flag bits: the tables to rebuild.
constexpr uint32_t PALETTE_BUILD_INVERSE = 0x00001;
constexpr uint32_t PALETTE_BUILD_BLEND = 0x00010;
constexpr uint32_t PALETTE_BUILD_ADD = 0x00100;
constexpr uint32_t PALETTE_BUILD_SUB = 0x01000;
constexpr uint32_t PALETTE_BUILD_LIGHT = 0x10000;
constexpr uint32_t PALETTE_BUILD_ALL = 0x11111;

// Makes a 768-byte palette (256 x red, green, blue) current and rebuilds the tables named by
// flags. A table allocated by this call is built whatever the flags say, so none ever holds
// undefined bytes.
void InstallPalette(const uint8_t* palette, uint32_t flags);
// Copies a palette into PaletteRGB (entry 0 black) and blackens pal.
void SetPaletteRGB(const uint8_t* palette);

void BuildInverseColourTable();
void BuildPaletteLightTable();
// weight: the source's share in 1024ths (256, 512, 768 for levels 1, 2, 3).
void BuildBlendTable(uint8_t* table, int32_t weight);
void BuildAddTable();
void BuildSubTable();

// Frees the seven tables (each pointer set null); the next InstallPalette allocates them again.
void FreePaletteTables();
// Shutdown: the tables and the display palette object.
void ClosePaletteStuff();

// The palette the program carries for the logo screens; entry 0 is the key green of the texture
// pages. The front-end screens' own palettes are in raster/screen_palettes.h.
extern const std::array<uint8_t, PALETTE_BYTES> LogoPalette;
// Creates the display palette of an 8-bit screen from the installed palette and sets it on the
// front buffer.
void CreateZarvoRPalette();
