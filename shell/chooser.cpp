/*
 * Runs a full-screen menu in which the player picks the software or the 3D renderer.
 * SwitchDriverScreen opens a display of its own, points the software rasterizer's shared globals
 * at it, then loops over fade, input, cursor and drawing. A choice does not end the loop directly:
 * ChooserInput stores the result and starts a fade-out, and the loop leaves when that is over.
 * Sprites are scaled by the current view's globals and written through FrameBufferPtr, which is
 * set only while the back buffer is locked.
 */
#include "shell/chooser.h"

#include <cstdlib>

#include "core/app_state.h"
#include "core/d3dapp.h"
#include "core/debug.h"
#include "core/errors.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "data/texture_readers.h"
#include "frontend/display_modes.h"
#include "frontend/frames.h"
#include "frontend/input.h"
#include "platform/calllog.h"
#include "platform/os/timer.h"
#include "platform/os/window.h"
#include "race/sound.h"
#include "raster/fillers.h"
#include "raster/polygon_tables.h"
#include "raster/raster_state.h"
#include "raster/screen_passes.h"
#include "scene/scene.h"
#include "shell/shell_state.h"

namespace {

constexpr int WHOLE_SCREEN_VIEW = 5;
constexpr int ENTRY_X = 208;
constexpr int ENTRY_Y[2] = {318, 368}; // software, 3D device
constexpr int CURSOR_STEP = 6;         // units a frame
constexpr uint32_t IDLE_SECONDS = 60;
constexpr int SFX_MOVE = 1;
constexpr int SFX_ACCEPT = 2;
constexpr uint16_t PAD_ACCEPT = 0x0600;
constexpr uint16_t PAD_MENU_UP = 0x1000;
constexpr uint16_t PAD_MENU_DOWN = 0x2000;
// A back buffer still busy after this many lock attempts is given up on.
constexpr int LOCK_ATTEMPTS = 1000;

// Tries again only while the surface is busy; any other failure ends the loop at once. On 0 the
// surface is locked and the caller must unlock it.
int32_t LockChooserBack(plat::SurfaceDesc* desc) {
    int32_t r = plat::DDERR_WASSTILLDRAWING;
    for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
        *desc = plat::SurfaceDesc{};
        r = ChooserBack->Lock(nullptr, desc, 0, nullptr);
        if (r != plat::DDERR_WASSTILLDRAWING && r != plat::DDERR_SURFACEBUSY) break;
    }
    if (r) LogFailedCall("Lock ChooserBack", r);
    return r;
}

// The chooser's display at 640 x 480 x 16 with a flip chain; false when any call fails.
bool OpenChooserDisplay() {
    if (int32_t r = plat::CreateDisplay(nullptr, &ChooserDD)) {
        LogFailedCall("DirectDrawCreate", r);
        return false;
    }
    if (int32_t r =
            ChooserDD->SetCooperativeLevel(GameWindow, plat::DDSCL_EXCLUSIVE | plat::DDSCL_FULLSCREEN)) {
        LogFailedCall("SetCooperativeLevel", r);
        return false;
    }
    if (int32_t r = ChooserDD->SetDisplayMode(640, 480, 16, 0, 0)) {
        LogFailedCall("SetDisplayMode", r);
        return false;
    }
    plat::SurfaceDesc desc = FlipChainDesc();
    if (int32_t r = ChooserDD->CreateSurface(&desc, &ChooserFront)) {
        LogFailedCall("CreateSurface", r);
        return false;
    }
    if (int32_t r = ChooserFront->GetAttachedSurface(plat::DDSCAPS_BACKBUFFER, &ChooserBack)) {
        LogFailedCall("GetAttachedSurface", r);
        return false;
    }
    // The pitch and the 16-bit layout (5-6-5 or 5-5-5) of the back buffer.
    if (LockChooserBack(&desc)) return false;
    // The pitch is in bytes and a pixel takes two: a pitch of 1280 gives a TWIDTH of 640.
    TWIDTH = desc.pitch / 2;
    TWIDTH2 = 2 * TWIDTH;
    ChooserBack->Unlock(nullptr);
    // A green mask of 0x07E0 has six bits, which means 5-6-5. DrawSwitchSprite picks its fading
    // blitter by this value.
    SBPP = desc.format.greenMask == 0x07E0 ? 16 : 15;
    return true;
}

