// The racer and ring drawers that the course and racer passes call, while they are not built.
#include "platform/calllog.h"
#include "scene/scene.h"

void S3D_DrawRing(int32_t, int32_t, int32_t) {
    // Not yet built: the software ring sprite.
    plat::LogCall("S3D_DrawRing");
}

void D3D_DrawRing(int32_t, int32_t, int32_t) {
    // Not yet built: the Direct3D ring sprite.
    plat::LogCall("D3D_DrawRing");
}

void S3D_DrawRacerTag(Player*, int32_t, int32_t) {
    // Not yet built: the software prize tag.
    plat::LogCall("S3D_DrawRacerTag");
}

void D3D_DrawRacerTag(Player*, int32_t, int32_t) {
    // Not yet built: the Direct3D prize tag.
    plat::LogCall("D3D_DrawRacerTag");
}

void S3D_DrawRacerEffectSprite(Player*, int32_t, int32_t, int32_t) {
    // Not yet built: the software shield and invincibility sprite.
    plat::LogCall("S3D_DrawRacerEffectSprite");
}

void D3D_DrawRacerEffectSprite(Player*, int32_t, int32_t, int32_t) {
    // Not yet built: the Direct3D shield and invincibility sprite.
    plat::LogCall("D3D_DrawRacerEffectSprite");
}

void S3D_DrawSpeedTrail(int) {
    // Not yet built: the software warp trail.
    plat::LogCall("S3D_DrawSpeedTrail");
}

void D3D_DrawSpeedTrail(int) {
    // Not yet built: the Direct3D warp trail.
    plat::LogCall("D3D_DrawSpeedTrail");
}

void S3D_DrawRacerIcon(Player*, int32_t, int32_t) {
    // Not yet built: the software character icon.
    plat::LogCall("S3D_DrawRacerIcon");
}

void D3D_DrawRacerIcon(Player*, int32_t, int32_t) {
    // Not yet built: the Direct3D character icon.
    plat::LogCall("D3D_DrawRacerIcon");
}

void S3D_DrawRacerShadow(Player*) {
    // Not yet built: the software racer shadow.
    plat::LogCall("S3D_DrawRacerShadow");
}

void D3D_DrawRacerShadow(Player*) {
    // Not yet built: the Direct3D racer shadow.
    plat::LogCall("D3D_DrawRacerShadow");
}
