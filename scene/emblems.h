// The reflective emblems: the two-coloured game emblem and the place numbers 1..5.
#pragma once

#include "scene/scene_state.h"

// Emblem rows.
constexpr int EMBLEM_GAME = 0;
constexpr int EMBLEM_PLACE_FIRST = 1; // rows 1..5: places 1st to 5th
constexpr int EMBLEM_SPARE = 6;

// The emblem of a row at view-space point (x across, y up, z depth; world units), turned by a, b, c
// (4096 a turn). bias moves the software bucket or the 3D device's depth.
void S3D_DrawEmblemModel(int x, int y, int z, int a, int b, int c, int row, int bias);
void D3D_DrawEmblemModel(int x, int y, int z, int a, int b, int c, int row, int bias);
// Row 0's face and side colours (0..255 each) in the table of the current back end.
void SetEmblemColours(int faceRed, int faceGreen, int faceBlue, int sideRed, int sideGreen, int sideBlue);
