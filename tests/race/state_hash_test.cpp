#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/data_state.h"
#include "platform/fnv.h"
#include "race/collision_state.h"
#include "tests/support/harness.h"
#include "tests/support/race_harness.h"
#include "tests/support/state_hash.h"

using testing_support::HashCombine;
using testing_support::HashRacer;
using testing_support::TerrainBuilder;

namespace {

// A small course: a walled arena with a base floor, a ramp up to a raised deck with a ledge, a
// booster and a spring, a breakable wall, a low wall, a ring gate and a track section.
void BuildArena() {
    TerrainBuilder tb(-1024, -1024, 64, 64);
    tb.AddFlatFloor(-900, -900, 900, 900, -16, -16, 0, 6);
    tb.AddStraightSection(-260, -700, -140, -400, -20, 4, 0, 200); // straight ahead of the start
    tb.AddFlatFloor(-300, -350, -100, -100, -16, -100, 0, 4);      // ramp along +z
    tb.AddFlatFloor(-300, -100, -100, 100, -100, -100, 1);         // deck, ledge at its far end
    tb.AddFlatFloor(-560, 300, -400, 700, -17, -17, 0, 1, static_cast<int16_t>(0x8000 | 12)); // booster
    tb.AddFlatFloor(-900, 700, -700, 900, -17, -17, 0, 1, 14);                                // spring
    // Arena walls, each stopping racers that run out of the arena; the top one pushes.
    tb.AddWall({{-950, -60, 950}, {-950, -60, -950}}, 0xFFFF);
    tb.AddWall({{950, -60, 950}, {-950, -60, 950}}, 0xFFFF, 2);
    tb.AddWall({{950, -60, -950}, {950, -60, 950}}, 0xFFFF);
    tb.AddWall({{-950, -60, -950}, {950, -60, -950}}, 0xFFFF);
    tb.AddWall({{-300, -60, 250}, {-700, -60, 250}}, 0xFFFF, 0, 1);     // breakable
    tb.AddWall({{-850, -30, 600}, {-850, -30, -300}}, 0xFFFF, 0, 0, 1); // low
    int door = tb.AddWall({{-700, -60, 700}, {-700, -60, 100}}, 0xFFFF);
    tb.AddGate(static_cast<int16_t>(door), -1, 0x0000, 0, 5);
    tb.Install();
}

// The fixed pad script: run, turn, jump, shoulders, brake, spin dash, jump holds.
uint16_t ScriptPad(int frame) {
    uint16_t pad = 0;
    if (frame < 40) return PAD_ACCELERATE;
    if (frame < 70)
        pad = PAD_ACCELERATE | PAD_LEFT;
    else if (frame < 90)
        pad = PAD_ACCELERATE | PAD_LSHOULDER;
    else if (frame < 100)
        pad = PAD_ACCELERATE | 0x0200;
    else if (frame < 130)
        pad = PAD_UP | PAD_RIGHT;
    else if (frame < 140)
        pad = PAD_LSHOULDER | PAD_RSHOULDER;
    else if (frame < 150)
        pad = PAD_DOWN;
    else if (frame < 160)
        pad = (frame & 1) ? (PAD_DOWN | PAD_ACCELERATE) : PAD_DOWN;
    else if (frame < 200)
        pad = PAD_ACCELERATE | (frame % 20 < 4 ? 0x0020 : 0) | (frame % 40 < 20 ? PAD_LEFT : 0);
    else if (frame < 240)
        pad = PAD_UP | PAD_RSHOULDER | (frame % 12 < 6 ? 0x0400 : 0);
    else
        pad = PAD_ACCELERATE | (frame % 30 < 10 ? PAD_RIGHT : 0) | (frame % 16 < 8 ? 0x0200 : 0);
    return pad;
}

// Runs the script for one character and returns the hash of every frame; course() installs the
// terrain.
template <typename Course>
std::vector<uint64_t> RunScript(int character, Course course, int32_t x = -200, int32_t y = -16,
                                int32_t z = -800, int32_t heading = 0) {
    testing_support::ResetRaceForTest();
    course();
    Player& r = testing_support::PlaceRacer(0, character, x, y, z, heading);
    r.rings = 8;
    std::vector<uint64_t> hashes;
    uint64_t chain = plat::FNV_OFFSET_BASIS;
    for (int frame = 0; frame < 300; ++frame) {
        uint16_t pads[4] = {ScriptPad(frame), 0, 0, 0};
        testing_support::StepHumanRacers(pads);
        chain = HashCombine(chain, HashRacer(r));
        hashes.push_back(chain);
    }
    return hashes;
}

// Hash of the whole run per character, from a reviewed run of this build (the racers' own random
// reads bring the word cursor to its wrap within the run). A change here means the racer now
// moves differently on the same pads: demos and ghosts would no longer replay.
const uint64_t GOLDEN[CHARACTERS] = {
    0x5e5a461bdcf8fae8ull, // character 0
    0xb0b745a0f90e50abull, // character 1
    0x7800e6c2fd1fc6acull, // character 2
    0xc6eb171cc774f1b8ull, // character 3
    0x8dd250b0fc24ee06ull, // character 4
    0x951931d39d9e0152ull, // character 5
    0x49f8e5dd8a039383ull, // character 6
    0x6119123ad5cf0c93ull, // character 7
    0x3d112514501c017bull, // character 8
    0x9ccd818d83379f95ull, // character 9
};

TEST(RacerStateHash, PadScriptPerCharacterMatchesTheRecordedRun) {
    for (int c = 0; c < CHARACTERS; ++c) {
        std::vector<uint64_t> a = RunScript(c, BuildArena);
        std::vector<uint64_t> b = RunScript(c, BuildArena);
        for (size_t f = 0; f < a.size(); ++f)
            ASSERT_EQ(a[f], b[f]) << "character " << c << " first differs at frame " << f;
        EXPECT_EQ(a.back(), GOLDEN[c]) << "character " << c;
    }
}

// Two runs compared frame by frame: the failure names the earliest frame where they part, whether
// a hash differs or a frame is missing from either run.
TEST(FrameHashCompare, NamesTheFirstDifferentFrame) {
    using testing_support::FrameHashes;
    const FrameHashes first = {{1, 10}, {2, 20}, {3, 30}, {4, 40}};
    const struct {
        FrameHashes second;
        bool sameFrames;
        const char* message; // null: the runs agree
    } cases[] = {
        {first, true, nullptr},
        {{{2, 20}, {4, 40}}, false, nullptr},
        {{{1, 10}, {2, 21}, {3, 31}, {4, 40}}, true, "first different frame 2: the state differs"},
        {{{1, 10}, {3, 30}, {4, 41}}, true, "first different frame 2: only in the first run"},
        {{{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}},
         false,
         "first different frame 5: only in the second run"},
        {{{2, 20}, {4, 41}}, false, "first different frame 4: the state differs"},
    };
    for (const auto& c : cases) {
        const ::testing::AssertionResult r = testing_support::SameFrameHashes(first, c.second, c.sameFrames);
        if (!c.message)
            EXPECT_TRUE(r);
        else
            EXPECT_EQ(std::string(r.message()), c.message);
    }
}

} // namespace

namespace {

// The generated courses of the sample data, which the build writes beside the program: every
// character runs the script from the middle of the grid twice with the same result, and stays inside
// the grid. A missing course is a failure: the build did not write what the game needs.
TEST(RacerStateHash, GeneratedCoursesReplayAlike) {
    const char* names[] = {"island", "city", "factory", "ruin", "emerald"};
    for (const char* name : names) {
        std::string path = testing_support::BuildDir() + "/bin/extras/" + name + ".ter";
        ASSERT_TRUE(std::filesystem::exists(path)) << "no generated course " << path;
        auto course = [&] { ASSERT_TRUE(testing_support::LoadTerrainFile(path)); };
        course();
        int32_t midX = GridOriginX + 16 * GridCellWidth, midZ = GridOriginZ + 16 * GridCellDepth;
        for (int c = 0; c < CHARACTERS; ++c) {
            std::vector<uint64_t> a = RunScript(c, course, midX, 0, midZ);
            std::vector<uint64_t> b = RunScript(c, course, midX, 0, midZ);
            ASSERT_EQ(a, b) << name << " character " << c;
            EXPECT_LE(Players[0].y, 0);
        }
    }
}

} // namespace
