/*
 * Draws course polygons that cross the plane at depth 1 on the 3D device. The entry points copy
 * the corners, count those behind the plane and cut each crossing edge with D3D_ClipEdge. The
 * remaining shape becomes a fan of triangles that share one facing test and go to
 * D3D_AddClippedTriangle. A mask travels with each triangle, bit k telling whether point k is a
 * finished cut vertex or an original corner still to be converted. Polygons wholly in front or
 * wholly behind produce nothing here.
 */
#include "scene/clip.h"

#include <algorithm>

#include "core/app_state.h"
#include "race/object_state.h"
#include "scene/course_draw.h"
#include "scene/scene.h"

namespace {

constexpr int ALPHA = 255;
constexpr float TEXEL_SCALE = 0.0039215689f; // the float nearest 1/255

ClipVertex CopyCorner(const SceneVertex& v, const int32_t* uv) {
    ClipVertex c{v.sx, v.sy, v.r, v.g, v.b, uv[0], uv[1], v.vx, v.vy, v.vz};
    // The flash goes in before cutting, so cut points blend between corners that are already
    // flashed.
    if (FlashFrames) {
        c.r = AddFlash(c.r, 0);
        c.g = AddFlash(c.g, 1);
        c.b = AddFlash(c.b, 2);
    }
    return c;
}

// Only the half of the point named by the flag is filled in; the other half is zero.
float ScreenX(const ClipPoint& p, bool cut) {
    return cut ? p.cut.sx : float(p.corner.sx);
}
float ScreenY(const ClipPoint& p, bool cut) {
    return cut ? p.cut.sy : float(p.corner.sy);
}

// The facing rule in floating point on a triangle of corners and cut points.
bool ClippedFaces(uint16_t flags, const ClipPoint& p, const ClipPoint& q, const ClipPoint& r, int mask) {
    if (flags & POLY_DOUBLE_SIDED) return true;
    const double px = ScreenX(p, mask & 1), py = ScreenY(p, mask & 1);
    const double qx = ScreenX(q, mask & 2), qy = ScreenY(q, mask & 2);
    const double rx = ScreenX(r, mask & 4), ry = ScreenY(r, mask & 4);
    // The cross product gives the winding. Mirroring reverses it, so the sign test flips, and a
    // triangle of zero area passes either way.
    const double k = (qx - px) * (ry - py) - (rx - px) * (qy - py);
    return MirrorMode ? k <= 0 : k >= 0;
}

// The cut from corner `from` (behind) toward corner `to` (in front).
ClipPoint Cut(const ClipVertex& from, const ClipVertex& to) {
    ClipPoint p{};
    D3D_ClipEdge(from, to, p.cut, ALPHA);
    return p;
}

ClipPoint Whole(const ClipVertex& v) {
    ClipPoint p{};
    p.corner = v;
    return p;
}

// A fan of cut points and corners: the facing triangle is tested first, then the triangles are
// emitted in order. Each triangle lists three points with a mask of which are cuts.
struct Tri {
    // Points into the caller's local points, so a Tri is only good during that call.
    const ClipPoint* p[3];
    int mask;
};
void EmitClipped(uint16_t flags, int page, const Tri& facing, const Tri* tris, int count) {
    // One triangle decides for the whole fan, since its parts come from the same polygon.
    if (!ClippedFaces(flags, *facing.p[0], *facing.p[1], *facing.p[2], facing.mask)) return;
    for (int i = 0; i < count; ++i)
        D3D_AddClippedTriangle(*tris[i].p[0], *tris[i].p[1], *tris[i].p[2], tris[i].mask, page, ALPHA);
}

// Texture animation of a clipped quad: the polygon takes its row's offset when the row moved on
// this frame, as the animation step does for the rest of the course.
void ApplyTextureAnimation(ScenePolygon* polygon) {
    const int32_t entry = polygon->animRow;
    if (entry < 0 || entry >= ANIMPOLY_CAPACITY) return;
    const AnimPolyRecord& a = AnimPolys[entry];
    // An unchanged row means the polygon's coordinates are left as they are.
    if (a.row < 0 || a.row >= ANIMROWS || !AnimRows[a.row].changed) return;
    const AnimRowRecord& row = AnimRows[a.row];
    for (int k = 0; k < 4; ++k) {
        polygon->texCoords[k][0] = row.currentU + a.uv[k][0];
        polygon->texCoords[k][1] = row.currentV + a.uv[k][1];
    }
}

} // namespace

