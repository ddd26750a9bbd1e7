// Screen values, the main view, the player view layouts, the current view and camera, and the draw
// distance with its fade steps.
#include <algorithm>

#include "core/app_state.h"
#include "core/d3dbatch.h"
#include "core/errors.h"
#include "core/framework_state.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "platform/calllog.h"
#include "race/cameras.h"
#include "race/net_game.h"
#include "race/race_state.h"
#include "scene/scene.h"

namespace {

// The derived fields of a record whose rectangle is set: clip forms and row gaps.
void SetClipForms(ViewportRecord* r) {
    r->clipLeft10 = r->left * 1024;
    r->clipRight10 = (r->right + 1) * 1024 - 1;
    r->clipLeft16 = r->left * 65536;
    r->clipRight16 = (r->right + 1) * 65536 - 1;
    r->rowGap = TWIDTH - r->width;
    r->rowGap2 = 2 * r->rowGap;
}

void SetRectangle(ViewportRecord* r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    r->left = left;
    r->top = top;
    r->right = right;
    r->bottom = bottom;
}

// A whole-screen or main record: its rectangle, scales, the screen centre and the first block of
// the order table.
void SetScreenRecord(ViewportRecord* r, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     int32_t width, int32_t height, int32_t scaleX, int32_t scaleY) {
    SetRectangle(r, left, top, right, bottom);
    r->focal = r->scaleX = scaleX;
    r->scaleY = scaleY;
    r->centreX = ScreenCentreX;
    r->centreY = ScreenCentreY;
    r->width = width;
    r->height = height;
    SetClipForms(r);
    r->orderTableOffset = 0;
}

// Sets the device viewport's pixel rectangle to the current view; the depth range stays.
void SetDeviceViewport() {
    plat::Viewport3D* viewport = d3dappi.lpD3DViewport;
    if (!viewport) return;
    plat::ViewportDesc v;
    if (int32_t r = viewport->GetViewport(&v)) LogFailedCall("d3dappi.lpD3DViewport->GetViewport2(&v)", r);
    v.x = static_cast<uint32_t>(ViewClipLeft);
    v.y = static_cast<uint32_t>(ViewClipTop);
    v.width = static_cast<uint32_t>(ViewWidth);
    v.height = static_cast<uint32_t>(ViewHeight);
    v.clipX = -1.0f;
    v.clipWidth = 2.0f;
    v.clipY = static_cast<float>(ViewHeight);
    v.clipHeight = 2.0f * static_cast<float>(ViewHeight);
    if (int32_t r = viewport->SetViewport(&v)) LogFailedCall("d3dappi.lpD3DViewport->SetViewport2(&v)", r);
}

} // namespace

void SetScreenDimensions() {
    plat::LogCall("SetScreenDimensions");
    ScreenCentreX = SWIDTH / 2;
    ScreenCentreY = SHEIGHT / 2;
    ScreenScaleInt = SWIDTH / 320;
    SetScreenRecord(&Viewport[VIEWPORT_SCREEN], 0, 0, SWIDTH - 1, SHEIGHT - 1, SWIDTH, SHEIGHT,
                    SWIDTH * 256 / 320, SHEIGHT * 256 / 240);
}

void SetViewSize() {
    plat::LogCall("SetViewSize");
    // The size comes from the settings file: one out of range is taken as the nearest size.
    GameSettings.ViewSize = std::clamp(GameSettings.ViewSize, 0, 4);
    const int32_t hw = SWIDTH / 2, hh = SHEIGHT / 2, qw = hw / 4, qh = hh / 4;
    const int32_t widths[5] = {hw, hw + qw, hw + 2 * qw, SWIDTH - qw, SWIDTH};
    const int32_t heights[5] = {hh, hh + qh, hh + 2 * qh, SHEIGHT - qh, SHEIGHT};
    const int32_t width = widths[GameSettings.ViewSize], height = heights[GameSettings.ViewSize];
    MainViewLeft = ScreenCentreX - width / 2;
    MainViewTop = ScreenCentreY - height / 2;
    MainViewRight = ScreenCentreX + width / 2 - 1;
    MainViewBottom = ScreenCentreY + height / 2 - 1;
    MainViewScaleX = width * 256 / 320;
    MainViewScaleY = height * 256 / 240;
    MainViewWidth = width;
    MainViewHeight = height;
}

void SetMainViewport() {
    plat::LogCall("SetMainViewport");
    // The centre is the screen's, not worked out again from the rectangle.
    SetScreenRecord(&Viewport[VIEWPORT_MAIN], MainViewLeft, MainViewTop, MainViewRight, MainViewBottom,
                    MainViewWidth, MainViewHeight, MainViewScaleX, MainViewScaleY);
}

