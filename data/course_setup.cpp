#include "data/course_setup.h"

#include "platform/calllog.h"

void InitIsland() {
    // Not yet built: the island course set-up.
    plat::LogCall("InitIsland");
}

void InitCity() {
    // Not yet built: the city course set-up.
    plat::LogCall("InitCity");
}

void InitFactory() {
    // Not yet built: the factory course set-up.
    plat::LogCall("InitFactory");
}

void InitRuin() {
    // Not yet built: the ruin course set-up.
    plat::LogCall("InitRuin");
}

void InitEmerald() {
    // Not yet built: the emerald course set-up.
    plat::LogCall("InitEmerald");
}

void S3D_MakeColourPatches() {}
void D3D_MakeColourPatches() {}
