// The race's random values: words from RandomTable and bytes from RandomBytes, read through the two
// cursors that the race counters advance and restart, so that recorded pads replay a race exactly.
#pragma once
#include <cstdint>

// The next little-endian word at RandomWordCursor; the cursor moves on one word. A cursor that has
// run to the end of the table (or was never set) starts again at the table's first word.
uint16_t NextRandomWord();
// The next byte at RandomByteCursor; an index past the table starts again at 0.
uint8_t NextRandomByte();
