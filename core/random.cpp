/*
 * Fills two byte tables from one seeded generator and reads them back through wrapping cursors, so
 * equal cursors give equal draws.
 */
#include "core/random.h"

#include "core/core_state.h"
#include "platform/calllog.h"

uint16_t NextRandomWord() {
    // The last offset with room for a whole word is RANDOMTABLE_SIZE - 2.
    if (RandomWordCursor < RandomTable || RandomWordCursor > RandomTable + RANDOMTABLE_SIZE - 2)
        RandomWordCursor = RandomTable;
    uint16_t w = static_cast<uint16_t>(RandomWordCursor[0] | RandomWordCursor[1] << 8);
    RandomWordCursor += 2;
    return w;
}

uint8_t NextRandomByte() {
    if (RandomByteCursor < 0 || RandomByteCursor >= RANDOMBYTES_SIZE) RandomByteCursor = 0;
    return RandomBytes[RandomByteCursor++];
}

void SRand(uint32_t seed) {
    RandomState = seed;
}

int Rand() {
    RandomState = RandomState * 1103515245u + 12345u;
    return static_cast<int>((RandomState >> 16) & 0x7FFF);
}

void InitRandomTables() {
    plat::LogCall("InitRandomTables");
    SRand(19438);
    for (int i = 0; i < RANDOMTABLE_SIZE; ++i) RandomTable[i] = static_cast<uint8_t>((Rand() >> 6) & 0xFF);
    // Continues the sequence RandomTable began, so the loops' order matters; 32767 / 128 gives
    // 255, which fits a byte.
    for (int i = 0; i < RANDOMBYTES_SIZE; ++i) RandomBytes[i] = static_cast<uint8_t>(Rand() / 128);
}
