// The cells of the join, character select and course select sheets: player and controller
// labels, portraits, silhouettes, locks, player markers, course icons, course names, the cursor
// frame and the frames of the won mark.
#pragma once
#include <string>

#include "tools/sampledata/image.h"

namespace sampledata {

// Draws the cells of the sheet with this banner title into the page, which already carries its
// banner in the top-left 160 x 64; everything else of the page is redrawn. False for any other
// title (the page is left alone).
bool DrawScreenSheetCells(Image& page, const std::string& title);

} // namespace sampledata
