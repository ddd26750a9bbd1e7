/*
 * Turns the RGB sources in TPage into Direct3D textures and takes them down again, driven by one
 * status byte a page in d3dappi.TPageStatus. UpdateTPages is the engine: the release, reset and
 * destroy calls mark pages and then run it, and it calls the load, handle and free steps by
 * status. An upload picks a device format, fills a system-memory surface from the RGB source and
 * loads that into the device's own surface. Outside the Direct3D render mode the same states run
 * without touching device objects. Dropped pixel buffers go to the spare lists, from which
 * CreateTPageBuffer takes them back.
 */
#include "core/tpages.h"

#include <cstdlib>
#include <cstring>

#include "core/debug.h"
#include "core/errors.h"
#include "core/framework_state.h"
#include "core/machine_state.h"
#include "core/screen_state.h"
#include "core/spare_buffers.h"
#include "core/surfaces.h"
#include "platform/calllog.h"
#include "platform/devices/device3d.h"

namespace {

// The distance between source rows is fixed at 768 bytes even for a narrower picture, so row y
// starts at y * 768 whatever TPageSize says.
constexpr int TPAGE_ROW_BYTES = 256 * 3;

// False as well when no device is chosen, which sends the textures to system memory.
bool OnHardwareDevice() {
    return PC.D3D && PC.D3D->IsHardware;
}

// Releases the page's device objects; the pixels stay.
void ReleasePageObjects(int i) {
    ReleaseObject(d3dappi.lpTexture[i]);
    ReleaseObject(d3dappi.lpTextureSurf[i]);
    ReleaseObject(d3dappi.lpTextureMat[i]);
    // The handles are cleared along with the objects, so that no page keeps the handle of a
    // texture that has been released.
    d3dappi.lpTextureMatHandle[i] = 0;
    d3dappi.TextureHandle[i] = 0;
}

// Frees the page's RGB source and forgets its software page.
void FreePagePixels(int i) {
    if (TPage[i]) {
        // After this the buffer is poisoned or freed, so the page has to forget its pointer at
        // once.
        SpareRGBPages.Keep(TPage[i]);
        TPage[i] = nullptr;
        DebugPrintf("MEM : Pixel buffer for tpage %d destroyed.\n", i);
    }
    if (i < SOFTTPAGE_COUNT && SoftTPages[i]) {
        // At 15 and 16 bits the page is its own allocation; at 8 bits it is a piece of the block.
        if (!TPageArea8) SpareSoftTPages.Keep(SoftTPages[i]);
        // For a piece of the 8-bit block only the pointer goes; the block itself stays allocated
        // behind the other pages.
        SoftTPages[i] = nullptr;
    }
}

// Number of zero bits below the mask's lowest set bit (0 for an empty mask).
int MaskShift(uint32_t mask) {
    // Without this test the loop below would never end, as a zero mask has no set bit to stop at.
    if (!mask) return 0;
    int shift = 0;
    // For the mask 0x07E0 five zero bits are shifted out, so the result is 5.
    while (!(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// One RGB channel of a texture format: a byte divided by scale lands in the mask's bits. An empty
// mask takes no bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t scale = 0;

    explicit Channel(uint32_t m) : mask(m), shift(MaskShift(m)) {
        // The channel's largest value sets the divisor. Mask 0xF800 gives shift 11 and top 31, so
        // scale is 255 / 31 = 8 and a byte of 255 packs to 31 << 11 = 0xF800. A six-bit channel
        // has top 63 and scale 4.
        const uint32_t top = m >> shift;
        scale = top ? 255u / top : 0u;
        if (top && !scale) scale = 1; // channels wider than a byte take the byte as it is
    }
    uint32_t Pack(uint8_t value) const {
        // A scale of zero stands for an empty mask; the return also keeps the division below from
        // dividing by zero.
        if (!scale) return 0;
        return ((value / scale) << shift) & mask;
    }
};

void SetSourceKey(plat::Surface* surface, uint32_t key) {
    // Low and high ends are equal, so the key is one single value. A failure is logged and the
    // surface stays in use without it.
    const plat::ColourKey ck{key, key};
    if (int32_t r = surface->SetColorKey(plat::DDCKEY_SRCBLT, &ck)) LogFailedCall("SetColorKey", r);
}

// Palettized page: colours in order of first appearance; when the palette is full a new colour
// overwrites the last entry.
bool FillPalettized(plat::Display* dd, plat::Surface* surface, const plat::SurfaceDesc& locked,
                    const uint8_t* src, int width, int height, bool fourBit) {
    // This is the number of indices a texel can hold; the colour table below has 256 entries in
    // both cases.
    const int size = fourBit ? 16 : 256;
    plat::PALETTEENTRY colours[256] = {};
    int used = 0;
    int keyIndex = -1;
    auto* dst = static_cast<uint8_t*>(locked.pixels);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = src + static_cast<size_t>(y) * TPAGE_ROW_BYTES;
        // The destination steps by the pitch the lock reported, which can be larger than the
        // picture's width.
        uint8_t* out = dst + static_cast<size_t>(y) * locked.pitch;
        for (int x = 0; x < width; ++x) {
            const uint8_t r = row[x * 3], g = row[x * 3 + 1], b = row[x * 3 + 2];
            int index = -1;
            // The search is linear over the colours found so far, so a page with many colours
            // costs up to 256 comparisons a texel.
            for (int k = 0; k < used; ++k)
                if (colours[k].peRed == r && colours[k].peGreen == g && colours[k].peBlue == b) {
                    index = k;
                    break;
                }
            if (index < 0) {
                // On a 16-entry page the seventeenth colour gets index 15 and replaces the colour
                // there, so texels already written with 15 change to the new colour too.
                index = used < size ? used++ : size - 1;
                colours[index] = {r, g, b, 0};
                if (keyIndex == index) keyIndex = -1; // the key's entry now holds another colour
            }
            // This comes after the test above, so a pure green that itself takes over the last
            // entry still becomes the key. The match is exact: 0, 254, 0 is an ordinary colour
            // here.
            if (r == 0 && g == 255 && b == 0) keyIndex = index;
            if (fourBit) {
                // Two texels share a byte, the even one in the low half and the odd one in the
                // high half: x = 5 goes to the high half of byte 2. Each write keeps the
                // neighbour's half.
                uint8_t& cell = out[x / 2];
                if (x & 1)
                    cell = static_cast<uint8_t>((cell & 0x0F) | (index << 4));
                else
                    cell = static_cast<uint8_t>((cell & 0xF0) | index);
            } else {
                out[x] = static_cast<uint8_t>(index);
            }
        }
    }
    // The pixels are finished here, and the surface is unlocked before the palette and key are set
    // on it.
    surface->Unlock(nullptr);
    for (int k = used; k < 256; ++k) colours[k] = {0, 0, 0, 0x80};
    plat::Palette* palette = nullptr;
    const uint32_t caps = plat::DDPCAPS_INITIALIZE |
                          (fourBit ? plat::DDPCAPS_4BIT : plat::DDPCAPS_8BIT | plat::DDPCAPS_ALLOW256);
    if (int32_t r = dd->CreatePalette(caps, colours, &palette)) {
        LogFailedCall("CreatePalette for texture", r);
    } else {
        if (int32_t set = surface->SetPalette(palette)) LogFailedCall("SetPalette for texture", set);
        // The local reference is dropped whether or not the palette could be attached.
        palette->Release();
    }
    // With no key texel the key is all ones and matches no index.
    const uint32_t key = keyIndex >= 0 ? static_cast<uint32_t>(keyIndex) : 0xFFFFFFFFu;
    SetSourceKey(surface, key);
    // Palette and key failures only reach the log, so the caller gets the surface in each case.
    return true;
}

// RGB page by the format's masks; pure green becomes the key.
bool FillRGB(plat::Surface* surface, const plat::SurfaceDesc& locked, const plat::PixelFormat& pf,
             const uint8_t* src, int width, int height) {
    const Channel red(pf.redMask), green(pf.greenMask), blue(pf.blueMask);
    uint32_t alphaBits = 0;
    if (pf.alphaMask) {
        const Channel alpha(pf.alphaMask);
        // Every texel gets the same alpha, half of the byte range: a four-bit mask of 0xF000 has
        // scale 17, and 128 / 17 = 7 gives 0x7000.
        alphaBits = alpha.Pack(128);
    }
    const uint32_t bits = pf.rgbBitCount;
    // The depth is checked before any texel is written, because the loop can store one, two or
    // four bytes but not three. The lock has to be undone here, as the caller merely releases the
    // surface.
    if (bits != 8 && bits != 16 && bits != 32) {
        surface->Unlock(nullptr);
        SetLastErrorText("Unknown pixel format (loadtex).");
        return false;
    }
    auto* dst = static_cast<uint8_t*>(locked.pixels);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = src + static_cast<size_t>(y) * TPAGE_ROW_BYTES;
        uint8_t* out = dst + static_cast<size_t>(y) * locked.pitch;
        for (int x = 0; x < width; ++x) {
            const uint32_t texel =
                red.Pack(row[x * 3]) | green.Pack(row[x * 3 + 1]) | blue.Pack(row[x * 3 + 2]) | alphaBits;
            if (bits == 8)
                out[x] = static_cast<uint8_t>(texel);
            else if (bits == 16)
                reinterpret_cast<uint16_t*>(out)[x] = static_cast<uint16_t>(texel);
            else
                reinterpret_cast<uint32_t*>(out)[x] = texel;
        }
    }
    surface->Unlock(nullptr);
    // The key is packed just as the texels are, so pure green matches it bit for bit. Near greens
    // that round to the same value match as well: with 5-6-5 masks, red 7, green 252, blue 7 also
    // packs to 0x07E0.
    SetSourceKey(surface, green.Pack(255) | alphaBits);
    return true;
}

// Marks every page in first..51 that has a state for destruction and runs the state machine.
void DestroyPagesFrom(int first) {
    // The caller must pass a first page of at least 0; 52 or more marks nothing. Pages marked to
    // be kept are overruled and destroyed too.
    for (int i = first; i < TPAGE_COUNT; ++i) {
        if (d3dappi.TPageStatus[i] == D3DTEXTURE_STATUS_NONE) continue;
        DebugPrintf("Texture %i -> D3DTEXTURE_STATUS_DESTROY\n", i);
        d3dappi.TPageStatus[i] = D3DTEXTURE_STATUS_DESTROY;
    }
    UpdateTPages();
}

} // namespace

