/*
 * Builds, configures and tears down the display and 3D objects held in the shared record d3dappi,
 * from the driver, mode and device chosen in PC. CreateD3DApp is the way in: D3DAppCreateFromHWND
 * makes the display object, surfaces, palette and device in dependency order, then the program's
 * render states are applied and InitSoftwareRenderer measures the back buffer.
 * FrameworkRenderState holds the wanted states, and bRenderingIsOK marks a finished build.
 * RestartD3D releases the objects and runs CreateD3DApp again, carrying ready texture pages
 * across, while QuitApp ends the program. The software back end uses the same surfaces but creates
 * no 3D objects.
 */
#include "core/d3dapp.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/app_state.h"
#include "core/cdaudio.h"
#include "core/debug.h"
#include "core/errors.h"
#include "core/machine.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "platform/calllog.h"
#include "platform/os/window.h"

namespace {

constexpr const char* kAppName = "ZarvoR by Quenwick";
// A back buffer still busy after this many lock attempts is not waited for any longer.
constexpr int LOCK_ATTEMPTS = 1000;

// On this back end PC.D3D may be null and lpD3D, the device and the viewport are not created, so
// code using them has to stay on the other branch.
bool SoftwareBackEnd() {
    return PC.NativeSoftware != 0;
}

// Releases what a failed creation made, in the reverse order of making it.
void ReleaseCreatedObjects(plat::WindowHandle hwnd) {
    // The viewport and device go before the surfaces they draw on, and the DirectDraw object that
    // made those surfaces goes last.
    ReleaseViewport();
    ReleaseObject(d3dappi.lpD3DDevice);
    ReleaseObject(d3dappi.lpZBuffer);
    ReleaseObject(lpPalette);
    ReleaseObject(d3dappi.lpBackBuffer);
    ReleaseObject(d3dappi.lpFrontBuffer);
    // Both calls go through lpDD, so they must come before its release. The mode is restored while
    // the window still has exclusive access, and only then is that access given up.
    if (d3dappi.lpDD) {
        D3DAppIRestoreDisplayMode();
        D3DAppISetCoopLevel(hwnd, 0);
    }
    ReleaseObject(d3dappi.lpD3D);
    ReleaseObject(d3dappi.lpDD);
}

// The viewport covering the whole screen; a failure is shown and the framework gives up.
bool CreateViewport(int32_t width, int32_t height) {
    // Each failure in here shows its own box and calls QuitApp; the false return then makes
    // D3DAppCreateFromHWND abandon the build.
    int32_t r = d3dappi.lpD3D->CreateViewport(&d3dappi.lpD3DViewport);
    if (r) {
        ErrorBox("Create D3D viewport failed.\n%s", D3DAppErrorText(r));
        QuitApp();
        return false;
    }
    // Direct3D accepts viewport settings only once the viewport belongs to a device, so this has
    // to precede SetViewport.
    r = d3dappi.lpD3DDevice->AddViewport(d3dappi.lpD3DViewport);
    if (r) {
        ErrorBox("Add D3D viewport failed.\n%s", D3DAppErrorText(r));
        QuitApp();
        return false;
    }
    plat::ViewportDesc vp;
    vp.x = 0;
    vp.y = 0;
    vp.width = static_cast<uint32_t>(width);
    vp.height = static_cast<uint32_t>(height);
    // The clip volume keeps the screen's proportions. At 640x480 aspect is 0.75, so x runs from -1
    // to 1 and y from 0.75 down to -0.75, and one unit covers 320 pixels both ways.
    const float aspect = static_cast<float>(height) / static_cast<float>(width);
    vp.clipX = -1.0f;
    vp.clipY = aspect;
    vp.clipWidth = 2.0f;
    vp.clipHeight = 2.0f * aspect;
    vp.minZ = 0.0f;
    vp.maxZ = 1.0f;
    r = d3dappi.lpD3DViewport->SetViewport(&vp);
    if (r) {
        ErrorBox("SetViewport failed.\n%s", D3DAppErrorText(r));
        QuitApp();
        return false;
    }
    return true;
}

// The 3D device on the back buffer, its texture formats and its viewport.
bool CreateDevice(int32_t width, int32_t height) {
    // The z-buffer comes first because Direct3D expects it attached to the back buffer when the
    // device is created on that surface.
    if (!D3DAppICreateZBuffer(width, height)) return false;
    ReleaseObject(d3dappi.lpD3DDevice);
    // This is only a warning: creation is still tried, and CreateDevice decides whether the device
    // can work with the surface.
    if (PC.D3D->IsHardware && !d3dappi.bBackInVidMem)
        ErrorBox("Could not fit the rendering surfaces in video memory for this hardware device.\n");
    // The count restarts at zero so that a rebuilt device doesn't go on from the previous count.
    // It stays zero here for a device without TextureFlag, as the enumeration is then skipped.
    PC.D3D->FormatCount = 0;
    if (int32_t r = d3dappi.lpD3D->CreateDevice(PC.D3D->Guid, d3dappi.lpBackBuffer, &d3dappi.lpD3DDevice)) {
        LogFailedCall("CreateDevice", r);
        SetLastErrorText("Creating the D3D device failed.\n%s", D3DAppErrorText(r));
        return false;
    }
    if (PC.D3D->TextureFlag) {
        if (int32_t r = d3dappi.lpD3DDevice->EnumTextureFormats(CreateD3DEnumTextureFormatsCallback, PC.D3D))
            LogFailedCall("EnumTextureFormats", r);
    }
    return CreateViewport(width, height);
}

// A refused state is logged and creation carries on. It needs a live device, so CreateD3DApp uses
// it only on the 3D back end.
void SetState(plat::RenderState state, uint32_t value) {
    if (int32_t r = d3dappi.lpD3DDevice->SetRenderState(state, value)) LogFailedCall("SetRenderState", r);
}

} // namespace

