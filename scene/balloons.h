// The balloon model drawn in the balloon hunt and on the results screen, and the flat shadows under
// balloons and course objects.
#pragma once
#include <cstdint>

#include "race/object_state.h"

// The balloon at world point (x, y, z) (whole units, y up), turned by a, b, c (4096 a turn) and
// coloured r, g, b (0..255 each).
void S3D_DrawItemBalloon(int32_t x, int32_t y, int32_t z, int a, int b, int c, int r, int g, int bl);
void D3D_DrawItemBalloon(int32_t x, int32_t y, int32_t z, int a, int b, int c, int r, int g, int bl);
// The balloon at a view-space point (x across, y up, z depth) with no camera transform; divisor 0
// draws it full size, otherwise every model coordinate is divided by it. bias moves the software
// bucket; the 3D device ignores it.
void S3D_DrawBalloon(int32_t x, int32_t y, int32_t z, int a, int b, int c, int bias, int divisor, int r,
                     int g, int bl);
void D3D_DrawBalloon(int32_t x, int32_t y, int32_t z, int a, int b, int c, int bias, int divisor, int r,
                     int g, int bl);

// One ground quad (a shadow square laid on the ground by the race set-up).
void S3D_DrawGroundQuad(const ItemQuad* quad);
void D3D_DrawGroundQuad(const ItemQuad* quad);
// A shadow of half size halfSize (world units) on the floor below the 20.12 point (x, y, z), y up.
void S3D_DrawShadowAt(int32_t x, int32_t y, int32_t z, int32_t halfSize);
void D3D_DrawShadowAt(int32_t x, int32_t y, int32_t z, int32_t halfSize);

// The right and forward axes (4.12) of a flat square turned by heading (4096 a turn) and tilted to
// lie on ground whose normal is (nx, up, nz) (4.12, up positive).
struct GroundAxes {
    int32_t right[3];
    int32_t forward[3];
};
GroundAxes TiltToGround(int32_t nx, int32_t up, int32_t nz, int32_t heading);
