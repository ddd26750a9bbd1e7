// The menu character drawer shares the limb pose rules of the race drawer at ten fractional bits
// of sine. It has no culling, level of detail, water plane, matrix cache or distance fade, and it
// never mirrors: the menus are drawn the right way round whatever course was raced last.
#include "scene/menu_character.h"

#include <algorithm>

#include "core/core_state.h"
#include "core/tpage_state.h"
#include "data/characters.h"
#include "platform/calllog.h"
#include "race/blinks.h"
#include "race/racer_state.h"
#include "raster/raster_state.h"
#include "scene/character_tubes.h"
#include "scene/clip.h"
#include "scene/course_draw.h"
#include "scene/scene.h"

namespace {

constexpr int MENU_CHARACTER_MODEL = 1; // the model whose tubes are drawn
constexpr uint16_t PRIM_TUBE = POLY_QUAD | PRIM_LIT;

// Sine and cosine with 1024 for one.
int64_t S10(int a) {
    // The mask wraps any angle, negative ones included, into the 4096 steps of a turn: -1 reads
    // entry 4095.
    return SinTable[a & 4095] >> 4;
}
int64_t C10(int a) {
    return CosTable[a & 4095] >> 4;
}

using Matrix = int32_t[3][3];

// The model turn: about the vertical axis by the yaw, then the roll, then the pitch.
void ModelMatrix(Matrix m, int pitch, int yaw, int roll) {
    const int64_t sA = S10(pitch), cA = C10(pitch), sB = S10(yaw), cB = C10(yaw), sC = S10(roll),
                  cC = C10(roll);
    // Each element ends up with 4096 for one. A product of two sines is 1024 * 1024 = 2^20,
    // shifted by 8; a product of three is 2^30, shifted by 18; a single sine is shifted up by 2.
    m[0][0] = int32_t((cB * cC) >> 8);
    m[0][1] = int32_t(((sC * cB * cA) >> 18) + ((sB * sA) >> 8));
    m[0][2] = int32_t(((sC * cB * sA) >> 18) + ((-sB * cA) >> 8));
    m[1][0] = int32_t(-(sC << 2));
    m[1][1] = int32_t((cC * cA) >> 8);
    m[1][2] = int32_t((sA * cC) >> 8);
    m[2][0] = int32_t((cC * sB) >> 8);
    m[2][1] = int32_t(((sC * sB * cA) >> 18) + ((-sA * cB) >> 8));
    m[2][2] = int32_t(((sC * sB * sA) >> 18) + ((cA * cB) >> 8));
}

// A limb's turn from its record's angles (yaw a quarter turn on), its z column negated.
void LimbMatrix(Matrix l, const AnimRecord& a) {
    // A yaw of 3500 becomes 4524 and wraps to 428.
    const int Y = int((uint32_t(a.yaw) + 1024u) & 4095u); // file angles wrap by design
    const int64_t sY = S10(Y), cY = C10(Y), sX = S10(a.pitch), cX = C10(a.pitch), sZ = S10(a.roll),
                  cZ = C10(a.roll);
    // Same scale as the model matrix, 4096 for one. With all file angles 0 the added quarter turn
    // gives a sine of 1024 and a cosine of 0, so this element is 0 and l[2][0] is 4096.
    l[0][0] = int32_t(((cY * cZ) >> 8) + ((sY * sX * -sZ) >> 18));
    l[0][1] = int32_t(((sZ * cY) >> 8) + ((sY * sX * cZ) >> 18));
    l[0][2] = int32_t((-sY * cX) >> 8);
    l[1][0] = int32_t((cX * -sZ) >> 8);
    l[1][1] = int32_t((cX * cZ) >> 8);
    l[1][2] = int32_t(sX << 2);
    l[2][0] = int32_t(((-sZ * -sX * cY) >> 18) + ((sY * cZ) >> 8));
    l[2][1] = int32_t(((sY * sZ) >> 8) + ((cZ * -sX * cY) >> 18));
    l[2][2] = int32_t((cX * cY) >> 8);
}

// A term of zero counts as facing, so a triangle seen exactly edge on is kept.
bool Faces(const SceneVertex& p, const SceneVertex& q, const SceneVertex& r) {
    return FacingTerm(p.sx, p.sy, q.sx, q.sy, r.sx, r.sy) >= 0;
}

// The facing rule with the mirror never taken into account.
bool PolygonFacesUnmirrored(uint16_t flags, const SceneVertex* const* c, int count) {
    if (flags & POLY_DOUBLE_SIDED) return true;
    if (Faces(*c[0], *c[1], *c[2])) return true;
    // A bent quad can turn its first triangle away and still show its second, made of corners 0, 2
    // and 3; only quads with the flag get this second chance.
    return count == 4 && (flags & POLY_EITHER_TRIANGLE) && Faces(*c[0], *c[2], *c[3]);
}

// Turns the polygon's indices into pointers to the shared vertices. An index past the table makes
// it fail, and the callers then drop that polygon but go on with the model.
bool Corners(const ScenePolygon& p, int count, const SceneVertex** c) {
    for (int k = 0; k < count; ++k) {
        if (p.corners[k] >= MODELVERTEX_CAPACITY) return false;
        c[k] = &ModelVertices[p.corners[k]];
    }
    return true;
}

// Carries the choice of back end and the software depth bias through the shared drawer, so that
// limbs and tubes take the same path.
struct MenuDraw {
    bool d3d;
    int bias;

