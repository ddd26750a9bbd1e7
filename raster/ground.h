// The ground plane of courses 1 to 4: the per-view rectangle, its projection with the view's sky
// placement, its near clipping and its scan into EdgeTable rows for the ground spans.
#pragma once
#include <cstdint>

#include "raster/raster_state.h"

struct ViewCameraRecord;

// Clamps PlayfieldScale to 20..30 and sets the world corners of every view's rectangle.
void InitPlayfieldQuads();
// The view's horizon row and sky scroll, and (not on course 5) its rectangle projected.
void UpdatePlayfieldAndSky(int view, const ViewCameraRecord* camera);
void ProjectPlayfieldVertex(PlayfieldVertex* vertex, const ViewCameraRecord* camera);
// 1 when the near-clipped rectangle covers rows of the view (EdgeTable and the row range set).
int S3D_ScanPlayfieldQuad(int view);
// The point at depth 1 on the edge from `behind` to `front`.
void ClipPlayfieldEdge(const PlayfieldVertex* behind, const PlayfieldVertex* front, PlayfieldVertex* out);
int ClearPlayfieldRows(const PlayfieldVertex* c0, const PlayfieldVertex* c1, const PlayfieldVertex* c2,
                       const PlayfieldVertex* c3, const PlayfieldVertex* a, const PlayfieldVertex* b);
void ScanPlayfieldEdge(const PlayfieldVertex* a, const PlayfieldVertex* b);
