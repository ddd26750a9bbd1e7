// The nine attract demos: the race set-up each is recorded with. The pad words are recorded by
// driving the race (zarvor_demo_maker), after the rest of the tree is written.
#pragma once
#include <cstdint>
#include <vector>

namespace sampledata {

inline constexpr int kDemoCount = 9;

// The demo files in the game's playing order, with the course each is recorded on. The first
// demo of each course comes before its second.
struct DemoName {
    const char* path;
    int course;
};
extern const DemoName kDemos[kDemoCount];
// The file the game writes the demo of a live race into, by course 1..5.
extern const char* const kSavedDemos[5];

// The 30-byte header of demo `index` with no pad words: one player among five racers on its
// course, its weather, light and characters.
std::vector<uint8_t> DemoHeader(int index);

} // namespace sampledata
