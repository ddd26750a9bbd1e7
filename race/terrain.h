// Records of the loaded terrain, read in place from TerrainData (little-endian) through the section
// offsets that InitCollisionPointers set. Every accessor is given an index already checked against
// its section's count; the Valid... helpers do those checks.
#pragma once
#include <cstdint>

#include "data/data_state.h"
#include "race/collision_state.h"

inline int16_t TerrainI16(int32_t offset) {
    return static_cast<int16_t>(TerrainData[offset] | TerrainData[offset + 1] << 8);
}
inline uint16_t TerrainU16(int32_t offset) {
    return static_cast<uint16_t>(TerrainData[offset] | TerrainData[offset + 1] << 8);
}
inline int32_t TerrainI32(int32_t offset) {
    return static_cast<int32_t>(static_cast<uint32_t>(TerrainData[offset]) |
                                static_cast<uint32_t>(TerrainData[offset + 1]) << 8 |
                                static_cast<uint32_t>(TerrainData[offset + 2]) << 16 |
                                static_cast<uint32_t>(TerrainData[offset + 3]) << 24);
}
inline void TerrainPutU16(int32_t offset, uint16_t v) {
    TerrainData[offset] = static_cast<uint8_t>(v);
    TerrainData[offset + 1] = static_cast<uint8_t>(v >> 8);
}

// A point in world units.
struct TerrainPoint {
    int32_t x, y, z;
};

struct FloorRecord {
    int32_t firstQuad, quadCount;
    int32_t centreX, centreZ;
    int32_t radius2;
    int16_t spring;
    int32_t layer;
};

struct WallRecord {
    int32_t firstPoint, pointCount;
    int32_t strength, breakable, heightLimited;
    uint16_t mask;
    int32_t centreX, centreZ;
    int32_t radius2;
};

struct SectionRecord {
    int32_t firstRow, rows, forwardStart, reverseEnd;
    int32_t length, width, floors, heading;
};

struct StripRow {
    TerrainPoint p[4];
    int16_t normalX, normalY, normalZ;
    int16_t bank;
};

inline FloorRecord ReadFloor(int32_t f) {
    int32_t o = TerrainFloors + f * TERRAINFLOOR_BYTES;
    return {TerrainI16(o),     TerrainI16(o + 2),  TerrainI16(o + 4), TerrainI16(o + 6),
            TerrainI32(o + 8), TerrainI16(o + 12), TerrainI16(o + 14)};
}

inline int32_t WallOffset(int32_t w) {
    return TerrainWalls + w * TERRAINWALL_BYTES;
}
inline WallRecord ReadWall(int32_t w) {
    int32_t o = WallOffset(w);
    return {TerrainI16(o),     TerrainData[o + 2], TerrainData[o + 3], TerrainData[o + 4], TerrainData[o + 5],
            TerrainU16(o + 6), TerrainI16(o + 8),  TerrainI16(o + 10), TerrainI32(o + 12)};
}
inline uint16_t WallMask(int32_t w) {
    return TerrainU16(WallOffset(w) + 6);
}
inline void SetWallMask(int32_t w, uint16_t mask) {
    TerrainPutU16(WallOffset(w) + 6, mask);
}

inline TerrainPoint ReadWallPoint(int32_t i) {
    int32_t o = WallPoints + i * WALLPOINT_BYTES;
    return {TerrainI16(o), TerrainI16(o + 2), TerrainI16(o + 4)};
}

// Ring gate fields: wall A, wall B, spare mask A, spare mask B, state, cost.
enum GateField { GATE_WALLA, GATE_WALLB, GATE_SPAREA, GATE_SPAREB, GATE_STATE, GATE_COST };
inline int32_t GateOffset(int32_t g, int field) {
    return RingGates + g * RINGGATE_BYTES + field * 2;
}
inline int16_t GateWord(int32_t g, int field) {
    return TerrainI16(GateOffset(g, field));
}
inline void SetGateWord(int32_t g, int field, uint16_t v) {
    TerrainPutU16(GateOffset(g, field), v);
}

