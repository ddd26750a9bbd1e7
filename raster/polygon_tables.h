// The filler tables of the three pixel depths, the choice of the current one, the translucency
// patch, and the draw-list flush.
#pragma once
#include <cstdint>

#include "raster/raster_state.h"

extern PolygonFunctionTable PolygonFunctions15;
extern PolygonFunctionTable PolygonFunctions16;
extern PolygonFunctionTable PolygonFunctions8;
extern PolygonFunctionTable* pRender; // the table of the current depth; null until InitPolygonPointers

// Puts the three tables back to their start functions (the blended translucency set) and pRender to
// null.
void ResetPolygonTables();

// pRender := the table of the current SBPP (16, 15, otherwise 8).
void InitPolygonPointers();
// Slots 5-7 and 9-11 of the current table follow GameSettings.Translucency: blended when it is
// non-zero, checkerboard when it is zero.
void ResetPolygonFunctionPointers();
// Draws the current view's order-table buckets from firstBucket down to lastBucket, far to near.
void S3D_FlushDrawList(int32_t firstBucket, int32_t lastBucket);
