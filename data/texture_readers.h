// Readers of texture pages and pictures.
#pragma once
#include <cstdint>

// Loads a 256 x 256 RGB page file into software page `page` in the screen depth: 2 after reading
// the file, 1 when it is missing (the page keeps its contents), 0 when the page could not be
// allocated.
int LoadTPageRAW(int page, const char* name);
