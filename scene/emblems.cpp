// The reflective emblems: each vertex takes its texel from the direction in which its turned normal
// reflects the view, so the picture in the corner of the models page slides over the turning mesh
// as a shine. The emblem stands in view space around the screen centre with the main view's
// projection, whatever view is current.
#include "scene/emblems.h"

#include <cmath>

#include "core/d3dapp.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "platform/calllog.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "scene/view_point.h"

namespace {

constexpr int ROLE_MODELS = 38;
constexpr int32_t FACE_NORMAL_Z = 4000; // a normal within about 12 degrees of the z axis
constexpr int32_t CENTRE_TEXEL = 0x400000;
constexpr int32_t PLAIN_CENTRE = (4096 << 10) + 512;

// The main view's projection around the screen centre, for the length of one draw.
class EmblemProjection {
  public:
    EmblemProjection()
        : centreX_(ViewCentreX), centreY_(ViewCentreY), focal_(ViewFocal), scaleX_(ViewScaleX),
          scaleY_(ViewScaleY) {
        ViewCentreX = ScreenCentreX, ViewCentreY = ScreenCentreY;
        ViewScaleX = MainViewScaleX, ViewScaleY = MainViewScaleY;
    }
    ~EmblemProjection() {
        ViewCentreX = centreX_, ViewCentreY = centreY_, ViewFocal = focal_;
        ViewScaleX = scaleX_, ViewScaleY = scaleY_;
    }

  private:
    int32_t centreX_, centreY_, focal_, scaleX_, scaleY_;
};

// Turns the row by a, b, c, keeps the rotation in its instance record and projects every vertex.
void TransformEmblem(EmblemModelEntry& row, int x, int y, int z, int a, int b, int c) {
    const ModelRotation r = MakeModelRotation(a, b, c);
    int32_t* stored = row.instance.rotation;
    for (int i = 0; i < 16; ++i) stored[i] = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) stored[4 * i + j] = r.m[i][j];
    for (int i = 0; i < row.vertexCount; ++i) {
        EmblemVertex& v = row.vertices[i];
        const int64_t p[3] = {v.x / 8, -v.y / 8, v.z / 8};
        int64_t q[3];
        for (int k = 0; k < 3; ++k) q[k] = (r.m[k][0] * p[0] + r.m[k][1] * p[1] + r.m[k][2] * p[2]) / 4096;
        const int64_t X = x + q[0], Y = y + q[1], Z = z + q[2];
        v.depth = ClampToInt32(Z);
        if (Z > 0) {
            v.sx = ScreenX(X, Z);
            v.sy = ScreenY(Y, Z);
        }
        v.done = 0;
    }
}

int32_t Root(int64_t v) {
    return v > 0 ? static_cast<int32_t>(std::sqrt(static_cast<double>(v))) : 0;
}

// The environment texel of a vertex from its normal turned by the row's stored rotation.
void EnvironmentTexel(const EmblemInstance& instance, EmblemVertex& v) {
    const int32_t* m = instance.rotation;
    const int64_t n[3] = {v.nx, -int64_t{v.ny}, v.nz};
    int64_t t[3];
    for (int k = 0; k < 3; ++k) t[k] = (m[4 * k] * n[0] + m[4 * k + 1] * n[1] + m[4 * k + 2] * n[2]) / 4096;
    // Toward the eye along the view axis: e = (0, 0, -4096).
    const int64_t d = -t[2];
    if (d < 0) {
        // Facing away: the plain mapping of r = -e, the centre texel of the picture.
        v.U = v.V = PLAIN_CENTRE;
        return;
    }
    const int64_t r[3] = {t[0] * d / 2048, t[1] * d / 2048, t[2] * d / 2048 + 4096};
    const int64_t s = Root(r[0] * r[0] + r[1] * r[1]) + 1;
    const int64_t ux = r[0] * 4096 / s, uy = -r[1] * 4096 / s;
    const int64_t k = Root(2 * r[2] + 8192);
    v.U = ClampToInt32(ux * k * 8 + CENTRE_TEXEL);
    v.V = ClampToInt32(uy * k * 8 + CENTRE_TEXEL);
}

bool RowUsable(int row) {
    return row >= 0 && row < EMBLEMMODEL_COUNT && EmblemModel[row].vertices && EmblemModel[row].triangles;
}

// The corners of triangle t when all its indices lie within the row.
bool TriangleCorners(const EmblemModelEntry& row, const EmblemTriangle& t, EmblemVertex* c[3]) {
    const int32_t idx[3] = {t.a, t.b, t.c};
    for (int k = 0; k < 3; ++k) {
        if (idx[k] < 0 || idx[k] >= row.vertexCount) return false;
        c[k] = &row.vertices[idx[k]];
    }
    return true;
}

int64_t Facing(const EmblemVertex* const* c) {
    return (int64_t{c[0]->sy} - c[1]->sy) * (int64_t{c[2]->sx} - c[1]->sx) -
           (int64_t{c[2]->sy} - c[1]->sy) * (int64_t{c[0]->sx} - c[1]->sx);
}

bool Outside(const EmblemVertex* const* c) {
    const int32_t x[3] = {c[0]->sx, c[1]->sx, c[2]->sx}, y[3] = {c[0]->sy, c[1]->sy, c[2]->sy};
    return AllOutside(x, y, 3);
}

} // namespace

