// The display: drivers, display modes, surfaces (flip chain, z-buffers, textures), palettes and
// presenting. Shaped like the calls the game makes on the system's display layer: reference-counted
// objects, 32-bit result codes (0 success, the codes below on failure), enumeration through
// callbacks with a context pointer.
//
// A finished frame reaches the screen when the front buffer of a flip chain is flipped: the new
// front buffer is converted to 0x00RRGGBB (8-bit through the palette attached to the front buffer,
// 5-5-5 and 5-6-5 by their masks) and handed to plat::PresentFrame. Setting the entries of the front
// buffer's palette changes what the screen shows at once, without a flip.
//
// Only the main thread calls into the display. The objects behind these calls are in
// platform/devices/display_internal.h and .cpp.
#pragma once
#include <cstdint>

#include "platform/os/window.h"

namespace plat {

// --- Result codes ------------------------------------------------------------------------------
constexpr int32_t DD_OK = 0;
constexpr int32_t E_NOTIMPL = static_cast<int32_t>(0x80004001u);
constexpr int32_t E_NOINTERFACE = static_cast<int32_t>(0x80004002u);
constexpr int32_t E_POINTER = static_cast<int32_t>(0x80004003u);
constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u); // generic failure
constexpr int32_t E_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu);
constexpr int32_t E_INVALIDARG = static_cast<int32_t>(0x80070057u);           // bad parameter or state
constexpr int32_t DDERR_INVALIDMODE = static_cast<int32_t>(0x88760078u);      // mode not listed
constexpr int32_t DDERR_NOEXCLUSIVEMODE = static_cast<int32_t>(0x887600E1u);  // mode change needs exclusive
constexpr int32_t DDERR_OUTOFVIDEOMEMORY = static_cast<int32_t>(0x8876017Cu); // video memory asked for, full
constexpr int32_t DDERR_SURFACEBUSY = static_cast<int32_t>(0x887601AEu);      // already locked
constexpr int32_t DDERR_SURFACELOST = static_cast<int32_t>(0x887601C2u);      // memory gone: Restore it
constexpr int32_t DDERR_WASSTILLDRAWING = static_cast<int32_t>(0x8876021Cu);  // try again

// Enumeration callbacks return one of these.
constexpr int DDENUMRET_CANCEL = 0;
constexpr int DDENUMRET_OK = 1;

// --- Flags -------------------------------------------------------------------------------------
// Cooperative levels.
constexpr uint32_t DDSCL_NORMAL = 0x0008;
constexpr uint32_t DDSCL_EXCLUSIVE = 0x0010;
constexpr uint32_t DDSCL_FULLSCREEN = 0x0001;
constexpr uint32_t DDSCL_ALLOWMODEX = 0x0040;

// Which fields of a SurfaceDesc are valid.
constexpr uint32_t DDSD_CAPS = 0x0001;
constexpr uint32_t DDSD_HEIGHT = 0x0002;
constexpr uint32_t DDSD_WIDTH = 0x0004;
constexpr uint32_t DDSD_PITCH = 0x0008;
constexpr uint32_t DDSD_BACKBUFFERCOUNT = 0x0020;
constexpr uint32_t DDSD_ZBUFFERBITDEPTH = 0x0040;
constexpr uint32_t DDSD_LPSURFACE = 0x0800;
constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDSD_CKSRCBLT = 0x10000;

// Surface capabilities.
constexpr uint32_t DDSCAPS_BACKBUFFER = 0x00000004;
constexpr uint32_t DDSCAPS_COMPLEX = 0x00000008;
constexpr uint32_t DDSCAPS_FLIP = 0x00000010;
constexpr uint32_t DDSCAPS_FRONTBUFFER = 0x00000020;
constexpr uint32_t DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr uint32_t DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr uint32_t DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr uint32_t DDSCAPS_TEXTURE = 0x00001000;
constexpr uint32_t DDSCAPS_3DDEVICE = 0x00002000;
constexpr uint32_t DDSCAPS_VIDEOMEMORY = 0x00004000;
constexpr uint32_t DDSCAPS_ZBUFFER = 0x00020000;
constexpr uint32_t DDSCAPS_ALLOCONLOAD = 0x04000000;

