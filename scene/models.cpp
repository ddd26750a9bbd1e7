// Character models in a race: culled by a sphere above the racer, posed limb by limb from the
// frame's animation records, turned by the racer's orientation and projected into the view. The
// root and limb rotations are kept in the racer's cache for the other views of the frame.
#include "core/core_state.h"
#include "core/framework_state.h"
#include "data/characters.h"
#include "platform/calllog.h"
#include "race/animation.h"
#include "race/blinks.h"
#include "race/racer_shading.h"
#include "raster/raster_state.h"
#include "scene/character_tubes.h"
#include "scene/clip.h"
#include "scene/course_draw.h"
#include "scene/scene.h"

namespace {

// Draws one racer in one view: the model's bounding sphere is culled first, then each limb is
// posed, its vertices projected into the shared model vertex table, and its polygons emitted at
// once from that table. Matrices use 4096 for 1.0 and row vectors, so a product a * b applies a
// first. Root and limb rotations depend only on the racer and are cached, while the camera product
// is rebuilt for every view. Both back ends share this path and part only in the polygon rules,
// the detail limit and the depth pull.
constexpr int32_t SPHERE_LIFT = 0x23000; // the sphere's centre lies 35 units above the racer
// Limits for the detail value in DrawCharacter; past them, limbs of fewer than four polygons are
// left out.
constexpr int32_t LOD_S3D = 128, LOD_D3D = 512;
constexpr int32_t D3D_DEPTH_PULL = 32; // character depths are pulled toward the eye on Direct3D
constexpr uint16_t PRIM_CHARACTER = 0x2000;

using Matrix = int32_t[3][3];

// The mask wraps any angle, negative ones too, into 4096 steps a turn; the shift brings the table
// value to the matrices' scale of 4096 for 1.0.
int32_t S12(int a) {
    return SinTable[a & 4095] >> 2;
}
int32_t C12(int a) {
    return CosTable[a & 4095] >> 2;
}

// Overwrites the whole matrix, so it has to come first; TurnColumns then adds the other turns to
// it.
void Yaw(Matrix m, int a) {
    const int32_t s = S12(a), c = C12(a);
    m[0][0] = c, m[0][1] = 0, m[0][2] = -s;
    m[1][0] = 0, m[1][1] = 4096, m[1][2] = 0;
    m[2][0] = s, m[2][1] = 0, m[2][2] = c;
}

// Turns columns j and k of every row by angle b.
void TurnColumns(Matrix m, int j, int k, int b) {
    const int32_t s = S12(b), c = C12(b);
    for (int r = 0; r < 3; ++r) {
        // Both old values are read before either column is written, since each result needs the
        // pair.
        const int32_t mj = m[r][j], mk = m[r][k];
        m[r][j] = (mj * c - mk * s) >> 12;
        m[r][k] = (mj * s + mk * c) >> 12;
    }
}

// out must be a different matrix from a and b, because it is written while they are still being
// read.
void Multiply(Matrix out, const Matrix a, const Matrix b) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = (a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j]) >> 12;
}

// The cache holds rows at a stride of four; the fourth word of each row is neither read here nor
// written by Store.
void Load(Matrix m, const int32_t* cache) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = cache[4 * r + c];
}
void Store(int32_t* cache, const Matrix m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) cache[4 * r + c] = m[r][c];
}

void CameraMatrix(Matrix cam) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) cam[r][c] = CameraRotation[4 * r + c];
}

// The first match wins, so the bands only work while the steps do not grow from index 2 to 4 to 6.
uint16_t CharacterDistanceLevel(int32_t bucket) {
    if (bucket >= DistanceFadeSteps[2]) return 0x0200;
    if (bucket >= DistanceFadeSteps[4]) return 0x0400;
    if (bucket >= DistanceFadeSteps[6]) return 0x0600;
    return 0;
}

