// The course on the software back end: sections culled by their spheres, vertices projected once
// per section, polygons into the view's depth buckets, far polygons faded, near quads split in four.
#include "core/pause_state.h"
#include "core/settings_state.h"
#include "platform/calllog.h"
#include "scene/course_draw.h"
#include "scene/scene.h"

namespace {

// Bucket 128 stands for an average depth of 768: (128 - 32) * 8.
constexpr int32_t SUBDIVIDE_BELOW = 128; // buckets nearer than this are split when the option is on

bool CornerIndicesValid(const ScenePolygon& p, int count) {
    for (int k = 0; k < count; ++k)
        if (p.corners[k] >= TRACKVERTEX_CAPACITY) return false;
    return true;
}

// The first step exceeded decides, so the tests must stay in this order. The result is or-ed into
// the primitive's flags, and 0 leaves them unchanged.
uint16_t DistanceLevel(int32_t bucket) {
    if (bucket > DistanceFadeSteps[2]) return 0x0200;
    if (bucket > DistanceFadeSteps[4]) return 0x0400;
    if (bucket > DistanceFadeSteps[6]) return 0x0600;
    return 0;
}

void PutCorner(DrawListVertex& out, const SceneVertex& v, const int32_t* uv, bool lit) {
    out.x = v.sx;
    out.y = v.sy;
    out.U = uv[0];
    out.V = uv[1];
    // Unlit corners leave the primitive's colour fields unwritten; WritePolygon sets PRIM_LIT by
    // the same switch.
    if (!lit) return;
    out.R = v.r;
    out.G = v.g;
    out.B = v.b;
    if (FlashFrames) {
        out.R = AddFlash(out.R, 0);
        out.G = AddFlash(out.G, 1);
        out.B = AddFlash(out.B, 2);
    }
}

void WritePolygon(DrawListPrim* prim, const ScenePolygon& p, const SceneVertex* const* c, int count,
                  int32_t bucket, bool lit) {
    uint16_t flags = p.flags;
    for (int k = 0; k < count; ++k) PutCorner(prim->v[k], *c[k], p.texCoords[k], lit);
    if (lit) flags |= PRIM_LIT;
    flags |= DistanceLevel(bucket);
    prim->flags = flags;
    prim->page = p.tpage;
    S3D_LinkPrim(prim, bucket);
}

// Returns false when the draw list is full and the course must stop.
bool DrawPolygon(const ScenePolygon& p, bool movable, bool lit) {
    // The slot is asked for before any test, so a full list ends the course even at a polygon that
    // would have been culled. A rejected polygon returns true with the slot unlinked.
    DrawListPrim* prim = S3D_NextPrim();
    if (!prim) return false;
    const bool quad = p.flags & POLY_QUAD;
    const int count = quad ? 4 : 3;
    if (!CornerIndicesValid(p, count)) return true;
    const SceneVertex* c[4] = {&TrackVertices[p.corners[0]], &TrackVertices[p.corners[1]],
                               &TrackVertices[p.corners[2]], &TrackVertices[p.corners[3]]};
    // The depths of corners 0 and 2, summed and shifted by 4, give their average over 8: 1000 and
    // 1400 make 150, so bucket 182. A movable polygon lands four buckets nearer, at 178.
    const int32_t bucket = (movable ? 28 : 32) + ((c[0]->vz + c[2]->vz) >> 4);
    if (quad) {
        if (bucket > FarBucket) return true;
        // Splitting comes before the depth test because it can keep the front quarters of a quad
        // that reaches behind the camera. Movable sections are left out: S3D_DrawTrack has no vx
        // and vy stored for them.
        if (GameSettings.Subdivide == 1 && bucket < SUBDIVIDE_BELOW && !movable) {
            S3D_SubdivideQuad(&p, c[0], c[1], c[2], c[3], prim);
            return true;
        }
        for (int k = 0; k < 4; ++k)
            if (c[k]->vz < 1) return true;
    } else {
        for (int k = 0; k < 3; ++k)
            if (c[k]->vz <= 0) return true;
    }
    // The facing and rectangle tests read sx and sy, which TransformSection writes only for
    // positive depth, so they follow the depth tests.
    if (!PolygonFaces(p.flags, c, count)) return true;
    if (!quad && bucket > FarBucket) return true;
    if (OutsideView(c, count)) return true;
    WritePolygon(prim, p, c, count, bucket, lit);
    return true;
}

// One point of a split quad: its projected position, texel and colour, and its view depth.
struct SplitPoint {
    SceneVertex v;
    int32_t u, t; // texel, 16.16
    bool front;   // depth at least 1
};

SplitPoint Midpoint(const SceneVertex& a, const SceneVertex& b, const int32_t* uvA, const int32_t* uvB) {
    SplitPoint m{};
    m.v.vz = (a.vz + b.vz) / 2;
    m.front = m.v.vz >= 1;
    // Below depth 1 only vz and front are valid; returning here also avoids a division by zero.
    if (!m.front) return m;
    m.v.vx = (a.vx + b.vx) / 2;
    m.v.vy = (a.vy + b.vy) / 2;
    // The middle is projected afresh, not averaged on screen. With scale 320, x = 100 at depths
    // 100 and 300 projects to offsets 320 and 106, averaging 213, while the true middle at depth
    // 200 lies at 160.
    m.v.sx = int32_t(ViewCentreX + (int64_t(m.v.vx) * ViewScaleX) / m.v.vz);
    m.v.sy = int32_t(ViewCentreY - (int64_t(m.v.vy) * ViewScaleY) / m.v.vz);
    m.u = (uvA[0] + uvB[0]) / 2;
    m.t = (uvA[1] + uvB[1]) / 2;
    m.v.r = (a.r + b.r) / 2;
    m.v.g = (a.g + b.g) / 2;
    m.v.b = (a.b + b.b) / 2;
    return m;
}

SplitPoint Corner(const SceneVertex& v, const int32_t* uv) {
    SplitPoint p{};
    p.v = v;
    p.u = uv[0];
    p.t = uv[1];
    p.front = v.vz >= 1;
    return p;
}

} // namespace

