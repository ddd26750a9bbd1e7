// The 3D device's iris wipe and split-screen dividers, both black flat quads on the CharacterA page.
#include <algorithm>

#include "core/app_state.h"
#include "core/core_state.h"
#include "core/d3dbatch.h"
#include "core/framework_state.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "raster/raster_state.h"
#include "scene/scene.h"

namespace {

// Covers parts of the screen with flat quads once their texture page is ready. The iris joins two
// turning rings of 32 points into a band whose hole closes as FadeLevel falls, and the dividers
// are bars along the borders between player views. The iris opens and ends its own device frame,
// while the dividers do neither.
constexpr float IRIS_DEPTH = 1.1f;
constexpr float DIVIDER_DEPTH = 5.1f;

bool FlatPageReady() {
    const int page = TPageRoles[TPAGEROLE_CHARACTERA];
    return page >= 0 && page < TPAGE_COUNT && d3dappi.TPageStatus[page] == D3DTEXTURE_STATUS_READY;
}

void AddBar(float left, float top, float right, float bottom) {
    D3D_AddFlatQuad(left, top, right, top, right, bottom, left, bottom, DIVIDER_DEPTH);
}

} // namespace

void D3D_DrawIrisWipe() {
    // This test must stay ahead of D3D_BeginFrame, or an early return would leave the frame open.
    if (!FlatPageReady()) return;
    D3D_BeginFrame();
    // The hole is full size (k = 256) at FadeLevel 0, has k = 106 at -128 and is closed from -219
    // down, where the min holds k at 0.
    const int64_t k = 256 - std::min(-FadeLevel * 300 / 256, 256);
    // Steps down from 4095 to 31 over 128 frames, one full turn, and stays inside the tables.
    const int32_t t = 4095 - 32 * (TotalFrames & 127);
    const int64_t s = SinTable[t], c = CosTable[t];
    float x[IRISRING_POINTS], y[IRISRING_POINTS];
    for (int i = 0; i < 32; ++i) {
        // The inner ring shrinks with the fade and is stretched across by 4/3.
        int64_t ix = (IrisRingPoints[i][0] * k) >> 5, iy = (IrisRingPoints[i][1] * k) >> 5;
        ix = ix * 320 / 240;
        // The stretch comes before the turn, so it rotates with the ring. The 8 fraction bits of k
        // and 14 of the sine, less shifts of 5, 6 and 20, leave a scale of 1/512.
        const int64_t rx = (ix * c - iy * s) >> 6, ry = (iy * c + ix * s) >> 6;
        x[i] = static_cast<float>(ViewCentreX + ((rx * ViewScaleX) >> 20));
        y[i] = static_cast<float>(ViewCentreY - ((ry * ViewScaleY) >> 20));
        // The outer ring only turns.
        const int64_t px = IrisRingPoints[32 + i][0], py = IrisRingPoints[32 + i][1];
        const int64_t ox = (px * c - py * s) / 4096, oy = (py * c + px * s) / 4096;
        x[32 + i] = static_cast<float>(ViewCentreX + ox * ViewScaleX / 512);
        y[32 + i] = static_cast<float>(ViewCentreY - oy * ViewScaleY / 512);
    }
    for (int i = 0; i < 32; ++i) {
        // The mask joins point 31 back to point 0 and closes the band.
        const int n = (i + 1) & 31;
        const int q[4] = {i, 32 + i, 32 + n, n};
        bool left = true, above = true, right = true, below = true;
        for (int p : q) {
            left &= x[p] < static_cast<float>(ViewClipLeft);
            above &= y[p] < static_cast<float>(ViewClipTop);
            right &= x[p] > static_cast<float>(ViewClipRight);
            below &= y[p] > static_cast<float>(ViewClipBottom);
        }
        // A quad is skipped only when all its corners lie past the same edge; one with corners
        // past different edges may still cross the view.
        if (left || above || right || below) continue;
        D3D_AddFlatQuad(x[q[0]], y[q[0]], x[q[1]], y[q[1]], x[q[2]], y[q[2]], x[q[3]], y[q[3]], IRIS_DEPTH);
    }
    D3D_EndFrame();
}

void D3D_DrawViewDividers() {
    if (!FlatPageReady()) return;
    if ((VIEWCOUNT == 2 && SplitSideBySide == 0) || VIEWCOUNT > 2) {
        // On a 640 by 480 screen the bar runs from 238 to 241, three rows; at a width of 320 or
        // less it is one row. More than two views get both bars, a single view none.
        const int32_t top = SWIDTH > 320 ? ScreenCentreY - 2 : ScreenCentreY - 1;
        const int32_t bottom = SWIDTH > 320 ? ScreenCentreY + 1 : ScreenCentreY;
        AddBar(0, static_cast<float>(top), static_cast<float>(SWIDTH), static_cast<float>(bottom));
    }
    if ((VIEWCOUNT == 2 && SplitSideBySide == 1) || VIEWCOUNT > 2) {
        const int32_t left = SHEIGHT > 240 ? ScreenCentreX - 2 : ScreenCentreX - 1;
        const int32_t right = SHEIGHT > 240 ? ScreenCentreX + 1 : ScreenCentreX;
        AddBar(static_cast<float>(left), 0, static_cast<float>(right), static_cast<float>(SHEIGHT));
    }
}
