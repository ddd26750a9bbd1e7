// The race scene of every drawn view, built for either back end, and the software frames that
// rasterise the race, the 2D screens and the results screens into the locked back buffer.
#include <algorithm>
#include <cstdio>

#include "core/app_state.h"
#include "core/d3dapp.h"
#include "core/d3dbatch.h"
#include "core/errors.h"
#include "core/frontend_words.h"
#include "core/pad_state.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/tpages.h"
#include "platform/calllog.h"
#include "platform/os/events.h"
#include "platform/os/files.h"
#include "platform/scancodes.h"
#include "race/camera_state.h"
#include "race/net_game.h"
#include "race/race_state.h"
#include "raster/ground.h"
#include "raster/polygon_tables.h"
#include "raster/raster_state.h"
#include "raster/screen_passes.h"
#include "scene/scene.h"

namespace {

// A lock that stays busy this many times gives the frame up rather than hang the game.
constexpr int LOCK_RETRIES = 1000;

// The emblem turning in the first view of an attract demo or replay.
constexpr int EMBLEM_X = -1500, EMBLEM_Y = 1125, EMBLEM_Z = 3072;
constexpr int EMBLEM_BIAS_SOFT = -352, EMBLEM_BIAS_D3D = -2816;

struct DrawnViews {
    int first;
    int count;
};

// Network play draws only the local player's slot; otherwise every split-screen view.
DrawnViews WorkOutViews() {
    if (NetworkGame != 0 || NetworkLobbyGame != 0) return {std::clamp(NetPlayerSlot, 0, CAMERAVIEWS - 1), 1};
    return {0, std::clamp(VIEWCOUNT, 0, CAMERAVIEWS)};
}

bool EmblemShown(int view, const DrawnViews& views) {
    return SkipDraw == 0 && PlaybackKind != PLAYBACK_LIVE && view == views.first;
}

void SetTextureFilter(uint32_t filter) {
    plat::Device3D* device = d3dappi.lpD3DDevice;
    if (!device) return;
    const bool linear = filter == plat::D3DFILTER_LINEAR;
    if (int32_t r = device->SetRenderState(plat::D3DRENDERSTATE_TEXTUREMAG, filter))
        LogFailedCall(
            linear
                ? "d3dappi.lpD3DDevice->SetRenderState(D3DRENDERSTATE_TEXTUREMAG,(DWORD)D3DFILTER_LINEAR)"
                : "d3dappi.lpD3DDevice->SetRenderState(D3DRENDERSTATE_TEXTUREMAG,(DWORD)D3DFILTER_NEAREST)",
            r);
    if (int32_t r = device->SetRenderState(plat::D3DRENDERSTATE_TEXTUREMIN, filter))
        LogFailedCall(
            linear
                ? "d3dappi.lpD3DDevice->SetRenderState(D3DRENDERSTATE_TEXTUREMIN,(DWORD)D3DFILTER_LINEAR)"
                : "d3dappi.lpD3DDevice->SetRenderState(D3DRENDERSTATE_TEXTUREMIN,(DWORD)D3DFILTER_NEAREST)",
            r);
}

// The producers after the course background, the same on both back ends.
void S3D_DrawViewProducers(int view, const DrawnViews& views) {
    S3D_DrawRacers(RACERCOUNT);
    S3D_DrawTrack();
    if (SubMode == SUB_BALLOONS) S3D_DrawItems();
    S3D_DrawPickupEffects();
    S3D_DrawRacerParticles();
    S3D_DrawObjectShadows();
    if (Course != COURSE_EMERALD) {
        S3D_DrawGroundDecals();
        S3D_DrawWeatherPass(view);
    }
    if (PodiumCounter == 0) S3D_DrawFootprints();
    S3D_DrawParticles();
    if (EmblemShown(view, views))
        S3D_DrawEmblemModel(EMBLEM_X, EMBLEM_Y, EMBLEM_Z, (FrameCounter & 63) << 6, (FrameCounter & 127) << 5,
                            (FrameCounter & 255) << 4, 0, EMBLEM_BIAS_SOFT);
}

void D3D_DrawViewProducers(int view, const DrawnViews& views) {
    D3D_DrawRacers(RACERCOUNT);
    D3D_DrawTrack();
    if (SubMode == SUB_BALLOONS) D3D_DrawItems();
    D3D_DrawPickupEffects();
    D3D_DrawRacerParticles();
    D3D_DrawObjectShadows();
    if (Course != COURSE_EMERALD) {
        D3D_DrawGroundDecals();
        D3D_DrawWeatherPass(view);
    }
    if (PodiumCounter == 0) D3D_DrawFootprints();
    D3D_DrawParticles();
    if (EmblemShown(view, views))
        D3D_DrawEmblemModel(EMBLEM_X, EMBLEM_Y, EMBLEM_Z, (FrameCounter & 63) << 6, (FrameCounter & 127) << 5,
                            (FrameCounter & 255) << 4, 0, EMBLEM_BIAS_D3D);
}

void S3D_BuildScene(const DrawnViews& views) {
    for (int i = views.first; i < views.first + views.count; ++i) {
        SetViewport(&Viewport[i]);
        SetCamera(&ViewCamera[i], i);
        UpdatePlayfieldAndSky(i, &ViewCamera[i]);
        S3D_ClearOrderTable();
        S3D_DrawViewProducers(i, views);
    }
    SetViewport(&Viewport[VIEWPORT_MAIN]);
}

} // namespace

