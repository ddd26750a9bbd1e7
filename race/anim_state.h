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

// The nine attract demos in playing order.
constexpr int DEMOFILES = 9;
extern const char* const DemoFiles[DEMOFILES];

// From process start, put back by a reset.
struct AnimState {
    int32_t FlipBookV[FLIPBOOKS] = {FLIPBOOK_LOADED_V, FLIPBOOK_LOADED_V, FLIPBOOK_LOADED_V};

    // Looped character sounds of the frame: highest pitch and nearest level of each loop.
    int32_t FlyPitch = 0, FlyLevel = 256;
    int32_t Character3Pitch = 0, Character3Level = 256;
    int32_t Character3Count = 0, Character3WaterCount = 0;
    int32_t EnginePitch = 0, EngineLevel = 256;
};
extern AnimState animState;

inline constexpr auto& FlipBookV = animState.FlipBookV;
inline constexpr auto& FlyPitch = animState.FlyPitch;
inline constexpr auto& FlyLevel = animState.FlyLevel;
inline constexpr auto& Character3Pitch = animState.Character3Pitch;
inline constexpr auto& Character3Level = animState.Character3Level;
inline constexpr auto& Character3Count = animState.Character3Count;
inline constexpr auto& Character3WaterCount = animState.Character3WaterCount;
inline constexpr auto& EnginePitch = animState.EnginePitch;
inline constexpr auto& EngineLevel = animState.EngineLevel;