bool CreateTPageBuffer(int i) {
    if (i < 0 || i >= TPAGE_COUNT) return false;
    // A buffer from the spare list comes back zeroed, so a new page starts out black.
    if (!TPage[i]) TPage[i] = SpareRGBPages.Take();
    return TPage[i] != nullptr;
}

// Frees the pages' buffers and the spare ones, but leaves status bytes, device objects and
// software pages as they are. A page still marked as loaded would then fail its next upload for
// want of pixels.
void FreeTPageBuffers() {
    plat::LogCall("FreeTPageBuffers");
    for (uint8_t*& page : TPage) {
        std::free(page);
        page = nullptr;
    }
    SpareRGBPages.FreeAll();
}

int UpdateTPages() {
    const bool d3d = RenderMode == RENDER_D3D;
    // The passes end because no step leads back to a load state. A loaded page becomes GETHANDLE
    // in the first pass and READY in the second; if its handle fails, it becomes DESTROY and a
    // third pass brings it to NONE.
    bool again = true;
    while (again) {
        again = false;
        for (int i = 0; i < TPAGE_COUNT; ++i) {
            uint8_t& status = d3dappi.TPageStatus[i];
            switch (status) {
            case D3DTEXTURE_STATUS_LOADED:
            case D3DTEXTURE_STATUS_SYSMEM: {
                again = true;
                // Other render modes have no device texture to make, so the page passes straight
                // on.
                if (!d3d) {
                    status = D3DTEXTURE_STATUS_GETHANDLE;
                    break;
                }
                bool inVideoMemory = false;
                if (!LoadTPageTexture(i, &inVideoMemory)) {
                    // The status still holds the request at this point and decides how loud the
                    // failure is: a box for a system-memory page, a debug line for the other kind.
                    // It must be read before it is overwritten below.
                    if (status == D3DTEXTURE_STATUS_SYSMEM)
                        ErrorBox("D3DTEXTURE_STATUS_LOADED failed, tpage %d \n", i);
                    else
                        DebugPrintf("D3DTEXTURE_STATUS_LOADED failed, tpage %d \n", i);
                    status = D3DTEXTURE_STATUS_DESTROY;
                } else if (status == D3DTEXTURE_STATUS_LOADED && !inVideoMemory && OnHardwareDevice()) {
                    DebugPrintf("ERROR : TPage %d failed to load into hardware video ram, destroying...\n",
                                i);
                    status = D3DTEXTURE_STATUS_DESTROY;
                } else {
                    status = D3DTEXTURE_STATUS_GETHANDLE;
                }
                break;
            }
            case D3DTEXTURE_STATUS_GETHANDLE:
                if (!d3d) {
                    status = D3DTEXTURE_STATUS_READY;
                } else if (GetTPageHandle(i)) {
                    DebugPrintf("D3DTEXTURE_STATUS_GETHANDLE succeded, tpage %d \n", i);
                    status = D3DTEXTURE_STATUS_READY;
                } else {
                    DebugPrintf("D3DTEXTURE_STATUS_GETHANDLE failed, tpage %d \n", i);
                    status = D3DTEXTURE_STATUS_DESTROY;
                    again = true;
                }
                break;
            case D3DTEXTURE_STATUS_KEEP:
                // The RGB source and the software page survive this. With the status back at NONE,
                // later destroy runs pass the page over, so its pixels stay until it is given a
                // new status or FreeTPageBuffers runs.
                if (d3d) ReleasePageObjects(i);
                status = D3DTEXTURE_STATUS_NONE;
                break;
            case D3DTEXTURE_STATUS_DESTROY:
                // Destruction takes the pixels as well as the texture, so a page that failed to
                // load needs its source filled again before another try.
                FreePagePixels(i);
                if (d3d) ReleasePageObjects(i);
                status = D3DTEXTURE_STATUS_NONE;
                break;
            default:
                break;
            }
        }
    }
    // This runs on every call, even when no page changed state, and its result is not passed on.
    if (d3d) CheckForLostSurfaces();
    return 1;
}