// Pixel format flags.
constexpr uint32_t DDPF_ALPHAPIXELS = 0x0001;
constexpr uint32_t DDPF_PALETTEINDEXED4 = 0x0008;
constexpr uint32_t DDPF_PALETTEINDEXED8 = 0x0020;
constexpr uint32_t DDPF_RGB = 0x0040;
constexpr uint32_t DDPF_ZBUFFER = 0x0400;

// Palette capabilities.
constexpr uint32_t DDPCAPS_4BIT = 0x0001;
constexpr uint32_t DDPCAPS_8BIT = 0x0004;
constexpr uint32_t DDPCAPS_INITIALIZE = 0x0008;
constexpr uint32_t DDPCAPS_ALLOW256 = 0x0040;

// Palette entry flags as the game sets them (stored, no effect here).
constexpr uint8_t PC_RESERVED = 0x01;
constexpr uint8_t D3DPAL_READONLY = 0x40;

constexpr uint32_t DDFLIP_WAIT = 0x0001;
constexpr uint32_t DDCKEY_SRCBLT = 0x0008;

// Driver capabilities (DriverCaps::caps) and system-to-video blit capabilities (svbCaps).
constexpr uint32_t DDCAPS_3D = 0x00000001;
constexpr uint32_t DDCAPS_NOHARDWARE = 0x02000000;
constexpr uint32_t DDCAPS_CANBLTSYSMEM = 0x80000000;

// Z-buffer depths, as a mask of the depths a 3D device supports.
constexpr uint32_t DDBD_8 = 0x0800;
constexpr uint32_t DDBD_16 = 0x0400;
constexpr uint32_t DDBD_24 = 0x0200;
constexpr uint32_t DDBD_32 = 0x0100;

// --- Records -----------------------------------------------------------------------------------
struct Guid {
    uint8_t bytes[16] = {};
};
bool operator==(const Guid& a, const Guid& b);

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
};

// peFlags is stored and handed back; it changes nothing here.
struct PALETTEENTRY {
    uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
};

struct PixelFormat {
    uint32_t flags = 0;       // DDPF_*
    uint32_t rgbBitCount = 0; // bits per pixel (8 for palette-indexed 8, 4 for indexed 4), z depth for z
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
};

struct ColourKey {
    uint32_t low = 0, high = 0; // raw pixel values low..high are keyed
};

// A surface description: what the caller asks for at creation (fields tells which members are
// set), and what Lock, GetSurfaceDesc and the mode and format enumerations report.
struct SurfaceDesc {
    uint32_t fields = 0; // DDSD_*
    int32_t width = 0, height = 0;
    int32_t pitch = 0; // bytes from one row to the next
    int32_t backBufferCount = 0;
    uint32_t zBufferBitDepth = 0;
    void* pixels = nullptr; // from Lock: the first pixel of the locked rectangle
    ColourKey srcKey;
    PixelFormat format;
    uint32_t caps = 0; // DDSCAPS_*
};

struct DriverCaps {
    uint32_t caps = 0;                                    // DDCAPS_3D, DDCAPS_NOHARDWARE
    uint32_t svbCaps = 0, svbCKeyCaps = 0, svbFXCaps = 0; // system-to-video blits
    uint32_t videoMemoryTotal = 0, videoMemoryFree = 0;
};

