#include "scene/scene.h"

#include "platform/calllog.h"

void S3D_RenderFrame() {
    // Not yet built: the software race frame.
    plat::LogCall("S3D_RenderFrame");
}

void S3D_RenderMenuFrame() {
    // Not yet built: the software frame of the 2D screens.
}

void S3D_RenderResultsFrame() {
    // Not yet built: the software frame of the results screens.
}

void BuildScene() {
    // Not yet built: the scene of every view.
    plat::LogCall("BuildScene");
}