// The corners of a polygon in the model vertex table; false when an index lies outside it.
bool ModelCorners(const ScenePolygon& p, int count, const SceneVertex** c) {
    for (int k = 0; k < count; ++k) {
        // On failure c may be only partly filled, so the caller has to drop the polygon.
        if (p.corners[k] >= MODELVERTEX_CAPACITY) return false;
        c[k] = &ModelVertices[p.corners[k]];
    }
    return true;
}

// Software polygon rule. Returns false once the draw list is full: the model stops there.
bool EmitS3D(const ScenePolygon& p, bool faceTest, uint16_t extraFlags) {
    // The primitive is requested before any test, so once none is left even a polygon that would
    // be culled ends the model.
    DrawListPrim* prim = S3D_NextPrim();
    if (!prim) return false;
    const int count = (p.flags & POLY_QUAD) ? 4 : 3;
    const SceneVertex* c[4];
    if (!ModelCorners(p, count, c)) return true;
    // A vertex at or behind the eye keeps old screen coordinates, so this test must come before
    // anything that uses them.
    for (int k = 0; k < count; ++k)
        if (c[k]->vz < 1) return true;
    if (faceTest && !PolygonFaces(p.flags, c, count)) return true;
    // Averages two corners that triangles and quads both have, at 8 units a bucket, then moves 10
    // buckets back: depths 800 and 816 give 1616 >> 4 = 101, so bucket 111.
    const int32_t bucket = ((c[0]->vz + c[2]->vz) >> 4) + 10;
    if (bucket > FarBucket || OutsideView(c, count)) return true;
    FillPrimCorners(prim, p, c, count);
    prim->flags = uint16_t(p.flags | extraFlags | CharacterDistanceLevel(bucket));
    prim->page = p.tpage;
    S3D_LinkPrim(prim, bucket);
    return true;
}

// Direct3D polygon rule; the page test is skipped for the tubes.
void EmitD3D(const ScenePolygon& p, bool faceTest, bool pageTest) {
    const int page = p.tpage;
    // The range check comes first because the page indexes the status table.
    if (page >= TPAGE_COUNT || (pageTest && d3dappi.TPageStatus[page] != 4)) return;
    const int count = (p.flags & POLY_QUAD) ? 4 : 3;
    const SceneVertex* c[4];
    if (!ModelCorners(p, count, c)) return;
    // Corner depths arrive already reduced by the pull, so the far limit shrinks by the same
    // amount. At the near end a true depth of 32 becomes 0 and is rejected, while 33 becomes 1 and
    // passes.
    const float farDepth = FarZFloat - float(D3D_DEPTH_PULL);
    for (int k = 0; k < count; ++k)
        if (c[k]->vz < 1 || float(c[k]->vz) > farDepth) return;
    if (faceTest && !PolygonFaces(p.flags, c, count)) return;
    if (OutsideView(c, count)) return;
    plat::TLVertex* batch = count == 4 ? D3D_AppendQuad(page) : D3D_AppendTriangle(page);
    FillBatchCorners(batch, p, c, count, farDepth); // the shade copy already carries the flash
}

// Character 1's tubes between pairs of vertex rings; false when the draw list filled up.
bool DrawTubes(bool d3d) {
    ScenePolygon tube;
    for (int r = 0; r < PIMLO_TUBES; ++r)
        for (int q = 0; q < PIMLO_TUBE_QUADS; ++q) {
            // A mesh without the tube rings draws no tubes.
            if (!MakeTubeQuad(r, q, tube)) continue;
            // Without the face test a tube quad is drawn whichever way it winds.
            if (d3d)
                EmitD3D(tube, false, false);
            else if (!EmitS3D(tube, false, PRIM_LIT))
                return false;
        }
    return true;
}

