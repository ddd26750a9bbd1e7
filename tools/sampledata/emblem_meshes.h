// The emblem meshes' builder: the game keeps what it makes as the constant table
// scene/emblem_mesh_table.h, which WriteEmblemMeshTable writes.
#pragma once
#include <string>

#include "scene/scene_state.h"

namespace sampledata {

// The seven meshes, one row after the other.
EmblemMeshTables BuildEmblemMeshes() noexcept;
// The text of scene/emblem_mesh_table.h for these meshes.
std::string EmblemMeshTableText(const EmblemMeshTables& meshes);

} // namespace sampledata