void SetPlayerViewports() {
    plat::LogCall("SetPlayerViewports");
    SplitSideBySide = 1;
    const int32_t cx = ScreenCentreX, cy = ScreenCentreY;
    const int32_t L = MainViewLeft, T = MainViewTop, R = MainViewRight, B = MainViewBottom;
    if (VIEWCOUNT == 1) {
        for (int i = 0; i < 4; ++i) SetRectangle(&Viewport[i], L, T, R, B);
    } else if (VIEWCOUNT == 2 && GameSettings.SplitMode == 1) {
        SetRectangle(&Viewport[0], L, T, cx - 1, B);
        SetRectangle(&Viewport[1], cx, T, R, B);
    } else if (VIEWCOUNT == 2) {
        SetRectangle(&Viewport[0], L, T, R, cy - 1);
        SetRectangle(&Viewport[1], L, cy, R, B);
        SplitSideBySide = 0;
    } else {
        SetRectangle(&Viewport[0], L, T, cx - 1, cy - 1);
        SetRectangle(&Viewport[1], cx, T, R, cy - 1);
        SetRectangle(&Viewport[2], L, cy, cx - 1, B);
        SetRectangle(&Viewport[3], cx, cy, R, B);
    }
    // Network play draws any one slot's view full size, so every record gets its fields.
    const int count = std::clamp(NetworkGame ? 4 : VIEWCOUNT, 0, 4);
    for (int i = 0; i < count; ++i) {
        ViewportRecord* r = &Viewport[i];
        r->centreX = (r->left + r->right + 1) / 2;
        r->centreY = (r->top + r->bottom + 1) / 2;
        r->width = r->right - r->left + 1;
        r->height = r->bottom - r->top + 1;
        if (VIEWCOUNT == 2) {
            // Half views keep the main view's scales: they show the middle of a full view.
            r->focal = r->scaleX = MainViewScaleX;
            r->scaleY = MainViewScaleY;
        } else {
            r->focal = r->scaleX = r->width * 256 / 320;
            r->scaleY = r->height * 256 / 240;
        }
        SetClipForms(r);
        r->orderTableOffset = NetworkGame ? 0 : ORDERTABLE_BUCKETS * i;
    }
}

void SetViewport(ViewportRecord* record) {
    LoadViewGlobals(*record);
    int32_t offset = record->orderTableOffset;
    if (offset < 0 || offset > (ORDERTABLE_VIEWS - 1) * ORDERTABLE_BUCKETS) offset = 0;
    OrderTableBase = &OrderTable[offset];
    // The software fillers address rows from FrameBufferPtr and TWIDTH themselves: no row table.
    if (RenderMode != RENDER_SOFT) SetDeviceViewport();
}

void SetCamera(ViewCameraRecord* camera, int view) {
    CameraX = camera->x;
    CameraY = camera->y;
    CameraZ = camera->z;
    CameraIntX = camera->ix;
    CameraIntY = camera->iy;
    CameraIntZ = camera->iz;
    CameraPitch = camera->pitch;
    CameraYaw = camera->yaw;
    CameraViewX = camera->viewX;
    CameraViewY = camera->viewY;
    CameraViewZ = camera->viewZ;
    CameraFloatX = camera->fx;
    CameraFloatY = camera->fy;
    CameraFloatZ = camera->fz;
    CameraFloatPitch = camera->fpitch;
    CameraFloatYaw = camera->fyaw;
    CameraFloatSpare = camera->fspare;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            CameraRotation[4 * r + c] = camera->rotation[r][c];
            CameraFloatRotation[4 * r + c] = camera->frotation[r][c];
        }
    CurrentView = view;
}

void SetDrawDistance(int distance) {
    plat::LogCall("SetDrawDistance", distance);
    // The race's distance comes from the settings file: keep the far bucket inside the order table.
    const int32_t d = std::clamp(distance, 255, ORDERTABLE_BUCKETS - 1);
    FarBucket = d;
    FarZ = 8 * d;
    FarZFloat = static_cast<float>(8 * d);
    const int32_t step = d / 32;
    int32_t v = d + 1;
    for (int k = 0; k < DISTANCEFADE_STEPS; ++k) {
        DistanceFadeSteps[k] = v;
        DistanceFadeScale[k] = static_cast<float>(1.0 / (8.0 * v));
        v -= step;
    }
}

void ApplyDrawDistanceSetting() {
    SetDrawDistance(MinDrawDistance + (MaxDrawDistance - MinDrawDistance) / 4 * GameSettings.DrawDistance);
}

void ResetFrontEndView() {
    plat::LogCall("ResetFrontEndView");
    MirrorMode = 0;
    if (RenderMode != RENDER_SOFT) D3D_BeginFrame();
    SetViewport(&Viewport[VIEWPORT_MAIN]);
    if (RenderMode != RENDER_SOFT) D3D_EndFrame();
    SetDrawDistance(MaxDrawDistance);
    ViewCameraRecord* camera = &ViewCamera[0];
    camera->x = camera->y = camera->z = 0;
    camera->ix = camera->iy = camera->iz = 0;
    camera->pitch = camera->yaw = camera->spare = 0;
    CameraMatrixFixed(camera);
    SetCamera(camera, 0);
    Countdown = -1;
    PlaybackKind = PLAYBACK_LIVE;
    FlashFrames = 0;
    FunctionKeyLatch = 1;
    PodiumCounter = 1;
}