    // One polygon by the back end's rule; false once the draw list is full (the model ends).
    bool Emit(const ScenePolygon& p, bool faceTest, uint16_t flags) const {
        if (d3d) {
            EmitD3D(p, faceTest);
            return true;
        }
        // Asked for before any test, so a full list ends the model even at a polygon that would
        // have been rejected.
        DrawListPrim* prim = S3D_NextPrim();
        if (!prim) return false;
        // The corner count comes from the polygon's own flags; the flags argument only goes into
        // the primitive.
        const int count = (p.flags & POLY_QUAD) ? 4 : 3;
        const SceneVertex* c[4];
        if (!Corners(p, count, c)) return true;
        for (int k = 0; k < count; ++k)
            if (c[k]->vz < 1) return true;
        if (faceTest && !PolygonFacesUnmirrored(p.flags, c, count)) return true;
        // Opposite corners of a quad stand for its depth: 400 and 480 add up to 880, which gives
        // bucket 55 before the bias. A negative bias can push the result below 0, hence the lower
        // test that follows.
        const int64_t bucket = int64_t(bias) + ((int64_t(c[0]->vz) + c[2]->vz) >> 4);
        if (bucket > FarBucket || bucket < 0 || OutsideView(c, count)) return true;
        FillPrimCorners(prim, p, c, count);
        prim->flags = flags;
        prim->page = p.tpage;
        S3D_LinkPrim(prim, int32_t(bucket));
        return true;
    }

