// The twelve polygon fillers by role (textured, three textured translucency levels, lit, three lit
// translucency levels, additive, subtractive, textured mesh, lit mesh) at each depth, shared by the
// raster tests and the fill-rate benchmark.
#pragma once
#include "raster/fillers.h"
#include "raster/raster_state.h"

namespace testing_support {

inline PrimFiller FillerByRole(int depth, int role) {
    static const PrimFiller f15[] = {S3D_DrawPolyTex15,         S3D_DrawPolyTexQuarter15,
                                     S3D_DrawPolyTexHalf15,     S3D_DrawPolyTexThreeQuarter15,
                                     S3D_DrawPolyGouraud15,     S3D_DrawPolyGouraudQuarter15,
                                     S3D_DrawPolyGouraudHalf15, S3D_DrawPolyGouraudThreeQuarter15,
                                     S3D_DrawPolyAdd15,         S3D_DrawPolySub15,
                                     S3D_DrawPolyTexMesh15,     S3D_DrawPolyGouraudMesh15};
    static const PrimFiller f16[] = {S3D_DrawPolyTex16,         S3D_DrawPolyTexQuarter16,
                                     S3D_DrawPolyTexHalf16,     S3D_DrawPolyTexThreeQuarter16,
                                     S3D_DrawPolyGouraud16,     S3D_DrawPolyGouraudQuarter16,
                                     S3D_DrawPolyGouraudHalf16, S3D_DrawPolyGouraudThreeQuarter16,
                                     S3D_DrawPolyAdd16,         S3D_DrawPolySub16,
                                     S3D_DrawPolyTexMesh16,     S3D_DrawPolyGouraudMesh16};
    static const PrimFiller f8[] = {
        S3D_DrawPolyTex8,     S3D_DrawPolyTexBlend8,     S3D_DrawPolyTexBlend8,     S3D_DrawPolyTexBlend8,
        S3D_DrawPolyGouraud8, S3D_DrawPolyGouraudBlend8, S3D_DrawPolyGouraudBlend8, S3D_DrawPolyGouraudBlend8,
        S3D_DrawPolyAdd8,     S3D_DrawPolySub8,          S3D_DrawPolyTexMesh8,      S3D_DrawPolyGouraudMesh8};
    return (depth == 8 ? f8 : depth == 15 ? f15 : f16)[role];
}

} // namespace testing_support
