/*
 * Picks display modes from the driver's list and switches resolution or colour depth while the
 * game runs. The search functions turn SWIDTH, SHEIGHT and SBPP into positions in that list;
 * AdjustResolution and AdjustColourDepth choose a target there, write it to GameSettings, attempt
 * the switch and put the old settings back if it fails. On the software back end the switch is
 * S3D_SetResolution, which tears the display down before building the next one; the 3D back end
 * goes through RestartInMode. Both set the size words first, because the display is rebuilt from
 * them.
 */
#include "frontend/display_modes.h"

#include "core/d3dapp.h"
#include "core/debug.h"
#include "core/errors.h"
#include "core/frontend_words.h"
#include "core/machine_state.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/tpages.h"
#include "frontend/frontend_state.h"
#include "frontend/option_pages.h"
#include "platform/calllog.h"
#include "race/sound.h"
#include "raster/fillers.h"
#include "raster/palette.h"
#include "raster/polygon_tables.h"
#include "raster/raster_state.h"
#include "scene/scene.h"

namespace {

constexpr int SFX_MODE_CHANGED = 28;
constexpr int MAIN_VIEW = 4;

int32_t& CooldownWord = FrontEndState[FE_ALTF4COOLDOWN];
int32_t& CurrentModeIndex = FrontEndState[FE_DISPLAYMODE];
int32_t& DepthFirst = FrontEndState[FE_FIRSTMODE];
int32_t& DepthLast = FrontEndState[FE_LASTMODE];

// Every depth other than 8 counts as 16, so an SBPP of 15 would still be matched against the
// list's 16-bit modes.
int DepthClass() {
    return SBPP == 8 ? 8 : 16;
}

// The chosen driver's modes that the list really holds.
int ModeCount() {
    if (!PC.DD) return 0;
    // Clamped to 0..DISPLAYMODE_COUNT, so a loop up to this count stays inside the Modes array
    // even if the stored count is negative or too large.
    return PC.DD->ModeCount < DISPLAYMODE_COUNT ? (PC.DD->ModeCount > 0 ? PC.DD->ModeCount : 0)
                                                : DISPLAYMODE_COUNT;
}

// Makes no check of its own: i must be below ModeCount(), which also guarantees that PC.DD is set.
const DisplayModeRecord& Mode(int i) {
    return PC.DD->Modes[i];
}

// Width goes in the upper 16 bits and height in the lower: 640 x 480 gives 640 * 65536 + 480 =
// 41943520.
int32_t PackedMode(int width, int height) {
    return static_cast<int32_t>(static_cast<uint32_t>(width) << 16 | static_cast<uint32_t>(height));
}

// The screen layout for the current SWIDTH and SHEIGHT, with the main view current.
void LayOutScreen() {
    SetScreenDimensions();
    SetViewSize();
    SetMainViewport();
    SetViewport(&Viewport[MAIN_VIEW]);
}

// Opens the primary display driver in the mode (SWIDTH, SHEIGHT, bpp) with a flip chain, and reads
// the back buffer's format. On a failure every object made is released again.
bool OpenSoftwareDisplay(int bpp) {
    bool ok = false;
    if (int32_t r = plat::CreateDisplay(nullptr, &d3dappi.lpDD)) {
        LogFailedCall("DirectDrawCreate", r);
        return false;
    }
    plat::SurfaceDesc desc = FlipChainDesc();
    const uint32_t level = plat::DDSCL_EXCLUSIVE | plat::DDSCL_FULLSCREEN | plat::DDSCL_ALLOWMODEX;
    // Each step runs only if the one before it returned 0, so the first failure is logged, the
    // rest are skipped and ok stays false for the release below.
    if (int32_t r = d3dappi.lpDD->SetCooperativeLevel(d3dappi.hwnd, level))
        LogFailedCall("SetCooperativeLevel", r);
    else if (int32_t mode = d3dappi.lpDD->SetDisplayMode(SWIDTH, SHEIGHT, bpp, 0, 0))
        LogFailedCall("SetDisplayMode", mode);
    else if (int32_t made = D3DAppICreateSurface(&desc, &d3dappi.lpFrontBuffer))
        LogFailedCall("CreateSurface for front/back buffer", made);
    else if (int32_t attached =
                 d3dappi.lpFrontBuffer->GetAttachedSurface(plat::DDSCAPS_BACKBUFFER, &d3dappi.lpBackBuffer))
        LogFailedCall("GetAttachedSurface for back buffer", attached);
    else
        ok = InitSoftwareRenderer() != 0;
    if (!ok) {
        ReleaseObject(d3dappi.lpBackBuffer);
        ReleaseObject(d3dappi.lpFrontBuffer);
        ReleaseObject(d3dappi.lpDD);
    }
    return ok;
}

// The surfaces go before the DirectDraw object that made them.
void ReleaseSoftwareDisplay() {
    ReleaseObject(lpPalette);
    ReleaseObject(ZarvoRPalette);
    ReleaseObject(d3dappi.lpBackBuffer);
    ReleaseObject(d3dappi.lpFrontBuffer);
    ReleaseObject(d3dappi.lpDD);
}

// The screen size and the main view follow the display made again: clear it twice, and ignore
// Alt+F4 in the next pad read.
void FinishSoftwareDisplay() {
    d3dappi.RenderSize.cx = SWIDTH;
    d3dappi.RenderSize.cy = SHEIGHT;
    LayOutScreen();
    ScreenClearFrames = 2;
    CooldownWord = 1;
}

// The 3D back end in mode i: the device is rebuilt keeping the loaded pages. False when the device
// could not be made in that mode.
bool RestartInMode(DisplayModeRecord* mode) {
    SWIDTH = mode->width;
    SHEIGHT = mode->height;
    SetScreenDimensions();
    SetViewSize();
    SetMainViewport();
    ScreenClearFrames = 2;
    // RestartD3D takes no arguments, so the mode and the size words have to be in place before the
    // call.
    PC.Mode = mode;
    RestartD3D();
    // Success is read from the device state that the rebuild leaves behind.
    return d3dappi.bRenderingIsOK && d3dappi.lpBackBuffer;
}

} // namespace

