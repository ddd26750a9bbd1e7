// The nine attract demos: a race header for their course and one player's pad words, held
// still through the end of the countdown and then accelerating.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sampledata/tree.h"

namespace sampledata {

// Pad words a demo stream holds: the countdown frames it records, then the race.
inline constexpr int kDemoCountdownWords = 60, kDemoWords = 960;
inline constexpr uint16_t kPadAccelerate = 0x0100;

// The demo files in the game's playing order, with the course each is recorded on.
struct DemoName {
    const char* path;
    int course;
};
extern const DemoName kDemos[9];

std::vector<uint8_t> MakeDemo(int index);
void WriteDemos(SampleTree& tree);

} // namespace sampledata
