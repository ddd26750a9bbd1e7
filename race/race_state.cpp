/*
 * Holds the race's state objects and fixed tables, and puts the state back to its start values.
 * Several states come as a pair: one part lasts across races, while the run part is reset for each
 * race as well. The short names in the header, such as GameMode, are references into these
 * objects, so resetting an object changes what they read. The animation lists are built and
 * checked during compilation, and a bad list stops the build.
 */
#include "race/race_state.h"

#include "core/start_values.h"
#include "race/anim_lists.h"
#include "race/anim_state.h"
#include "race/camera_state.h"
#include "race/collision_state.h"
#include "race/computer_state.h"
#include "race/net_game.h"
#include "race/object_state.h"
#include "race/particle_state.h"

constinit RacerState racerState;
constinit RacerRunState racerRunState;
constinit RaceState raceState;
constinit RaceRunState raceRunState;
constinit CameraState cameraState;
constinit CameraRunState cameraRunState;
constinit CollisionState collisionState;
constinit ParticleState particleState;
constinit ObjectState objectState;
constinit ObjectRunState objectRunState;
constinit AnimState animState;
constinit ComputerState computerState;
constinit NetGameState netGameState;

// Columns: top speed, acceleration, turn step, grip, drag, jump power, special top speed, spin-dash
// speed, underwater top speed, water-surface top speed.
const int32_t CharacterStats[CHARACTERS][CHARACTERSTATS_COLUMNS] = {
    {208896, 3584, 35, 4608, 1024, 49, 0, 221184, 98304, 147456},
    {184320, 4096, 45, 2048, 512, 56, 147456, 196608, 98304, 110592},
    {208896, 4608, 35, 3584, 2048, 56, 196608, 196608, 98304, 122880},
    {147456, 5120, 35, 3584, 2560, 0, 221184, 0, 0, 135168},
    {172032, 3584, 40, 3072, 512, 0, 0, 0, 0, 172032},
    {221184, 4096, 35, 2560, 1536, 70, 0, 0, 122880, 0},
    {184320, 3072, 25, 4096, 0, 0, 0, 0, 0, 147456},
    {221184, 5120, 30, 4096, 1536, 70, 208896, 0, 110592, 0},
    {184320, 5120, 35, 4608, 1536, 0, 0, 0, 98304, 0},
    {245760, 5120, 40, 4608, 512, 56, 0, 245760, 98304, 172032},
};

const int16_t CharacterClass[CHARACTERS] = {0, 0, 0, 1, 1, 2, 3, 2, 2, 2};

namespace {
// Steps in 4096ths of a turn: a full wave takes about 53, 23 and 36 frames.
constexpr int32_t PHASE_STEPS[3] = {77, 182, 115};
} // namespace

void ResetPhaseCounters() {
    for (int k = 0; k < 3; ++k) PhaseCounters[k] = PHASE_START[k];
}

void StepPhaseCounters() {
    // The mask wraps a finished turn and keeps the remainder: 4050 + 77 becomes 31.
    for (int k = 0; k < 3; ++k) PhaseCounters[k] = (PhaseCounters[k] + PHASE_STEPS[k]) & 4095;
}

// Indexed by racer, giving a PodiumPoints index: racer 0 starts on point 7.
const uint8_t StartOrder[GRIDPOINTS] = {7, 6, 8, 5, 9};
// Row Course - 1 holds layer, then heading: course 2 starts on layer 2 with heading 3648.
const int32_t CourseStartTable[5][2] = {{0, 3072}, {2, 3648}, {0, 3072}, {0, 0}, {2, 2560}};

const int32_t ChasePresets[3][2] = {{768, 0}, {1152, 48}, {1536, 96}};
const int16_t TVScript[TVSCRIPT_ENTRIES] = {2, 0, 0, 0, 1, -1, 0, 0, 2, 0, 0, 0,  3,  1,
                                            0, 0, 2, 0, 0, 0,  1, 1, 0, 0, 3, -1, -1, 0};

namespace {
// AnimSequences and AnimEntries point into this table, so it must live as long as the program.
constexpr anim_lists::Table kAnimTable = anim_lists::Build();

// Every list has its stated length and each jump lands on a frame of its own list.
constexpr bool AnimListsSound() {
    for (int c = 0; c < CHARACTERS; ++c)
        for (int s = 0; s < ANIMSEQUENCES; ++s) {
            const int first = kAnimTable.first[c][s], n = kAnimTable.count[c][s];
            if (n != anim_lists::COUNTS[c][s]) return false;
            for (int i = 0; i < n; ++i) {
                const int16_t v = kAnimTable.entries[first + i];
                if (v != ANIM_LOOP && v != ANIM_END) continue;
                // A marker needs a distance word after it, so it can't be the last word of a list.
                if (i + 1 >= n) return false;
                // The distance counts back from its own word: a marker at 6 followed by 7 jumps to
                // 7 - 7 = 0. The target must lie before the marker and hold a positive entry, not
                // another marker.
                const int target = i + 1 - kAnimTable.entries[first + i + 1];
                if (target < 0 || target > i - 1 || kAnimTable.entries[first + target] <= 0) return false;
                // Steps over the distance word, which must not be tested as a marker.
                ++i;
            }
        }
    return true;
}
static_assert(AnimListsSound(), "animation lists");

constexpr AnimList AnimListOf(int c, int s) {
    // An empty sequence gets a null pointer with count 0, instead of a pointer to words that
    // aren't its own.
    return {kAnimTable.count[c][s] ? kAnimTable.entries.data() + kAnimTable.first[c][s] : nullptr,
            kAnimTable.count[c][s]};
}
constexpr AnimSequenceTable BuildAnimSequences() {
    AnimSequenceTable t{};
    for (int c = 0; c < CHARACTERS; ++c)
        for (int s = 0; s < ANIMSEQUENCES; ++s) t[c][s] = AnimListOf(c, s);
    return t;
}
} // namespace

constinit const AnimSequenceTable AnimSequences = BuildAnimSequences();

const int16_t* const AnimEntries = kAnimTable.entries.data();
const int32_t ANIMENTRYCOUNT = anim_lists::ENTRIES;

const char* const DemoFiles[DEMOFILES] = {
    "bin\\demos\\island.dem",  "bin\\demos\\city.dem",     "bin\\demos\\ruin.dem",
    "bin\\demos\\factory.dem", "bin\\demos\\island2.dem",  "bin\\demos\\city2.dem",
    "bin\\demos\\ruin2.dem",   "bin\\demos\\factory2.dem", "bin\\demos\\emerald2.dem",
};

// Resets both parts of each pair, unlike ResetRaceState, so modes, counts and characters also
// return to their defaults.
void ResetRaceProgramState() {
    ResetToStart(racerState, racerRunState);
    ResetToStart(raceState, raceRunState);
    ResetToStart(cameraState, cameraRunState);
    ResetToStart(collisionState);
    ResetToStart(particleState);
    ResetToStart(objectState, objectRunState);
    ResetToStart(animState);
    ResetToStart(computerState);
    ResetNetGame();
}

void ResetNetGame() {
    ResetToStart(netGameState);
}
