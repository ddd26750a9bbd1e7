#include "race/cameras.h"

#include "platform/calllog.h"

void ToggleCameraView(int, uint16_t) {
    // Not yet built: the chase-camera presets.
    plat::LogCall("ToggleCameraView");
}

void UpdateChaseCamera(Player*, int, int) {
    // Not yet built: the chase camera.
    plat::LogCall("UpdateChaseCamera");
}

void UpdateTVCamera(Player*, int, int) {
    // Not yet built: the TV camera.
    plat::LogCall("UpdateTVCamera");
}
