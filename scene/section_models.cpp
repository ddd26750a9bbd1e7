/*
 * Draws one section of the course's shared vertex and polygon tables as a free-standing model, at
 * a given position and rotation, for the software renderer or the 3D device. TransformSectionModel
 * first writes view depth and screen position into the section's entries of TrackVertices; the
 * polygon loops then cull by those results and pass on what remains. Drawing the section again
 * overwrites them, so each transform must be followed by its own polygon loop before the next.
 */
#include "scene/section_models.h"

#include "core/core_state.h"
#include "core/framework_state.h"
#include "core/tpages.h"
#include "scene/course_draw.h"
#include "scene/scene.h"

namespace {

// The front-end scenes take their sines at 1024 = 1.0.
int64_t Sin10(int a) {
    // The mask wraps any angle into one turn of 4096 steps, negative ones too: -1 reads entry
    // 4095.
    return SinTable[a & 4095] >> 4;
}
int64_t Cos10(int a) {
    return CosTable[a & 4095] >> 4;
}

// The section's own frame: the vertex of a movable section as it stands, of a static object less
// its pivot, of a strip less its centre.
void LocalPosition(const VisObjRecord& o, const SceneVertex& v, int divisor, int64_t (&l)[3]) {
    l[0] = v.x, l[1] = v.y, l[2] = v.z;
    if (o.type == 1) {
        l[0] -= o.pivotX, l[1] -= o.pivotY, l[2] -= o.pivotZ;
    } else if (o.type == 0) {
        l[0] -= o.x, l[1] -= o.y, l[2] -= o.z;
    }
    // Scaling comes after the subtraction, so the model shrinks about its own origin. A divisor of
    // 0 means full size.
    if (divisor != 0)
        for (int64_t& c : l) c /= divisor;
}

// A triangle faces the viewer when its screen area term is >= 0; the front-end models are never
// mirrored.
bool Faces(const SceneVertex& p, const SceneVertex& q, const SceneVertex& r) {
    return FacingTerm(p.sx, p.sy, q.sx, q.sy, r.sx, r.sy) >= 0;
}

// Works on screen positions, so every corner must already be known to lie in front of the viewer.
// A quad normally stands or falls by its first triangle; with POLY_EITHER_TRIANGLE the second one
// (0, 2, 3) can save it.
bool ModelPolygonFaces(uint16_t flags, const SceneVertex* const* c, int count) {
    if (flags & POLY_DOUBLE_SIDED) return true;
    if (Faces(*c[0], *c[1], *c[2])) return true;
    return count == 4 && (flags & POLY_EITHER_TRIANGLE) && Faces(*c[0], *c[2], *c[3]);
}

// The corners of a polygon, false when an index lies outside the vertex table.
bool Corners(const ScenePolygon& p, int count, const SceneVertex** c) {
    for (int k = 0; k < count; ++k) {
        if (p.corners[k] >= TRACKVERTEX_CAPACITY) return false;
        c[k] = &TrackVertices[p.corners[k]];
    }
    return true;
}

void DrawSoftware(int x, int y, int z, int a, int b, int c, const VisObjRecord* section, int bias, int flags,
                  int divisor, bool lit) {
    if (!section) return;
    const VisObjRecord& o = *section;
    TransformSectionModel(x, y, z, a, b, c, o, divisor);
    if (lit && Course == 5) ShimmerSection(o);
    const IndexRange polys = SectionPolygons(o);
    for (int32_t i = polys.first; i < polys.end; ++i) {
        if (DrawListCount >= DrawListCapacity) return;
        const ScenePolygon& p = TrackPolygons[i];
        const int count = (p.flags & POLY_QUAD) ? 4 : 3;
        const SceneVertex* cs[4] = {};
        if (!Corners(p, count, cs)) continue;
        bool front = true;
        for (int k = 0; k < count; ++k) front = front && cs[k]->vz >= 1;
        if (!front) continue;
        if (!ModelPolygonFaces(p.flags, cs, count)) continue;
        // The mean depth of corners 0 and 2, divided by 8: depths 800 and 864 give 1664 >> 4 =
        // 104, before the bias. A positive bias sorts the model farther back, a negative one
        // nearer.
        int32_t bucket = bias + ((cs[0]->vz + cs[2]->vz) >> 4);
        if (bucket > FarBucket) continue;
        // S3D_LinkPrim drops negative buckets, so without this clamp a negative bias would make
        // the nearest polygons vanish.
        if (bucket < 0) bucket = 0;
        if (OutsideView(cs, count)) continue;
        // Taken only after every rejection test. The record counts as used once S3D_LinkPrim links
        // it.
        DrawListPrim* prim = S3D_NextPrim();
        if (!prim) return;
        for (int k = 0; k < count; ++k) {
            DrawListVertex& out = prim->v[k];
            out.x = cs[k]->sx;
            out.y = cs[k]->sy;
            out.U = p.texCoords[k][0];
            out.V = p.texCoords[k][1];
            if (lit) {
                out.R = cs[k]->r;
                out.G = cs[k]->g;
                out.B = cs[k]->b;
            }
        }
        // Unlit primitives go without PRIM_LIT, and their R, G and B keep whatever the record held
        // before.
        prim->flags = static_cast<uint16_t>(p.flags | flags | (lit ? PRIM_LIT : 0));
        prim->page = p.tpage;
        S3D_LinkPrim(prim, bucket);
    }
}

} // namespace

