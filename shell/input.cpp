#include "shell/input.h"

#include "platform/calllog.h"

void DefaultKeys() {
    // Not yet built: the default keys.
    plat::LogCall("DefaultKeys");
}

void InitDirectInput() {
    // Not yet built: the keyboard and joysticks.
    plat::LogCall("InitDirectInput");
}

void CloseDirectInput() {
    // Not yet built: releasing the input devices.
    plat::LogCall("CloseDirectInput");
}

void SavePadTypes() {
    // Not yet built: writing "joystick.inf".
    plat::LogCall("SavePadTypes");
}
