#include "shell/tpages.h"

#include "platform/calllog.h"

void ResetTPages() {
    // Not yet built: resetting the page states.
    plat::LogCall("ResetTPages");
}

void FreeTPageBuffers() {
    // Not yet built: freeing the page sources.
    plat::LogCall("FreeTPageBuffers");
}
