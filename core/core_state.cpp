#include "core/core_state.h"

#include <algorithm>
#include <iterator>

int32_t SinTable[SINTABLE_SIZE];
const int32_t* const CosTable = SinTable + 1024;
float SinTableF[SINTABLE_SIZE];
uint8_t RandomTable[RANDOMTABLE_SIZE];
uint8_t RandomBytes[RANDOMBYTES_SIZE];
const uint8_t* RandomWordCursor = RandomTable;
int32_t RandomByteCursor = 0;
uint32_t RandomState = 1;

void ResetCoreState() {
    std::fill(std::begin(SinTable), std::end(SinTable), 0);
    std::fill(std::begin(SinTableF), std::end(SinTableF), 0.0f);
    std::fill(std::begin(RandomTable), std::end(RandomTable), 0);
    std::fill(std::begin(RandomBytes), std::end(RandomBytes), 0);
    RandomWordCursor = RandomTable;
    RandomByteCursor = 0;
    RandomState = 1;
}
