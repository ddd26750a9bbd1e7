#include "data/shading.h"

#include "platform/calllog.h"

void TintTrackGourauds(int, int, int) {
    // Not yet built: tinting the course vertices.
    plat::LogCall("TintTrackGourauds");
}

void TintCharacterGouraudTables(int, int, int) {
    // Not yet built: tinting the shade tables.
    plat::LogCall("TintCharacterGouraudTables");
}

void ShadeModelByHeading(const Player*) {}
void ShadeModelFixedLight(const Player*) {}
