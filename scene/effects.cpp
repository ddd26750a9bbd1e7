#include "platform/calllog.h"
#include "scene/scene.h"

void InitParticles() {
    // Not yet built: the ambient particles.
}

void UpdateParticles() {
    // Not yet built: the ambient particle step.
    plat::LogCall("UpdateParticles");
}
