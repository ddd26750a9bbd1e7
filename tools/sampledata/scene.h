// The menu scene "bin\option\option3.bin" and the title scene "bin\titles\titles3.bin".
#pragma once
#include <cstdint>
#include <vector>

#include "tools/sampledata/course_layout.h"
#include "tools/sampledata/tree.h"

namespace sampledata {

// The option scene draws each course's shape from its centre line.
std::vector<uint8_t> BuildOptionScene(CentreLines& lines);
std::vector<uint8_t> BuildOptionScene();
std::vector<uint8_t> BuildTitleScene();
bool WriteScenes(SampleTree& tree, CentreLines& lines);

} // namespace sampledata
