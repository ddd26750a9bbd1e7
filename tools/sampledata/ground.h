// The ground plane of courses 1..4: tile sheets (320 x 384, 120 tiles of 32 x 32, normal and
// snow) and tile maps (256 x 256 tile numbers; the game shows rows and columns 0..127).
//
// Tiles: 0 the course's ground (grass, paving, concrete, sand), 1 sand, 2 asphalt, 3 water (all
// colour key: the sea shows through, and in snow it is ice), 4..51 variants of those that the map
// scatters for texture, 52..119 numbered placeholder tiles. The map is ground everywhere, with one
// lake inside a beach at the place kLakes gives (world units), and on the island and the city a
// sea rim along the edges of the shown area.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "tools/sampledata/image.h"
#include "tools/sampledata/tree.h"

namespace sampledata {

struct GroundPlane {
    float extents[4]; // left x, top z, right x, bottom z, in units of scale
    float scale;
};
// The game's ground plane of courses 1..4.
extern const std::array<GroundPlane, 4> kGroundPlanes;

struct Lake {
    int x, z, radius; // world units
};
// The lake of each course 1..4: inside the course, well off its road (racers on the road's floors
// never meet the water, but in snow the ground's water is ice under anything above it).
extern const std::array<Lake, 4> kLakes;

inline constexpr int kTileSheetWidth = 320, kTileSheetHeight = 384;
inline constexpr int kTileWater = 3;

Image MakeTileSheet(int course, bool snow);
std::vector<uint8_t> MakeTileMap(int course);
// The map cell (row, column) of a world position, as the game's ground test finds it; false
// outside the map.
bool GroundCell(int course, float x, float z, int& row, int& column);
// True where the ground of course 1..4 is water: the tile map's water tile, or off the map.
bool GroundIsWater(int course, float x, float z);

void WriteGround(SampleTree& tree);

} // namespace sampledata
