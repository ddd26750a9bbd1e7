// The drawing functions behind the PolygonFunctionTable slots, per pixel depth.
#pragma once
#include <cstdint>

#include "raster/raster_state.h"

// Builds ColourRamps for the current SBPP (16 or 15; nothing at other depths).
void InitColourRamps();

// Solid quadrilateral of four corners' x and y; the colour holds the pixel in both 16-bit halves.
void S3D_DrawFlatQuad(const DrawListVertex* v0, const DrawListVertex* v1, const DrawListVertex* v2,
                      const DrawListVertex* v3, uint32_t colour);
void S3D_DrawFlatQuad8(const DrawListVertex* v0, const DrawListVertex* v1, const DrawListVertex* v2,
                       const DrawListVertex* v3, uint32_t colour);

// 15 bits per pixel.
void S3D_DrawPolyAdd15(const DrawListPrim* prim);
void S3D_DrawPolySub15(const DrawListPrim* prim);
void S3D_DrawPolyGouraud15(const DrawListPrim* prim);
void S3D_DrawPolyGouraudQuarter15(const DrawListPrim* prim);
void S3D_DrawPolyGouraudHalf15(const DrawListPrim* prim);
void S3D_DrawPolyGouraudThreeQuarter15(const DrawListPrim* prim);
void S3D_DrawPolyTex15(const DrawListPrim* prim);
void S3D_DrawPolyTexQuarter15(const DrawListPrim* prim);
void S3D_DrawPolyTexHalf15(const DrawListPrim* prim);
void S3D_DrawPolyTexThreeQuarter15(const DrawListPrim* prim);
void S3D_DrawPolyGouraudMesh15(const DrawListPrim* prim);
void S3D_DrawPolyTexMesh15(const DrawListPrim* prim);

// 16 bits per pixel.
void S3D_DrawPolyAdd16(const DrawListPrim* prim);
void S3D_DrawPolySub16(const DrawListPrim* prim);
void S3D_DrawPolyGouraud16(const DrawListPrim* prim);
void S3D_DrawPolyGouraudQuarter16(const DrawListPrim* prim);
void S3D_DrawPolyGouraudHalf16(const DrawListPrim* prim);
void S3D_DrawPolyGouraudThreeQuarter16(const DrawListPrim* prim);
void S3D_DrawPolyTex16(const DrawListPrim* prim);
void S3D_DrawPolyTexQuarter16(const DrawListPrim* prim);
void S3D_DrawPolyTexHalf16(const DrawListPrim* prim);
void S3D_DrawPolyTexThreeQuarter16(const DrawListPrim* prim);
void S3D_DrawPolyGouraudMesh16(const DrawListPrim* prim);
void S3D_DrawPolyTexMesh16(const DrawListPrim* prim);

// 8 bits per pixel; the blend fillers take the translucency level from the prim.
void S3D_DrawPolyAdd8(const DrawListPrim* prim);
void S3D_DrawPolySub8(const DrawListPrim* prim);
void S3D_DrawPolyGouraud8(const DrawListPrim* prim);
void S3D_DrawPolyGouraudBlend8(const DrawListPrim* prim);
void S3D_DrawPolyTex8(const DrawListPrim* prim);
void S3D_DrawPolyTexBlend8(const DrawListPrim* prim);
void S3D_DrawPolyGouraudMesh8(const DrawListPrim* prim);
void S3D_DrawPolyTexMesh8(const DrawListPrim* prim);

// Screen sprites (slot 0).
void S3D_BlitSprite15(const DrawListPrim* prim);
void S3D_BlitSprite16(const DrawListPrim* prim);
void S3D_BlitSprite8(const DrawListPrim* prim);
// Opaque sprites darkened by FadeLevel (the renderer chooser's pictures while a fade runs).
void S3D_BlitSpriteFaded15(const DrawListPrim* prim);
void S3D_BlitSpriteFaded16(const DrawListPrim* prim);

// Sky and sea of one view (slots 12 and 13); the 15- and 16-bit tables share one of each.
void S3D_DrawSky(const SkyView* view);
void S3D_DrawSky8(const SkyView* view);
void S3D_DrawSea(const SkyView* view);
void S3D_DrawSea8(const SkyView* view);

// Ground-plane spans of EdgeTable rows (slot 14).
void S3D_DrawPlayfield15(int32_t firstRow, int32_t rowCount);
void S3D_DrawPlayfield16(int32_t firstRow, int32_t rowCount);
void S3D_DrawPlayfield8(int32_t firstRow, int32_t rowCount);