void SetEmblemColours(int faceRed, int faceGreen, int faceBlue, int sideRed, int sideGreen, int sideBlue) {
    plat::LogCall("SetEmblemColours");
    const int face[3] = {faceRed, faceGreen, faceBlue}, side[3] = {sideRed, sideGreen, sideBlue};
    const EmblemModelEntry& row = EmblemModel[EMBLEM_GAME];
    for (int i = 0; i < EMBLEM0_VERTICES && i < row.vertexCount; ++i) {
        const int* c = std::abs(row.vertices[i].nz) > FACE_NORMAL_Z ? face : side;
        for (int k = 0; k < 3; ++k) {
            if (RenderMode == RENDER_SOFT)
                EmblemColours[i][k] = c[k] * 8192 + 4096;
            else
                EmblemColoursD3D[i][k] = c[k] * 128 / 256 + 128;
        }
    }
}

void S3D_DrawEmblemModel(int x, int y, int z, int a, int b, int c, int rowNumber, int bias) {
    plat::LogCall("S3D_DrawEmblemModel");
    if (!RowUsable(rowNumber)) return;
    EmblemModelEntry& row = EmblemModel[rowNumber];
    const EmblemProjection projection;
    TransformEmblem(row, x, y, z, a, b, c);
    const bool coloured = rowNumber == EMBLEM_GAME;
    for (int t = 0; t < row.triangleCount; ++t) {
        DrawListPrim* prim = S3D_NextPrim();
        if (!prim) return;
        EmblemVertex* k[3];
        if (!TriangleCorners(row, row.triangles[t], k)) continue;
        if (k[0]->depth < 1 || k[1]->depth < 1 || k[2]->depth < 1) continue;
        if (Facing(k) <= 0 || Outside(k)) continue;
        int64_t bucket = int64_t{bias} + ((int64_t{k[0]->depth} + k[2]->depth) >> 4);
        if (bucket > FarBucket) continue;
        if (bucket < 0) bucket = 0;
        const int32_t idx[3] = {row.triangles[t].a, row.triangles[t].b, row.triangles[t].c};
        for (int i = 0; i < 3; ++i) {
            if (!k[i]->done) EnvironmentTexel(row.instance, *k[i]);
            k[i]->done = 1;
            DrawListVertex& out = prim->v[i];
            out.x = k[i]->sx, out.y = k[i]->sy;
            out.U = k[i]->U, out.V = k[i]->V;
            if (coloured && idx[i] < EMBLEM0_VERTICES)
                out.R = EmblemColours[idx[i]][0], out.G = EmblemColours[idx[i]][1],
                out.B = EmblemColours[idx[i]][2];
        }
        prim->v[3] = prim->v[2];
        prim->flags = coloured ? PRIM_LIT : 0;
        prim->page = static_cast<uint8_t>(TPageRoles[ROLE_MODELS]);
        S3D_LinkPrim(prim, int32_t(bucket));
    }
}

void D3D_DrawEmblemModel(int x, int y, int z, int a, int b, int c, int rowNumber, int bias) {
    plat::LogCall("D3D_DrawEmblemModel");
    const int page = TPageRoles[ROLE_MODELS];
    if (!RowUsable(rowNumber) || page < 0 || page >= TPAGE_COUNT ||
        d3dappi.TPageStatus[page] != D3DTEXTURE_STATUS_READY)
        return;
    EmblemModelEntry& row = EmblemModel[rowNumber];
    const EmblemProjection projection;
    TransformEmblem(row, x, y, z, a, b, c);
    // A bias that takes the far plane in front of the camera would push the depths out of 0..1.
    const float farDepth = FarZFloat + float(bias) >= 1.0f ? FarZFloat + float(bias) : FarZFloat;
    const bool coloured = rowNumber == EMBLEM_GAME;
    for (int t = 0; t < row.triangleCount; ++t) {
        EmblemVertex* k[3];
        if (!TriangleCorners(row, row.triangles[t], k)) continue;
        bool near = false;
        for (int i = 0; i < 3; ++i) near = near || int64_t{k[i]->depth} + bias < 1;
        if (near || Facing(k) < 0 || Outside(k)) continue;
        plat::TLVertex* out = D3D_AppendTriangle(page);
        if (!out) continue;
        const int32_t idx[3] = {row.triangles[t].a, row.triangles[t].b, row.triangles[t].c};
        for (int i = 0; i < 3; ++i) {
            if (!k[i]->done) EnvironmentTexel(row.instance, *k[i]);
            k[i]->done = 1;
            const float depth = float(int64_t{k[i]->depth} + bias);
            out[i].sx = float(k[i]->sx);
            out[i].sy = float(k[i]->sy);
            out[i].sz = depth / farDepth;
            out[i].rhw = 1.0f / depth;
            out[i].tu = UVTable[(k[i]->U >> 16) & 255];
            out[i].tv = UVTable[(k[i]->V >> 16) & 255];
            out[i].color = 0xFFE0E0E0u;
            if (coloured && idx[i] < EMBLEM0_VERTICES)
                out[i].color = 0xFF000000u | uint32_t(EmblemColoursD3D[idx[i]][0] & 255) << 16 |
                               uint32_t(EmblemColoursD3D[idx[i]][1] & 255) << 8 |
                               uint32_t(EmblemColoursD3D[idx[i]][2] & 255);
        }
    }
}
