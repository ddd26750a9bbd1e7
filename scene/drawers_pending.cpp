// The course, sky, sea, ground and racer drawers of the scene build.
#include "platform/calllog.h"
#include "scene/scene.h"

void S3D_DrawRacers(int) {
    // Not yet built: the software racer pass.
    plat::LogCall("S3D_DrawRacers");
}

void D3D_DrawRacers(int) {
    // Not yet built: the Direct3D racer pass.
    plat::LogCall("D3D_DrawRacers");
}

void S3D_DrawTrack() {
    // Not yet built: the software course.
    plat::LogCall("S3D_DrawTrack");
}

void D3D_DrawTrack() {
    // Not yet built: the Direct3D course.
    plat::LogCall("D3D_DrawTrack");
}

void D3D_DrawSky(const SkyView*) {
    // Not yet built: the Direct3D sky.
    plat::LogCall("D3D_DrawSky");
}

void D3D_DrawSea(const SkyView*) {
    // Not yet built: the Direct3D sea.
    plat::LogCall("D3D_DrawSea");
}

void D3D_DrawPlayfield(const PlayfieldQuad*, const PlayfieldVertex*, const ViewCameraRecord*) {
    // Not yet built: the Direct3D ground plane.
    plat::LogCall("D3D_DrawPlayfield");
}
