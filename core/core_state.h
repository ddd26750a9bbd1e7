// Globals of the low-level services every layer shares: the sine tables and the random generator's
// tables, cursors and state.
#pragma once
#include <cstdint>

constexpr int SINTABLE_SIZE = 5120;
constexpr int RANDOMTABLE_SIZE = 2048;
constexpr int RANDOMBYTES_SIZE = 256;

extern int32_t SinTable[SINTABLE_SIZE];
// The cosine of angle a is CosTable[a] for a in 0..4095.
extern const int32_t* const CosTable;
extern float SinTableF[SINTABLE_SIZE];
extern uint8_t RandomTable[RANDOMTABLE_SIZE];
extern uint8_t RandomBytes[RANDOMBYTES_SIZE];
extern const uint8_t* RandomWordCursor;
extern int32_t RandomByteCursor;
extern uint32_t RandomState; // the generator's state

// The tables back to zero and the generator and its cursors to their values at process start.
void ResetCoreState();
