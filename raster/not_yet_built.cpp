// Slots of the filler tables whose drawing functions come with the screen passes.
#include "raster/fillers.h"

// Not yet built: the screen sprites of slot 0 (opaque, keyed, half, additive and subtractive).
void S3D_BlitSprite15(const DrawListPrim*) {}
void S3D_BlitSprite16(const DrawListPrim*) {}
void S3D_BlitSprite8(const DrawListPrim*) {}

// Not yet built: the sky panorama and sea spans of slots 12 and 13.
void S3D_DrawSky(const SkyView*) {}
void S3D_DrawSky8(const SkyView*) {}
void S3D_DrawSea(const SkyView*) {}
void S3D_DrawSea8(const SkyView*) {}

// Not yet built: the ground-plane spans of slot 14.
void S3D_DrawPlayfield15(int32_t, int32_t) {}
void S3D_DrawPlayfield16(int32_t, int32_t) {}
void S3D_DrawPlayfield8(int32_t, int32_t) {}
