/*
 * Fills the machine record PC by nested enumeration, then picks what the run starts with.
 * ExamineMachine opens a hidden window and enumerates the display drivers; the driver callback
 * fills a slot of PC.ddinfo and, from inside, enumerates that driver's modes and 3D devices into
 * the same slot, handed on as the context pointer. ChooseDrivers needs the finished tables, so it
 * runs last. Its choice is kept as pointers into PC itself, so reordering or refilling a table
 * afterwards changes what they point at. The texture format callback works apart from this, adding
 * to a single device record.
 */
#include "core/machine.h"

#include <algorithm>
#include <cstring>

#include "core/app_state.h"
#include "core/debug.h"
#include "core/errors.h"
#include "core/screen_state.h"
#include "platform/calllog.h"

namespace {

// Copies a driver or device name, cut to its buffer.
void CopyName(char (&out)[DEVICENAME_SIZE], const char* name) {
    std::strncpy(out, name ? name : "", DEVICENAME_SIZE - 1);
    // strncpy writes no terminator when the name has 63 characters or more, so the last byte is
    // set by hand.
    out[DEVICENAME_SIZE - 1] = '\0';
}

// A driver that can't be examined is left out: its record is cleared and not counted.
int SkipDriver(DDDriverRecord& dd) {
    // The release has to come before the clearing, which would lose the pointer. DDCount is not
    // raised, so the next driver reuses this slot, and returning OK keeps the enumeration going.
    ReleaseObject(dd.DDDevice);
    dd = {};
    return plat::DDENUMRET_OK;
}

bool IsMode(const DisplayModeRecord& m, int32_t width, int32_t height, int32_t bpp) {
    return m.width == width && m.height == height && m.bpp == bpp;
}

void ChooseDrivers() {
    DebugPrintf("BEGIN SELECT DRIVERS\n");
    PC.DD = &PC.ddinfo[0];
    PC.ddinfo[0].IsDefault = 1;
    // There is no break, so the last fitting secondary driver wins; record 0 stays when none fits.
    for (int i = 1; i < PC.DDCount; ++i) {
        DDDriverRecord& dd = PC.ddinfo[i];
        if (dd.Valid && dd.IsHardware && dd.Has3D) PC.DD = &dd;
    }
    DebugPrintf("DIRECT DRAW DRIVER : %s\n", PC.DD->Name);

    PC.NativeSoftware = 0;
    // Among the devices the first hardware one wins. ExamineMachine has cleared PC beforehand, so
    // a null PC.D3D after this loop means that none was found.
    for (int i = 0; i < PC.DD->DeviceCount; ++i) {
        if (PC.DD->Devices[i].IsHardware) {
            PC.D3D = &PC.DD->Devices[i];
            PC.Fullscreen = 1;
            DebugPrintf("D3D DEVICE : %s\n", PC.D3D->Name);
            break;
        }
    }
    if (!PC.D3D) {
        PC.DD = &PC.ddinfo[0];
        PC.Fullscreen = 1;
        PC.NativeSoftware = 1;
        DebugPrintf("D3D DEVICE : none, software renderer\n");
    }

    // The last mode equal to the wanted one wins; with none the lowest sorted mode stays.
    PC.Mode = &PC.DD->Modes[0];
    // A driver listing 320x200x8 and 640x480x8 has no 16-bit match, so 320x200x8, first in the
    // sorted table, stays chosen.
    const int32_t width = PC.NativeSoftware ? 320 : 640, height = PC.NativeSoftware ? 240 : 480;
    for (int i = 0; i < PC.DD->ModeCount; ++i)
        if (IsMode(PC.DD->Modes[i], width, height, 16)) PC.Mode = &PC.DD->Modes[i];
    DebugPrintf("DISPLAY MODE : %dx%dx%d\n", PC.Mode->width, PC.Mode->height, PC.Mode->bpp);

    RenderMode = PC.NativeSoftware ? RENDER_SOFT : RENDER_D3D;
    DebugPrintf("END SELECT DRIVERS\n");
}

} // namespace

// Depth decides before size, so 640x480x8 sorts ahead of 320x200x16. Equal modes must give 0:
// std::sort needs a strict order, which the caller builds by testing for a negative result.
int CompareDisplayModes(const DisplayModeRecord& a, const DisplayModeRecord& b) {
    if (a.bpp != b.bpp) return a.bpp < b.bpp ? -1 : 1;
    if (a.width != b.width) return a.width < b.width ? -1 : 1;
    if (a.height != b.height) return a.height < b.height ? -1 : 1;
    return 0;
}

int MaskBitCount(uint32_t mask) {
    // Without this test the first loop would never end, as shifting zero never brings up a set
    // bit. For 0x07E0 that loop shifts five times to 0x3F and the second counts 6.
    if (mask == 0) return 0;
    while (!(mask & 1)) mask >>= 1;
    int bits = 0;
    while (mask & 1) mask >>= 1, ++bits;
    return bits;
}

intptr_t ExamineProc(plat::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Destroying the examination window posts the quit message that ends the message loop in
    // ExamineMachine.
    if (message == plat::MSG_DESTROY) {
        hWndMain = nullptr;
        plat::PostQuitMessage(0);
    }
    return plat::DefWindowProc(window, message, wParam, lParam);
}