int LoadTPageTexture(int i, bool* inVideoMemory) {
    *inVideoMemory = false;
    // Objects from an earlier load go first, so that loading a page again does not leak them.
    ReleaseObject(d3dappi.lpTextureSurf[i]);
    ReleaseObject(d3dappi.lpTexture[i]);
    const TextureFormatRecord* format = ChooseTPageFormat(i);
    if (!format || !d3dappi.lpDD) return 0;
    plat::Surface* src = FillTextureSurface(d3dappi.lpDD, i, &format->ddsd, plat::DDSCAPS_SYSTEMMEMORY);
    if (!src) return 0;
    plat::Texture3D* srcTexture = nullptr;
    if (int32_t r = src->GetTexture(&srcTexture))
        LogFailedCall("src->QueryInterface(IID_IDirect3DTexture2)", r);

    plat::SurfaceDesc desc;
    D3DAppIGetSurfDesc(&desc, src);
    // Size and pixel format are taken over from the filled source, so both surfaces agree; fields
    // and caps are then replaced for the destination.
    desc.fields = plat::DDSD_CAPS | plat::DDSD_HEIGHT | plat::DDSD_WIDTH | plat::DDSD_PIXELFORMAT;
    desc.caps = plat::DDSCAPS_TEXTURE | plat::DDSCAPS_ALLOCONLOAD;
    if (!OnHardwareDevice() || d3dappi.TPageStatus[i] == D3DTEXTURE_STATUS_SYSMEM)
        desc.caps |= plat::DDSCAPS_SYSTEMMEMORY;
    bool ok = true;
    if (int32_t r = D3DAppICreateSurface(&desc, &d3dappi.lpTextureSurf[i])) {
        LogFailedCall("CreateSurface for texture", r);
        d3dappi.lpTextureSurf[i] = nullptr;
        ok = false;
    }
    if (ok && format->bPalettized) {
        // The palette is created without colours, unlike the source's, and is attached before the
        // load below.
        plat::Palette* palette = nullptr;
        const uint32_t caps =
            format->IndexBPP == 4 ? plat::DDPCAPS_4BIT : plat::DDPCAPS_8BIT | plat::DDPCAPS_ALLOW256;
        if (int32_t r = d3dappi.lpDD->CreatePalette(caps, nullptr, &palette)) {
            LogFailedCall("CreatePalette for texture", r);
        } else {
            if (int32_t set = d3dappi.lpTextureSurf[i]->SetPalette(palette)) LogFailedCall("SetPalette", set);
            palette->Release();
        }
    }
    if (ok) {
        if (int32_t r = d3dappi.lpTextureSurf[i]->GetTexture(&d3dappi.lpTexture[i])) {
            LogFailedCall("lpTextureSurf->QueryInterface(IID_IDirect3DTexture2)", r);
            d3dappi.lpTexture[i] = nullptr;
            ok = false;
        }
    }
    if (ok && srcTexture) {
        // A failed copy is logged but does not fail the call: a result of 1 means that the surface
        // and its texture object exist.
        if (int32_t r = d3dappi.lpTexture[i]->Load(srcTexture)) LogFailedCall("Load texture", r);
    }
    // The source surface was just a carrier for the upload and goes in both the good and the bad
    // case.
    ReleaseObject(srcTexture);
    ReleaseObject(src);
    if (!ok) {
        ReleaseObject(d3dappi.lpTexture[i]);
        ReleaseObject(d3dappi.lpTextureSurf[i]);
        return 0;
    }
    // The destination was created with ALLOCONLOAD, so where its memory lies is settled by the
    // load; the caps must be read after it.
    uint32_t caps = 0;
    d3dappi.lpTextureSurf[i]->GetCaps(&caps);
    *inVideoMemory = (caps & plat::DDSCAPS_VIDEOMEMORY) != 0;
    return 1;
}

