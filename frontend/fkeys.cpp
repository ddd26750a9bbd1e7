#include "frontend/fkeys.h"

#include "core/frontend_words.h"
#include "core/pad_state.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "data/sky.h"
#include "frontend/frontend_state.h"
#include "raster/polygon_tables.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "scene/scene_state.h"

namespace {

bool Down(int code) {
    return (KeyState[code] & 0x80) != 0;
}

// F10: interlacing, on the software back end with rows enough to leave some out.
bool InterlaceKey() {
    if (!Down(DIK_F10)) return false;
    if (RenderMode == RENDER_SOFT && (SHEIGHT > 240 || GameSettings.PixelDouble) && !FunctionKeyLatch) {
        GameSettings.Interlace ^= 1;
        // The rows now left out still hold the last full frame: clear them for two frames.
        if (GameSettings.Interlace == 1) FrontEndState[FE_INTERLACEFILL] = 2;
    }
    return true;
}

// F11 and F12 alone change the view size by one step; true when one of them acted as a row.
bool ViewSizeKeys(bool race) {
    int step = 0;
    if (Down(DIK_F11) && !Down(DIK_F12))
        step = -1;
    else if (Down(DIK_F12) && !Down(DIK_F11))
        step = 1;
    else
        return false;
    const int size = GameSettings.ViewSize + step;
    if (size >= 0 && size <= 4 && !FunctionKeyLatch) {
        GameSettings.ViewSize = size;
        SetViewSize();
        SetMainViewport();
        if (race) {
            SetPlayerViewports();
            ReloadParallax();
            ScreenClearFrames = 2;
        } else {
            ResetFrontEndView();
            if (step < 0) ScreenClearFrames = 2;
        }
    }
    return true;
}

// The first row whose keys are down acts (while the latch is clear); true when any row matched.
bool RaceRow() {
    const bool soft = RenderMode == RENDER_SOFT;
    if (Down(DIK_F1) && !Down(DIK_F2)) {
        if (GameSettings.DrawDistance > 0 && !FunctionKeyLatch) {
            GameSettings.DrawDistance -= 1;
            ApplyDrawDistanceSetting();
        }
        return true;
    }
    if (Down(DIK_F2) && !Down(DIK_F1)) {
        if (GameSettings.DrawDistance < 4 && !FunctionKeyLatch) {
            GameSettings.DrawDistance += 1;
            ApplyDrawDistanceSetting();
        }
        return true;
    }
    if (ViewSizeKeys(true)) return true;
    if (InterlaceKey()) return true;
    if (Down(DIK_F7)) {
        if (soft && !FunctionKeyLatch) {
            GameSettings.Translucency ^= 1;
            ResetPolygonFunctionPointers();
        }
        return true;
    }
    if (Down(DIK_F6)) {
        if (soft && !FunctionKeyLatch) GameSettings.Subdivide ^= 1;
        return true;
    }
    if (Down(DIK_F3)) {
        if (!FunctionKeyLatch) {
            ShowMiniMap ^= 1;
            GameSettings.MiniMap = ShowMiniMap;
        }
        return true;
    }
    if (Down(DIK_F4)) {
        if (!FunctionKeyLatch) {
            GameSettings.SoftLighting ^= 1;
            TrackLightFlag = GameSettings.SoftLighting == 1 ? 0x40 : 0;
        }
        return true;
    }
    if (Down(DIK_F9)) {
        if (!FunctionKeyLatch) FrameSkip ^= 1;
        return true;
    }
    return false;
}

} // namespace

void RaceFunctionKeys() {
    FunctionKeyLatch = RaceRow() ? 1 : 0;
}

void MenuFunctionKeys() {
    FunctionKeyLatch = (ViewSizeKeys(false) || InterlaceKey()) ? 1 : 0;
}
