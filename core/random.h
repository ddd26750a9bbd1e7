// The game's one random generator: a linear congruential generator, the two tables it fills at
// start-up, and the race's reads of those tables through the two cursors that the race counters
// advance and restart, so that recorded pads replay a race exactly.
#pragma once
#include <cstdint>

// The generator every random draw of the game uses: 0..32767.
int Rand();
void SRand(uint32_t seed);
// Seeds the generator with its fixed start value and fills RandomTable and RandomBytes from it.
void InitRandomTables();

// The next little-endian word at RandomWordCursor; the cursor moves on one word. A cursor that has
// run to the end of the table (or was never set) starts again at the table's first word.
uint16_t NextRandomWord();
// The next byte at RandomByteCursor; an index past the table starts again at 0.
uint8_t NextRandomByte();
