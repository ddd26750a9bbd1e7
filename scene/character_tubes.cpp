/*
 * Builds one side of a tube as a polygon over character model 1, turning ring vertex numbers into
 * scene vertex numbers and giving it a fixed texture cell.
 */
#include "scene/character_tubes.h"

#include "core/tpage_state.h"
#include "raster/raster_state.h"
#include "scene/course_draw.h"
#include "scene/scene_state.h"

bool MakeTubeQuad(int tube, int quad, ScenePolygon& out) {
    const CharacterModel& m = CharacterModels[1];
    out = ScenePolygon{};
    out.flags = POLY_QUAD;
    out.tpage = uint8_t(TPageRoles[TPAGEROLE_CHARACTERA]);
    // An 8 x 8 cell: texel column 192 for even tubes, 0 for odd ones, row 128.
    const int32_t u0 = (tube & 1) ? 0 : 0xC00000;
    const int32_t uv[4][2] = {
        {u0, 0x800000}, {u0 + 0x7FFFF, 0x800000}, {u0 + 0x7FFFF, 0x87FFFF}, {u0, 0x87FFFF}};
    for (int k = 0; k < 4; ++k) {
        const int32_t n = PimloTubeRings[tube][PimloTubeQuads[quad][k]];
        // Ring numbers count from the model's first vertex. Failure here leaves out partly filled,
        // so the caller must discard it.
        if (n >= m.vertexCount) return false;
        out.corners[k] = uint16_t(m.firstVertex + n);
        out.texCoords[k][0] = uv[k][0];
        out.texCoords[k][1] = uv[k][1];
    }
    return true;
}
