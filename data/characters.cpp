#include "data/characters.h"

#include "platform/calllog.h"

void LoadCharacterModels() {
    // Not yet built: the character models.
    plat::LogCall("LoadCharacterModels");
}

void LoadCharacterAnimations() {
    // Not yet built: the character animations.
    plat::LogCall("LoadCharacterAnimations");
}

void LoadCharacterGouraudTables() {
    // Not yet built: the character shade tables.
    plat::LogCall("LoadCharacterGouraudTables");
}

void TintCharacterGouraudTables(int, int, int) {
    // Not yet built: tinting the shade tables.
    plat::LogCall("TintCharacterGouraudTables");
}

void SetCharacterTPages() {
    // Not yet built: the characters' texture pages.
    plat::LogCall("SetCharacterTPages");
}
