// The ambient particle drawers of the scene build, while they are not built.
#include "platform/calllog.h"
#include "scene/scene.h"

void S3D_DrawParticles() {
    // Not yet built: the ambient particles, software.
    plat::LogCall("S3D_DrawParticles");
}

void D3D_DrawParticles() {
    // Not yet built: the ambient particles, Direct3D.
    plat::LogCall("D3D_DrawParticles");
}
