/*
 * Chooses the drawing functions for the current pixel depth and sends the depth-sorted draw list
 * through them. InitPolygonPointers has to run first: until pRender is set, the translucency patch
 * matches no table and the flush returns at once. The patch rewrites slots inside the current
 * table only, so it is needed again after a change of depth or of the setting. The flush then
 * picks a slot for each primitive from its flags alone and never looks at the setting.
 */
#include "raster/polygon_tables.h"

#include "core/debug.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/start_values.h"
#include "platform/calllog.h"
#include "raster/fillers.h"
#include "raster/raster_state.h"

namespace {

// The translucent slots of one table: its blend fillers of levels 1..3 and its checkerboard pair.
struct TranslucentFillers {
    const PolygonFunctionTable* table;
    PrimFiller lit[3];
    // Index 0 is level 1; level 0 is opaque and has no place here.
    PrimFiller tex[3];
    PrimFiller litMesh;
    PrimFiller texMesh;
};

// At 8 bits one blend filler fills all three levels; it is handed the prim, whose flags carry the
// level.
const TranslucentFillers TRANSLUCENT_FILLERS[] = {
    {&PolygonFunctions15,
     {S3D_DrawPolyGouraudQuarter15, S3D_DrawPolyGouraudHalf15, S3D_DrawPolyGouraudThreeQuarter15},
     {S3D_DrawPolyTexQuarter15, S3D_DrawPolyTexHalf15, S3D_DrawPolyTexThreeQuarter15},
     S3D_DrawPolyGouraudMesh15,
     S3D_DrawPolyTexMesh15},
    {&PolygonFunctions16,
     {S3D_DrawPolyGouraudQuarter16, S3D_DrawPolyGouraudHalf16, S3D_DrawPolyGouraudThreeQuarter16},
     {S3D_DrawPolyTexQuarter16, S3D_DrawPolyTexHalf16, S3D_DrawPolyTexThreeQuarter16},
     S3D_DrawPolyGouraudMesh16,
     S3D_DrawPolyTexMesh16},
    {&PolygonFunctions8,
     {S3D_DrawPolyGouraudBlend8, S3D_DrawPolyGouraudBlend8, S3D_DrawPolyGouraudBlend8},
     {S3D_DrawPolyTexBlend8, S3D_DrawPolyTexBlend8, S3D_DrawPolyTexBlend8},
     S3D_DrawPolyGouraudMesh8,
     S3D_DrawPolyTexMesh8},
};

using Slot = PrimFiller PolygonFunctionTable::*;
// Indexed by translucency level, both when DrawPrim reads a slot and when the patch writes one, so
// the order here must follow the level numbers.
constexpr Slot LIT_SLOTS[4] = {
    &PolygonFunctionTable::DrawPolyGouraud, &PolygonFunctionTable::DrawPolyGouraudQuarter,
    &PolygonFunctionTable::DrawPolyGouraudHalf, &PolygonFunctionTable::DrawPolyGouraudThreeQuarter};
constexpr Slot TEX_SLOTS[4] = {&PolygonFunctionTable::DrawPolyTex, &PolygonFunctionTable::DrawPolyTexQuarter,
                               &PolygonFunctionTable::DrawPolyTexHalf,
                               &PolygonFunctionTable::DrawPolyTexThreeQuarter};

// First match wins: sprite, subtractive, additive, then lit or unlit at the prim's level.
inline void DrawPrim(const PolygonFunctionTable& t, const DrawListPrim* prim) {
    // Flags 0x0440, for example, have PRIM_LIT set and level 2, so the prim goes to
    // DrawPolyGouraudHalf. PrimLevel masks to 0..3, which keeps the slot index in range.
    const uint16_t f = prim->flags;
    if (f & PRIM_SPRITE)
        t.Sprite3D(prim);
    else if (f & PRIM_SUB)
        t.DrawPolySub(prim);
    else if (f & PRIM_ADD)
        t.DrawPolyAdd(prim);
    else
        (t.*((f & PRIM_LIT) ? LIT_SLOTS : TEX_SLOTS)[PrimLevel(f)])(prim);
}

} // namespace

