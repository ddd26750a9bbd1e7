// Screen passes on the locked back buffer (clears, split-screen separators, the interlace start-up
// rows, the iris wipe) and the screen fade. Every pass writes black: index 0 at 8 bits, 0 at 15
// and 16.
#include "raster/screen_passes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/app_state.h"
#include "core/core_state.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "raster/polygon_tables.h"
#include "raster/raster_state.h"

namespace {

int PixelBytes() {
    return SBPP == 8 ? 1 : 2;
}

// Blacks `width` pixels of row y from column x, cut to whole 32-bit words when `words` is set.
void ClearRun(int32_t x, int32_t y, int32_t width, bool words = true) {
    if (!FrameBufferPtr || width <= 0) return;
    const int bytes = PixelBytes();
    // The cut rounds down to 4 pixels at 8 bits and 2 at 15 or 16: a width of 319 clears 316 or
    // 318, and the last columns keep their old pixels.
    if (words) width &= bytes == 1 ? ~3 : ~1;
    // TWIDTH is the row pitch in pixels, so the whole offset is scaled by the pixel size.
    std::memset(FrameBufferPtr + (ptrdiff_t(y) * TWIDTH + x) * bytes, 0, size_t(width) * bytes);
}

} // namespace

void ClearSoftwareScreen() {
    for (int32_t y = 0; y < SHEIGHT; ++y) ClearRun(0, y, SWIDTH);
    // Counts down once a call, even when there is no frame buffer and no row was cleared.
    --ScreenClearFrames;
}

void ClearSplitScreenBorders() {
    // Three or more views get both bars, two get the one SplitSideBySide picks, and a single view
    // gets none.
    const bool topBottom = VIEWCOUNT > 2 || (VIEWCOUNT == 2 && SplitSideBySide == 0);
    const bool sideBySide = VIEWCOUNT > 2 || (VIEWCOUNT == 2 && SplitSideBySide == 1);
    if (topBottom) {
        // A height of 240 blacks rows 119 and 120; 480 blacks rows 238 to 241.
        const int32_t first = SHEIGHT <= 240 ? SHEIGHT / 2 - 1 : SHEIGHT / 2 - 2;
        const int32_t last = SHEIGHT <= 240 ? SHEIGHT / 2 : SHEIGHT / 2 + 1;
        for (int32_t y = first; y <= last; ++y) ClearRun(0, y, SWIDTH);
    }
    if (sideBySide) {
        const int32_t x = SWIDTH <= 320 ? SWIDTH / 2 - 1 : SWIDTH / 2 - 2;
        const int32_t width = SWIDTH <= 320 ? 2 : 4;
        // Word cutting is off here because at 8 bits it would round a two-pixel bar down to
        // nothing.
        for (int32_t y = 0; y < SHEIGHT; ++y) ClearRun(x, y, width, false);
    }
}

void ClearSplitScreenBorders8() {
    ClearSplitScreenBorders(); // the pixel size comes from SBPP
}

void ClearWindowArea() {
    const int32_t rows = MainViewHeight / 2;
    if (GameSettings.Interlace)
        for (int32_t i = 0; i < rows / 2; ++i)
            ClearRun(ScreenCentreX, ScreenCentreY + 2 * i, MainViewWidth / 2);
    else
        for (int32_t i = 0; i < rows; ++i) ClearRun(ScreenCentreX, ScreenCentreY + i, MainViewWidth / 2);
}

// Blacks every second row starting one below MainViewTop. With an even top these are the odd rows
// that the interlaced sky, sea and sprite loops skip, so old pixels would stay there.
void ClearViewportArea() {
    for (int32_t i = 0; i < MainViewHeight / 2; ++i)
        ClearRun(MainViewLeft, MainViewTop + 1 + 2 * i, MainViewWidth);
}

