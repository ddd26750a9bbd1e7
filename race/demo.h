// Demo files: the pad words of a race with the set-up that reproduces it. Written after a live
// grand-prix or split-screen race, read back for the attract demos.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int DEMOHEADER_WORDS = 15;
constexpr int DEMOHEADER_BYTES = DEMOHEADER_WORDS * 2;

// Writes the demo file of the race just run, by its course; a file that cannot be written is
// skipped.
void SaveDemo();
// Reads a demo file into the race set-up and PadBuffer: 1 when it was read, 0 when it cannot be
// opened or does not hold a demo that fits the game's tables (nothing but SavedDifficulty then
// changes).
int LoadDemo(const char* name);
// The same from bytes in memory; when it refuses them, *why (when given) says why.
int LoadDemoBytes(const uint8_t* data, size_t size, std::string* why = nullptr);
// Loads the next of the nine attract demos that reads; 1 when one loaded, else 0.
int LoadNextDemo();