void D3DAppISetDefaults() {
    plat::LogCall("D3DAppISetDefaults");
    // Assigning a fresh record first also returns the fields not named below, such as Fog and
    // Antialias, to their initial values.
    FrameworkRenderState = D3DAppRenderState{};
    D3DAppRenderState& rs = FrameworkRenderState;
    rs.UseZBuffer = 1;
    rs.Perspective = 0;
    rs.ShadeMode = plat::D3DSHADE_GOURAUD;
    rs.TextureFilter = plat::D3DFILTER_NEAREST;
    rs.TextureBlend = 0;
    rs.FillMode = plat::D3DFILL_SOLID;
    rs.Dither = 0;
    rs.Specular = 1;
    rs.FogMode = plat::D3DFOG_LINEAR;
    rs.FogStart = 6.0f;
    rs.FogEnd = 11.0f;
    lpPalette = nullptr;
    PaletteIsIndexed8 = 0;
    std::fill(std::begin(PaletteEntries), std::end(PaletteEntries), plat::PALETTEENTRY{});
    std::fill(std::begin(SystemPaletteEntries), std::end(SystemPaletteEntries), plat::PALETTEENTRY{});
    LastErrorText[0] = '\0';
}

// Changes three render states and the title and leaves the other fields alone, so the caller fills
// rs beforehand; CreateD3DApp copies FrameworkRenderState into it.
void SetAppDefaults(D3DAppDefaults* defaults) {
    defaults->rs.Perspective = 1;
    defaults->rs.Dither = 1;
    defaults->rs.Specular = 0;
    // strncpy writes no terminator when the source fills the whole count, so the last byte is set
    // separately.
    std::strncpy(defaults->Name, kAppName, APPNAME_SIZE - 1);
    defaults->Name[APPNAME_SIZE - 1] = '\0';
}

