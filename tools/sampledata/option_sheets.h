// The sheets of the options, load and save, and time ranking screens, 256 x 256 with the colour key
// wherever a screen draws nothing.
#pragma once
#include "tools/sampledata/image.h"

namespace sampledata {

Image OptionsSheet();  // "bin\option\opt00.raw"
Image OptionsSheet2(); // "bin\option\opt01.raw"
Image ControlsSheet(); // "bin\option\ctrl00.raw"
Image LoadSaveSheet(); // "bin\option\load00.raw"
Image RankingSheet();  // "bin\option\rank00.raw"

} // namespace sampledata
