// The key-binding file "keys.bin".
#pragma once

// Reads the two keyboard sets; 0 when the file is missing (the default keys stay).
int LoadKeys();
