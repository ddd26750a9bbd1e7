// Globals of the low-level services every layer shares: the sine tables and the random generator's
// tables, cursors and state.
#pragma once
#include <cstdint>

constexpr int SINTABLE_SIZE = 5120;
constexpr int RANDOMTABLE_SIZE = 2048;
constexpr int RANDOMBYTES_SIZE = 256;

// The tables as the process starts them (empty until start-up fills them), and the generator and
// its cursors, put back by a reset.
struct CoreState {
    int32_t SinTable[SINTABLE_SIZE] = {};
    float SinTableF[SINTABLE_SIZE] = {};
    uint8_t RandomTable[RANDOMTABLE_SIZE] = {};
    uint8_t RandomBytes[RANDOMBYTES_SIZE] = {};
    uint32_t RandomState = 1; // the generator's state
};
extern CoreState coreState;

// What a race sets up: put back by every new race (ResetRaceState) and by a reset.
struct CoreRunState {
    const uint8_t* RandomWordCursor = coreState.RandomTable;
    int32_t RandomByteCursor = 0;
};
extern CoreRunState coreRunState;

inline constexpr auto& SinTable = coreState.SinTable;
// The cosine of angle a is CosTable[a] for a in 0..4095.
inline constexpr const int32_t* CosTable = coreState.SinTable + 1024;
inline constexpr auto& SinTableF = coreState.SinTableF;
inline constexpr auto& RandomTable = coreState.RandomTable;
inline constexpr auto& RandomBytes = coreState.RandomBytes;
inline constexpr auto& RandomWordCursor = coreRunState.RandomWordCursor;
inline constexpr auto& RandomByteCursor = coreRunState.RandomByteCursor;
inline constexpr auto& RandomState = coreState.RandomState;

// The tables back to zero and the generator and its cursors to their values at process start.
void ResetCoreState();