plat::SurfaceDesc FlipChainDesc() {
    plat::SurfaceDesc desc;
    desc.fields = plat::DDSD_CAPS | plat::DDSD_BACKBUFFERCOUNT;
    // A complex flipping primary brings its back buffer with it, which is why OpenSoftwareDisplay
    // fetches that buffer with GetAttachedSurface and does not create it.
    desc.caps = plat::DDSCAPS_PRIMARYSURFACE | plat::DDSCAPS_FLIP | plat::DDSCAPS_COMPLEX;
    desc.backBufferCount = 1;
    return desc;
}

void FindCurrentMode() {
    const int depth = DepthClass();
    // This default stays when no mode matches, so index 0 can mean either the first mode or no
    // match.
    CurrentModeIndex = 0;
    for (int i = 0; i < ModeCount(); ++i) {
        const DisplayModeRecord& m = Mode(i);
        if (m.width == SWIDTH && m.height == SHEIGHT && m.bpp == depth) {
            CurrentModeIndex = i;
            return;
        }
    }
}

void FindDepthRange() {
    const int depth = DepthClass();
    const int count = ModeCount();
    int i = 0;
    while (i < count && Mode(i).bpp != depth) ++i;
    // With no mode of this depth i equals count here, and the last index becomes count - 1, which
    // callers read as an empty range. If 8-bit modes fill 0 to 3 and number 3 is 800 wide, the
    // range is 0 to 2.
    DepthFirst = i;
    // The run of the depth ends at the list's end, at another depth or past 640 pixels wide.
    while (i < count && Mode(i).bpp == depth && Mode(i).width <= MAX_OPTION_MODE_WIDTH) ++i;
    DepthLast = i - 1;
}

int FindResMatch(int width, int height, int depth) {
    const int count = ModeCount();
    int first = 0;
    while (first < count && Mode(first).bpp != depth) ++first;
    if (first == count) return -1;
    for (int i = first; i < count && Mode(i).bpp == depth && Mode(i).width <= MAX_OPTION_MODE_WIDTH; ++i)
        if (Mode(i).width == width && Mode(i).height == height) return i;
    // The mode returned may have another size than the one asked for, so a caller has to read
    // width and height back from the list.
    return first;
}

int AdjustResolution(int direction) {
    plat::LogCall("AdjustResolution", direction);
    FindDepthRange();
    if (DepthLast < DepthFirst) return 0;
    int i = CurrentModeIndex + direction;
    // The step is clamped and does not wrap: in a range of 4 to 7, +1 from 7 gives 8, is cut to 7
    // and counts as no change. An index outside the range is pulled to its nearer end.
    if (i < DepthFirst) i = DepthFirst;
    if (i > DepthLast) i = DepthLast;
    if (i == CurrentModeIndex) return 0;

    const int32_t oldIndex = CurrentModeIndex;
    const int32_t oldMode = GameSettings.CurrentMode;
    DisplayModeRecord& mode = PC.DD->Modes[i];
    CurrentModeIndex = i;
    GameSettings.CurrentMode = PackedMode(mode.width, mode.height);
    CooldownWord = 0;

    bool changed;
    if (RenderMode == RENDER_D3D) {
        // Kept because RestartInMode overwrites PC.Mode before it knows whether the device can be
        // made.
        DisplayModeRecord* previous = PC.Mode;
        const int oldWidth = SWIDTH, oldHeight = SHEIGHT;
        changed = RestartInMode(&mode);
        if (!changed && previous) {
            // The device could not be made in the new mode: the old one comes back.
            RestartInMode(previous);
        } else if (!changed) {
            // There was no earlier mode to restart in, so only the size words are put back.
            SWIDTH = oldWidth;
            SHEIGHT = oldHeight;
        }
        SetViewport(&Viewport[MAIN_VIEW]);
    } else {
        // On failure this call sets up the old display itself, leaving only the index and the
        // setting to be restored below.
        changed = S3D_SetResolution(mode.width, mode.height, DepthClass()) != 0;
    }
    if (!changed) {
        CurrentModeIndex = oldIndex;
        GameSettings.CurrentMode = oldMode;
        return 0;
    }
    PlaySfx(SFX_MODE_CHANGED, 0, 0, 0);
    return 1;
}

