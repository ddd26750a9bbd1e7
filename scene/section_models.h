// Sections of a loaded scene drawn as free objects in the current view: the spinning and waving
// models of the front-end screens. A section's vertices are made local to it, optionally scaled
// down, turned by B about y, then C about z, then A about x, and placed at (x, y, z) in view space
// (x right, y up, z away); no camera takes part.
#pragma once
#include <cstdint>

#include "data/data_state.h"

// The 4.12 rotation Rx(A) Rz(C) Ry(B): m[out][in], output rows X, Y, Z.
struct SectionRotation {
    int32_t m[3][3];
};
SectionRotation MakeSectionRotation(int a, int b, int c);

// Transforms and projects the section's vertices: vz always, sx and sy where vz > 0.
void TransformSectionModel(int x, int y, int z, int a, int b, int c, const VisObjRecord& section,
                           int divisor);

// bias is added to every software bucket and flags ORed into every primitive; divisor, when not
// 0, divides every local coordinate. The 3D device ignores bias and flags.
void S3D_DrawSectionModel(int x, int y, int z, int a, int b, int c, const VisObjRecord* section, int bias,
                          int flags, int divisor);
// Without light levels and without the emerald shimmer.
void S3D_DrawSectionModelUnlit(int x, int y, int z, int a, int b, int c, const VisObjRecord* section,
                               int bias, int flags, int divisor);
void D3D_DrawSectionModel(int x, int y, int z, int a, int b, int c, const VisObjRecord* section, int bias,
                          int flags, int divisor);
