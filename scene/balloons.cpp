// The balloon model: the balloon-hunt items bobbing over their shadow squares, and the balloons of
// the results screen placed straight in view space.
#include <algorithm>

#include "core/d3dbatch.h"
#include "core/tpages.h"
#include "platform/calllog.h"
#include "scene/balloons.h"
#include "scene/course_draw.h"
#include "scene/scene.h"
#include "scene/view_point.h"

namespace {

// Bounding sphere in world units, used only to reject item balloons before their vertices are
// transformed.
constexpr int32_t BALLOON_RADIUS = 95;
// In buckets of 8 depth units, so an item sorts as if it were 128 units farther away.
constexpr int32_t ITEM_BUCKET_BIAS = 16;
constexpr int32_t D3D_DEPTH_PULL = 32;
constexpr int32_t D3D_BRIGHTER = 0x80000; // 64 light levels brighter on the 3D device

// The balloon's rotation after the camera's: rows the model axes, columns the view axes.
ModelRotation ViewRotation(const ModelRotation& model) {
    // Combining both rotations once means each vertex needs a single matrix product. Both inputs
    // are 4.12, so the sum is divided by 4096 to stay 4.12. CameraRotation is stored four entries
    // to a row.
    ModelRotation out{};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            out.m[k][j] = static_cast<int32_t>((int64_t{model.m[0][k]} * CameraRotation[j] +
                                                int64_t{model.m[1][k]} * CameraRotation[4 + j] +
                                                int64_t{model.m[2][k]} * CameraRotation[8 + j]) /
                                               4096);
    return out;
}

int32_t Shade(int channel, int vertex, int32_t extra) {
    // Channel 128 halves the vertex's stored shade. The extra light is added before the clamp, so
    // a bright vertex saturates instead of overflowing.
    const int64_t v = int64_t{channel} * BalloonModelShades[vertex] / 256 + extra;
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, LIGHT13_MAX));
}

void ColourVertex(SceneVertex& v, int i, const int rgb[3], int32_t extra, bool flash) {
    int32_t* out[3] = {&v.r, &v.g, &v.b};
    // The flash joins the extra light ahead of Shade's clamp. The device callers pass flash as
    // false.
    for (int k = 0; k < 3; ++k)
        *out[k] = Shade(rgb[k], i, extra + (flash && FlashFrames != 0 ? FlashRGB13[k] : 0));
}

// The sphere test of an item balloon at world point (x, y, z); on success d is its offset from the
// camera.
bool ItemBalloonInView(int32_t x, int32_t y, int32_t z, int64_t d[3]) {
    d[0] = int64_t{x} - CameraIntX, d[1] = int64_t{y} - CameraIntY, d[2] = int64_t{z} - CameraIntZ;
    const ViewPoint c = TurnIntoView(d[0], d[1], d[2]);
    // Rejects a sphere whose nearest point is past the far bucket or which lies wholly behind the
    // camera.
    if (((c.z - BALLOON_RADIUS) >> 3) > FarBucket || c.z < -BALLOON_RADIUS) return false;
    // The centre can be behind the camera while part of the sphere is in front; a depth of at
    // least 1 keeps the divisions valid.
    const int32_t depth = std::max(c.z, 1);
    const int64_t sx = ScreenX(c.x, depth), sy = ScreenY(c.y, depth);
    const int64_t r = int64_t{ViewScaleX} * BALLOON_RADIUS / depth;
    return !(sx - r > ViewClipRight || sx + r < ViewClipLeft || sy - r > ViewClipBottom ||
             sy + r < ViewClipTop);
}

// Every vertex of an item balloon in view space: depth always, screen position and colour when the
// depth is at least 1.
bool TransformItemBalloon(int32_t x, int32_t y, int32_t z, int a, int b, int c, const int rgb[3],
                          int32_t extra, bool flash) {
    int64_t d[3];
    if (!ItemBalloonInView(x, y, z, d)) return false;
    const ModelRotation k = ViewRotation(MakeModelRotation(a, b, c));
    int64_t t[3];
    for (int j = 0; j < 3; ++j) {
        const int64_t s =
            d[0] * CameraRotation[j] + d[1] * CameraRotation[4 + j] + d[2] * CameraRotation[8 + j];
        // Clearing the low 12 bits rounds down, 8191 to 4096 and -1 to -4096, so the offset brings
        // no fraction into the vertex sums.
        t[j] = s & ~int64_t{4095}; // whole world units
    }
    for (int i = 0; i < BALLOONMODEL_VERTICES; ++i) {
        SceneVertex& v = BalloonModelVertices[i];
        int32_t p[3];
        for (int j = 0; j < 3; ++j)
            p[j] = ClampToInt32(
                (int64_t{k.m[0][j]} * v.x + int64_t{k.m[1][j]} * v.y + int64_t{k.m[2][j]} * v.z + t[j]) /
                4096);
        // Stored before the depth test because the draw loops reject polygons by vz. A vertex
        // skipped below keeps the screen position and colour of an earlier balloon, which must not
        // be read.
        v.vx = p[0], v.vy = p[1], v.vz = p[2];
        if (v.vz < 1) continue;
        v.sx = ScreenX(v.vx, v.vz);
        v.sy = ScreenY(v.vy, v.vz);
        ColourVertex(v, i, rgb, extra, flash);
    }
    return true;
}

