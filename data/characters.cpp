#include "data/characters.h"

#include "platform/calllog.h"

void LoadModelMesh(const char*) {}
void LoadModelMeshFromBytes(const uint8_t*, size_t) {}
void LoadModelAnimation(const char*, int) {}
void LoadModelAnimationFromBytes(const uint8_t*, size_t, int) {}
bool LoadModelGouraud(const char*, int) {
    return false;
}
bool LoadModelGouraudFromBytes(const uint8_t*, size_t, int) {
    return false;
}

int LoadCharacterModels() {
    // Not yet built: the character models.
    plat::LogCall("LoadCharacterModels");
    return 10;
}

void LoadCharacterAnimations() {
    // Not yet built: the character animations.
    plat::LogCall("LoadCharacterAnimations");
}

void LoadCharacterGouraudTables() {
    // Not yet built: the character shade tables.
    plat::LogCall("LoadCharacterGouraudTables");
}

int CharacterFrameCount(int) {
    return 0;
}

const AnimRecord* CharacterAnimRecord(int, int, int) {
    static const AnimRecord rest{};
    return &rest;
}

void SetCharacterTPages() {
    // Not yet built: the characters' texture pages.
    plat::LogCall("SetCharacterTPages");
}

void SetBalloonModelTPage() {}
void SetEmeraldModelTPage() {}