uint32_t LightByte(int32_t level) {
    // One light level is 8192, so 0x80000 gives 64; negative and over-bright values are clamped to
    // a byte.
    return uint32_t(std::clamp(level >> 13, 0, 255));
}

float TexelCoord(int32_t texel16) {
    return UVTable[std::clamp(texel16 >> 16, 0, 255)];
}

void D3D_ClipEdge(const ClipVertex& behind, const ClipVertex& front, plat::TLVertex& out, int alpha) {
    const float z0 = float(behind.vz), z1 = float(front.vz);
    // The fraction of the edge at which depth reaches 1: from -3 to 5 it is 4 / 8, or 0.5. The
    // divisor is positive because behind is below 1 and front is at least 1, so the argument order
    // matters.
    const float t = (1.0f - z0) / (z1 - z0);
    constexpr float UV_SCALE = 1.0f / 16777216.0f; // 16.16 texels to 0..1 across the page
    constexpr float LIGHT_SCALE = 1.0f / 8192.0f;
    const float u0 = behind.u * UV_SCALE, u1 = front.u * UV_SCALE;
    const float v0 = behind.v * UV_SCALE, v1 = front.v * UV_SCALE;
    out.tu = u0 + t * (u1 - u0);
    out.tv = v0 + t * (v1 - v0);
    auto channel = [t](int32_t c0, int32_t c1) {
        const float a = c0 * LIGHT_SCALE, b = c1 * LIGHT_SCALE;
        return uint32_t(std::clamp(int32_t(a + t * (b - a)), 0, 255));
    };
    out.color = uint32_t(alpha) << 24 | channel(behind.r, front.r) << 16 | channel(behind.g, front.g) << 8 |
                channel(behind.b, front.b);
    const float x = behind.vx + t * float(front.vx - behind.vx);
    const float y = behind.vy + t * float(front.vy - behind.vy);
    // The cut lies at depth 1, so the perspective division drops out; for the same reason rhw is 1
    // and sz is 1 / FarZFloat.
    out.sx = ViewCentreX + ViewScaleX * x;
    out.sy = ViewCentreY - ViewScaleY * y;
    out.sz = 1.0f / FarZFloat;
    out.rhw = 1.0f;
}

void D3D_AddClippedTriangle(const ClipPoint& corner0, const ClipPoint& corner1, const ClipPoint& corner2,
                            int mask, int page, int alpha) {
    plat::TLVertex* batch = D3D_AppendTriangle(page);
    if (!batch) return;
    const ClipPoint* corners[3] = {&corner0, &corner1, &corner2};
    for (int k = 0; k < 3; ++k) {
        plat::TLVertex& out = batch[k];
        if (mask & (1 << k)) {
            // Cut vertices are complete already and keep the alpha given to D3D_ClipEdge; only
            // whole corners are faded by distance below.
            out = corners[k]->cut;
            continue;
        }
        const ClipVertex& c = corners[k]->corner;
        out.sx = float(c.sx);
        out.sy = float(c.sy);
        out.rhw = 1.0f / float(c.vz);
        out.sz = float(c.vz) / FarZFloat;
        out.tu = float(c.u >> 16) * TEXEL_SCALE;
        out.tv = float(c.v >> 16) * TEXEL_SCALE;
        out.color =
            D3D_FadeAlpha(out.sz, alpha) << 24 | LightByte(c.r) << 16 | LightByte(c.g) << 8 | LightByte(c.b);
    }
}