// Every vertex of a view-space balloon: depth always, screen position and colour in front.
void TransformViewBalloon(int32_t x, int32_t y, int32_t z, int a, int b, int c, int divisor, const int rgb[3],
                          int32_t extra) {
    const ModelRotation m = MakeModelRotation(a, b, c);
    for (int i = 0; i < BALLOONMODEL_VERTICES; ++i) {
        SceneVertex& v = BalloonModelVertices[i];
        int64_t p[3] = {v.x, v.y, v.z};
        // Zero means full size and also avoids a division by zero. The division truncates, so
        // large divisors coarsen the shape.
        if (divisor != 0)
            for (int64_t& q : p) q /= divisor;
        int64_t r[3];
        // The rotated offset is added straight to the view-space point, so the camera plays no
        // part here.
        for (int j = 0; j < 3; ++j) r[j] = (m.m[j][0] * p[0] + m.m[j][1] * p[1] + m.m[j][2] * p[2]) / 4096;
        v.vx = ClampToInt32(x + r[0]);
        v.vy = ClampToInt32(y + r[1]);
        v.vz = ClampToInt32(z + r[2]);
        if (v.vz <= 0) continue;
        v.sx = ScreenX(v.vx, v.vz);
        v.sy = ScreenY(v.vy, v.vz);
        ColourVertex(v, i, rgb, extra, false);
    }
}

void Corners(const ScenePolygon& p, const SceneVertex* c[4]) {
    // The pointers lead into the one shared vertex array, which the next transform overwrites, so
    // a balloon has to be emitted before another is transformed.
    for (int k = 0; k < 4; ++k) c[k] = &BalloonModelVertices[p.corners[k]];
}

bool Faces(const ScenePolygon& p, const SceneVertex* const* c) {
    // Works on screen positions, so callers first make sure that every corner's depth is in front.
    return PolygonFaces(p.flags, c, 4) && !OutsideView(c, 4);
}

uint16_t DistanceLevel(int32_t bucket) {
    // The tests run from step 2 to step 6 and the first match wins, so the thresholds have to fall
    // as the index rises.
    if (bucket > DistanceFadeSteps[2]) return 0x0200;
    if (bucket > DistanceFadeSteps[4]) return 0x0400;
    if (bucket > DistanceFadeSteps[6]) return 0x0600;
    return 0;
}

void EmitS3D(DrawListPrim* prim, const ScenePolygon& p, const SceneVertex* const* c, uint16_t flags,
             int32_t bucket) {
    // Corners are copied by value, so the linked primitive survives the reuse of the vertex array
    // for the next balloon.
    for (int k = 0; k < 4; ++k)
        prim->v[k] = DrawListVertex{c[k]->sx, c[k]->sy,          c[k]->r,          c[k]->g,
                                    c[k]->b,  p.texCoords[k][0], p.texCoords[k][1]};
    prim->flags = flags;
    prim->page = p.tpage;
    S3D_LinkPrim(prim, bucket);
}

} // namespace

void S3D_DrawItemBalloon(int32_t x, int32_t y, int32_t z, int a, int b, int c, int r, int g, int bl) {
    const int rgb[3] = {r, g, bl};
    if (!TransformItemBalloon(x, y, z, a, b, c, rgb, 0, true)) return;
    for (const ScenePolygon& p : BalloonModelPolygons) {
        DrawListPrim* prim = S3D_NextPrim();
        if (!prim) return;
        const SceneVertex* k[4];
        Corners(p, k);
        // Has to come before Faces, since a corner at depth below 1 has stale screen coordinates.
        // There is no clipping: one such corner drops the whole polygon.
        if (k[0]->vz < 1 || k[1]->vz < 1 || k[2]->vz < 1 || k[3]->vz < 1) continue;
        // The sum of two opposite corners over 16 is their average depth over 8: 800 and 832 give
        // 102, then 118 with the bias.
        const int32_t bucket = ((k[0]->vz + k[2]->vz) >> 4) + ITEM_BUCKET_BIAS;
        if (bucket > FarBucket || !Faces(p, k)) continue;
        EmitS3D(prim, p, k, uint16_t(p.flags | PRIM_LIT | DistanceLevel(bucket)), bucket);
    }
}

