// The racer and ring drawers that the course and racer passes call, while they are not built.
#include "platform/calllog.h"
#include "scene/scene.h"

void S3D_DrawSpeedTrail(int) {
    // Not yet built: the software warp trail.
    plat::LogCall("S3D_DrawSpeedTrail");
}

void D3D_DrawSpeedTrail(int) {
    // Not yet built: the Direct3D warp trail.
    plat::LogCall("D3D_DrawSpeedTrail");
}

void S3D_DrawRacerShadow(Player*) {
    // Not yet built: the software racer shadow.
    plat::LogCall("S3D_DrawRacerShadow");
}

void D3D_DrawRacerShadow(Player*) {
    // Not yet built: the Direct3D racer shadow.
    plat::LogCall("D3D_DrawRacerShadow");
}

void S3D_DrawPlayerNames() {
    // Not yet built: the software name labels.
    plat::LogCall("S3D_DrawPlayerNames");
}

void D3D_DrawPlayerNames() {
    // Not yet built: the Direct3D name labels.
    plat::LogCall("D3D_DrawPlayerNames");
}