void D3D_AddQuadClipped(ScenePolygon* polygon, const SceneVertex* a, const SceneVertex* b,
                        const SceneVertex* c, const SceneVertex* d) {
    const SceneVertex* in[4] = {a, b, c, d};
    int behindMask = 0, behind = 0;
    for (int k = 0; k < 4; ++k)
        if (in[k]->vz < 1) {
            behindMask |= 1 << k;
            ++behind;
        }
    if (behind == 4 || behind == 0) return;
    // Must precede the copying of corners, which takes the texture coordinates from the polygon.
    if (polygon->animRow != -1) ApplyTextureAnimation(polygon);
    ClipVertex v[4];
    for (int k = 0; k < 4; ++k) v[k] = CopyCorner(*in[k], polygon->texCoords[k]);
    const uint16_t flags = polygon->flags;
    const int page = polygon->tpage;
    // The index wraps at 4, so a search may ask for the corner after 3.
    auto isBehind = [&](int k) { return (behindMask >> (k & 3)) & 1; };
    if (behind == 1) {
        int x = 0;
        while (!isBehind(x)) ++x;
        const ClipPoint n = Whole(v[(x + 1) & 3]), o = Whole(v[(x + 2) & 3]), pv = Whole(v[(x + 3) & 3]);
        const ClipPoint p1 = Cut(v[x], v[(x + 1) & 3]), p2 = Cut(v[x], v[(x + 3) & 3]);
        // Cutting one corner off leaves five points, p1, n, o, pv, p2, fanned from o in the
        // polygon's winding. Mask 6 marks points 1 and 2 of the middle triangle as cuts, and that
        // triangle is the one tested for facing.
        const Tri tris[3] = {{{&o, &p1, &n}, 2}, {{&o, &p2, &p1}, 6}, {{&o, &pv, &p2}, 4}};
        EmitClipped(flags, page, tris[1], tris, 3);
    } else if (behind == 2) {
        if (behindMask == 0x5 || behindMask == 0xA) return; // opposite corners: nothing drawn
        int x = 0;                                          // x behind, the next one behind too
        while (!(isBehind(x) && isBehind(x + 1))) ++x;
        const int y = (x + 1) & 3, z = (x + 2) & 3, w = (x + 3) & 3;
        const ClipPoint pz = Whole(v[z]), pw = Whole(v[w]);
        const ClipPoint p1 = Cut(v[y], v[z]), p2 = Cut(v[x], v[w]);
        // The front edge z-w and the two cuts form a four-sided piece, split along p1-pw. Mask 5
        // marks points 0 and 2 as cuts.
        const Tri tris[2] = {{{&p1, &pz, &pw}, 1}, {{&p1, &pw, &p2}, 5}};
        EmitClipped(flags, page, tris[0], tris, 2);
    } else {
        int f = 0;
        while (isBehind(f)) ++f;
        const ClipPoint pf = Whole(v[f]);
        // One corner is left in front. The cut on its incoming edge comes first and that on its
        // outgoing edge last, which keeps the winding.
        const ClipPoint p1 = Cut(v[(f + 3) & 3], v[f]), p2 = Cut(v[(f + 1) & 3], v[f]);
        const Tri tri = {{&p1, &pf, &p2}, 5};
        EmitClipped(flags, page, tri, &tri, 1);
    }
}

void D3D_AddTriangleClipped(const ScenePolygon* polygon, const SceneVertex* a, const SceneVertex* b,
                            const SceneVertex* c) {
    const SceneVertex* in[3] = {a, b, c};
    ClipVertex v[3];
    int behind = 0, first = -1, front = -1;
    for (int k = 0; k < 3; ++k) {
        v[k] = CopyCorner(*in[k], polygon->texCoords[k]);
        if (in[k]->vz < 1) {
            ++behind;
            // Keeps the first corner behind, while front ends as the last one in front; each is
            // used only in the case where it is the single such corner.
            if (first < 0) first = k;
        } else {
            front = k;
        }
    }
    const uint16_t flags = polygon->flags;
    const int page = polygon->tpage;
    if (behind == 1) {
        const int x = first;
        const ClipPoint n = Whole(v[(x + 1) % 3]), pv = Whole(v[(x + 2) % 3]);
        const ClipPoint p1 = Cut(v[x], v[(x + 1) % 3]), p2 = Cut(v[x], v[(x + 2) % 3]);
        // The two front corners and two cuts make a four-sided piece, drawn as two triangles from
        // p1.
        const Tri tris[2] = {{{&p1, &n, &pv}, 1}, {{&p1, &pv, &p2}, 5}};
        EmitClipped(flags, page, tris[0], tris, 2);
    } else if (behind == 2) {
        const ClipPoint pf = Whole(v[front]);
        const ClipPoint p1 = Cut(v[(front + 2) % 3], v[front]), p2 = Cut(v[(front + 1) % 3], v[front]);
        const Tri tri = {{&p1, &pf, &p2}, 5};
        EmitClipped(flags, page, tri, &tri, 1);
    }
}