// A 3D device as a driver lists it, and the handles the 3D side gives textures and materials.
constexpr uint32_t D3DDD_COLORMODEL = 0x0001;
constexpr uint32_t D3DDD_DEVCAPS = 0x0002;
constexpr uint32_t D3DDD_TRICAPS = 0x0010;
constexpr uint32_t D3DDD_DEVICEZBUFFERBITDEPTH = 0x0100;
constexpr uint32_t D3DCOLOR_RGB = 2;                     // colour model; 0 means no device
constexpr uint32_t D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x0400; // draws transformed-and-lit vertices
constexpr uint32_t D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x0040;
constexpr uint32_t D3DPTEXTURECAPS_PERSPECTIVE = 0x0001;
constexpr uint32_t D3DPTEXTURECAPS_TRANSPARENCY = 0x0020;

struct DeviceDesc {
    uint32_t fields = 0;           // D3DDD_*
    uint32_t colourModel = 0;      // D3DCOLOR_RGB, or 0
    uint32_t deviceCaps = 0;       // D3DDEVCAPS_*
    uint32_t textureCaps = 0;      // D3DPTEXTURECAPS_* of triangles
    uint32_t zBufferBitDepths = 0; // DDBD_* mask; 0: no z-buffer
};

using TextureHandle = uint32_t;
using MaterialHandle = uint32_t;

class Surface;
class Palette;
class Graphics3D;

// The common lifetime of every display and 3D object: the creator holds one reference; AddRef adds
// one; Release drops one and returns the count left, destroying the object at 0.
class RefCounted {
  public:
    uint32_t AddRef() { return ++refs_; }
    uint32_t Release();

  protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

  private:
    uint32_t refs_ = 1;
};

class Palette : public RefCounted {
  public:
    // Copies entries start..start+count-1 out of or into the palette (flags must be 0). Setting the
    // palette attached to the front buffer changes the screen at once.
    virtual int32_t GetEntries(uint32_t flags, uint32_t start, uint32_t count, PALETTEENTRY* entries) = 0;
    virtual int32_t SetEntries(uint32_t flags, uint32_t start, uint32_t count,
                               const PALETTEENTRY* entries) = 0;
    virtual uint32_t EntryCount() const = 0; // 256, or 16 for a DDPCAPS_4BIT palette
};

class Surface : public RefCounted {
  public:
    // Gives access to the pixels: desc->pixels, pitch, size and pixel format. rect null locks the
    // whole surface. Fails with DDERR_SURFACEBUSY while the surface is locked already,
    // DDERR_SURFACELOST while it is lost, DDERR_WASSTILLDRAWING when the display is busy (retry).
    // flags and event are accepted and unused.
    virtual int32_t Lock(const Rect* rect, SurfaceDesc* desc, uint32_t flags, void* event) = 0;
    virtual int32_t Unlock(void* pixels) = 0;

    // On the front buffer of a flip chain: the back buffer becomes the front buffer and is shown;
    // the old front buffer becomes the back buffer (it holds the frame before last). override may
    // be null or the back buffer. DDERR_SURFACELOST when the chain is lost, DDERR_SURFACEBUSY while
    // a buffer is locked.
    virtual int32_t Flip(Surface* override, uint32_t flags) = 0;

    // The back buffer of a flip chain (caps DDSCAPS_BACKBUFFER) or the z-buffer attached to this
    // surface (DDSCAPS_ZBUFFER), with one more reference. E_INVALIDARG when there is none.
    virtual int32_t GetAttachedSurface(uint32_t caps, Surface** out) = 0;
    // Attaches a z-buffer of the same size (the 3D device then tests and writes depth in it).
    virtual int32_t AddAttachedSurface(Surface* zbuffer) = 0;

    virtual int32_t GetSurfaceDesc(SurfaceDesc* desc) = 0;
    // The capabilities, including DDSCAPS_VIDEOMEMORY or DDSCAPS_SYSTEMMEMORY for where it landed.
    virtual int32_t GetCaps(uint32_t* caps) = 0;

    // Colour keys (DDCKEY_SRCBLT): texels with raw values low..high are keyed. key null removes it.
    virtual int32_t SetColorKey(uint32_t flags, const ColourKey* key) = 0;
    virtual int32_t GetColorKey(uint32_t flags, ColourKey* key) = 0;

