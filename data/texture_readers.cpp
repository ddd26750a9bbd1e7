#include "data/texture_readers.h"

// Not yet built: the page reader (file reading and texel packing per depth).
int LoadTPageRAW(int, const char*) {
    return 1;
}
