// The ten characters: jointed box figures with every animation file and a shade table each.
//
// Axes: a model is designed in body space (x backward, y up, z to the racer's right, 1/16 unit,
// origin at the model's root height). The drawing code maps a limb vertex (lx, ly, lz) to body
// space (lz, ly, lx) when the limb's angles are 0, and takes an animation offset (ox, oy, oz) as
// the body-space point (ox, oy + 16 * root height, -oz); the root turns -x of body space onto the
// racer's heading. So limb vertices are written as (z, y, x) of body space and offsets as
// (x, y - 16 * root height, -z).
//
// Frames (numbered from 1, the same for every character): 1-12 run, 13-18 roll, 19-23 and 24-28
// lean right and left, 29-64 stand, 65-72 podium placed, 73-80 podium not placed, 81-85 brake,
// 86-90 crouch, 91-98 fast run, 99-100 skid, 101-102 fall, 103-104 spring, 105-116 wait, 117-120
// still. Character 3 uses 69-84 for its charge and 85-108 for running over water instead.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sampledata/tree.h"

namespace sampledata {

constexpr int kCharacterFrames = 120;

struct CharacterFiles {
    std::string folder;
    std::vector<uint8_t> model, shade;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> animations;
    int limbs = 0, vertices = 0, polygons = 0;
};

CharacterFiles BuildCharacter(int character);
// Problems of one character's files (limb and polygon counts, frames, shade table size).
std::vector<std::string> CheckCharacter(int character, const CharacterFiles& files);
bool WriteCharacters(SampleTree& tree);

} // namespace sampledata
