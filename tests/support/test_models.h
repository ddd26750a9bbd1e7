// Small character models for the model drawers' tests, built in the game's model tables.
#pragma once
#include <cstdint>

#include "data/data_state.h"

namespace testing_support {

// A cube limb (ten units across, 1/16 units) of six one-sided quads and a limb of one two-sided
// quad, ten units across, standing over the root.
constexpr int CUBE_MODEL = 0;
// One limb of 340 vertices near its root, so the tube rings exist.
constexpr int TUBE_MODEL = 1;
constexpr uint16_t POLY_DOUBLE_SIDED_FLAG = 0x0004;

// A vertex in model units, lit at the middle level.
SceneVertex ModelVertex(int32_t x, int32_t y, int32_t z);
// A textured quad on page 5 of the corners given, without animation.
ScenePolygon ModelQuad(int a, int b, int c, int d, uint16_t flags = 0);

// Empties the model, limb, vertex, polygon and animation tables, sets the character pages and
// builds the cube and tube models from the start of the tables. `vertex` and `polygon` come back
// as the first entries left free. Where each limb sits (its animation record) is the test's.
void BuildCubeAndTubeModels(int& vertex, int& polygon);

// Damages the cube model as a bad model file could: 200 limbs from the last limb of the table,
// whose vertex and polygon runs end past their tables and whose polygon names vertex 60000.
void DamageCubeModel();

} // namespace testing_support
