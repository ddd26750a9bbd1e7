// Sky panoramas (1664 x 128, one full turn round the horizon) for every course, weather and
// light variant, and the rainbow.
#pragma once
#include <string>

#include "tools/sampledata/image.h"
#include "tools/sampledata/tree.h"

namespace sampledata {

inline constexpr int kPanoramaWidth = 1664, kPanoramaHeight = 128;

// Light variants as the sky file names give them: "" day (variant 1), "_n" night (3), "_dd" dusk
// (0 and 2).
enum class Light { Day, Night, Dusk };

// "island\\parallax\\_i_r_n.raw" for course 1..4, weather 0..2; emerald has one sky.
std::string PanoramaPath(int course, int weather, Light light);
// The sun's column in the 1664 columns of the file: half the game's sun angle for that sky.
int SunColumn(int course, int weather, Light light);

Image MakePanorama(int course, int weather, Light light);
// The skies of one course (1..5), the rainbow, and both.
void WriteCourseSkies(SampleTree& tree, int course);
void WriteRainbow(SampleTree& tree);
void WriteSkies(SampleTree& tree);

} // namespace sampledata