uint32_t NowSeconds() {
    return plat::TimeGetTime() / 1000;
}

// Accept and the cursor moves, once the fade-in is over. A choice starts the fade-out.
void ChooserInput(uint32_t& idleStart, int& result) {
    const uint32_t idle = static_cast<uint32_t>(std::abs(static_cast<int32_t>(NowSeconds() - idleStart)));
    const bool atRest = ChooserCursorY == ChooserTargetY;
    // Accept waits for the cursor to come to rest, but the timeout does not. Times are whole
    // seconds, so it fires at a difference of 61.
    if (((AnyPad & PAD_ACCEPT) && atRest) || idle > IDLE_SECONDS) {
        PlaySfx(SFX_ACCEPT, 0, 0, 0);
        result = ChooserChoice == 0 ? RENDER_SOFT : RENDER_D3D;
        // The main loop asks for input only while FadeState is 0, so from here on the result can't
        // change and the sound plays once.
        FadeState = 2;
        return;
    }
    // A held button therefore moves one entry per cursor journey, not one per frame.
    if (!atRest) return;
    const bool up = AnyPad & PAD_MENU_UP, down = AnyPad & PAD_MENU_DOWN;
    if (up && !down && ChooserChoice > 0) {
        ChooserChoice -= 1;
        PlaySfx(SFX_MOVE, 0, 0, 0);
        // Only a move that changes the choice restarts the idle clock.
        idleStart = NowSeconds();
    } else if (down && !up && ChooserChoice < 1) {
        ChooserChoice += 1;
        PlaySfx(SFX_MOVE, 0, 0, 0);
        idleStart = NowSeconds();
    }
    ChooserTargetY = ENTRY_Y[ChooserChoice];
}

// The last step is cut to land exactly on the target, as ChooserInput tests for equality. From 318
// to 368 the cursor makes eight steps of 6 to 366, and the ninth stops at 368.
void MoveChooserCursor() {
    if (ChooserCursorY < ChooserTargetY)
        ChooserCursorY =
            ChooserCursorY + CURSOR_STEP < ChooserTargetY ? ChooserCursorY + CURSOR_STEP : ChooserTargetY;
    else if (ChooserCursorY > ChooserTargetY)
        ChooserCursorY =
            ChooserCursorY - CURSOR_STEP > ChooserTargetY ? ChooserCursorY - CURSOR_STEP : ChooserTargetY;
}

} // namespace

int SwitchDriverScreen() {
    plat::LogCall("SwitchDriverScreen");
    const int entryRenderMode = RenderMode;
    SWIDTH = 640;
    SHEIGHT = 480;
    SBPP = 16;
    EarlyExit = 1;
    SavedViewSize = GameSettings.ViewSize;
    // RenderMode has not been touched yet, so this return has nothing to put back.
    if (!OpenChooserDisplay()) return 0;

    InitColourRamps();
    InitPolygonPointers();
    RenderMode = RENDER_SOFT; // drawn by the software fillers while it runs
    LoadTPageRAW(0, "general\\switch00.raw");

    FadeState = 1;
    FadeLevel = -256;
    FadeStep = 12;
    FrameCounter = 0;
    ChooserChoice = 1;
    ChooserCursorY = ChooserTargetY = ENTRY_Y[1];
    uint32_t idleStart = NowSeconds();

    // The player's own size is kept in SavedViewSize; the setting is still 4 when the chooser
    // returns.
    GameSettings.ViewSize = 4;
    SetScreenDimensions();
    SetViewSize();
    SetMainViewport();
    // DrawSwitchSprite takes its origin and scale from these globals, so they must be loaded
    // before the first frame.
    LoadViewGlobals(Viewport[WHOLE_SCREEN_VIEW]);

    int result = RENDER_D3D;
    for (;;) {
        plat::PeekMessageRemove(&AppMsg);
        FrameStartTime = plat::TimeGetTime();
        if (FadeState) {
            StepFade();
            // The fade-in starts from this same level, so the test has to follow StepFade; ahead
            // of it, the loop would end in its first frame.
            if (FadeLevel == -256) break; // the fade-out is over
        }
        ReadAnyPad();
        if (!FadeState) ChooserInput(idleStart, result);
        MoveChooserCursor();

        // Asks for a clear every frame, since the buffer that comes round after a flip can still
        // hold the cursor at an older place.
        ScreenClearFrames = 1;
        DrawSwitchScreen();
        if (int32_t r = ChooserFront->Flip(nullptr, plat::DDFLIP_WAIT)) {
            LogFailedCall("Flip", r);
            // Gives up without a fade-out, but still passes through the restoring of RenderMode
            // below.
            result = 0;
            break;
        }
        TotalFrames += 1;
        FrameCounter += 1;
        WaitFrameEnd(FrameStartTime);
    }
    RenderMode = entryRenderMode;
    return result;
}

