/*
 * Holds the empty body of the diagnostic print; callers still evaluate their arguments.
 */
#include "shell/debug.h"

void DebugPrintf(const char*, ...) {}