    static void EmitD3D(const ScenePolygon& p, bool faceTest) {
        const int page = p.tpage;
        if (page >= TPAGE_COUNT) return;
        const int count = (p.flags & POLY_QUAD) ? 4 : 3;
        const SceneVertex* c[4];
        if (!Corners(p, count, c)) return;
        // The far limit is tested at every corner, as this path has no bucket to test. The near
        // limit also rejects vertices whose screen position was not computed.
        for (int k = 0; k < count; ++k)
            if (c[k]->vz < 1 || c[k]->vz > FarZ) return;
        if (faceTest && !PolygonFacesUnmirrored(p.flags, c, count)) return;
        if (OutsideView(c, count)) return;
        plat::TLVertex* batch = count == 4 ? D3D_AppendQuad(page) : D3D_AppendTriangle(page);
        if (!batch) return;
        FillBatchCorners(batch, p, c, count, FarZFloat);
    }
};

void DrawMenuCharacter(int x, int y, int z, int pitch, int yaw, int roll, Player* racer,
                       const MenuDraw& draw) {
    // The skin is chosen by slot number, so a record outside the Players array skips this step.
    if (racer >= Players && racer < Players + PLAYERS) SelectRacerSkin(int(racer - Players));
    if (racer->model < 0 || racer->model >= MODEL_CAPACITY) return;
    const CharacterModel& model = CharacterModels[racer->model];
    Matrix M;
    ModelMatrix(M, pitch, yaw, roll);
    // Positions across and up are held in sixteenths of a view unit, which keeps four more bits
    // until the projection.
    const int64_t X0 = int64_t(x) * 16, Y0 = int64_t(y) * 16;

    const int32_t limbs = std::min(model.limbCount, MODEL_MAXLIMBS);
    for (int i = 0; i < limbs; ++i) {
        const int32_t limbIndex = model.firstLimb + i;
        // Leaves only the limb loop, so the tubes can still be drawn; a full draw list leaves the
        // whole function.
        if (limbIndex < 0 || limbIndex >= MODELLIMB_CAPACITY) break;
        const ModelLimb& limb = ModelLimbs[limbIndex];
        // The record lookup holds the frame to the character's records.
        const AnimRecord& a = *CharacterAnimRecord(racer->model, racer->animRecordFrame, i);
        Matrix L;
        LimbMatrix(L, a);
        const int32_t vEnd = std::min(limb.firstVertex + limb.vertexCount, MODELVERTEX_CAPACITY);
        for (int32_t n = std::max(limb.firstVertex, 0); n < vEnd; ++n) {
            SceneVertex& v = ModelVertices[n];
            const int64_t lx = v.x, ly = v.y, lz = v.z;
            const int64_t x1 = a.x + ((lx * L[0][0] + ly * L[1][0] + lz * L[2][0]) >> 12);
            const int64_t y1 = a.y + ((lx * L[0][1] + ly * L[1][1] + lz * L[2][1]) >> 12);
            // The whole sum changes sign, the record's own offset included.
            const int64_t z1 = -(a.z + ((lx * L[0][2] + ly * L[1][2] + lz * L[2][2]) >> 12));
            // The shift of 16 removes the matrix scale (12 bits) and the sixteenths (4 bits), as z
            // is in whole units.
            const int64_t depth = z + ((x1 * M[0][2] + y1 * M[1][2] + z1 * M[2][2]) >> 16);
            // Stored even when the vertex is behind the eye: sx and sy then keep old values, and
            // this depth is what makes the polygon tests reject them.
            v.vz = int32_t(depth);
            if (depth <= 0) continue;
            const int64_t Xv = X0 + (x1 * M[0][0] + y1 * M[1][0] + z1 * M[2][0]) / 4096;
            const int64_t Yv = Y0 + (x1 * M[0][1] + y1 * M[1][1] + z1 * M[2][1]) / 4096;
            // The factor 16 cancels the sixteenths in Xv: x = 10 with an offset of 32 gives 192,
            // and at depth 100 that is 192 / 1600, the same as 12 / 100.
            v.sx = int32_t(ViewCentreX + Xv * ViewScaleX / (depth * 16));
            v.sy = int32_t(ViewCentreY - Yv * ViewScaleY / (depth * 16));
        }
        const int32_t pEnd = std::min(limb.firstPolygon + limb.polygonCount, MODELPOLYGON_CAPACITY);
        // Polygons follow their limb's vertices at once, so a corner may belong to this limb or an
        // earlier one; a later limb's vertex would still hold its previous position.
        for (int32_t n = std::max(limb.firstPolygon, 0); n < pEnd; ++n) {
            const ScenePolygon& p = ModelPolygons[n];
            if (!draw.Emit(p, true, uint16_t(p.flags | PRIM_LIT))) return;
        }
    }
    // Compared with the racer's type, not with the model field that picked the limbs.
    if (racer->type != MENU_CHARACTER_MODEL) return;
    ScenePolygon tube;
    // A quad that cannot be made is skipped, while a full draw list ends the drawing. Tubes go
    // without the facing test, so both sides show.
    for (int r = 0; r < PIMLO_TUBES; ++r)
        for (int q = 0; q < PIMLO_TUBE_QUADS; ++q)
            if (MakeTubeQuad(r, q, tube) && !draw.Emit(tube, false, PRIM_TUBE)) return;
}

} // namespace

void S3D_DrawMenuCharacter(int x, int y, int z, int pitch, int yaw, int roll, Player* racer, int bias) {
    plat::LogCall("S3D_DrawMenuCharacter");
    DrawMenuCharacter(x, y, z, pitch, yaw, roll, racer, MenuDraw{false, bias});
}

// Takes no bias, since only the software path sorts by bucket; the 0 passed on is not read.
void D3D_DrawMenuCharacter(int x, int y, int z, int pitch, int yaw, int roll, Player* racer) {
    plat::LogCall("D3D_DrawMenuCharacter");
    DrawMenuCharacter(x, y, z, pitch, yaw, roll, racer, MenuDraw{true, 0});
}
