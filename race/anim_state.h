// The racers' animation frame lists, the flip-book rows, the looped character sounds and the attract
// demos.
#pragma once
#include <array>
#include <cstdint>

#include "race/racer_state.h"

// Animation frame lists: per character 18 sequences, each a run of AnimEntries. An entry is a
// frame number 1..4095, a frame with a foot mark (0x1000 + f second foot, 0x2000 + f first foot),
// or a pair -1, n (jump back n entries from the n itself and take that entry) or -2, n (the same
// jump, and the sequence ends).
constexpr int ANIMSEQUENCES = 18;
constexpr int16_t ANIM_LOOP = -1, ANIM_END = -2;
struct AnimList {
    const int16_t* entries; // null when the character has no such list
    int32_t count;
};
using AnimSequenceTable = std::array<std::array<AnimList, ANIMSEQUENCES>, CHARACTERS>;
extern const AnimSequenceTable AnimSequences;
extern const int16_t* const AnimEntries; // every list, back to back
extern const int32_t ANIMENTRYCOUNT;

// Texture row last applied to the flip-book quads of characters 5, 7 and 8, 16.16 texels.
constexpr int FLIPBOOKS = 3;
constexpr int32_t FLIPBOOK_LOADED_V = 96 * 65536; // the row the model files store
extern int32_t FlipBookV[FLIPBOOKS];

// Looped character sounds of the frame: highest pitch and nearest level of each loop.
extern int32_t FlyPitch, FlyLevel;
extern int32_t Character3Pitch, Character3Level;
extern int32_t Character3Count, Character3WaterCount;
extern int32_t EnginePitch, EngineLevel;

// The nine attract demos in playing order.
constexpr int DEMOFILES = 9;
extern const char* const DemoFiles[DEMOFILES];
