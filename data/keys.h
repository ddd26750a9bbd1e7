// The key-binding file "keys.bin": the two keyboard sets' ten key codes, 20 little-endian words.
#pragma once
#include <cstdint>

#include "platform/bytes.h"

constexpr int KEYSFILE_BYTES = 80;

// Reads the two keyboard sets; 0 when the file is missing (the default keys stay), else the close
// result (0).
int LoadKeys();
// Writes the two keyboard sets: the close result, 0 when written, -1 when the write failed (the
// older file stays).
int SaveKeys();
// The words of a key file over KeyMaps: only whole words are taken, and a code outside 0..255
// leaves that entry as it was. Returns the number of words read.
int ReadKeyMaps(plat::ByteReader& r);