const TextureFormatRecord* ChooseTPageFormat(int i) {
    if (!PC.D3D) return nullptr;
    const D3DDeviceRecord& dev = *PC.D3D;
    // The device's own count is capped, so that the searches stay within TEXTUREFORMAT_COUNT
    // entries.
    const int count = dev.FormatCount < TEXTUREFORMAT_COUNT ? dev.FormatCount : TEXTUREFORMAT_COUNT;
    if (d3dappi.TPageFormat[i] == TPAGEFORMAT_PALETTIZED8) {
        for (int k = 0; k < count; ++k)
            if (dev.Formats[k].IndexBPP == 8) return &dev.Formats[k];
        if (count <= 0) return nullptr;
        DebugPrintf("FAILURE to map tpage %d as a 8 bit palettized surface - default surface used instead.\n",
                    i);
        // A palettized request takes the device's first format, whatever that is, when no 8-bit
        // one exists. A 16-bit request has no such fallback and ends in null.
        return &dev.Formats[0];
    }
    if (d3dappi.TPageFormat[i] == TPAGEFORMAT_RGB16) {
        for (int k = 0; k < count; ++k)
            if (dev.Formats[k].RGBBPP == 16 && !dev.Formats[k].bAlphaPixels) return &dev.Formats[k];
    }
    // Null makes the load fail, and UpdateTPages then destroys the page. A page without a format
    // request ends here too.
    return nullptr;
}