int ExamineMachine() {
    plat::LogCall("ExamineMachine");
    DebugPrintf("BEGIN EXAMINE MACHINE\n");
    PC = {};
    if (!plat::RegisterWindowClass("Examining Machine", ExamineProc)) return 0;
    // Never shown: it only gives the examination a window to set cooperative levels on.
    hWndMain = plat::CreateHiddenWindow("Examining Machine", "Examining Machine");

    PC.DDCount = 0;
    if (int32_t r = plat::EnumerateDisplayDrivers(ExamineDDEnumCallback, nullptr))
        LogFailedCall("DirectDrawEnumerate", r);
    ChooseDrivers();

    // The loop below must run after this: it takes the quit message off the queue, where it could
    // otherwise end a later message loop.
    plat::DestroyGameWindow(hWndMain);
    plat::WindowMessage msg;
    while (plat::GetMessage(&msg) > 0) plat::DispatchMessage(&msg);
    DebugPrintf("END EXAMINE MACHINE\n");
    return 1;
}

int ExamineDDEnumCallback(const plat::Guid* guid, const char* description, const char* name, void*) {
    if (PC.DDCount >= DDDRIVER_COUNT) return plat::DDENUMRET_CANCEL;
    DDDriverRecord& dd = PC.ddinfo[PC.DDCount];
    dd = {};
    if (int32_t r = plat::CreateDisplay(guid, &dd.DDDevice)) {
        LogFailedCall("DirectDrawCreate", r);
        return SkipDriver(dd);
    }
    const uint32_t exclusive = plat::DDSCL_EXCLUSIVE | plat::DDSCL_FULLSCREEN | plat::DDSCL_ALLOWMODEX;
    // A failure here is only logged and the examination goes on, whereas without the caps below
    // the driver is dropped.
    if (int32_t r = dd.DDDevice->SetCooperativeLevel(hWndMain, exclusive))
        LogFailedCall("SetCooperativeLevel", r);
    if (int32_t r = dd.DDDevice->GetCaps(&dd.Caps, nullptr)) {
        LogFailedCall("GetCaps", r);
        return SkipDriver(dd);
    }
    if (int32_t r =
            dd.DDDevice->GetAvailableVidMem(plat::DDSCAPS_TEXTURE, &dd.TexVidMemTotal, &dd.TexVidMemFree))
        LogFailedCall("GetAvailableVidMem", r);
    // The memory limits apply only to drivers with a guid, so the primary one is kept however
    // little it reports. With 2000000 bytes free a secondary driver is dropped; with 3000000 it
    // stays, marked low.
    if (guid) {
        if (dd.TexVidMemFree < MIN_TEXTURE_MEMORY) {
            DebugPrintf("DIRECT DRAW DEVICE : Device %s,%s reports less than %d texture memory free - "
                        "skipping.\n\n",
                        name ? name : "", description ? description : "", MIN_TEXTURE_MEMORY);
            return SkipDriver(dd);
        }
        dd.LowVideoMemory = dd.TexVidMemFree < LOW_TEXTURE_MEMORY;
    }

    dd.Valid = 1;
    dd.IsHardware = !(dd.Caps.caps & plat::DDCAPS_NOHARDWARE);
    dd.Has3D = (dd.Caps.caps & plat::DDCAPS_3D) != 0;
    dd.SysVidDMA = (dd.Caps.svbCaps & plat::DDCAPS_CANBLTSYSMEM) != 0;
    if (dd.SysVidDMA) {
        dd.SVBCaps = dd.Caps.svbCaps;
        dd.SVBCKeyCaps = dd.Caps.svbCKeyCaps;
        dd.SVBFXCaps = dd.Caps.svbFXCaps;
    }
    CopyName(dd.Name, name);
    CopyName(dd.Description, description);
    // This must follow the caps test above, because a null guid overrides the IsHardware value set
    // there.
    if (guid)
        dd.Guid = *guid;
    else
        dd.IsHardware = 0; // the primary display driver
    DebugPrintf("DIRECT DRAW DEVICE : %s, %s, %u of %u bytes texture memory free\n", dd.Name, dd.Description,
                dd.TexVidMemFree, dd.TexVidMemTotal);

    if (int32_t r = dd.DDDevice->EnumDisplayModes(0, nullptr, &dd, ExamineDDModesEnumCallback))
        LogFailedCall("EnumDisplayModes", r);
    // ChooseDrivers falls back on Modes[0] as the lowest mode, which holds only once the table is
    // sorted.
    std::sort(dd.Modes, dd.Modes + dd.ModeCount, [](const DisplayModeRecord& a, const DisplayModeRecord& b) {
        return CompareDisplayModes(a, b) < 0;
    });

    // Without the 3D side the driver still counts, with no devices.
    if (int32_t r = dd.DDDevice->GetGraphics3D(&dd.D3DDevice))
        LogFailedCall("QueryInterface IDirect3D2", r);
    else if (int32_t enumResult = dd.D3DDevice->EnumDevices(ExamineD3DEnumCallback, &dd))
        LogFailedCall("EnumDevices", enumResult);

    // Counting comes last, so a driver skipped earlier never shows in the table. The objects are
    // then released and only their descriptions stay.
    PC.DDCount += 1;
    ReleaseObject(dd.DDDevice);
    ReleaseObject(dd.D3DDevice);
    return plat::DDENUMRET_OK;
}

