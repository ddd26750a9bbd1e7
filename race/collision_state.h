// The collision data: the sections of the loaded terrain, the collision grid and the floor queries' results.
#pragma once
#include <cstdint>

// Byte offsets into TerrainData of the ten sections, and their record counts. A section whose
// header places it (partly) outside TerrainData has count 0.
constexpr int COLLISIONGRID = 32; // cells per side
constexpr int COLLISIONCELLS = COLLISIONGRID * COLLISIONGRID;
constexpr int TERRAINHEADER_BYTES = 23 * 4;
constexpr int TERRAINVERTEX_BYTES = 6;
constexpr int TERRAINQUAD_BYTES = 14;
constexpr int TERRAINFLOOR_BYTES = 16;
constexpr int TERRAINWALL_BYTES = 16;
constexpr int WALLPOINT_BYTES = 6;
constexpr int TRACKSECTION_BYTES = 22;
constexpr int TRACKSTRIP_BYTES = 34;
constexpr int COLLISIONCELLS_BYTES = COLLISIONCELLS * 2;
constexpr int RINGGATE_BYTES = 12;

extern int32_t TerrainVertices, TerrainTriangles, TerrainFloors, TerrainWalls, WallPoints;
extern int32_t TrackSections, TrackStrip, CollisionCells, CollisionLists, RingGates;
extern int32_t TERRAINVERTEXCOUNT, TERRAINQUADCOUNT, TERRAINFLOORCOUNT, TERRAINWALLCOUNT;
extern int32_t WALLPOINTCOUNT, TRACKSECTIONCOUNT, TRACKSTRIPCOUNT, COLLISIONLISTCOUNT, RINGGATECOUNT;
extern int32_t CollisionGridUsable;          // 0: no cell table or no cell size, every cell is empty
extern int32_t GridOriginX, GridOriginZ;     // world units
extern int32_t GridCellWidth, GridCellDepth; // world units

// Results of the floor queries.
extern int32_t LastFloor, LastFloorQuad, LastFloorLayer;
extern int32_t FloorHitIndex, FloorHitQuad;
