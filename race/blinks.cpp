#include "race/blinks.h"

#include "platform/calllog.h"

void UpdateBlinkTimers() {
    // Not yet built: the blink timers.
    plat::LogCall("UpdateBlinkTimers");
}