void S3D_DrawTrack() {
    plat::LogCall("S3D_DrawTrack");
    const bool lightOn = TrackLightFlag & 0x40;
    for (int32_t i = 0; i < TRACKOBJECTCOUNT && i < VISOBJ_CAPACITY; ++i) {
        const VisObjRecord& o = VisObj[i];
        const bool movable = o.type == VISOBJ_MOVABLE;
        if (o.radius != -1) {
            if (!SectionInView(o)) continue;
            TransformSection(o, GameSettings.Subdivide == 1 && !movable);
            // The shimmer needs the vz just computed, and is done only where DrawPolygon will copy
            // the colours.
            if (Course == COURSE_EMERALD && (lightOn || movable)) ShimmerSection(o);
            const IndexRange polys = SectionPolygons(o);
            for (int32_t p = polys.first; p < polys.end; ++p)
                if (!DrawPolygon(TrackPolygons[p], movable, lightOn || movable)) return;
        } else if (o.type != 0) {
            continue;
        }
        // A section with radius -1 draws no polygons but, when its type is 0, still offers its
        // rings; a section culled by its sphere offers none.
        OfferRings(o, S3D_DrawRing);
    }
}

// Returns the cursor advanced once for each quarter linked. The caller must have vx and vy filled
// in for all four corners, since the new points are projected from them.
DrawListPrim* S3D_SubdivideQuad(const ScenePolygon* polygon, const SceneVertex* a, const SceneVertex* b,
                                const SceneVertex* c, const SceneVertex* d, DrawListPrim* cursor) {
    const int32_t(*uv)[2] = polygon->texCoords;
    SplitPoint centre{};
    centre.v.vz = (a->vz + c->vz) / 2;
    // The centre belongs to all four quarters, so none can be drawn without it.
    if (centre.v.vz < 1) return cursor;
    centre.front = true;
    centre.v.vx = (a->vx + c->vx) / 2;
    centre.v.vy = (a->vy + c->vy) / 2;
    centre.v.sx = int32_t(ViewCentreX + (int64_t(centre.v.vx) * ViewScaleX) / centre.v.vz);
    centre.v.sy = int32_t(ViewCentreY - (int64_t(centre.v.vy) * ViewScaleY) / centre.v.vz);
    centre.u = (uv[0][0] + uv[2][0]) / 2;
    centre.t = (uv[0][1] + uv[2][1]) / 2;
    centre.v.r = (a->r + c->r) / 2;
    centre.v.g = (a->g + c->g) / 2;
    centre.v.b = (a->b + c->b) / 2;

    const SplitPoint ab = Midpoint(*a, *b, uv[0], uv[1]);
    const SplitPoint bc = Midpoint(*b, *c, uv[1], uv[2]);
    const SplitPoint cd = Midpoint(*c, *d, uv[2], uv[3]);
    const SplitPoint da = Midpoint(*d, *a, uv[3], uv[0]);
    const SplitPoint pa = Corner(*a, uv[0]), pb = Corner(*b, uv[1]);
    const SplitPoint pc = Corner(*c, uv[2]), pd = Corner(*d, uv[3]);

    const bool lit = TrackLightFlag & 0x40;
    const uint16_t flags = polygon->flags | (TrackLightFlag & 0x40);
    // Each quarter: first midpoint, parent corner, second midpoint, centre.
    const SplitPoint* quarters[4][4] = {{&ab, &pb, &bc, &centre},
                                        {&bc, &pc, &cd, &centre},
                                        {&cd, &pd, &da, &centre},
                                        {&da, &pa, &ab, &centre}};
    for (const auto& q : quarters) {
        if (!S3D_NextPrim()) return cursor;
        if (!q[0]->front || !q[1]->front || !q[2]->front) continue;
        const SceneVertex* corners[4] = {&q[0]->v, &q[1]->v, &q[2]->v, &q[3]->v};
        // Each quarter lists its points in the parent's winding, so the parent's facing flags
        // apply to it.
        if (!PolygonFaces(polygon->flags, corners, 4) || OutsideView(corners, 4)) continue;
        const int32_t bucket = 32 + ((q[0]->v.vz + q[2]->v.vz) >> 4);
        for (int k = 0; k < 4; ++k) {
            DrawListVertex& out = cursor->v[k];
            out.x = q[k]->v.sx;
            out.y = q[k]->v.sy;
            out.U = q[k]->u;
            out.V = q[k]->t;
            if (lit) {
                out.R = q[k]->v.r;
                out.G = q[k]->v.g;
                out.B = q[k]->v.b;
                if (FlashFrames) {
                    out.R = AddFlash(out.R, 0);
                    out.G = AddFlash(out.G, 1);
                    out.B = AddFlash(out.B, 2);
                }
            }
        }
        cursor->flags = flags;
        cursor->page = polygon->tpage;
        // A quarter is kept whatever its depth (its parent lies near); only one past the table is lost.
        if (S3D_LinkPrimAtAnyDepth(cursor, bucket)) ++cursor;
    }
    return cursor;
}
