// Course polygons that cross the near plane on the Direct3D back end: cut at view depth 1 and
// drawn as triangles.
#pragma once
#include <cstdint>

#include "data/data_state.h"
#include "platform/devices/device3d.h"

// A working copy of one polygon corner: screen position, light (8.13), texel (16.16) and view
// position.
struct ClipVertex {
    int32_t sx, sy;
    int32_t r, g, b;
    int32_t u, v;
    int32_t vx, vy, vz;
};

// One corner handed to D3D_AddClippedTriangle: either a corner still to be converted or a cut
// point already built; the mask bit of its place says which.
struct ClipPoint {
    ClipVertex corner;
    plat::TLVertex cut;
};

// A quad with one to three corners behind the near plane: up to three triangles.
void D3D_AddQuadClipped(ScenePolygon* polygon, const SceneVertex* a, const SceneVertex* b,
                        const SceneVertex* c, const SceneVertex* d);
// A triangle with one or two corners behind: one or two triangles.
void D3D_AddTriangleClipped(const ScenePolygon* polygon, const SceneVertex* a, const SceneVertex* b,
                            const SceneVertex* c);
// The point where the edge from behind (depth < 1) to front (depth >= 1) crosses depth 1.
void D3D_ClipEdge(const ClipVertex& behind, const ClipVertex& front, plat::TLVertex& out, int alpha);
// Appends one triangle to the page's batch; bit k of mask marks corner k as a built cut point.
void D3D_AddClippedTriangle(const ClipPoint& corner0, const ClipPoint& corner1, const ClipPoint& corner2,
                            int mask, int page, int alpha);

// One colour channel from an 8.13 light level, held to a byte (no flash added).
uint32_t LightByte(int32_t level);
// A texel number of a 16.16 coordinate, held to the page, through UVTable.
float TexelCoord(int32_t texel16);
