// The menu scene "bin\option\option3.bin" and the title scene "bin\titles\titles3.bin".
#pragma once
#include <cstdint>
#include <vector>

#include "tools/sampledata/tree.h"

namespace sampledata {

std::vector<uint8_t> BuildOptionScene();
std::vector<uint8_t> BuildTitleScene();
bool WriteScenes(SampleTree& tree);

} // namespace sampledata