void DrawSwitchScreen() {
    plat::SurfaceDesc desc;
    if (LockChooserBack(&desc)) return; // this frame stays as it was
    FrameBufferPtr = static_cast<uint8_t*>(desc.pixels);
    if (ScreenClearFrames) ClearSoftwareScreen();
    DrawSwitchSprite(207, 78, 226, 146, 0, 110, 226, 146);          // panel
    DrawSwitchSprite(ENTRY_X, ENTRY_Y[0], 224, 34, 0, 0, 224, 34);  // software
    DrawSwitchSprite(ENTRY_X, ENTRY_Y[1], 224, 34, 0, 34, 224, 34); // 3D device
    // Drawn last, over the entries. It reaches 4 units beyond the chosen one on each side: 232 x
    // 42 around 224 x 34.
    DrawSwitchSprite(204, ChooserCursorY - 4, 232, 42, 0, 68, 232, 42);
    ChooserBack->Unlock(nullptr);
    // The pixel memory may not be used after Unlock, so the pointer is dropped with it.
    FrameBufferPtr = nullptr;
}

void DrawSwitchSprite(int x, int y, int w, int h, int u, int v, int tw, int th) {
    const int32_t x0 = ViewClipLeft + x * ViewScaleX / 512;
    const int32_t y0 = ViewClipTop + y * ViewScaleY / 512;
    // The right and bottom edges are inclusive: at a scale of 512, x = 208 and w = 224 cover
    // pixels 208 to 431.
    const int32_t x1 = x0 + w * ViewScaleX / 512 - 1;
    const int32_t y1 = y0 + h * ViewScaleY / 512 - 1;
    if (x0 >= x1 || y0 >= y1) return;
    const int32_t u0 = u << 16, v0 = v << 16;
    // Ends just inside the last texel. For the 3D entry, v = 34 and th = 34 stop short of row 68,
    // where the cursor's picture begins.
    const int32_t u1 = ((u + tw) << 16) - 1, v1 = ((v + th) << 16) - 1;
    DrawListPrim& p = ImmediatePrim;
    p.v[0] = {x0, y0, 0, 0, 0, u0, v0};
    p.v[1] = {x1, y0, 0, 0, 0, u1, v0};
    p.v[2] = {x1, y1, 0, 0, 0, u1, v1};
    p.v[3] = {x0, y1, 0, 0, 0, u0, v1};
    p.next = nullptr;
    p.flags = PRIM_SPRITE | PRIM_KEY;
    p.page = 0;
    // During a fade the fading blitters do the drawing and pRender is not needed; otherwise
    // nothing is drawn without it.
    if (!FadeState && pRender)
        pRender->Sprite3D(&p);
    else if (FadeState)
        (SBPP == 15 ? S3D_BlitSpriteFaded15 : S3D_BlitSpriteFaded16)(&p);
}