void DrawCharacter(Player* racer, bool d3d) {
    if (racer->model < 0 || racer->model >= MODEL_CAPACITY) return;
    const CharacterModel& model = CharacterModels[racer->model];
    Matrix cam;
    CameraMatrix(cam);

    // Sphere test, 35 units above the racer.
    const int64_t dx = (int64_t(racer->x) - CameraX) >> 12;
    // The racer's y grows downward and the camera's upward, hence the negation. The 64-bit
    // arithmetic keeps differences between distant positions from overflowing.
    const int64_t dy = (int64_t(SPHERE_LIFT) - racer->y - CameraY) >> 12;
    const int64_t dz = (int64_t(racer->z) - CameraZ) >> 12;
    const int64_t radius = model.radius;
    int64_t z = (cam[0][2] * dx + cam[1][2] * dy + cam[2][2] * dz) / 4096;
    // Drops a sphere whose nearest point lies beyond the last bucket, or which is wholly behind
    // the eye.
    if (((z - radius) >> 3) > FarBucket || z < -radius) return;
    const int64_t xv = (cam[0][0] * dx + cam[1][0] * dy + cam[2][0] * dz) / 4096;
    const int64_t yv = (cam[0][1] * dx + cam[1][1] * dy + cam[2][1] * dz) / 4096;
    // A sphere around the eye may have its centre behind it; depth 1 keeps the divisions valid and
    // makes the projected radius very large.
    if (z < 1) z = 1;
    const int64_t sx = ViewCentreX + xv * ViewScaleX / z, sy = ViewCentreY - yv * ViewScaleY / z;
    const int64_t sr = ViewScaleX * radius / z;
    if (sx - sr > ViewClipRight || sx + sr < ViewClipLeft || sy - sr > ViewClipBottom ||
        sy + sr < ViewClipTop)
        return;
    const int64_t detail = ScreenScaleInt * (z >> 3);

    // The skin is chosen by index, so a racer outside the Players array skips this step.
    if (racer >= Players && racer < Players + PLAYERS) SelectRacerSkin(int(racer - Players));
    ShadeModelByHeading(racer);
    if (racer->type == 5) AnimateRacerUVs5(racer);
    if (racer->type == 7) AnimateRacerUVs7(racer);
    if (racer->type == 8) AnimateRacerUVs8(racer);

    // From here positions carry 4 fraction bits (1/16 unit) rather than the whole units of the
    // sphere test, so limbs move smoothly.
    const int64_t bx = (int64_t(racer->x) - CameraX) >> 8;
    const int64_t by = (-(int64_t(racer->y) + racer->sinkDepth) - CameraY) >> 8;
    const int64_t bz = (int64_t(racer->z) - CameraZ) >> 8;
    RacerRenderCache& cache = racer->renderCache;
    Matrix root;
    // This code only ever sets the valid flags. They must be cleared when the heading, bank, roll,
    // pitch or animation frame changes, or the old pose is drawn again.
    if (!cache.rootValid) {
        Yaw(root, (racer->heading + racer->stripBank + 1024) & 4095);
        TurnColumns(root, 0, 1, racer->roll);
        TurnColumns(root, 1, 2, racer->pitch);
        Store(cache.rootMatrix, root);
        cache.rootValid = 1;
    } else {
        Load(root, cache.rootMatrix);
    }
    Matrix toView;
    Multiply(toView, root, cam);

    const int32_t lodLimit = d3d ? LOD_D3D : LOD_S3D;
    // Height 0 is the water surface, seen from the racer's origin in 1/16 units. With y plus
    // sinkDepth at 0x5000, 5 units under, the line is 80, and a limb origin 4 units up (64) is
    // hidden.
    const int32_t waterLine = int32_t((int64_t(racer->y) + racer->sinkDepth) >> 8);
    const int32_t limbs = std::min(model.limbCount, MODEL_MAXLIMBS);
    bool allShown = true;
    for (int i = 0; i < limbs; ++i) {
        const int32_t limbIndex = model.firstLimb + i;
        if (limbIndex < 0 || limbIndex >= MODELLIMB_CAPACITY) break;
        const ModelLimb& limb = ModelLimbs[limbIndex];
        // Skipped before its cache entry is filled, so a nearer view in the same frame still
        // computes the limb's matrix.
        if (detail > lodLimit && limb.polygonCount < 4) continue;
        const AnimRecord* a = CharacterAnimRecord(racer->model, racer->animRecordFrame, i);
        Matrix t;
        if (!cache.limbValid[i]) {
            // Angles wrap by design: any file value is taken modulo a turn.
            Yaw(t, int((uint32_t(a->yaw) + 1024u) & 4095u));
            TurnColumns(t, 1, 2, a->pitch);
            TurnColumns(t, 0, 1, a->roll);
            // The third axis is mirrored here and in the limb offset below; the two signs must
            // stay together.
            for (int r = 0; r < 3; ++r) t[r][2] = -t[r][2];
            Store(cache.limbMatrix[i], t);
            cache.limbValid[i] = 1;
        } else {
            Load(t, cache.limbMatrix[i]);
        }
        Matrix v;
        Multiply(v, t, toView);
        const int64_t o[3] = {a->x, int64_t(a->y) + 16 * model.heightOffset, -int64_t(a->z)};
        int64_t p[3];
        // Turned by the root alone, the offset is still in world axes, which the height comparison
        // needs.
        for (int j = 0; j < 3; ++j) p[j] = (o[0] * root[0][j] + o[1] * root[1][j] + o[2] * root[2][j]) >> 12;
        if (p[1] < waterLine) {
            allShown = false; // below the water line
            continue;
        }
        const int64_t P[3] = {bx + p[0], by + p[1], bz + p[2]};
        int64_t tv[3];
        for (int j = 0; j < 3; ++j) tv[j] = P[0] * cam[0][j] + P[1] * cam[1][j] + P[2] * cam[2][j];
        const int32_t vEnd = std::min(limb.firstVertex + limb.vertexCount, MODELVERTEX_CAPACITY);
        for (int32_t n = std::max(limb.firstVertex, 0); n < vEnd; ++n) {
            SceneVertex& vert = ModelVertices[n];
            const int64_t lx = vert.x, ly = vert.y, lz = vert.z;
            // 4 fraction bits of position plus 12 of the matrix make the shift 16: 1600 (100
            // units) times 4096 gives 100 again.
            const int32_t depth = int32_t((lx * v[0][2] + ly * v[1][2] + lz * v[2][2] + tv[2]) >> 16);
            // Stored even when not positive, because the polygon rules reject on it. The table is
            // shared, so a limb's polygons must be emitted before another draw of the same model
            // overwrites it.
            vert.vz = depth;
            if (depth <= 0) continue;
            const int64_t X = (lx * v[0][0] + ly * v[1][0] + lz * v[2][0] + tv[0]) >> 16;
            const int64_t Y = (lx * v[0][1] + ly * v[1][1] + lz * v[2][1] + tv[1]) >> 16;
            vert.sx = int32_t(ViewCentreX + X * ViewScaleX / depth);
            vert.sy = int32_t(ViewCentreY - Y * ViewScaleY / depth);
            // Applied after the projection, so it alters the sorting depth but not the place on
            // screen.
            if (d3d) vert.vz = depth - D3D_DEPTH_PULL;
        }
        const int32_t pEnd = std::min(limb.firstPolygon + limb.polygonCount, MODELPOLYGON_CAPACITY);
        for (int32_t n = std::max(limb.firstPolygon, 0); n < pEnd; ++n) {
            if (d3d)
                EmitD3D(ModelPolygons[n], true, true);
            else if (!EmitS3D(ModelPolygons[n], true, PRIM_CHARACTER | PRIM_LIT))
                return;
        }
    }
    // A limb under water is skipped before its vertices are projected, so tube rings on it could
    // hold stale positions; one such limb drops all the tubes.
    if (racer->type == 1 && allShown) DrawTubes(d3d);
}

} // namespace

void S3D_DrawCharacter(Player* racer) {
    plat::LogCall("S3D_DrawCharacter");
    DrawCharacter(racer, false);
}

void D3D_DrawCharacter(Player* racer) {
    plat::LogCall("D3D_DrawCharacter");
    DrawCharacter(racer, true);
}