// The caller owns the returned surface and must release it.
plat::Surface* FillTextureSurface(plat::Display* dd, int i, const plat::SurfaceDesc* format, uint32_t caps) {
    if (!TPage[i]) return nullptr;
    // The source holds 256 x 256 texels whatever the recorded size says.
    const int width = TPageSize[i].width > 0 && TPageSize[i].width <= 256 ? TPageSize[i].width : 256;
    const int height = TPageSize[i].height > 0 && TPageSize[i].height <= 256 ? TPageSize[i].height : 256;
    plat::SurfaceDesc desc;
    desc.fields = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT | plat::DDSD_PIXELFORMAT;
    desc.width = width;
    desc.height = height;
    desc.format = format->format;
    desc.caps = caps | plat::DDSCAPS_TEXTURE;
    plat::Surface* surface = nullptr;
    if (int32_t r = CreateSurface3(dd, &desc, &surface, nullptr)) {
        LogFailedCall("CreateSurface for texture source", r);
        return nullptr;
    }
    plat::SurfaceDesc locked;
    if (int32_t r = surface->Lock(nullptr, &locked, 0, nullptr)) {
        LogFailedCall("Lock texture source", r);
        surface->Release();
        return nullptr;
    }
    const plat::PixelFormat& pf = format->format;
    // Both fill functions unlock the surface on all their paths, so after them it is only released
    // on failure, not unlocked again.
    bool ok;
    if (pf.flags & (plat::DDPF_PALETTEINDEXED8 | plat::DDPF_PALETTEINDEXED4))
        ok = FillPalettized(dd, surface, locked, TPage[i], width, height,
                            !(pf.flags & plat::DDPF_PALETTEINDEXED8));
    else
        ok = FillRGB(surface, locked, pf, TPage[i], width, height);
    if (!ok) {
        surface->Release();
        return nullptr;
    }
    return surface;
}

