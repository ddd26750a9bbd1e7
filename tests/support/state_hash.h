// One hash of the simulated race state per frame, and the comparison of two runs frame by frame
// that names the first frame where they part.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// The race as the simulation leaves it this frame: every racer's simulated fields (the blink left
// out: it comes from the cosmetic generator, which nothing restarts for a race), animation,
// progress and computer budget, the race counters, the countdown, the random-table cursors and the
// live particles and footprints. The pad stream position is not part of it: a recording and its
// playback read the stream at different places.
uint64_t RaceStateHash();
// The racers alone: every racer's simulated fields (the blink left out) and computer budget. A
// replay matches its live race in these; the counters, cursors and particles above also follow the
// replay's own cameras and effects.
uint64_t RacersHash();

// Every global the game's headers declare (tools/state_globals.py lists them), hashed over its bytes
// and combined by subsystem folder: "core", "data", "race" ... Tables a global points to are not
// part of it, and neither are the few globals the game's own lifecycle keeps (see state_hash.cpp).
std::map<std::string, uint64_t> SubsystemStateHashes();
// Remembers each global's hash as the process starts, before any test: main() calls it.
void RecordStartState();
// SubsystemStateHashes() as RecordStartState saw them.
const std::map<std::string, uint64_t>& SubsystemStateHashesAtStart();
// The globals whose bytes differ from those at process start, as "subsystem/name".
std::vector<std::string> GlobalsChangedSinceStart();

// Hashes by frame number.
using FrameHashes = std::map<int32_t, uint64_t>;

// Success when every frame of `actual` is in `expected` with the same hash and, with sameFrames,
// every frame of `expected` is in `actual`; otherwise the failure names the first frame that differs.
::testing::AssertionResult SameFrameHashes(const FrameHashes& expected, const FrameHashes& actual,
                                           bool sameFrames = true);

} // namespace testing_support
