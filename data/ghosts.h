// Time-attack ghost files: ghost\normal|reverse\<course>\<character>.gho, holding the race time,
// the best lap, the count N and N pad words, one per race frame.
#pragma once
#include <cstdint>
#include <string>

#include "platform/bytes.h"

constexpr int GHOSTHEADER_BYTES = 12;

// The file name of the ghost of a direction (0 forward, 1 reverse), course 1..5 and character
// 0..9; empty when one is out of range.
std::string GhostFileName(int direction, int course, int character);
// The pad words of a ghost file over GhostSamples: at most the buffer's 5632 and only whole words
// that are there; GhostSampleCount is the number taken.
void ReadGhostSamples(plat::ByteReader& r);
// Reads the times of every stored ghost and lowers the time-attack best times to them.
void ScanGhostTimes();