int GetTPageHandle(int i) {
    // The handle is asked of the current device, so both the texture and the device must exist. A
    // result of 0 makes UpdateTPages destroy the page.
    if (!d3dappi.lpTexture[i] || !d3dappi.lpD3DDevice) return 0;
    if (int32_t r = d3dappi.lpTexture[i]->GetHandle(d3dappi.lpD3DDevice, &d3dappi.TextureHandle[i])) {
        LogFailedCall("lpTexture->GetHandle", r);
        return 0;
    }
    return 1;
}

void ReleaseTPageTextures() {
    plat::LogCall("ReleaseTPageTextures");
    // Pages to be kept must carry their status before this call, since the run below turns KEEP
    // into NONE.
    if (RenderMode != RENDER_D3D) return;
    for (uint8_t& status : d3dappi.TPageStatus)
        if (status != D3DTEXTURE_STATUS_NONE && status != D3DTEXTURE_STATUS_KEEP)
            status = D3DTEXTURE_STATUS_DESTROY;
    UpdateTPages();
}

void ResetTPages() {
    plat::LogCall("ResetTPages");
    for (uint8_t& status : d3dappi.TPageStatus)
        if (status != D3DTEXTURE_STATUS_NONE) status = D3DTEXTURE_STATUS_DESTROY;
    // The states must run before the tables are cleared, because the status bytes tell which pages
    // still have something to free.
    UpdateTPages();
    std::memset(d3dappi.TPageStatus, 0, sizeof d3dappi.TPageStatus);
    std::memset(d3dappi.TPageFormat, 0, sizeof d3dappi.TPageFormat);
    // A size of zero makes FillTextureSurface use the full 256 by 256.
    std::memset(TPageSize, 0, sizeof TPageSize);
}

// Unlike ResetTPages this leaves the format requests and sizes in place.
void DestroyAllTPages() {
    DestroyPagesFrom(0);
}

void DestroyLevelTPages() {
    // The role comes from the course set-up; only pages of the table are destroyed.
    int first = TPageRoles[TPAGEROLE_BACKDROP];
    // A negative role destroys every page that has a state, and one above 52 destroys none.
    if (first < 0) first = 0;
    if (first > TPAGE_COUNT) first = TPAGE_COUNT;
    DestroyPagesFrom(first);
}

void D3D_HackTPageBrightness(uint8_t* pixels, int x, int y, int w, int h) {
    if (!pixels) return;
    for (int row = y; row < y + h; ++row) {
        // The rectangle may hang over the page's edges; the parts outside are skipped, not
        // wrapped.
        if (row < 0 || row >= 256) continue;
        for (int col = x; col < x + w; ++col) {
            if (col < 0 || col >= 256) continue;
            uint8_t* t = pixels + static_cast<size_t>(row) * TPAGE_ROW_BYTES + col * 3;
            // The tolerance follows five-bit rounding with a divisor of 8: 7 / 8 is 0 and 248 / 8
            // is 31, so these texels pack to the key on such a format and must keep their value.
            if (t[0] <= 7 && t[1] >= 248 && t[2] <= 7) continue; // the key colour
            for (int c = 0; c < 3; ++c) {
                // Half as bright again, multiplied before dividing to keep precision: 100 becomes
                // 150, and 200 becomes 300, held at 255.
                const int v = t[c] * 6 / 4;
                t[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
            }
            // Brightening must not create the key: 0, 180, 0 would rise to 0, 255, 0 and turn
            // transparent. At 247 the green packs to 30 in five bits, one below the key's 31.
            if (t[0] == 0 && t[1] > 247 && t[2] == 0) t[1] = 247;
        }
    }
}
