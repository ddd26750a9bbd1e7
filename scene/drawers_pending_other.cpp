// The item, effect, emblem and race display drawers of the scene build.
#include "platform/calllog.h"
#include "scene/scene.h"

void S3D_DrawPickupEffects() {
    // Not yet built: the flying ring effects, software.
    plat::LogCall("S3D_DrawPickupEffects");
}

void D3D_DrawPickupEffects() {
    // Not yet built: the flying ring effects, Direct3D.
    plat::LogCall("D3D_DrawPickupEffects");
}

void S3D_DrawRacerParticles() {
    // Not yet built: the racer particles, software.
    plat::LogCall("S3D_DrawRacerParticles");
}

void D3D_DrawRacerParticles() {
    // Not yet built: the racer particles, Direct3D.
    plat::LogCall("D3D_DrawRacerParticles");
}

void S3D_DrawFootprints() {
    // Not yet built: the footprints, software.
    plat::LogCall("S3D_DrawFootprints");
}

void D3D_DrawFootprints() {
    // Not yet built: the footprints, Direct3D.
    plat::LogCall("D3D_DrawFootprints");
}

void S3D_DrawHUD(Player*) {
    // Not yet built: the software race display.
    plat::LogCall("S3D_DrawHUD");
}

void D3D_DrawHUD(int) {
    // Not yet built: the Direct3D race display.
    plat::LogCall("D3D_DrawHUD");
}

void S3D_DrawOverlay() {
    // Not yet built: the playback label and pause panel, software.
    plat::LogCall("S3D_DrawOverlay");
}

void D3D_DrawOverlay() {
    // Not yet built: the playback label and pause panel, Direct3D.
    plat::LogCall("D3D_DrawOverlay");
}
