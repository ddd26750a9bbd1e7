// The pieces the course drawers of both back ends share: the section sphere test, the object
// matrix, the vertex transform, the emerald shimmer, the facing and clip-rectangle tests.
#pragma once
#include <cstdint>

#include "data/data_state.h"
#include "platform/devices/device3d_values.h"
#include "scene/scene_state.h"

// The object matrix of a movable section in 4.12, rows the output axes x, y, z and columns the
// input axes: it turns a vertex first about x, then about z, then about y.
struct ObjectMatrix {
    int32_t m[3][3];
};
ObjectMatrix MakeObjectMatrix(int angleX, int angleY, int angleZ);

// The section's range of vertices cut to the vertex table, so that a damaged record never reads
// past it.
struct IndexRange {
    int32_t first, end;
};
IndexRange SectionVertices(const VisObjRecord& o);
IndexRange SectionPolygons(const VisObjRecord& o);
IndexRange SectionRings(const VisObjRecord& o);

// True when the section's bounding sphere may show in the current view and within the draw
// distance.
bool SectionInView(const VisObjRecord& o);

// Transforms and projects the section's vertices for the current camera: vz always, sx and sy
// where vz > 0, and vx, vy when keepView is set.
void TransformSection(const VisObjRecord& o, bool keepView);

// Hands each present ring of a strip to the ring drawer (never in time attack).
void OfferRings(const VisObjRecord& o, void (*draw)(int32_t x, int32_t y, int32_t z));

// Course 5: every vertex in front of the camera gets colours that swing with the phase counters.
void ShimmerSection(const VisObjRecord& o);

// Twice the signed screen area of p, q, r (clockwise on screen is positive, rows growing down).
inline int64_t FacingTerm(int32_t px, int32_t py, int32_t qx, int32_t qy, int32_t rx, int32_t ry) {
    return int64_t(qx - int64_t(px)) * (ry - int64_t(py)) - int64_t(rx - int64_t(px)) * (qy - int64_t(py));
}
// A triangle faces the viewer when the term is >= 0, or <= 0 while the course is mirrored.
bool FacesViewer(int64_t k);
bool TriangleFaces(const SceneVertex& p, const SceneVertex& q, const SceneVertex& r);
// The facing rule of a polygon by its flags: double-sided polygons always pass; a quad with
// "either triangle" passes when (a, b, c) or (a, c, d) faces the viewer.
bool PolygonFaces(uint16_t flags, const SceneVertex* const* corners, int count);
// True when every corner lies beyond the same edge of the current clip rectangle.
bool OutsideView(const SceneVertex* const* corners, int count);
// A model polygon's corners into a software draw-list primitive: screen position, light, texels.
void FillPrimCorners(DrawListPrim* prim, const ScenePolygon& p, const SceneVertex* const* corners, int count);
// A model polygon's corners into a 3D device batch, depth scaled by farDepth, faded by distance.
void FillBatchCorners(plat::TLVertex* batch, const ScenePolygon& p, const SceneVertex* const* corners,
                      int count, float farDepth);

// Polygon flag bits of the course and model records.
constexpr uint16_t POLY_QUAD = 0x0001;
constexpr uint16_t POLY_EITHER_TRIANGLE = 0x0002;
constexpr uint16_t POLY_DOUBLE_SIDED = 0x0004;

// A light level with the lightning flash of its channel added, held at the brightest level.
inline int32_t AddFlash(int32_t level, int channel) {
    const int32_t v = level + FlashRGB13[channel];
    return v > LIGHT13_MAX ? LIGHT13_MAX : v;
}