void D3D_DrawItemBalloon(int32_t x, int32_t y, int32_t z, int a, int b, int c, int r, int g, int bl) {
    const int rgb[3] = {r, g, bl};
    if (!TransformItemBalloon(x, y, z, a, b, c, rgb, D3D_BRIGHTER, false)) return;
    // The far limit moves by the same pull, so accepted corners have true depths from 33 to FarZ
    // and sz stays at or below 1.
    const float farDepth = FarZFloat - float(D3D_DEPTH_PULL);
    for (const ScenePolygon& p : BalloonModelPolygons) {
        const SceneVertex* k[4];
        Corners(p, k);
        float depth[4];
        bool inRange = true;
        for (int i = 0; i < 4; ++i) {
            // Drawn a little in front of its true depth.
            depth[i] = float(k[i]->vz - D3D_DEPTH_PULL);
            inRange = inRange && depth[i] >= 1.0f && depth[i] <= farDepth;
        }
        if (!inRange || !Faces(p, k)) continue;
        plat::TLVertex* out = D3D_AppendQuad(p.tpage);
        if (!out) continue;
        for (int i = 0; i < 4; ++i) {
            out[i].sx = float(k[i]->sx);
            out[i].sy = float(k[i]->sy);
            out[i].sz = depth[i] / farDepth;
            out[i].rhw = 1.0f / depth[i];
            // Takes the whole texel from the 16.16 value and wraps it to the 256-entry page.
            out[i].tu = UVTable[(p.texCoords[i][0] >> 16) & 255];
            out[i].tv = UVTable[(p.texCoords[i][1] >> 16) & 255];
            out[i].color = D3D_LitColour(D3D_FadeAlpha(out[i].sz, 255), k[i]->r, k[i]->g, k[i]->b);
        }
    }
}

void S3D_DrawBalloon(int32_t x, int32_t y, int32_t z, int a, int b, int c, int bias, int divisor, int r,
                     int g, int bl) {
    const int rgb[3] = {r, g, bl};
    TransformViewBalloon(x, y, z, a, b, c, divisor, rgb, 0);
    for (const ScenePolygon& p : BalloonModelPolygons) {
        DrawListPrim* prim = S3D_NextPrim();
        if (!prim) return;
        const SceneVertex* k[4];
        Corners(p, k);
        if (k[0]->vz <= 0 || k[1]->vz <= 0 || k[2]->vz <= 0 || k[3]->vz <= 0) continue;
        // Summed in 64 bits so a large bias cannot overflow. A negative bias brings the balloon
        // forward, and a polygon pushed below bucket 0 is dropped.
        const int64_t bucket = int64_t{bias} + ((k[0]->vz + k[2]->vz) >> 4);
        if (bucket < 0 || bucket > FarBucket || !Faces(p, k)) continue;
        EmitS3D(prim, p, k, uint16_t(p.flags | PRIM_LIT), int32_t(bucket));
    }
}

void D3D_DrawBalloon(int32_t x, int32_t y, int32_t z, int a, int b, int c, int, int divisor, int r, int g,
                     int bl) {
    const int rgb[3] = {r, g, bl};
    TransformViewBalloon(x, y, z, a, b, c, divisor, rgb, D3D_BRIGHTER);
    for (const ScenePolygon& p : BalloonModelPolygons) {
        const SceneVertex* k[4];
        Corners(p, k);
        bool inRange = true;
        // As there is no clipping, a polygon with any corner outside 1..FarZ is left out whole.
        for (int i = 0; i < 4; ++i) inRange = inRange && k[i]->vz >= 1 && k[i]->vz <= FarZ;
        if (!inRange || !Faces(p, k)) continue;
        D3D_AddQuad(&p, k[0], k[1], k[2], k[3], 255);
    }
}

namespace {

// Every balloon bobs, rocks and swings in step with the others: the phases come from the frame count.
template <typename Balloon, typename Quad> void DrawItems(Balloon drawBalloon, Quad drawQuad) {
    const int32_t f = FrameCounter;
    // The index covers a full turn of 4096 in 64 frames; the two tilts take 128 and 256 frames, so
    // the whole motion repeats every 256 frames.
    const int32_t bob = SinTable[(f & 63) * 64] >> 10;
    // The mask turns a negative swing into the equal positive angle: -10 becomes 4086.
    const int32_t a = (SinTable[(f & 127) * 32] >> 6) & 4095;
    const int32_t b = (SinTable[(f & 255) * 16] >> 6) & 4095;
    for (const BalloonRecord& balloon : Balloons) {
        if (balloon.active < 0) continue;
        // Only the balloon gets the bob; its shadow quad stays where it was laid.
        drawBalloon(balloon.x, ClampToInt32(int64_t{balloon.height} + bob), balloon.z, a, b, 0, balloon.red,
                    balloon.green, balloon.blue);
        drawQuad(balloon.quad);
    }
}

} // namespace

void S3D_DrawItems() {
    plat::LogCall("S3D_DrawItems");
    DrawItems(S3D_DrawItemBalloon, S3D_DrawGroundQuad);
}

void D3D_DrawItems() {
    plat::LogCall("D3D_DrawItems");
    DrawItems(D3D_DrawItemBalloon, D3D_DrawGroundQuad);
}
