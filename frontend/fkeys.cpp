#include "frontend/fkeys.h"

#include <cstdio>

#include "data/sky.h"
#include "frontend/frontend_state.h"
#include "platform/files.h"
#include "raster/polygon_tables.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "scene/scene_state.h"
#include "core/app_state.h"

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

void ApplyDrawDistance() {
    SetDrawDistance(MinDrawDistance + (MaxDrawDistance - MinDrawDistance) / 4 * GameSettings.DrawDistance);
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
            ApplyDrawDistance();
        }
        return true;
    }
    if (Down(DIK_F2) && !Down(DIK_F1)) {
        if (GameSettings.DrawDistance < 4 && !FunctionKeyLatch) {
            GameSettings.DrawDistance += 1;
            ApplyDrawDistance();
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

// One pixel of the locked back buffer as red, green and blue.
void PixelRGB(const uint8_t* row, int x, uint8_t rgb[3]) {
    if (SBPP == 8) {
        const PaletteColour& c = PaletteRGB[row[x]];
        rgb[0] = c.red, rgb[1] = c.green, rgb[2] = c.blue;
        return;
    }
    const uint16_t p = static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8);
    if (SBPP == 15) {
        rgb[0] = static_cast<uint8_t>((p & 0x7C00) >> 7);
        rgb[1] = static_cast<uint8_t>((p & 0x03E0) >> 2);
    } else {
        rgb[0] = static_cast<uint8_t>((p >> 8) & 0xF8);
        rgb[1] = static_cast<uint8_t>((p & 0x07E0) >> 3);
    }
    rgb[2] = static_cast<uint8_t>((p & 0x1F) << 3);
}

} // namespace

void RaceFunctionKeys() {
    FunctionKeyLatch = RaceRow() ? 1 : 0;
}

void MenuFunctionKeys() {
    FunctionKeyLatch = (ViewSizeKeys(false) || InterlaceKey()) ? 1 : 0;
}

void GrabScreen() {
    if (!Down(DIK_F8)) {
        GrabLatch = 0;
        return;
    }
    if (GrabLatch) return;
    GrabLatch = 1;
    if (!FrameBufferPtr) return;
    char name[32];
    std::snprintf(name, sizeof name, "grab%i.raw", GrabNumber);
    plat::File f;
    if (!f.Open(name, "wb")) return;
    GrabNumber += 1;
    const int bytesPerPixel = SBPP == 8 ? 1 : 2;
    uint8_t line[3 * 1024];
    for (int y = 0; y < SHEIGHT; ++y) {
        const uint8_t* row = FrameBufferPtr + static_cast<size_t>(y) * TWIDTH * bytesPerPixel;
        int x = 0;
        while (x < SWIDTH) {
            int n = 0;
            for (; n < 1024 && x < SWIDTH; ++n, ++x) PixelRGB(row, x, line + 3 * n);
            f.Write(line, static_cast<size_t>(3) * n);
        }
    }
    f.Close();
}