// The device is first built with the framework defaults and then given the program's states. The
// software back end skips that second step, so FrameworkRenderState keeps its earlier values
// there.
int CreateD3DApp(const char*) {
    plat::LogCall("CreateD3DApp");
    DebugPrintf("CreateD3DApp\n");
    if (!D3DAppCreateFromHWND(hWndMain)) {
        ReportLastError();
        return 0;
    }
    D3DAppDefaults defaults{};
    defaults.rs = FrameworkRenderState;
    SetAppDefaults(&defaults);
    if (!SoftwareBackEnd()) {
        if (!D3DAppSetRenderState(&defaults.rs)) {
            ReportLastError();
            return 0;
        }
        plat::SetWindowTitle(hWndMain, defaults.Name);
        // These states go straight to the device and are not recorded in FrameworkRenderState.
        // They follow D3DAppSetRenderState because that call writes both texture filters from the
        // record; calling it again later replaces the filters but leaves the culling and blending
        // set here.
        SetState(plat::D3DRENDERSTATE_CULLMODE, plat::D3DCULL_NONE);
        SetState(plat::D3DRENDERSTATE_COLORKEYENABLE, 1);
        SetState(plat::D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        SetState(plat::D3DRENDERSTATE_SRCBLEND, plat::D3DBLEND_BOTHSRCALPHA);
        SetState(plat::D3DRENDERSTATE_TEXTUREADDRESS, plat::D3DTADDRESS_CLAMP);
        SetState(plat::D3DRENDERSTATE_TEXTUREMAG, plat::D3DFILTER_NEAREST);
        SetState(plat::D3DRENDERSTATE_TEXTUREMIN, plat::D3DFILTER_NEAREST);
        SetState(plat::D3DRENDERSTATE_ALPHATESTENABLE, 1);
        SetState(plat::D3DRENDERSTATE_SUBPIXELX, 1);
        SetState(plat::D3DRENDERSTATE_TEXTUREMAPBLEND, plat::D3DTBLEND_MODULATEALPHA);
    }
    // Both back ends need this step, and it must follow the creation because it measures the back
    // buffer that was really made.
    if (!InitSoftwareRenderer()) {
        ReportLastError();
        return 0;
    }
    return 1;
}

int D3DAppCreateFromHWND(plat::WindowHandle hwnd) {
    const bool software = SoftwareBackEnd();
    if (!PC.DD || !PC.Mode || (!software && !PC.D3D)) {
        SetLastErrorText("No display driver or device was chosen.\n");
        return 0;
    }
    // The software branch looks at the display driver alone, since PC.D3D was not required by the
    // check above and may be null.
    if (software)
        d3dappi.OnlySystemMemory = PC.DD->IsHardware ? 0 : 1;
    else
        d3dappi.OnlySystemMemory = (PC.DD->IsHardware || PC.D3D->IsHardware) ? 0 : 1;

    // Nothing has been made yet when this fails, so it returns without ReleaseCreatedObjects,
    // unlike the failures further down.
    if (int32_t r = plat::CreateDisplay(&PC.DD->Guid, &d3dappi.lpDD)) {
        LogFailedCall("DirectDrawCreate", r);
        SetLastErrorText("Creating the DirectDraw object failed.\n%s", D3DAppErrorText(r));
        return 0;
    }
    // Both palette copies start from the system's current colours, read before the display mode
    // changes.
    plat::GetSystemPaletteEntries(0, SCREENPALETTE_ENTRIES, SystemPaletteEntries);
    std::copy(std::begin(SystemPaletteEntries), std::end(SystemPaletteEntries), PaletteEntries);

    if (!software) {
        if (int32_t r = d3dappi.lpDD->GetGraphics3D(&d3dappi.lpD3D)) {
            LogFailedCall("QueryInterface IDirect3D2", r);
            SetLastErrorText("Creation of IDirect3D2 failed.\n%s", D3DAppErrorText(r));
            ReleaseCreatedObjects(hwnd);
            return 0;
        }
    }

    const int32_t width = PC.Mode->width, height = PC.Mode->height, bpp = PC.Mode->bpp;
    d3dappi.RenderSize.cx = width;
    d3dappi.RenderSize.cy = height;
    // DirectDraw grants a full-screen mode change to the window holding exclusive access, so the
    // level is set before SetDisplayMode.
    D3DAppISetCoopLevel(hwnd, 1);
    DebugPrintf("SetDisplayMode 0\n");
    // Surfaces of another size than the render size would be drawn past: a mode that can't be
    // set ends the creation.
    if (int32_t r = d3dappi.lpDD->SetDisplayMode(width, height, bpp, 0, 0)) {
        LogFailedCall("SetDisplayMode", r);
        SetLastErrorText("Setting the display mode %dx%dx%d failed.\n%s", width, height, bpp,
                         D3DAppErrorText(r));
        ReleaseCreatedObjects(hwnd);
        return 0;
    }
    DebugPrintf("SetDisplayMode 1\n");
    if (!D3DAppICreateBuffers(hwnd, width, height, bpp, 1, PC.DD->IsHardware)) {
        ReleaseCreatedObjects(hwnd);
        return 0;
    }
    // This reads the back buffer's pixel format, so the buffers must exist by now. Its result is
    // not checked because it returns 1 even when the palette fails.
    SetupPalette();

    if (!software && !CreateDevice(width, height)) {
        ReleaseCreatedObjects(hwnd);
        return 0;
    }
    UpdateTPages();
    // The states are applied directly because D3DAppSetRenderState would skip the device while
    // bRenderingIsOK is still 0.
    D3DAppISetRenderState();
    // Set last, once every object stands: D3DAppClearBackBuffer and D3DAppShowBackBuffer refuse to
    // work until then.
    d3dappi.bRenderingIsOK = 1;
    return 1;
}

// The window, size and depth arguments are unused: a primary surface takes its size and format
// from the current display mode, so SetDisplayMode must have succeeded before this call.
int D3DAppICreateBuffers(plat::WindowHandle, int32_t, int32_t, int32_t, int, int hardware) {
    ReleaseObject(d3dappi.lpBackBuffer);
    ReleaseObject(d3dappi.lpFrontBuffer);
    plat::SurfaceDesc desc;
    desc.fields = plat::DDSD_CAPS | plat::DDSD_BACKBUFFERCOUNT;
    desc.backBufferCount = 1;
    desc.caps =
        plat::DDSCAPS_PRIMARYSURFACE | plat::DDSCAPS_FLIP | plat::DDSCAPS_COMPLEX | plat::DDSCAPS_3DDEVICE;
    if (hardware) desc.caps |= plat::DDSCAPS_VIDEOMEMORY;
    if (int32_t r = D3DAppICreateSurface(&desc, &d3dappi.lpFrontBuffer)) {
        LogFailedCall("CreateSurface for front/back buffer", r);
        SetLastErrorText("CreateSurface for front/back buffer failed.\n%s", D3DAppErrorText(r));
        return 0;
    }
    // The back buffer was created together with the front one as a single flip chain, so it is
    // fetched here and not made separately.
    if (int32_t r =
            d3dappi.lpFrontBuffer->GetAttachedSurface(plat::DDSCAPS_BACKBUFFER, &d3dappi.lpBackBuffer)) {
        LogFailedCall("GetAttachedSurface for back buffer", r);
        SetLastErrorText("GetAttachedSurface for back buffer failed.\n%s", D3DAppErrorText(r));
        return 0;
    }
    // Where the surface landed is read from its caps, because without the hardware flag no kind of
    // memory was asked for. CreateDevice bases its warning on the result.
    uint32_t caps = 0;
    d3dappi.lpBackBuffer->GetCaps(&caps);
    d3dappi.bBackInVidMem = (caps & plat::DDSCAPS_VIDEOMEMORY) ? 1 : 0;
    return 1;
}

int D3DAppICreateZBuffer(int32_t width, int32_t height) {
    ReleaseObject(d3dappi.lpZBuffer);
    // A device without depth support counts as success with no z-buffer, and D3DAppISetRenderState
    // then keeps ZENABLE off even when UseZBuffer is set.
    if (!PC.D3D->ZBufferFlag) return 1;
    const uint32_t depths = PC.D3D->Desc.zBufferBitDepths;
    uint32_t depth = 0;
    // The deepest depth on offer wins: with the 16 and 24 bits both set, depth becomes 24. It
    // stays 0 when none of the four bits is set, which fails below.
    if (depths & plat::DDBD_32)
        depth = 32;
    else if (depths & plat::DDBD_24)
        depth = 24;
    else if (depths & plat::DDBD_16)
        depth = 16;
    else if (depths & plat::DDBD_8)
        depth = 8;
    if (!depth) {
        SetLastErrorText("Unsupported Z-buffer depth requested by device.\n");
        return 0;
    }
    const bool hardware = PC.D3D->IsHardware != 0;
    plat::SurfaceDesc desc;
    desc.fields = plat::DDSD_CAPS | plat::DDSD_HEIGHT | plat::DDSD_WIDTH | plat::DDSD_ZBUFFERBITDEPTH;
    desc.width = width;
    desc.height = height;
    desc.zBufferBitDepth = depth;
    desc.caps = plat::DDSCAPS_ZBUFFER | (hardware ? plat::DDSCAPS_VIDEOMEMORY : plat::DDSCAPS_SYSTEMMEMORY);
    if (int32_t r = CreateSurface3(d3dappi.lpDD, &desc, &d3dappi.lpZBuffer, nullptr)) {
        LogFailedCall("CreateSurface for Z-buffer", r);
        if (hardware && r == plat::DDERR_OUTOFVIDEOMEMORY)
            SetLastErrorText("Could not fit the Z-buffer in video memory for this hardware device.\n");
        else
            SetLastErrorText("CreateSurface for Z-buffer failed.\n%s", D3DAppErrorText(r));
        return 0;
    }
    // A failed attachment is only logged; the build goes on to check where the z-buffer lies.
    if (int32_t r = d3dappi.lpBackBuffer->AddAttachedSurface(d3dappi.lpZBuffer))
        LogFailedCall("AddAttachedBuffer to back buffer", r);
    uint32_t caps = 0;
    d3dappi.lpZBuffer->GetCaps(&caps);
    d3dappi.bZInVidMem = (caps & plat::DDSCAPS_VIDEOMEMORY) ? 1 : 0;
    // A hardware device is not given a z-buffer outside video memory, so the surface just made is
    // released again and the creation fails.
    if (hardware && !d3dappi.bZInVidMem) {
        SetLastErrorText("Could not fit the Z-buffer in video memory for this hardware device.\n");
        ReleaseObject(d3dappi.lpZBuffer);
        return 0;
    }
    return 1;
}

int SetupPalette() {
    plat::SurfaceDesc desc;
    D3DAppIGetSurfDesc(&desc, d3dappi.lpBackBuffer);
    PaletteIsIndexed8 = (desc.format.flags & plat::DDPF_PALETTEINDEXED8) ? 1 : 0;
    // Screens with direct colour need no palette, so lpPalette stays as it was.
    if (!PaletteIsIndexed8) return 1;
    plat::GetSystemPaletteEntries(0, SCREENPALETTE_ENTRIES, PaletteEntries);
    // The first and last entries are marked read-only for Direct3D, and those between are
    // reserved, which marks them as open to change by the program.
    for (int i = 0; i < SCREENPALETTE_ENTRIES; ++i)
        PaletteEntries[i].peFlags =
            (i == 0 || i == SCREENPALETTE_ENTRIES - 1) ? plat::D3DPAL_READONLY : plat::PC_RESERVED;
    // A failure here is logged but still returns 1, so a missing palette doesn't stop the
    // framework from starting.
    if (int32_t r = d3dappi.lpDD->CreatePalette(plat::DDPCAPS_8BIT | plat::DDPCAPS_INITIALIZE, PaletteEntries,
                                                &lpPalette)) {
        LogFailedCall("CreatePalette", r);
        return 1;
    }
    if (int32_t r = d3dappi.lpBackBuffer->SetPalette(lpPalette)) LogFailedCall("SetPalette back buffer", r);
    if (int32_t r = d3dappi.lpFrontBuffer->SetPalette(lpPalette)) LogFailedCall("SetPalette front buffer", r);
    return 1;
}

// DirectDraw allows the ModeX flag only together with exclusive full-screen access, so the three
// flags go as a set. A refusal is logged and not passed on to the caller.
int D3DAppISetCoopLevel(plat::WindowHandle hwnd, int fullscreen) {
    const uint32_t flags = fullscreen
                               ? plat::DDSCL_EXCLUSIVE | plat::DDSCL_FULLSCREEN | plat::DDSCL_ALLOWMODEX
                               : plat::DDSCL_NORMAL;
    if (int32_t r = d3dappi.lpDD->SetCooperativeLevel(hwnd, flags)) LogFailedCall("SetCooperativeLevel", r);
    return 1;
}

// Uses lpDD without a check; ReleaseCreatedObjects and D3DAppDestroy test it before calling.
int D3DAppIRestoreDisplayMode() {
    if (int32_t r = d3dappi.lpDD->RestoreDisplayMode()) LogFailedCall("RestoreDisplayMode", r);
    return 1;
}

int D3DAppISetRenderState() {
    // Having no device to set up counts as success, so callers need no check of their own for the
    // back end.
    if (SoftwareBackEnd() || !d3dappi.lpD3DViewport || !d3dappi.lpD3DDevice) return 1;
    plat::Device3D* device = d3dappi.lpD3DDevice;
    const D3DAppRenderState& rs = FrameworkRenderState;
    // The viewport and states are set inside a scene of their own that draws nothing, so this must
    // not be called between D3D_BeginFrame and D3D_EndFrame: Direct3D scenes don't nest.
    if (int32_t r = device->BeginScene()) LogFailedCall("BeginScene", r);
    if (int32_t r = device->SetCurrentViewport(d3dappi.lpD3DViewport)) LogFailedCall("SetCurrentViewport", r);
    auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
    device->SetRenderState(plat::D3DRENDERSTATE_SHADEMODE, u(rs.ShadeMode));
    device->SetRenderState(plat::D3DRENDERSTATE_TEXTUREPERSPECTIVE, u(rs.Perspective));
    device->SetRenderState(plat::D3DRENDERSTATE_ZENABLE, rs.UseZBuffer && PC.D3D->ZBufferFlag ? 1 : 0);
    device->SetRenderState(plat::D3DRENDERSTATE_ZWRITEENABLE, u(rs.UseZBuffer));
    device->SetRenderState(plat::D3DRENDERSTATE_ZFUNC, plat::D3DCMP_LESSEQUAL);
    device->SetRenderState(plat::D3DRENDERSTATE_TEXTUREMAG, u(rs.TextureFilter));
    device->SetRenderState(plat::D3DRENDERSTATE_TEXTUREMIN, u(rs.TextureFilter));
    device->SetRenderState(plat::D3DRENDERSTATE_FILLMODE, u(rs.FillMode));
    device->SetRenderState(plat::D3DRENDERSTATE_DITHERENABLE, u(rs.Dither));
    device->SetRenderState(plat::D3DRENDERSTATE_SPECULARENABLE, u(rs.Specular));
    device->SetRenderState(plat::D3DRENDERSTATE_ANTIALIAS, u(rs.Antialias));
    device->SetRenderState(plat::D3DRENDERSTATE_FOGENABLE, u(rs.Fog));
    device->SetRenderState(plat::D3DRENDERSTATE_FOGCOLOR, rs.FogColour);
    device->SetLightState(plat::D3DLIGHTSTATE_AMBIENT, 0x00FF0A0A);
    // With fog off the mode is forced to none, whatever FogMode holds; the start and end are still
    // sent but have no effect.
    device->SetLightState(plat::D3DLIGHTSTATE_FOGMODE, rs.Fog ? u(rs.FogMode) : plat::D3DFOG_NONE);
    // Light states take 32-bit integers, so the float's bit pattern is passed and not its rounded
    // value: 6.0f goes as 0x40C00000.
    device->SetLightState(plat::D3DLIGHTSTATE_FOGSTART, plat::FloatBits(rs.FogStart));
    device->SetLightState(plat::D3DLIGHTSTATE_FOGEND, plat::FloatBits(rs.FogEnd));
    if (int32_t r = device->EndScene()) LogFailedCall("EndScene", r);
    return 1;
}

int D3DAppSetRenderState(const D3DAppRenderState* rs) {
    // The record is stored even when the framework is incomplete, so the next D3DAppCreateFromHWND
    // applies it. A null pointer just applies the present record again.
    if (rs && rs != &FrameworkRenderState) FrameworkRenderState = *rs;
    if (d3dappi.bRenderingIsOK && !D3DAppISetRenderState()) return 0;
    return 1;
}

int D3DAppDestroy() {
    plat::LogCall("D3DAppDestroy");
    DebugPrintf("...D3DAppDestroy->0\n");
    ReleaseObject(d3dappi.lpSkyMat);
    DebugPrintf("...D3DAppDestroy->1\n");
    ReleaseObject(d3dappi.lpGroundMat);
    DebugPrintf("...D3DAppDestroy->2\n");
    // Cleared before the device and surfaces go, so that clearing and presenting are refused from
    // here on.
    d3dappi.bRenderingIsOK = 0;
    DebugPrintf("...D3DAppDestroy->3\n");
    d3dappi.hwnd = nullptr;
    DebugPrintf("...D3DAppDestroy->4\n");
    ReleaseViewport();
    DebugPrintf("...D3DAppDestroy->5\n");
    ReleaseTPageTextures();
    DebugPrintf("...D3DAppDestroy->6\n");
    ReleaseObject(d3dappi.lpD3DDevice);
    DebugPrintf("...D3DAppDestroy->7\n");
    ReleaseObject(d3dappi.lpZBuffer);
    DebugPrintf("...D3DAppDestroy->8\n");
    ReleaseObject(lpPalette);
    DebugPrintf("...D3DAppDestroy->9\n");
    ReleaseObject(d3dappi.lpBackBuffer);
    DebugPrintf("...D3DAppDestroy->10\n");
    ReleaseObject(d3dappi.lpFrontBuffer);
    DebugPrintf("...D3DAppDestroy->11\n");
    // The mode and the cooperative level both need lpDD, so they are put back before it is
    // released, the mode first. The numbered traces show how far a shutdown got.
    if (d3dappi.lpDD) D3DAppIRestoreDisplayMode();
    DebugPrintf("...D3DAppDestroy->12\n");
    if (d3dappi.lpDD) D3DAppISetCoopLevel(nullptr, 0);
    DebugPrintf("...D3DAppDestroy->13\n");
    ReleaseObject(d3dappi.lpD3D);
    DebugPrintf("...D3DAppDestroy->14\n");
    ReleaseObject(d3dappi.lpDD);
    DebugPrintf("...D3DAppDestroy->15\n");
    DebugPrintf("...D3DAppDestroy->16\n");
    return 1;
}

// This only changes the choice. The screen follows at the next creation, for example through
// RestartD3D, which reads PC.Mode.
void RVOverrideDisplayMode(int width, int height, int bpp) {
    plat::LogCall("RVOverrideDisplayMode");
    DebugPrintf("RVOverrideDisplayMode(%i,%i,%i) ", width, height, bpp);
    DDDriverRecord* dd = PC.DD;
    if (dd) {
        // The search is bounded by the recorded count and by the array size, so a count larger
        // than DISPLAYMODE_COUNT can't read past Modes.
        for (int i = 0; i < dd->ModeCount && i < DISPLAYMODE_COUNT; ++i) {
            DisplayModeRecord& m = dd->Modes[i];
            if (m.width == width && m.height == height && m.bpp == bpp) {
                PC.Mode = &m;
                DebugPrintf("successful.\n");
                return;
            }
        }
    }
    DebugPrintf("failed.\n");
}

int InitSoftwareRenderer() {
    plat::SurfaceDesc desc;
    int32_t r = plat::DDERR_WASSTILLDRAWING;
    // Only the two busy results are tried again; success or any other error leaves the loop at
    // once. The description is reset each time so that nothing from a failed attempt remains.
    for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
        desc = plat::SurfaceDesc{};
        r = d3dappi.lpBackBuffer->Lock(nullptr, &desc, 0, nullptr);
        if (r != plat::DDERR_WASSTILLDRAWING && r != plat::DDERR_SURFACEBUSY) break;
    }
    if (r) {
        LogFailedCall("Lock back buffer", r);
        SetLastErrorText("Locking the back buffer failed.\n%s", D3DAppErrorText(r));
        return 0;
    }
    // The lock served only to fill in the description, whose copy stays readable after the unlock.
    d3dappi.lpBackBuffer->Unlock(nullptr);
    const plat::PixelFormat& f = desc.format;
    // Three colour masks mean two bytes per pixel. A pitch of 1280 gives TWIDTH 640 pixels, with
    // SBPP 16 for a 6-bit green mask and 15 otherwise. Without masks a pixel is one byte, so
    // TWIDTH equals the pitch. The pitch can exceed the visible width, so rows must be stepped by
    // it.
    if (f.redMask && f.greenMask && f.blueMask) {
        TWIDTH = desc.pitch / 2;
        SBPP = MaskBitCount(f.greenMask) == 6 ? 16 : 15;
    } else {
        TWIDTH = desc.pitch;
        SBPP = 8;
    }
    TWIDTH2 = 2 * TWIDTH;
    return 1;
}

