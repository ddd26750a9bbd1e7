/*
 * Fills the game's global model tables by hand with two small models, and can then break the
 * first. Two counters run through the shared tables as entries are added: the cube model takes
 * vertices 0 to 11 and polygons 0 to 6, the tube vertices 12 to 351 and polygon 7. The damage
 * edits those tables in place, so it has to follow the build, which would wipe it.
 */
#include "tests/support/test_models.h"

#include <algorithm>

#include "core/tpage_state.h"
#include "raster/raster_state.h"

namespace testing_support {

SceneVertex ModelVertex(int32_t x, int32_t y, int32_t z) {
    SceneVertex v{};
    v.x = x, v.y = y, v.z = z;
    v.r = v.g = v.b = 0x100000;
    return v;
}

ScenePolygon ModelQuad(int a, int b, int c, int d, uint16_t flags) {
    ScenePolygon p{};
    p.corners[0] = uint16_t(a), p.corners[1] = uint16_t(b), p.corners[2] = uint16_t(c),
    p.corners[3] = uint16_t(d);
    p.flags = uint16_t(flags | 1);
    p.tpage = 5;
    p.animRow = -1;
    return p;
}

void BuildCubeAndTubeModels(int& vertex, int& polygon) {
    std::fill_n(CharacterModels, MODEL_CAPACITY, CharacterModel{});
    std::fill_n(ModelLimbs, MODELLIMB_CAPACITY, ModelLimb{});
    std::fill_n(ModelVertices, MODELVERTEX_CAPACITY, SceneVertex{});
    std::fill_n(ModelPolygons, MODELPOLYGON_CAPACITY, ScenePolygon{});
    std::fill_n(AnimRecords, ANIMRECORD_CAPACITY, AnimRecord{});
    TPageRoles[TPAGEROLE_CHARACTERA] = 7;
    vertex = 0, polygon = 0;

    CharacterModel& m = CharacterModels[CUBE_MODEL];
    m = {0, 0, 0, 0, 0, 2, 0, 2, 114, 22, 35};
    // The bits of k pick the signs of x, y and z: corner 5 is (80, -80, 80).
    for (int k = 0; k < 8; ++k)
        ModelVertices[vertex++] = ModelVertex(k & 1 ? 80 : -80, k & 2 ? 80 : -80, k & 4 ? 80 : -80);
    // All six go round the same way seen from outside; reversing one would turn its single visible
    // side.
    const int faces[6][4] = {{0, 1, 3, 2}, {5, 4, 6, 7}, {4, 0, 2, 6},
                             {1, 5, 7, 3}, {2, 3, 7, 6}, {4, 5, 1, 0}};
    for (const auto& f : faces) ModelPolygons[polygon++] = ModelQuad(f[0], f[1], f[2], f[3]);
    ModelLimbs[0] = {0, 8, 0, 6, 0, 0};
    for (int k = 0; k < 4; ++k)
        ModelVertices[vertex++] = ModelVertex(k == 1 || k == 2 ? 40 : -40, k < 2 ? 40 : -40, 0);
    // Corners count from the start of the vertex table, not from the limb's first vertex.
    ModelPolygons[polygon++] = ModelQuad(8, 11, 10, 9, POLY_DOUBLE_SIDED_FLAG);
    ModelLimbs[1] = {8, 4, 6, 1, 0, 0};
    m.vertexCount = vertex;
    m.polygonCount = polygon;

    CharacterModel& t = CharacterModels[TUBE_MODEL];
    t = {vertex, 340, polygon, 1, 2, 1, 2, 1, 80, 16, 30};
    // The three cycles repeat together after 9 * 7 * 5 = 315 vertices, so the last 25 coincide
    // with the first.
    for (int k = 0; k < 340; ++k)
        ModelVertices[vertex + k] = ModelVertex(-40 + k % 9 * 10, k % 7 * 10, -20 + k % 5 * 10);
    ModelPolygons[polygon] = ModelQuad(vertex, vertex + 1, vertex + 2, vertex + 3, POLY_DOUBLE_SIDED_FLAG);
    ModelLimbs[2] = {vertex, 340, polygon, 1, 0, 0};
    vertex += 340, polygon += 1;
}

void DamageCubeModel() {
    CharacterModels[CUBE_MODEL].limbCount = 200;
    CharacterModels[CUBE_MODEL].firstLimb = MODELLIMB_CAPACITY - 1;
    ModelLimbs[MODELLIMB_CAPACITY - 1] = {MODELVERTEX_CAPACITY - 2, 50, MODELPOLYGON_CAPACITY - 1, 50, 0, 0};
    ModelPolygons[MODELPOLYGON_CAPACITY - 1].corners[0] = 60000;
}

} // namespace testing_support