// The entries are matched to slots by position. Many slots share one function type, so two swapped
// lines would still compile. The tables stand above polygonState because its constinit needs their
// values as constants.
constexpr PolygonFunctionTable kStartFunctions15 = {
    S3D_BlitSprite15,
    S3D_DrawFlatQuad,
    S3D_DrawPolyAdd15,
    S3D_DrawPolySub15,
    S3D_DrawPolyGouraud15,
    S3D_DrawPolyGouraudQuarter15,
    S3D_DrawPolyGouraudHalf15,
    S3D_DrawPolyGouraudThreeQuarter15,
    S3D_DrawPolyTex15,
    S3D_DrawPolyTexQuarter15,
    S3D_DrawPolyTexHalf15,
    S3D_DrawPolyTexThreeQuarter15,
    S3D_DrawSky,
    S3D_DrawSea,
    S3D_DrawPlayfield15,
};
// The flat quad, sky and sea functions are the same as at 15 bits; the rest depend on the pixel
// layout.
constexpr PolygonFunctionTable kStartFunctions16 = {
    S3D_BlitSprite16,
    S3D_DrawFlatQuad,
    S3D_DrawPolyAdd16,
    S3D_DrawPolySub16,
    S3D_DrawPolyGouraud16,
    S3D_DrawPolyGouraudQuarter16,
    S3D_DrawPolyGouraudHalf16,
    S3D_DrawPolyGouraudThreeQuarter16,
    S3D_DrawPolyTex16,
    S3D_DrawPolyTexQuarter16,
    S3D_DrawPolyTexHalf16,
    S3D_DrawPolyTexThreeQuarter16,
    S3D_DrawSky,
    S3D_DrawSea,
    S3D_DrawPlayfield16,
};
constexpr PolygonFunctionTable kStartFunctions8 = {
    S3D_BlitSprite8,
    S3D_DrawFlatQuad8,
    S3D_DrawPolyAdd8,
    S3D_DrawPolySub8,
    S3D_DrawPolyGouraud8,
    S3D_DrawPolyGouraudBlend8,
    S3D_DrawPolyGouraudBlend8,
    S3D_DrawPolyGouraudBlend8,
    S3D_DrawPolyTex8,
    S3D_DrawPolyTexBlend8,
    S3D_DrawPolyTexBlend8,
    S3D_DrawPolyTexBlend8,
    S3D_DrawSky8,
    S3D_DrawSea8,
    S3D_DrawPlayfield8,
};

constinit PolygonState polygonState;

// Any checkerboard patch is lost here, so InitPolygonPointers and then
// ResetPolygonFunctionPointers have to run before drawing resumes.
void ResetPolygonTables() {
    ResetToStart(polygonState);
}

void InitPolygonPointers() {
    DebugPrintf("InitPolygonPointers\n");
    plat::LogCall("InitPolygonPointers");
    if (SBPP == 16)
        pRender = &PolygonFunctions16;
    else if (SBPP == 15)
        pRender = &PolygonFunctions15;
    else
        pRender = &PolygonFunctions8;
}

void ResetPolygonFunctionPointers() {
    DebugPrintf("ResetPolygonFunctionPointers\n");
    plat::LogCall("ResetPolygonFunctionPointers");
    for (const TranslucentFillers& s : TRANSLUCENT_FILLERS) {
        // Compared by address; with pRender still null no row matches and nothing changes.
        if (s.table != pRender) continue;
        const bool blended = GameSettings.Translucency != 0;
        // Starts at 1 so the opaque slots stay as they are. With translucency off, all three
        // levels get the same checkerboard filler.
        for (int level = 1; level <= 3; ++level) {
            pRender->*LIT_SLOTS[level] = blended ? s.lit[level - 1] : s.litMesh;
            pRender->*TEX_SLOTS[level] = blended ? s.tex[level - 1] : s.texMesh;
        }
    }
}

void S3D_FlushDrawList(int32_t firstBucket, int32_t lastBucket) {
    const PolygonFunctionTable* table = pRender;
    DrawListPrim* const* heads = OrderTableBase;
    if (!table || !heads) return;
    // Clamping keeps the walk inside the 1024 heads: a call with 2000 and -5 covers 1023 down to
    // 0. If firstBucket ends up below lastBucket, nothing is drawn.
    if (firstBucket > ORDERTABLE_BUCKETS - 1) firstBucket = ORDERTABLE_BUCKETS - 1;
    if (lastBucket < 0) lastBucket = 0;
    for (int32_t b = firstBucket; b >= lastBucket; --b) {
        for (const DrawListPrim* prim = heads[b]; prim;) {
            // The list is in bucket order, not memory order: the next prim is asked for while this
            // one is drawn. A hint only; the link taken is still the one read afterwards.
            if (const DrawListPrim* ahead = prim->next) {
                __builtin_prefetch(ahead);
                // A prim is longer than a common 64-byte cache line, so its last byte is requested
                // as well.
                __builtin_prefetch(reinterpret_cast<const char*>(ahead) + sizeof(DrawListPrim) - 1);
            }
            DrawPrim(*table, prim);
            prim = prim->next; // read after the filler has run
        }
    }
}
