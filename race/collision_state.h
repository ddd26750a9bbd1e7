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

// From process start, put back by a reset.
struct CollisionState {
    int32_t TerrainVertices = 0, TerrainTriangles = 0, TerrainFloors = 0, TerrainWalls = 0, WallPoints = 0;
    int32_t TrackSections = 0, TrackStrip = 0, CollisionCells = 0, CollisionLists = 0, RingGates = 0;
    int32_t TERRAINVERTEXCOUNT = 0, TERRAINQUADCOUNT = 0, TERRAINFLOORCOUNT = 0, TERRAINWALLCOUNT = 0;
    int32_t WALLPOINTCOUNT = 0, TRACKSECTIONCOUNT = 0, TRACKSTRIPCOUNT = 0, COLLISIONLISTCOUNT = 0;
    int32_t RINGGATECOUNT = 0;
    int32_t CollisionGridUsable = 0;              // 0: no cell table or no cell size, every cell is empty
    int32_t GridOriginX = 0, GridOriginZ = 0;     // world units
    int32_t GridCellWidth = 1, GridCellDepth = 1; // world units

    // Results of the floor queries.
    int32_t LastFloor = 0, LastFloorQuad = 0, LastFloorLayer = 0;
    int32_t FloorHitIndex = 0, FloorHitQuad = 0;
};
extern CollisionState collisionState;

inline constexpr auto& TerrainVertices = collisionState.TerrainVertices;
inline constexpr auto& TerrainTriangles = collisionState.TerrainTriangles;
inline constexpr auto& TerrainFloors = collisionState.TerrainFloors;
inline constexpr auto& TerrainWalls = collisionState.TerrainWalls;
inline constexpr auto& WallPoints = collisionState.WallPoints;
inline constexpr auto& TrackSections = collisionState.TrackSections;
inline constexpr auto& TrackStrip = collisionState.TrackStrip;
inline constexpr auto& CollisionCells = collisionState.CollisionCells;
inline constexpr auto& CollisionLists = collisionState.CollisionLists;
inline constexpr auto& RingGates = collisionState.RingGates;
inline constexpr auto& TERRAINVERTEXCOUNT = collisionState.TERRAINVERTEXCOUNT;
inline constexpr auto& TERRAINQUADCOUNT = collisionState.TERRAINQUADCOUNT;
inline constexpr auto& TERRAINFLOORCOUNT = collisionState.TERRAINFLOORCOUNT;
inline constexpr auto& TERRAINWALLCOUNT = collisionState.TERRAINWALLCOUNT;
inline constexpr auto& WALLPOINTCOUNT = collisionState.WALLPOINTCOUNT;
inline constexpr auto& TRACKSECTIONCOUNT = collisionState.TRACKSECTIONCOUNT;
inline constexpr auto& TRACKSTRIPCOUNT = collisionState.TRACKSTRIPCOUNT;
inline constexpr auto& COLLISIONLISTCOUNT = collisionState.COLLISIONLISTCOUNT;
inline constexpr auto& RINGGATECOUNT = collisionState.RINGGATECOUNT;
inline constexpr auto& CollisionGridUsable = collisionState.CollisionGridUsable;
inline constexpr auto& GridOriginX = collisionState.GridOriginX;
inline constexpr auto& GridOriginZ = collisionState.GridOriginZ;
inline constexpr auto& GridCellWidth = collisionState.GridCellWidth;
inline constexpr auto& GridCellDepth = collisionState.GridCellDepth;
inline constexpr auto& LastFloor = collisionState.LastFloor;
inline constexpr auto& LastFloorQuad = collisionState.LastFloorQuad;
inline constexpr auto& LastFloorLayer = collisionState.LastFloorLayer;
inline constexpr auto& FloorHitIndex = collisionState.FloorHitIndex;
inline constexpr auto& FloorHitQuad = collisionState.FloorHitQuad;
