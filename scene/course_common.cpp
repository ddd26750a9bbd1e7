/*
 * Culls course sections against the view, projects their vertices and answers the per-polygon
 * questions of both back ends' drawers. A drawer asks SectionInView first, then calls
 * TransformSection, which writes depth and screen position back into TrackVertices. The shimmer,
 * the facing and rectangle tests and the corner fillers read those fields from the vertices, so
 * they must run after the transform. Camera, view scale and clip rectangle are shared globals that
 * have to stay unchanged during a pass over the course.
 */
#include <algorithm>

#include "core/app_state.h"
#include "race/fixed.h"
#include "race/race_state.h"
#include "scene/clip.h"
#include "scene/course_draw.h"
#include "scene/scene.h"

namespace {

// Camera rotation entry: row i the input axis, column j the output axis, 4.12.
int64_t R(int i, int j) {
    // The matrix is stored four entries to a row, so R(2, 1) reads entry 9. The 64-bit result
    // keeps products with world offsets from overflowing.
    return CameraRotation[4 * i + j];
}

IndexRange CutRange(int32_t first, int32_t count, int32_t capacity) {
    // With a capacity of 100, first 90 and count 20 give 90 to 100, and first 120 gives 100 to
    // 100, an empty range the loops skip.
    const int32_t begin = std::min(first, capacity);
    return {begin, std::min(first + count, capacity)};
}

} // namespace

ObjectMatrix MakeObjectMatrix(int angleX, int angleY, int angleZ) {
    const int32_t s0 = Sin12(angleX), c0 = Cos12(angleX);
    const int32_t s1 = Sin12(angleY), c1 = Cos12(angleY);
    const int32_t s2 = Sin12(angleZ), c2 = Cos12(angleZ);
    // Each product carries 24 fraction bits and the shift by 12 returns it to 4.12. Sines of 0 and
    // cosines of 4096 give 4096 on the diagonal.
    const int32_t p = (-c0 * s2) >> 12, q = (s0 * s2) >> 12;
    ObjectMatrix o;
    o.m[0][0] = (c2 * c1) >> 12;
    o.m[0][1] = (p * c1 + s0 * s1) >> 12;
    o.m[0][2] = (c0 * s1 + q * c1) >> 12;
    o.m[1][0] = s2;
    o.m[1][1] = (c0 * c2) >> 12;
    o.m[1][2] = (-s0 * c2) >> 12;
    o.m[2][0] = (-c2 * s1) >> 12;
    o.m[2][1] = (s0 * c1 - p * s1) >> 12;
    o.m[2][2] = (c1 * c0 - s1 * q) >> 12;
    return o;
}

IndexRange SectionVertices(const VisObjRecord& o) {
    return CutRange(o.firstVertex, o.vertexCount, TRACKVERTEX_CAPACITY);
}
IndexRange SectionPolygons(const VisObjRecord& o) {
    return CutRange(o.firstPolygon, o.polygonCount, TRACKPOLYGON_CAPACITY);
}
IndexRange SectionRings(const VisObjRecord& o) {
    return CutRange(o.firstRing, o.ringCount, TRACKRING_CAPACITY);
}

bool SectionInView(const VisObjRecord& o) {
    const bool movable = o.type == VISOBJ_MOVABLE;
    const int64_t dx = int64_t(movable ? o.pivotX : o.x) - CameraIntX;
    const int64_t dy = int64_t(movable ? o.pivotY : o.y) - CameraIntY;
    const int64_t dz = int64_t(movable ? o.pivotZ : o.z) - CameraIntZ;
    const int64_t r = o.radius;
    int64_t c = (R(0, 2) * dx + R(1, 2) * dy + R(2, 2) * dz) / 4096;
    // Depth divided by 8 is the scale of the polygon buckets, so the sphere's nearest point can be
    // held against FarBucket. The second test drops a sphere wholly behind the camera.
    if (((c - r) >> 3) > FarBucket || c < -r) return false;
    // A centre at or behind the camera is moved to depth 1: the divisions stay defined and the
    // projected radius grows to r times ViewScaleX, which favours keeping a section around the
    // viewer.
    if (c < 1) c = 1;
    const int64_t cx = ViewCentreX + (ViewScaleX * ((R(0, 0) * dx + R(1, 0) * dy + R(2, 0) * dz) / 4096)) / c;
    const int64_t rs = (r * ViewScaleX) / c;
    if (cx - rs > ViewClipRight || cx + rs < ViewClipLeft) return false;
    const int64_t cy = ViewCentreY - (ViewScaleY * ((R(0, 1) * dx + R(1, 1) * dy + R(2, 1) * dz) / 4096)) / c;
    return !(cy - rs > ViewClipBottom || cy + rs < ViewClipTop);
}

