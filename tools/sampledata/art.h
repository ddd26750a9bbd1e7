// Procedural artwork shared by the picture writers: tileable materials, grids of placeholder
// glyphs, labelled cells and the snow treatment of a page.
#pragma once
#include <cstdint>
#include <string_view>

#include "tools/sampledata/image.h"

namespace sampledata {

enum class Material {
    Asphalt,
    Grass,
    Sand,
    Rock,
    Brick,
    Planks,
    MetalPlate,
    Hazard,
    Grating,
    Tiles,
    Water,
    Leaves,
    StoneBlocks,
    Moss,
    Windows,
    Concrete,
    Crystal,
    Gold,
    Marble,
    Lava,
    Thatch,
    Rust,
    Pipes,
    Count
};
const char* MaterialName(Material m);

// Fills the rectangle with a material that tiles with period (w, h): a texture mapped repeatedly
// onto polygons shows no seams. tint 256 leaves the colours as they are.
void FillMaterial(Image& image, int x, int y, int w, int h, Material m, uint32_t seed, int tint = 256);

// A grid of cells of `cell` texels, each with a readable glyph (digits, letters, then icons) on a
// coloured square; with keyBackground the squares sit on the colour key with a gap between them.
void DrawGlyphGrid(Image& image, int x, int y, int w, int h, int cell, uint32_t seed, bool keyBackground);

// A filled rectangle with a darker frame and its text centred in it.
void DrawCell(Image& image, int x, int y, int w, int h, std::string_view text, Rgb fill);

// Snow on a page: colours paled toward white with drifts on top; key texels stay the key.
void Snowify(Image& image, uint32_t seed);

// A deep, saturated colour for index i of a palette of distinct colours.
Rgb PaletteColour(int i);

} // namespace sampledata
