#include "data/ghosts.h"

#include "data/data_state.h"
#include "platform/calllog.h"

int LoadGhost() {
    // Not yet built: reading the ghost file. No ghost is loaded.
    plat::LogCall("LoadGhost");
    GhostLoaded = 0;
    return 0;
}

int SaveGhost() {
    // Not yet built: writing the ghost file.
    plat::LogCall("SaveGhost");
    return 0;
}

void ScanGhostTimes() {
    // Not yet built: scanning the ghost files.
    plat::LogCall("ScanGhostTimes");
}
