// Choice of the current filler table, the translucency patch, and the draw-list flush.
#pragma once
#include <cstdint>

// pRender := the table of the current SBPP (16, 15, otherwise 8).
void InitPolygonPointers();
// Slots 5-7 and 9-11 of the current table follow GameSettings.Translucency: blended when it is
// non-zero, checkerboard when it is zero.
void ResetPolygonFunctionPointers();
// Draws the current view's order-table buckets from firstBucket down to lastBucket, far to near.
void S3D_FlushDrawList(int32_t firstBucket, int32_t lastBucket);