void ReleaseSceneResources() {
    ResetTPages();
    FreeTPageBuffers();
    StopCD();
}

// The quit message is only queued and control returns to the caller, which still has to unwind
// through its own failure path, as CreateViewport does.
void QuitApp() {
    if (QuitAppDone) return;
    if (!D3DAppDestroy()) ReportLastError();
    ReleaseSceneResources();
    QuitAppDone = 1;
    plat::PostQuitMessage(0);
}

void RestartD3D() {
    DebugPrintf("RestartD3D\n");
    // Ready pages are marked before ReleaseTPageTextures runs, because the pixel buffers of
    // unmarked pages go with their textures.
    for (int i = 0; i < TPAGE_COUNT; ++i) {
        if (d3dappi.TPageStatus[i] != D3DTEXTURE_STATUS_READY) continue;
        DebugPrintf("RestartD3D : Keeping tpage %d.\n", i);
        d3dappi.TPageStatus[i] = D3DTEXTURE_STATUS_KEEP;
    }
    // The page tables are copied before the release, so the reload below works from the state as
    // it was then. For the pixels only the pointers are saved, so the kept buffers themselves must
    // survive until the reload.
    uint8_t keptStatus[TPAGE_COUNT];
    uint8_t keptFormat[TPAGE_COUNT];
    uint8_t* keptPixels[TPAGE_COUNT];
    std::memcpy(keptStatus, d3dappi.TPageStatus, sizeof keptStatus);
    std::memcpy(keptFormat, d3dappi.TPageFormat, sizeof keptFormat);
    std::memcpy(keptPixels, TPage, sizeof keptPixels);

    // Cleared first, so that nothing clears or presents while the objects below are being
    // replaced.
    d3dappi.bRenderingIsOK = 0;
    ReleaseViewport();
    ReleaseTPageTextures();
    ReleaseObject(d3dappi.lpSkyMat);
    ReleaseObject(d3dappi.lpGroundMat);
    ReleaseObject(d3dappi.lpD3DDevice);
    ReleaseObject(d3dappi.lpZBuffer);
    ReleaseObject(lpPalette);
    ReleaseObject(d3dappi.lpBackBuffer);
    ReleaseObject(d3dappi.lpFrontBuffer);
    ReleaseObject(d3dappi.lpD3D);
    ReleaseObject(d3dappi.lpDD);

    if (PC.Mode) DebugPrintf("D3DRESTART : Switching to mode %dx%d.\n", PC.Mode->width, PC.Mode->height);
    CreateD3DApp(nullptr);

    // Only the kept pages come back: the others' buffers were freed with them.
    for (int i = 0; i < TPAGE_COUNT; ++i) {
        if (keptStatus[i] != D3DTEXTURE_STATUS_KEEP) continue;
        DebugPrintf("RestartD3D : Re-loading tpage %d.\n", i);
        // Format and buffer are put back before the status says loaded, so UpdateTPages finds a
        // complete page.
        d3dappi.TPageFormat[i] = keptFormat[i];
        TPage[i] = keptPixels[i];
        d3dappi.TPageStatus[i] = D3DTEXTURE_STATUS_LOADED;
    }
    // The order matters: D3DGenerateMaterials skips pages that are not ready and builds each
    // material from the page's texture handle, so the upload has to come first.
    UpdateTPages();
    D3DGenerateMaterials();
}
