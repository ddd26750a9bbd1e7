#include "data/keys.h"

#include "platform/calllog.h"

int LoadKeys() {
    // Not yet built: reading "keys.bin". The default keys stay.
    plat::LogCall("LoadKeys");
    return 0;
}