void TransformSection(const VisObjRecord& o, bool keepView) {
    const IndexRange range = SectionVertices(o);
    const bool movable = o.type == VISOBJ_MOVABLE;
    const ObjectMatrix m = movable ? MakeObjectMatrix(o.angleX, o.angleY, o.angleZ) : ObjectMatrix{};
    const int64_t r00 = R(0, 0), r20 = R(2, 0);
    const int64_t r01 = R(0, 1), r11 = R(1, 1), r21 = R(2, 1);
    const int64_t r02 = R(0, 2), r12 = R(1, 2), r22 = R(2, 2);
    for (int32_t i = range.first; i < range.end; ++i) {
        SceneVertex& v = TrackVertices[i];
        int64_t wx = v.x, wy = v.y, wz = v.z;
        if (movable) {
            wx = ((m.m[0][0] * int64_t(v.x) + m.m[0][1] * int64_t(v.y) + m.m[0][2] * int64_t(v.z)) >> 12) +
                 o.pivotX;
            wy = ((m.m[1][0] * int64_t(v.x) + m.m[1][1] * int64_t(v.y) + m.m[1][2] * int64_t(v.z)) >> 12) +
                 o.pivotY;
            wz = ((m.m[2][0] * int64_t(v.x) + m.m[2][1] * int64_t(v.y) + m.m[2][2] * int64_t(v.z)) >> 12) +
                 o.pivotZ;
        }
        const int64_t dx = wx - CameraIntX, dy = wy - CameraIntY, dz = wz - CameraIntZ;
        const int32_t z = int32_t((r02 * dx + r12 * dy + r22 * dz) >> 12);
        // The camera has no roll, so height adds nothing across.
        const int32_t x = int32_t((r00 * dx + r20 * dz) >> 12);
        const int32_t y = int32_t((r01 * dx + r11 * dy + r21 * dz) >> 12);
        // Depth is stored even when zero or negative, because the drawers recognise corners behind
        // the camera by it. Such corners keep their old sx and sy, so vz must be tested before
        // those are used.
        v.vz = z;
        if (keepView) {
            v.vx = x;
            v.vy = y;
        }
        if (z > 0) {
            v.sx = int32_t(ViewCentreX + (int64_t(x) * ViewScaleX) / z);
            v.sy = int32_t(ViewCentreY - (int64_t(y) * ViewScaleY) / z);
        }
    }
}

void OfferRings(const VisObjRecord& o, void (*draw)(int32_t x, int32_t y, int32_t z)) {
    if (GameMode == MODE_TIMEATTACK || o.type != 0) return;
    const IndexRange rings = SectionRings(o);
    for (int32_t r = rings.first; r < rings.end; ++r) {
        const TrackRing& ring = TrackRings[r];
        if (ring.state == 0) draw(ring.x, ring.y, ring.z);
    }
}

void ShimmerSection(const VisObjRecord& o) {
    const IndexRange range = SectionVertices(o);
    for (int32_t i = range.first; i < range.end; ++i) {
        SceneVertex& v = TrackVertices[i];
        if (v.vz <= 0) continue;
        // 0x100020 is about level 128 in 8.13, and a table entry of 4096 adds 64 * 4096, or 32
        // levels. The mask wraps the phase round the table, negative sums included. Each channel
        // follows another coordinate, so the colours vary from vertex to vertex.
        v.r = SinTable[(PhaseCounters[0] + v.x) & 4095] * 64 + 0x100020;
        v.g = SinTable[(PhaseCounters[1] + v.y) & 4095] * 64 + 0x100020;
        v.b = SinTable[(PhaseCounters[2] + v.z) & 4095] * 64 + 0x100020;
    }
}

bool FacesViewer(int64_t k) {
    // Mirroring reverses the winding on screen, hence the turned sign. A term of 0, a triangle
    // seen edge-on, passes either way.
    return MirrorMode ? k <= 0 : k >= 0;
}

bool TriangleFaces(const SceneVertex& p, const SceneVertex& q, const SceneVertex& r) {
    return FacesViewer(FacingTerm(p.sx, p.sy, q.sx, q.sy, r.sx, r.sy));
}

bool PolygonFaces(uint16_t flags, const SceneVertex* const* c, int count) {
    if (flags & POLY_DOUBLE_SIDED) return true;
    if (TriangleFaces(*c[0], *c[1], *c[2])) return true;
    return count == 4 && (flags & POLY_EITHER_TRIANGLE) && TriangleFaces(*c[0], *c[2], *c[3]);
}

bool OutsideView(const SceneVertex* const* c, int count) {
    // A flag survives only if all corners are beyond its edge. A polygon with one corner off to
    // the left and the rest above is kept, even if nothing of it shows.
    bool left = true, right = true, above = true, below = true;
    for (int k = 0; k < count; ++k) {
        left = left && c[k]->sx < ViewClipLeft;
        right = right && c[k]->sx > ViewClipRight;
        above = above && c[k]->sy < ViewClipTop;
        below = below && c[k]->sy > ViewClipBottom;
    }
    return left || right || above || below;
}

void FillPrimCorners(DrawListPrim* prim, const ScenePolygon& p, const SceneVertex* const* c, int count) {
    for (int k = 0; k < count; ++k) {
        DrawListVertex& out = prim->v[k];
        out.x = c[k]->sx;
        out.y = c[k]->sy;
        out.R = c[k]->r;
        out.G = c[k]->g;
        out.B = c[k]->b;
        out.U = p.texCoords[k][0];
        out.V = p.texCoords[k][1];
    }
}

void FillBatchCorners(plat::TLVertex* batch, const ScenePolygon& p, const SceneVertex* const* c, int count,
                      float farDepth) {
    for (int k = 0; k < count; ++k) {
        plat::TLVertex& out = batch[k];
        const float d = float(c[k]->vz);
        out.sx = float(c[k]->sx);
        out.sy = float(c[k]->sy);
        out.sz = d / farDepth;
        // The division needs vz above 0, so corners behind the camera must be dropped or cut
        // before this call.
        out.rhw = 1.0f / d;
        out.tu = TexelCoord(p.texCoords[k][0]);
        out.tv = TexelCoord(p.texCoords[k][1]);
        out.color = D3D_FadeAlpha(out.sz, 255) << 24 | LightByte(c[k]->r) << 16 | LightByte(c[k]->g) << 8 |
                    LightByte(c[k]->b);
    }
}
