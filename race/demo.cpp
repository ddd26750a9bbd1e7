#include "race/demo.h"

#include "platform/calllog.h"

int LoadNextDemo() {
    // Not yet built: the attract demos. None loads.
    plat::LogCall("LoadNextDemo");
    return 0;
}

void SaveDemo() {
    // Not yet built: writing the race's demo file.
    plat::LogCall("SaveDemo");
}