void D3D_OpenFrame() {
    UpdateTPages();
    D3D_BeginFrame();
    SetViewport(&Viewport[VIEWPORT_SCREEN]);
    D3DAppClearBackBuffer();
    D3D_EndFrame();
    SetViewport(&Viewport[VIEWPORT_MAIN]);
    if (FadeLevel < 0) D3D_DrawIrisWipe();
}

namespace {

void D3D_BuildScene(const DrawnViews& views) {
    D3D_OpenFrame();
    for (int i = views.first; i < views.first + views.count; ++i) {
        D3D_BeginFrame();
        SetViewport(&Viewport[i]);
        SetCamera(&ViewCamera[i], i);
        SetTextureFilter(plat::D3DFILTER_LINEAR);
        UpdatePlayfieldAndSky(i, &ViewCamera[i]);
        D3D_DrawSky(&SkyViews[i]);
        if (Course != COURSE_EMERALD) D3D_DrawSea(&SkyViews[i]);
        // Sky and sea are drawn now, while the filtering is bilinear.
        for (int j = 0; j < TPageRoles[TPAGEROLE_PARALLAXPAGES]; ++j)
            D3D_FlushTPage(TPageRoles[TPAGEROLE_PARALLAX] + j);
        SetTextureFilter(plat::D3DFILTER_NEAREST);
        if (Course != COURSE_EMERALD) {
            if (LevelLoaded)
                D3D_DrawPlayfield(&PlayfieldQuads[i], &PlayfieldQuads[i].corner[2], &ViewCamera[i]);
            D3D_FlushTPage(TPageRoles[TPAGEROLE_PLAYFIELD]);
            D3D_FlushTPage(TPageRoles[TPAGEROLE_PLAYFIELD] + 1);
        }
        if (PlaybackKind == PLAYBACK_LIVE) D3D_DrawHUD(i);
        D3D_DrawViewProducers(i, views);
        D3D_EndFrame();
    }
    D3D_BeginFrame();
    SetViewport(&Viewport[VIEWPORT_MAIN]);
    if (VIEWCOUNT > 1) D3D_DrawViewDividers();
    D3D_DrawOverlay();
    D3D_EndFrame();
}

// Locks the whole back buffer and sets FrameBufferPtr; false (with Handshake4 set again) when the
// lock fails or stays busy.
bool LockBackBuffer() {
    plat::ResetEvent(Handshake4);
    plat::Surface* back = d3dappi.lpBackBuffer;
    if (!back) {
        plat::SetEvent(Handshake4);
        return false;
    }
    plat::SurfaceDesc desc;
    int32_t r = plat::DDERR_WASSTILLDRAWING;
    for (int attempt = 0; attempt < LOCK_RETRIES && r == plat::DDERR_WASSTILLDRAWING; ++attempt) {
        desc = plat::SurfaceDesc{};
        r = back->Lock(nullptr, &desc, 0, nullptr);
    }
    LastResult = r;
    if (r != 0) {
        plat::SetEvent(Handshake4);
        return false;
    }
    FrameBufferPtr = static_cast<uint8_t*>(desc.pixels);
    return true;
}

void UnlockBackBuffer() {
    d3dappi.lpBackBuffer->Unlock(nullptr);
    FrameBufferPtr = nullptr;
    plat::SetEvent(Handshake4);
}

// The whole-screen clear of the first frames after a change of view.
void ClearScreenWhenAsked() {
    SetViewport(&Viewport[VIEWPORT_SCREEN]);
    if (ScreenClearFrames != 0) ClearSoftwareScreen();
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

// The interlace rows, the grab and the unlock that end every software frame.
void FinishSoftwareFrame() {
    if (GameSettings.PixelDouble && !GameSettings.Interlace) {
        // Line doubling: the settings load always switches it off, so no frame gets here.
    } else if ((GameSettings.Interlace && FrameCounter < 8) || FrontEndState[FE_INTERLACEFILL] != 0) {
        ClearViewportArea();
    }
    if (FrontEndState[FE_INTERLACEFILL] != 0) FrontEndState[FE_INTERLACEFILL] -= 1;
    GrabScreen();
    UnlockBackBuffer();
}

} // namespace

void ResetRacerDrawState() {
    for (int i = 0; i < std::clamp(RACERCOUNT, 0, PLAYERS); ++i) {
        RacerRenderCache& cache = Players[i].renderCache;
        cache.rootValid = 0;
        std::fill(std::begin(cache.limbValid), std::end(cache.limbValid), 0);
    }
}

void BuildScene() {
    plat::LogCall("BuildScene");
    ResetRacerDrawState();
    const DrawnViews views = WorkOutViews();
    if (RenderMode == RENDER_SOFT)
        S3D_BuildScene(views);
    else
        D3D_BuildScene(views);
}

int S3D_RenderFrame() {
    plat::LogCall("S3D_RenderFrame");
    const DrawnViews views = WorkOutViews();
    if (!LockBackBuffer()) return 0;
    ClearScreenWhenAsked();
    for (int i = views.first; i < views.first + views.count; ++i) {
        SetViewport(&Viewport[i]);
        SetCamera(&ViewCamera[i], i);
        if (pRender) {
            pRender->DrawSky(&SkyViews[i]);
            if (Course != COURSE_EMERALD) {
                const int rows = S3D_ScanPlayfieldQuad(i);
                pRender->DrawSea(&SkyViews[i]);
                if (rows) pRender->DrawPlayfield(PlayfieldFirstRow, PlayfieldLastRow - PlayfieldFirstRow + 1);
            }
        }
        // Every bucket, not only those up to FarBucket: sprites and the quarters of split near quads
        // may lie deeper than the draw distance and are still drawn, farthest first.
        S3D_FlushDrawList(ORDERTABLE_BUCKETS - 1, 0);
        if (PlaybackKind == PLAYBACK_LIVE) {
            S3D_DrawWarning(&Players[i]);
            S3D_DrawHUD(&Players[i]);
        }
    }
    SetViewport(&Viewport[VIEWPORT_MAIN]);
    if (VIEWCOUNT == 3) ClearWindowArea();
    if (VIEWCOUNT > 1) ClearSplitScreenBorders();
    S3D_DrawOverlay();
    if (FadeLevel < 0) S3D_DrawIrisWipe();
    FinishSoftwareFrame();
    return 1;
}

int S3D_RenderMenuFrame() {
    if (!LockBackBuffer()) return 0;
    ClearScreenWhenAsked();
    SetViewport(&Viewport[VIEWPORT_MAIN]);
    S3D_FlushDrawList(ORDERTABLE_BUCKETS - 1, 0);
    if (FadeLevel < 0) S3D_DrawIrisWipe();
    FinishSoftwareFrame();
    return 1;
}

int S3D_RenderResultsFrame() {
    return S3D_RenderMenuFrame();
}

void GrabScreen() {
    if ((KeyState[plat::DIK_F8] & 0x80) == 0) {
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