int ExamineDDModesEnumCallback(const plat::SurfaceDesc* mode, void* driver) {
    auto* dd = static_cast<DDDriverRecord*>(driver);
    if (dd->ModeCount >= DISPLAYMODE_COUNT) return plat::DDENUMRET_CANCEL;
    DisplayModeRecord& m = dd->Modes[dd->ModeCount++];
    m.width = mode->width;
    m.height = mode->height;
    m.bpp = static_cast<int32_t>(mode->format.rgbBitCount);
    DebugPrintf("MODE : %dx%dx%d\n", m.width, m.height, m.bpp);
    // The 128th mode goes to index 127 and stops the enumeration at once; the test at the top
    // protects the table if the callback is entered again.
    return dd->ModeCount >= DISPLAYMODE_COUNT ? plat::DDENUMRET_CANCEL : plat::DDENUMRET_OK;
}

int ExamineD3DEnumCallback(const plat::Guid* guid, const char* description, const char* name,
                           const plat::DeviceDesc* hardware, const plat::DeviceDesc* emulation,
                           void* driver) {
    auto* dd = static_cast<DDDriverRecord*>(driver);
    if (dd->DeviceCount >= D3DDEVICE_COUNT) return plat::D3DENUMRET_CANCEL;
    D3DDeviceRecord& d = dd->Devices[dd->DeviceCount];
    d = {};
    const bool hasHardware = hardware->colourModel != 0;
    d.IsHardware = hasHardware;
    CopyName(d.Name, name);
    CopyName(d.Description, description);
    // Only a device that reports its capabilities and lacks this one loses IsHardware. It is still
    // recorded, but ChooseDrivers passes over it.
    if ((hardware->fields & plat::D3DDD_DEVCAPS) &&
        !(hardware->deviceCaps & plat::D3DDEVCAPS_DRAWPRIMTLVERTEX)) {
        DebugPrintf("D3D : Device >>>%s<<< has no hardware primitive rendering.\n", d.Name);
        d.IsHardware = 0;
    }
    if (guid) d.Guid = *guid;
    // This tests hasHardware and not d.IsHardware, so a device demoted above keeps its hardware
    // description. The two flags below are read from whichever description was copied.
    d.Desc = hasHardware ? *hardware : *emulation;
    d.TextureFlag = (d.Desc.textureCaps & plat::D3DPTEXTURECAPS_PERSPECTIVE) != 0;
    d.ZBufferFlag = d.Desc.zBufferBitDepths != 0;
    d.Valid = 1;
    dd->DeviceCount += 1;
    DebugPrintf("D3D DEVICE : %s, %s, hardware %d\n", d.Name, d.Description, d.IsHardware);
    return plat::D3DENUMRET_OK;
}

int CreateD3DEnumTextureFormatsCallback(const plat::SurfaceDesc* format, void* device) {
    auto* d = static_cast<D3DDeviceRecord*>(device);
    if (d->FormatCount >= TEXTUREFORMAT_COUNT) return plat::D3DENUMRET_CANCEL;
    TextureFormatRecord& f = d->Formats[d->FormatCount];
    f = {};
    f.ddsd = *format;
    const plat::PixelFormat& pf = format->format;
    // The colour widths of a palettized format stay 0 from the clearing above.
    if (pf.flags & (plat::DDPF_PALETTEINDEXED8 | plat::DDPF_PALETTEINDEXED4)) {
        f.bPalettized = 1;
        f.IndexBPP = (pf.flags & plat::DDPF_PALETTEINDEXED8) ? 8 : 4;
    } else {
        f.RGBBPP = static_cast<int16_t>(pf.rgbBitCount);
        f.bAlphaPixels = (pf.flags & plat::DDPF_ALPHAPIXELS) != 0;
        // The widths come from the masks: 0x7C00, 0x03E0 and 0x001F each give 5.
        f.RedBPP = static_cast<int16_t>(MaskBitCount(pf.redMask));
        f.GreenBPP = static_cast<int16_t>(MaskBitCount(pf.greenMask));
        f.BlueBPP = static_cast<int16_t>(MaskBitCount(pf.blueMask));
        // The alpha mask counts only when the format's flags declare alpha pixels.
        f.AlphaBPP = f.bAlphaPixels ? static_cast<int16_t>(MaskBitCount(pf.alphaMask)) : 0;
    }
    DebugPrintf("TEXTURE FORMAT : palettized %d (%d), RGB %d (%d%d%d%d)\n", f.bPalettized, f.IndexBPP,
                f.RGBBPP, f.RedBPP, f.GreenBPP, f.BlueBPP, f.AlphaBPP);
    d->FormatCount += 1;
    return plat::D3DENUMRET_OK;
}
