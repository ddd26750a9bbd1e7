// Character 1's four tubes, drawn between pairs of vertex rings of its model.
#pragma once

#include "data/data_state.h"

constexpr int PIMLO_TUBES = 4;
constexpr int PIMLO_TUBE_QUADS = 6;

// Quad q of tube r as a polygon over the model's vertices, on the character page with the tube's
// texture cell; false when the loaded mesh lacks the ring vertices.
bool MakeTubeQuad(int tube, int quad, ScenePolygon& out);
