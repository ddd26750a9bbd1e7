// The key-binding file "keys.bin": the two keyboard sets' ten key codes, 20 little-endian words,
// and what makes a key set one a player can use.
#pragma once
#include <cstdint>

#include "core/pad_state.h"
#include "platform/bytes.h"

constexpr int KEYSFILE_BYTES = 80;

// The default keys of the two keyboard sets, in key-map order.
constexpr int32_t DEFAULT_KEYS[2][KEYMAP_KEYS] = {
    {0x1C, 0xCB, 0xCD, 0xC8, 0xD0, 0x39, 0x1E, 0x2C, 0x2D, 0x02},
    {0x0F, 0x4F, 0x51, 0x4C, 0x50, 0x52, 0x4E, 0x31, 0x32, 0x03},
};

// The scan codes that have a name picture on the controls sheet, in the sheet's order: the keys
// that can be bound.
constexpr int KEY_NAME_ROWS = 83;
constexpr int16_t KEY_NAME_CODES[KEY_NAME_ROWS] = {
    2,   3,   4,   5,   6,   7,  8,  9,  10, 11, 12, 13, 14, 15,  16,  17,  18,  19,  20,  21,  22,
    23,  24,  25,  26,  27,  28, 30, 31, 32, 33, 34, 35, 36, 37,  38,  39,  40,  41,  42,  43,  44,
    45,  46,  47,  48,  49,  50, 51, 52, 53, 54, 29, 56, 57, 184, 157, 210, 211, 199, 207, 201, 209,
    200, 208, 203, 205, 181, 55, 74, 78, 71, 72, 73, 75, 76, 77,  79,  80,  81,  82,  83,  156};

// The row of a scan code in KEY_NAME_CODES; -1 for a code that has no name and cannot be bound.
int KeyNameRow(int32_t code);
// Whether code is among the first count entries of keys.
bool KeyTaken(const int32_t* keys, int count, int32_t code);
// Whether a key can take entry `entry` of a key set whose earlier entries are set: it has a name
// and no earlier entry holds it. The key page binds only such keys, so a whole set of them is one
// it could have made; the key file reader asks the same of every set it reads.
bool KeyFreeFor(const int32_t* set, int entry, int32_t code);

// Reads the two keyboard sets; 0 when the file is missing (the default keys stay), else the close
// result (0).
int LoadKeys();
// Writes the two keyboard sets: the close result, 0 when written, -1 when the write failed (the
// older file stays).
int SaveKeys();
// The words of a key file over KeyMaps: only whole words are taken, over the set's current keys
// where the file ends inside a set. A set that then holds a key that cannot be bound, or one key
// twice, would lock its player out of the menus: it is refused, said once, and takes its default
// keys. Returns the number of words read.
int ReadKeyMaps(plat::ByteReader& r);
