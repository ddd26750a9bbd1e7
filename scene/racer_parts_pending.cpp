// The network name labels the racer pass calls, while they are not built.
#include "platform/calllog.h"
#include "scene/scene.h"

void S3D_DrawPlayerNames() {
    // Not yet built: the software name labels.
    plat::LogCall("S3D_DrawPlayerNames");
}

void D3D_DrawPlayerNames() {
    // Not yet built: the Direct3D name labels.
    plat::LogCall("D3D_DrawPlayerNames");
}
