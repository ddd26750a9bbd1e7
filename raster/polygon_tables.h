// The filler tables of the three pixel depths, the choice of the current one, the translucency
// patch, and the draw-list flush.
#pragma once
#include <cstdint>

#include "raster/raster_state.h"

// The start functions of the three tables: the blended translucency set.
extern const PolygonFunctionTable kStartFunctions15;
extern const PolygonFunctionTable kStartFunctions16;
extern const PolygonFunctionTable kStartFunctions8;

// From process start, put back by a reset.
struct PolygonState {
    PolygonFunctionTable PolygonFunctions15 = kStartFunctions15;
    PolygonFunctionTable PolygonFunctions16 = kStartFunctions16;
    PolygonFunctionTable PolygonFunctions8 = kStartFunctions8;
    PolygonFunctionTable* pRender = nullptr; // the table of the current depth; null until InitPolygonPointers
};
extern PolygonState polygonState;

inline constexpr auto& PolygonFunctions15 = polygonState.PolygonFunctions15;
inline constexpr auto& PolygonFunctions16 = polygonState.PolygonFunctions16;
inline constexpr auto& PolygonFunctions8 = polygonState.PolygonFunctions8;
inline constexpr auto& pRender = polygonState.pRender;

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