int AdjustColourDepth(int direction) {
    plat::LogCall("AdjustColourDepth", direction);
    if (RenderMode == RENDER_D3D) return 0;
    int depth;
    if (SBPP == 8) {
        if (direction == -1) return 0;
        depth = 16;
    } else {
        if (direction == 1) return 0;
        depth = 8;
    }
    // Sizes can differ between depths, so the target is whatever mode the search returns and not
    // necessarily the current size.
    const int i = FindResMatch(SWIDTH, SHEIGHT, depth);
    if (i < 0) return 0; // the driver has no mode of that depth

    const int32_t oldBpp = GameSettings.SoftBpp;
    const int32_t oldMode = GameSettings.CurrentMode;
    const DisplayModeRecord& mode = Mode(i);
    GameSettings.SoftBpp = depth;
    GameSettings.CurrentMode = PackedMode(mode.width, mode.height);
    CooldownWord = 0;
    const bool changed = S3D_SetResolution(mode.width, mode.height, depth) != 0;
    // Runs before the result is tested because the size and depth words are right either way: they
    // describe the new mode after a success and the old one after a failure. The index must be
    // searched again since each depth has its own run in the list.
    FindCurrentMode();
    if (!changed) {
        GameSettings.SoftBpp = oldBpp;
        GameSettings.CurrentMode = oldMode;
        return 0;
    }
    PlaySfx(SFX_MODE_CHANGED, 0, 0, 0);
    return 1;
}

int S3D_SetResolution(int width, int height, int bpp) {
    plat::LogCall("S3D_SetResolution", width);
    DebugPrintf("S3D_SetResolution(%d,%d,%d)\n", width, height, bpp);
    const int oldDepth = DepthClass();
    const int oldWidth = SWIDTH, oldHeight = SHEIGHT, oldBpp = SBPP;
    const int newDepth = bpp == 8 ? 8 : 16;

    // Stays 0 while there is no display, and is raised again only once one has been set up.
    d3dappi.bRenderingIsOK = 0;
    ReleaseSoftwareDisplay();
    SWIDTH = width;
    SBPP = bpp;
    SHEIGHT = height;
    if (!OpenSoftwareDisplay(newDepth)) {
        // The display refused the mode: the old mode is set up again and nothing else changes.
        DebugPrintf("S3D_SetResolution : back to %dx%dx%d\n", oldWidth, oldHeight, oldDepth);
        SWIDTH = oldWidth;
        SHEIGHT = oldHeight;
        SBPP = oldBpp;
        // If the old mode cannot be opened either, bRenderingIsOK remains 0 and the caller still
        // gets 0.
        if (OpenSoftwareDisplay(oldDepth)) {
            if (oldDepth == 8) CreateZarvoRPalette();
            d3dappi.bRenderingIsOK = 1;
        }
        FinishSoftwareDisplay();
        return 0;
    }

    if (newDepth == 8) {
        if (oldDepth != 8) {
            // Coming from 16 bits there is no palette in use, so the menu palette is installed and
            // the picture fades in from black.
            InstallPalette(MenuPalette.data(), PALETTE_BUILD_ALL);
            FadeState = 1;
            FadeLevel = -256;
        }
        CreateZarvoRPalette();
    }
    d3dappi.bRenderingIsOK = 1;

    InitColourRamps();
    // These depend on the depth class alone, so a change of size at the same depth leaves them as
    // they are.
    if (newDepth != oldDepth) {
        InitPolygonPointers();
        ResetPolygonFunctionPointers();
    }
    FinishSoftwareDisplay();
    GameSettings.Interlace = 0;
    // Loaded textures are converted only when the class changes; going from one size to another at
    // the same depth touches none of them.
    if (oldDepth == 8 && newDepth != 8) {
        FreePaletteTables();
        S3D_Textures8to16();
    } else if (oldDepth != 8 && newDepth == 8) {
        S3D_Textures16to8();
    }
    return 1;
}
