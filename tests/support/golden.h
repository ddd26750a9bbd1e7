// Reference images and test output: a frame compared with its reviewed reference picture, and the
// one folder of the build where tests write pictures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The folder of the build where tests write what they make (pictures of failed comparisons,
// plots, contact sheets); created on first use. Nothing goes into the program's data tree.
std::string TestOutputDir();

// The folder named by ZARVOR_TEST_PNG_DIR, where tests that can show their frames write them, or
// empty when it is not set.
std::string TestPictureDir();

// The mean difference of two frames of 0x00RRGGBB pixels per channel, 0 (equal) to 1 (black
// against white); 1 when their sizes differ or they are empty.
double MeanChannelError(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);

// Writes the two frames a depth comparison looks at into TestPictureDir(), as <name>_16.png and
// <name>_8.png; nothing when the folder is not set.
void WriteDepthPair(const std::string& name, const std::vector<uint32_t>& sixteen,
                    const std::vector<uint32_t>& eight, int w, int h);

// Compares a frame of 0x00RRGGBB pixels with the reference tests/golden/<name>.png; with
// ZARVOR_UPDATE_GOLDEN=1 it writes the reference instead (refused, as a failure, when CI is set). `tolerance`
// is how many pixels may differ: 0 (exact) unless the test says why its back end is not bit-exact. On a
// failure the frame is written beside the other test output.
void ExpectGolden(const std::string& name, const std::vector<uint32_t>& xrgb, int w, int h,
                  size_t tolerance = 0);

} // namespace testing_support