    // Attaches a palette (null detaches); the surface holds a reference to it.
    virtual int32_t SetPalette(Palette* palette) = 0;
    virtual int32_t GetPalette(Palette** out) = 0;

    // DD_OK, or DDERR_SURFACELOST once the display took the surface's memory away. Restore gives
    // it back, cleared (the pixels are not kept); restoring the front buffer restores its chain.
    virtual int32_t IsLost() = 0;
    virtual int32_t Restore() = 0;

    // The 3D texture view of a texture surface (DDSCAPS_TEXTURE), with one more reference.
    virtual int32_t GetTexture(class Texture3D** out) = 0;
};

// One display driver opened: display modes, surfaces and palettes.
class Display : public RefCounted {
  public:
    virtual int32_t SetCooperativeLevel(WindowHandle window, uint32_t flags) = 0;
    // Mode changes need DDSCL_EXCLUSIVE; DDERR_INVALIDMODE for a mode the driver does not list.
    // A 16-bit mode is 5-6-5 or 5-5-5 as the driver reports it. refresh and flags are unused.
    virtual int32_t SetDisplayMode(int32_t width, int32_t height, int32_t bpp, int32_t refresh,
                                   uint32_t flags) = 0;
    virtual int32_t RestoreDisplayMode() = 0;
    // Calls callback once per listed mode (width, height, pitch, pixel format), in the driver's
    // order, until it returns DDENUMRET_CANCEL. flags and filter are unused.
    using ModeCallback = int (*)(const SurfaceDesc* mode, void* context);
    virtual int32_t EnumDisplayModes(uint32_t flags, const SurfaceDesc* filter, void* context,
                                     ModeCallback callback) = 0;
    virtual int32_t GetCaps(DriverCaps* hardware, DriverCaps* emulation) = 0;
    // Video memory in bytes for surfaces of the given caps (textures share the one pool).
    virtual int32_t GetAvailableVidMem(uint32_t caps, uint32_t* total, uint32_t* free) = 0;

    // Creates a surface from desc (DDSD_CAPS required):
    // - DDSCAPS_PRIMARYSURFACE: the screen at the current display mode; with DDSCAPS_FLIP |
    //   DDSCAPS_COMPLEX and backBufferCount 1 a two-buffer flip chain.
    // - DDSCAPS_ZBUFFER: width, height and zBufferBitDepth 16, 24 or 32.
    // - otherwise (textures, off-screen): width, height and optionally a pixel format (default: the
    //   display mode's).
    // DDSCAPS_VIDEOMEMORY fails with DDERR_OUTOFVIDEOMEMORY when the driver's memory is full;
    // DDSCAPS_SYSTEMMEMORY keeps it out of video memory; with neither it lands in video memory
    // when it fits. GetCaps tells which.
    virtual int32_t CreateSurface(const SurfaceDesc* desc, Surface** out) = 0;
    // A palette of 256 (DDPCAPS_8BIT) or 16 (DDPCAPS_4BIT) entries, initialised from entries when
    // given, else black.
    virtual int32_t CreatePalette(uint32_t caps, const PALETTEENTRY* entries, Palette** out) = 0;
    // Shows the system's own surface for a message box; nothing to do here.
    virtual int32_t FlipToGDISurface() = 0;
    // The 3D side of this driver (its devices may be none).
    virtual int32_t GetGraphics3D(Graphics3D** out) = 0;
};

// Calls callback once per display driver, the primary display driver first (guid null), until it
// returns DDENUMRET_CANCEL.
using DriverCallback = int (*)(const Guid* guid, const char* description, const char* name, void* context);
int32_t EnumerateDisplayDrivers(DriverCallback callback, void* context);

// Opens a display driver: guid null (or all zero) for the primary display driver.
int32_t CreateDisplay(const Guid* guid, Display** out);

// The system's starting 256-colour palette.
uint32_t GetSystemPaletteEntries(uint32_t start, uint32_t count, PALETTEENTRY* entries);

} // namespace plat
