// The emblem models' records: the mesh vertices and triangles, the instance record and the row
// entry that points at a row's run of the meshes.
#pragma once
#include <cstdint>

// One vertex of an emblem mesh with its scratch of a draw: position in model units of 1/8 world
// unit (y down), unit normal in 4.12, then the depth and screen point, the environment-map texel
// (16.16) and whether it was worked out in this draw.
struct EmblemVertex {
    int32_t x, y, z;
    int32_t nx, ny, nz;
    int32_t depth, sx, sy;
    int32_t U, V;
    int32_t done;
};

struct EmblemTriangle {
    int32_t a, b, c; // vertex indices within the row
};

// The instance record of an emblem row: the last model rotation it was drawn with (rows 0..2 of a
// 4 x 4 block, 4.12) and its bounding radius, set at start-up.
struct EmblemInstance {
    int32_t rotation[16];
    int32_t radius;
};

// One built-in emblem model: its instance record, its triangles and its vertices.
struct EmblemModelEntry {
    EmblemInstance instance;
    EmblemTriangle* triangles;
    EmblemVertex* vertices;
    int32_t triangleCount;
    int32_t vertexCount;
};

constexpr int EMBLEMMODEL_COUNT = 7;

// The meshes of the seven emblem rows, one after the other: the game emblem, the places 1..5 and a
// spare shape.
constexpr int EMBLEM_ROW_VERTICES[EMBLEMMODEL_COUNT] = {188, 110, 70, 88, 76, 87, 205};
constexpr int EMBLEM_ROW_TRIANGLES[EMBLEMMODEL_COUNT] = {198, 190, 114, 144, 125, 142, 281};
constexpr int EMBLEMVERTEX_TOTAL = 824;
constexpr int EMBLEMTRIANGLE_TOTAL = 1194;
struct EmblemMeshTables {
    EmblemVertex vertices[EMBLEMVERTEX_TOTAL];
    EmblemTriangle triangles[EMBLEMTRIANGLE_TOTAL];
};
