// The course on the Direct3D back end: the software drawer's culling and transform, polygons into
// the page batches, distant corners faded through alpha and near polygons cut at depth 1.
#include "core/framework_state.h"
#include "platform/calllog.h"
#include "scene/clip.h"
#include "scene/course_draw.h"
#include "scene/scene.h"

namespace {

// Appends a whole polygon that lies in front of the near plane: every course polygon is lit.
void EmitPolygon(const ScenePolygon& p, const SceneVertex* const* c, int count) {
    plat::TLVertex* out = count == 4 ? D3D_AppendQuad(p.tpage) : D3D_AppendTriangle(p.tpage);
    if (!out) return;
    for (int k = 0; k < count; ++k) {
        const SceneVertex& v = *c[k];
        out[k].sx = float(v.sx);
        out[k].sy = float(v.sy);
        out[k].sz = float(v.vz) / FarZFloat;
        out[k].rhw = 1.0f / float(v.vz);
        out[k].tu = TexelCoord(p.texCoords[k][0]);
        out[k].tv = TexelCoord(p.texCoords[k][1]);
        out[k].color = D3D_LitColour(D3D_FadeAlpha(out[k].sz, 255), v.r, v.g, v.b);
    }
}

void DrawPolygon(ScenePolygon& p) {
    if (p.tpage >= TPAGE_COUNT || d3dappi.TPageStatus[p.tpage] != 4) return;
    const bool quad = p.flags & POLY_QUAD;
    const int count = quad ? 4 : 3;
    const SceneVertex* c[4];
    int behind = 0;
    for (int k = 0; k < count; ++k) {
        if (p.corners[k] >= TRACKVERTEX_CAPACITY) return;
        c[k] = &TrackVertices[p.corners[k]];
        if (c[k]->vz > FarZ) return;
        if (c[k]->vz < 1) ++behind;
    }
    if (behind == count) return;
    if (behind) {
        if (quad)
            D3D_AddQuadClipped(&p, c[0], c[1], c[2], c[3]);
        else
            D3D_AddTriangleClipped(&p, c[0], c[1], c[2]);
        return;
    }
    if (!PolygonFaces(p.flags, c, count) || OutsideView(c, count)) return;
    EmitPolygon(p, c, count);
}

} // namespace

void D3D_DrawTrack() {
    plat::LogCall("D3D_DrawTrack");
    for (int32_t i = 0; i < TRACKOBJECTCOUNT && i < VISOBJ_CAPACITY; ++i) {
        const VisObjRecord& o = VisObj[i];
        if (o.radius != -1) {
            if (!SectionInView(o)) continue;
            TransformSection(o, true);
            if (Course == COURSE_EMERALD) ShimmerSection(o);
            const IndexRange polys = SectionPolygons(o);
            for (int32_t p = polys.first; p < polys.end; ++p) DrawPolygon(TrackPolygons[p]);
        } else if (o.type != 0) {
            continue;
        }
        OfferRings(o, D3D_DrawRing);
    }
}
