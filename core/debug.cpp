#include "core/debug.h"

#include <cstdarg>
#include <cstdio>

#include "platform/calllog.h"

// Nothing is shown to the player; while the call recorder runs, each line goes to it so that a
// test or a recorded run can see what the game reported.
void DebugPrintf(const char* format, ...) {
    if (!plat::CallLogOn()) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    plat::LogCall("DebugPrintf", text);
}
