#include "platform/calllog.h"
#include "race/race_state.h"
#include "scene/scene.h"
#include "shell/shell_state.h"

void SetScreenDimensions() {
    // Not yet built: the screen values and the whole-screen view.
    plat::LogCall("SetScreenDimensions");
}

void SetViewSize() {
    // Not yet built: the main view rectangle.
    plat::LogCall("SetViewSize");
}

void SetMainViewport() {
    // Not yet built: the main view record.
    plat::LogCall("SetMainViewport");
}

void SetPlayerViewports() {
    // Not yet built: the player view layouts.
    plat::LogCall("SetPlayerViewports");
}

void SetViewport(ViewportRecord*) {
    // Not yet built: making a view current.
}

void ResetFrontEndView() {
    // Not yet built: the menu view and camera. The race flags it resets are reset here already.
    plat::LogCall("ResetFrontEndView");
    PlaybackKind = 0;
    FunctionKeyLatch = 1;
    MirrorMode = 0;
}

void SetCamera(ViewCameraRecord*, int) {
    // Not yet built: making a camera current.
}

void SetDrawDistance(int distance) {
    // Not yet built: the draw distance and its fade steps.
    plat::LogCall("SetDrawDistance", distance);
}