inline SectionRecord ReadSection(int32_t s) {
    int32_t o = TrackSections + s * TRACKSECTION_BYTES;
    return {TerrainI16(o),      TerrainI16(o + 2),  TerrainI16(o + 4),  TerrainI16(o + 6),
            TerrainI16(o + 14), TerrainI16(o + 16), TerrainI16(o + 18), TerrainI16(o + 20)};
}

inline StripRow ReadStripRow(int32_t row) {
    int32_t o = TrackStrip + row * TRACKSTRIP_BYTES;
    StripRow r;
    for (int i = 0; i < 4; ++i)
        r.p[i] = {TerrainI16(o + i * 6), TerrainI16(o + i * 6 + 2), TerrainI16(o + i * 6 + 4)};
    r.normalX = TerrainI16(o + 24);
    r.normalY = TerrainI16(o + 26);
    r.normalZ = TerrainI16(o + 28);
    r.bank = TerrainI16(o + 32);
    return r;
}

// Corner k (0..3) of floor quad q, world units; false when its byte offset lies outside the
// vertex section.
inline bool ReadQuadCorner(int32_t q, int k, TerrainPoint& out) {
    uint16_t off = TerrainU16(TerrainTriangles + q * TERRAINQUAD_BYTES + k * 2);
    if (static_cast<int32_t>(off) + TERRAINVERTEX_BYTES > TERRAINVERTEXCOUNT * TERRAINVERTEX_BYTES)
        return false;
    int32_t o = TerrainVertices + off;
    out = {TerrainI16(o), TerrainI16(o + 2), TerrainI16(o + 4)};
    return true;
}
inline void ReadQuadNormal(int32_t q, int16_t& nx, int16_t& ny, int16_t& nz) {
    int32_t o = TerrainTriangles + q * TERRAINQUAD_BYTES + 8;
    nx = TerrainI16(o);
    ny = TerrainI16(o + 2);
    nz = TerrainI16(o + 4);
}

// A section is usable when its rows lie inside the strip table and its sizes give a row length.
inline bool SectionUsable(const SectionRecord& s) {
    return s.firstRow >= 0 && s.rows >= 1 && s.firstRow + s.rows <= TRACKSTRIPCOUNT && s.width >= 1 &&
           s.length >= 1 && (s.length * 4096) / s.rows >= 1;
}
inline int32_t SectionRowLength(const SectionRecord& s) {
    return (s.length * 4096) / s.rows;
}

// Collision list entries.
constexpr uint16_t CELLENTRY_LAST = 0x8000;
constexpr uint16_t CELLENTRY_WALL = 0x4000;
constexpr uint16_t CELLENTRY_INDEX = 0x0FFF;
constexpr uint16_t CELLLIST_EMPTY = 0xFFFF;

// Cell of a point in world units, -1 outside the 32 x 32 grid (or with no usable grid). The
// division truncates toward zero, as the grid was laid out with.
inline int32_t CellOfUnits(int32_t ux, int32_t uz) {
    if (!CollisionGridUsable) return -1;
    int64_t col = (static_cast<int64_t>(ux) - GridOriginX) / GridCellWidth;
    int64_t row = (static_cast<int64_t>(uz) - GridOriginZ) / GridCellDepth;
    if (col < 0 || col >= COLLISIONGRID || row < 0 || row >= COLLISIONGRID) return -1;
    return static_cast<int32_t>(col + COLLISIONGRID * row);
}
inline int32_t CellOf(int32_t x, int32_t z) {
    return CellOfUnits(x >> 12, z >> 12);
}

// Walks the list of a cell: calls f(entry) for each entry up to and including the one marked last,
// never past the end of the list section; f returns false to stop early.
template <typename F> inline void ForEachCellEntry(int32_t cell, F&& f) {
    if (cell < 0) return;
    int32_t i = TerrainI16(CollisionCells + cell * 2);
    if (i < 0 || i >= COLLISIONLISTCOUNT) return;
    if (TerrainU16(CollisionLists + i * 2) == CELLLIST_EMPTY) return;
    for (; i < COLLISIONLISTCOUNT; ++i) {
        uint16_t e = TerrainU16(CollisionLists + i * 2);
        if (!f(e) || (e & CELLENTRY_LAST)) break;
    }
}