// Builds a 4.12 matrix that turns by b about y first, then by c about z, then by a about x. The
// sines have 1024 as one, so a product of two is shifted by 8, a product of three by 18, and a
// lone sine is multiplied by 4, all landing on 4096 = 1.0. Zero angles give 4096 on the diagonal
// and 0 elsewhere.
SectionRotation MakeSectionRotation(int a, int b, int c) {
    const int64_t sA = Sin10(a), cA = Cos10(a), sB = Sin10(b), cB = Cos10(b), sC = Sin10(c), cC = Cos10(c);
    SectionRotation r;
    r.m[0][0] = int32_t((cB * cC) >> 8);
    r.m[0][1] = int32_t(-4 * sC);
    r.m[0][2] = int32_t((sB * cC) >> 8);
    r.m[1][0] = int32_t(((sB * sA) >> 8) + ((sC * cB * cA) >> 18));
    r.m[1][1] = int32_t((cC * cA) >> 8);
    r.m[1][2] = int32_t(((-sA * cB) >> 8) + ((sB * sC * cA) >> 18));
    r.m[2][0] = int32_t(((sC * cB * sA) >> 18) + ((-sB * cA) >> 8));
    r.m[2][1] = int32_t((cC * sA) >> 8);
    r.m[2][2] = int32_t(((cB * cA) >> 8) + ((sB * sC * sA) >> 18));
    return r;
}

// Position and angles are relative to the viewer, as no camera is applied here. The source x, y
// and z of each vertex stay untouched, so a section can be transformed any number of times.
void TransformSectionModel(int x, int y, int z, int a, int b, int c, const VisObjRecord& o, int divisor) {
    const SectionRotation r = MakeSectionRotation(a, b, c);
    const IndexRange range = SectionVertices(o);
    for (int32_t i = range.first; i < range.end; ++i) {
        SceneVertex& v = TrackVertices[i];
        int64_t l[3];
        LocalPosition(o, v, divisor, l);
        auto row = [&](int j) { return (r.m[j][0] * l[0] + r.m[j][1] * l[1] + r.m[j][2] * l[2]) / 4096; };
        const int64_t vz = z + row(2), vx = x + row(0), vy = y + row(1);
        v.vz = int32_t(vz);
        // Avoids dividing by zero. A vertex at or behind the viewer keeps its old sx and sy, which
        // is why the drawers reject polygons with a corner depth below 1 before using screen
        // positions.
        if (vz > 0) {
            v.sx = int32_t(ViewCentreX + (vx * ViewScaleX) / vz);
            v.sy = int32_t(ViewCentreY - (vy * ViewScaleY) / vz);
        }
    }
}

void S3D_DrawSectionModel(int x, int y, int z, int a, int b, int c, const VisObjRecord* section, int bias,
                          int flags, int divisor) {
    DrawSoftware(x, y, z, a, b, c, section, bias, flags, divisor, true);
}

void S3D_DrawSectionModelUnlit(int x, int y, int z, int a, int b, int c, const VisObjRecord* section,
                               int bias, int flags, int divisor) {
    DrawSoftware(x, y, z, a, b, c, section, bias, flags, divisor, false);
}

// Bias and flags are accepted to match the software drawer's parameters but ignored.
void D3D_DrawSectionModel(int x, int y, int z, int a, int b, int c, const VisObjRecord* section, int, int,
                          int divisor) {
    if (!section) return;
    const VisObjRecord& o = *section;
    TransformSectionModel(x, y, z, a, b, c, o, divisor);
    if (Course == 5) ShimmerSection(o);
    const IndexRange polys = SectionPolygons(o);
    for (int32_t i = polys.first; i < polys.end; ++i) {
        const ScenePolygon& p = TrackPolygons[i];
        // The range test comes first because it guards the TPageStatus lookup.
        if (p.tpage >= TPAGE_COUNT || d3dappi.TPageStatus[p.tpage] != D3DTEXTURE_STATUS_READY) continue;
        const int count = (p.flags & POLY_QUAD) ? 4 : 3;
        const SceneVertex* cs[4] = {};
        if (!Corners(p, count, cs)) continue;
        bool inRange = true;
        // One corner beyond FarZ drops the whole polygon, unlike the software test on the mean.
        // With FarZ 8184, corners 0 and 2 at 8100 and 8200 fail here, yet give software bucket
        // 1018, within a FarBucket of 1023.
        for (int k = 0; k < count; ++k) inRange = inRange && cs[k]->vz >= 1 && cs[k]->vz <= FarZ;
        if (!inRange) continue;
        if (!ModelPolygonFaces(p.flags, cs, count) || OutsideView(cs, count)) continue;
        if (count == 4)
            D3D_AddQuad(&p, cs[0], cs[1], cs[2], cs[3], 255);
        else
            D3D_AddTriangle(&p, cs[0], cs[1], cs[2], 255);
    }
}
