// The program-wide diagnostic print. It writes nothing: the texts handed to it are never shown.
#pragma once

void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
