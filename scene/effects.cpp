#include "platform/calllog.h"
#include "scene/scene.h"

void MakePlayfieldUVTable() {
    // Not yet built: the ground texture-coordinate table.
    plat::LogCall("MakePlayfieldUVTable");
}

void InitParticles() {
    // Not yet built: the ambient particles.
}

void UpdateParticles() {
    // Not yet built: the ambient particle step.
    plat::LogCall("UpdateParticles");
}
