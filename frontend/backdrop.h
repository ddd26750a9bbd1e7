// The waving backdrop behind every menu: "general\zarvor.raw" recoloured with the screen's tint
// and drawn as an 8 x 8 grid of points rippling toward and away from the viewer.
#pragma once
#include <cstdint>

constexpr int BACKDROP_GRID = 8;                                          // points a row and rows
constexpr int BACKDROP_QUADS = (BACKDROP_GRID - 1) * (BACKDROP_GRID - 1); // 49
constexpr int32_t BACKDROP_DEPTH = 2250;                                  // the sheet's mean view depth

// One point of the sheet in the current view: screen position, depth and texel (16.16).
struct BackdropPoint {
    int32_t x, y, z;
    int32_t u, v;
};
// The 64 points at this FrameCounter, row by row.
void ComputeBackdropGrid(BackdropPoint (&points)[BACKDROP_GRID * BACKDROP_GRID]);

// Recolour the backdrop page in place: the software page in the screen depth, or the 3D device's
// RGB source (uploaded afterwards by UpdateTPages).
void S3D_TintBackdropPage(int red, int green, int blue);
void D3D_TintBackdropPage(int red, int green, int blue);

// The 49 quads of the sheet: into the software draw list, or drawn at once by the 3D device.
void S3D_DrawMenuBackdrop();
void D3D_DrawMenuBackdrop();
