// The program-wide diagnostic print. It shows nothing to the player; the call recorder keeps its
// lines while it runs.
#pragma once

void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
