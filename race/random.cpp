/*
 * Both readers check their cursor before the read and move it after, so a call may leave it at the
 * end for the next to restart.
 */
#include "race/random.h"

#include "shell/shell_state.h"

uint16_t NextRandomWord() {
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
