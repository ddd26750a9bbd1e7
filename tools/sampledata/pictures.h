// Texture pages (256 x 256), their 8-bit substitutes, the blue-level map, the small overlay
// pictures and the full-screen pictures (640 x 480).
#pragma once
#include "tools/sampledata/image.h"
#include "tools/sampledata/tree.h"

namespace sampledata {

inline constexpr int kPageSize = 256;

// Every 256 x 256 page the program opens, the snow variants of the course pages included, and
// the ".256" substitutes and "general\zarvor.bit".
void WritePages(SampleTree& tree);
// Course number pictures, the emblem and the weather strips (the course maps are in course_map.h).
void WriteOverlays(SampleTree& tree);
// Logos, the title picture and the ending pictures.
void WriteFullScreenPictures(SampleTree& tree);

} // namespace sampledata