void S3D_DrawIrisWipe() {
    if (SBPP == 8 || !pRender || !pRender->DrawFlatQuad) return;
    // The hole closes before the fade ends: level 0 gives s = 0 and a full ring, -128 gives 150,
    // and from -219 down s is 256, which shrinks the inner ring to the centre point.
    const int32_t s = std::min((-FadeLevel * 300) / 256, 256);
    const int64_t m = 256 - s;
    // The angle runs from 4095 down to 31 over 128 frames, so the cosine read at i + 1024 needs
    // SinTable to reach index 5119.
    const int32_t i = 4095 - 32 * (TotalFrames & 127);
    const int64_t S = SinTable[i], C = SinTable[i + 1024];
    int32_t inner[32][2], outer[32][2];
    for (int k = 0; k < 32; ++k) {
        int64_t X = (IrisRingPoints[k][0] * m) >> 5, Y = (IrisRingPoints[k][1] * m) >> 5;
        // Widened by 4/3 before the rotation, so the stretched shape itself turns.
        X = X * 320 / 240;
        const int64_t rx = (X * C - Y * S) >> 6, ry = (Y * C + X * S) >> 6;
        inner[k][0] = int32_t(((rx * ViewScaleX) >> 20) + ViewCentreX);
        inner[k][1] = int32_t(ViewCentreY - ((ry * ViewScaleY) >> 20));
        const int64_t x = IrisRingPoints[32 + k][0], y = IrisRingPoints[32 + k][1];
        const int64_t ox = (x * C - y * S) / 4096, oy = (y * C + x * S) / 4096;
        outer[k][0] = int32_t(ox * ViewScaleX / 512 + ViewCentreX);
        outer[k][1] = int32_t(ViewCentreY - oy * ViewScaleY / 512);
    }
    DrawListVertex* v = ImmediatePrim.v;
    for (int k = 0; k < 32; ++k) {
        // Corners go round the quad's edge, and the & 31 joins segment 31 back to segment 0.
        const int32_t* pts[4] = {inner[k], outer[k], outer[(k + 1) & 31], inner[(k + 1) & 31]};
        bool allLeft = true, allAbove = true, allRight = true, allBelow = true;
        for (int c = 0; c < 4; ++c) {
            v[c].x = pts[c][0];
            v[c].y = pts[c][1];
            allLeft &= v[c].x < ViewClipLeft;
            allAbove &= v[c].y < ViewClipTop;
            allRight &= v[c].x > ViewClipRight;
            allBelow &= v[c].y > ViewClipBottom;
        }
        // Dropped only when all four corners lie beyond the same edge; corners outside different
        // edges can still span the view.
        if (allLeft || allAbove || allRight || allBelow) continue;
        pRender->DrawFlatQuad(&v[0], &v[1], &v[2], &v[3], 0);
    }
}

// State 1 raises FadeLevel towards 0 and any other value, 0 included, lowers it towards -256, so
// call this only while a fade runs.
void StepFade() {
    plat::LogCall("StepFade");
    // A zero step, which only screens still to be built leave behind, moves by 8 so that a fade
    // still ends.
    const int32_t step = FadeStep != 0 ? FadeStep : 8;
    if (FadeState == 1) {
        FadeLevel += step;
        // The test is strict: from -256 in steps of 8, call 32 lands on 0 and call 33 ends the
        // fade.
        if (FadeLevel > 0) {
            FadeLevel = 0;
            FadeState = 0;
        }
    } else {
        FadeLevel -= step;
        if (FadeLevel < -256) {
            FadeLevel = -256;
            FadeState = 0;
        }
    }
    if (SBPP == 8) FadePalette8();
}

// Each step starts again from the unfaded PaletteRGB, so rounding to 0 never builds up: at level
// -64 a channel of 200 becomes 136 and 40 becomes 0. FadeLevel must not be above 0, or bright
// channels would wrap.
void FadePalette8() {
    auto faded = [](int channel) { return uint8_t(std::max(0, channel + FadeLevel)); };
    for (int i = 1; i < PALETTE_ENTRIES; ++i) {
        pal[i].peRed = faded(PaletteRGB[i].red);
        pal[i].peGreen = faded(PaletteRGB[i].green);
        pal[i].peBlue = faded(PaletteRGB[i].blue);
    }
    if (ZarvoRPalette) ZarvoRPalette->SetEntries(0, 1, PALETTE_ENTRIES - 1, &pal[1]);
}
