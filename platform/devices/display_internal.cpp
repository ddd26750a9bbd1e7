/*
 * Keeps display modes, surfaces and palettes in ordinary memory and turns the front buffer into
 * 32-bit pixels for the window. The code works on one shared DisplaySystem, which Machine() fills
 * with a driver description on first use. DisplayImpl creates the objects; pixels then change
 * through Lock and Unlock or through the 3D hooks, and Flip swaps the two buffers' memory,
 * converts the front and presents it. Surface and palette versions rise with changes, and Image()
 * compares them to tell whether its cached texels still hold. Queued 3D work has to land before
 * surface memory is touched, hence the FinishTriangles and CheckSceneLanded calls.
 */
#include "platform/devices/display_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/os/backend.h"
#include "platform/run_config.h"

namespace plat {

bool operator==(const Guid& a, const Guid& b) {
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

// The count is copied to a local first, because refs_ no longer exists once the object has deleted
// itself. The virtual destructor makes the delete reach the derived class.
uint32_t RefCounted::Release() {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

// --- The machine ---------------------------------------------------------------------------------

std::vector<PixelFormat> DefaultTextureFormats() {
    // The indexed format has no masks, since its colours come from a palette. The last two carry
    // alpha: one bit at 0x8000, and four bits at 0xF000.
    std::vector<PixelFormat> f(5);
    f[0] = {DDPF_PALETTEINDEXED8 | DDPF_RGB, 8, 0, 0, 0, 0};
    f[1] = {DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0};
    f[2] = {DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0};
    f[3] = {DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
    f[4] = {DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
    return f;
}

Device3DConfig DefaultDevice3D() {
    Device3DConfig d;
    for (int i = 0; i < 16; ++i) d.guid.bytes[i] = static_cast<uint8_t>(0xD0 + i);
    d.name = "Software TL rasteriser";
    d.description = "Transformed and lit triangles, perspective-correct textures, z-buffer";
    d.hardware.fields = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_TRICAPS | D3DDD_DEVICEZBUFFERBITDEPTH;
    d.hardware.colourModel = D3DCOLOR_RGB;
    d.hardware.deviceCaps = D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY;
    d.hardware.textureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_TRANSPARENCY;
    // The device lists 16-bit depth only, although CreateSurface also makes 24- and 32-bit
    // z-buffers.
    d.hardware.zBufferBitDepths = DDBD_16;
    d.textureFormats = DefaultTextureFormats();
    return d;
}

DisplayMachineConfig DefaultDisplayMachine(bool with3D) {
    DisplayMachineConfig m;
    DisplayDriverConfig d;
    d.primary = true;
    d.name = "display";
    d.description = "Primary Display Driver";
    d.caps.caps = with3D ? DDCAPS_3D : 0;
    // 16u << 20 is 16777216 bytes. NewSurface charges surfaces against this figure.
    d.caps.videoMemoryTotal = 16u << 20;
    // Listed as a display would report them, not sorted.
    const int32_t sizes[][2] = {{640, 480}, {320, 200}, {320, 240}, {400, 300},
                                {512, 384}, {640, 400}, {800, 600}, {1024, 768}};
    // Depth is the outer loop, so the eight 16-bit modes come before the eight 8-bit ones, and
    // EnumDisplayModes reports them in that order.
    for (int bpp : {16, 8})
        for (auto& s : sizes) d.modes.push_back({s[0], s[1], bpp});
    if (with3D) d.devices.push_back(DefaultDevice3D());
    m.drivers.push_back(d);
    return m;
}

namespace detail {

DisplaySystem& System() {
    static DisplaySystem system; // platform bookkeeping, not game state
    return system;
}

// The description is fetched once and kept, so a backend or configuration that changes after the
// first call has no effect. A host's own description takes the place of the default one. The run
// configuration can turn 5-5-5 modes on but does not turn them off when the host asked for them.
const DisplayMachineConfig& Machine() {
    DisplaySystem& s = System();
    if (!s.configured) {
        DisplayHost* host = HasBackend() ? CurrentBackend().Display() : nullptr;
        if (host) {
            s.machine = host->DescribeDisplayMachine();
        } else {
            s.machine = DefaultDisplayMachine(Config().device3D == 1);
        }
        // The 16-bit display modes can be 5-5-5, as on some display cards.
        if (Config().modes555) s.machine.modes555 = true;
        s.configured = true;
        // One counter for each driver, starting at zero. FreeVideoMemory and NewSurface index this
        // by driver number without a check, so it must stay as long as the driver list.
        s.videoMemoryUsed.assign(s.machine.drivers.size(), 0);
    }
    return s.machine;
}

// Counts the call, then decides whether a planned failure applies. It applies while some remain
// and the caller's caps contain every bit of the fault's caps: a fault for 0x1000 hits caps 0x5000
// but not 0x4000, and a fault with caps 0 hits any call. Callers run this before they change any
// state, so a forced failure leaves nothing half done.
int32_t TakeFault(DisplayCall call, uint32_t caps) {
    DisplaySystem& s = System();
    int i = static_cast<int>(call);
    ++s.callCounts[i];
    Fault& f = s.faults[i];
    if (f.remaining <= 0 || (caps & f.caps) != f.caps) return DD_OK;
    --f.remaining;
    return f.result;
}

// The log keeps the first logCapacity records and only counts what comes after, so the start of a
// run survives rather than its end. A null rect is stored as all zeros.
void LogDeviceCall(DeviceCallKind kind, int32_t result, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                   const Rect* rect) {
    DisplaySystem& s = System();
    if (!s.logging) return;
    if (s.log.size() >= s.logCapacity) {
        ++s.logDropped;
        return;
    }
    DeviceCallRecord r{kind, result, a, b, c, d, rect ? *rect : Rect{}};
    s.log.push_back(r);
}

// Any depth other than 8 is described as 16-bit. Surfaces and EnumDisplayModes both take their
// format from here, so what is listed matches what is created.
PixelFormat ModeFormat(int32_t bpp) {
    if (bpp == 8) return {DDPF_PALETTEINDEXED8 | DDPF_RGB, 8, 0, 0, 0, 0};
    if (Machine().modes555) return {DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0};
    return {DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0};
}

bool IsRgb16(const PixelFormat& f) {
    return !(f.flags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4 | DDPF_ZBUFFER)) && f.rgbBitCount == 16;
}
// Green alone tells the layouts apart: six bits at 0x07E0 here, five bits at 0x03E0 in 5-5-5. Red
// and blue are not looked at.
bool Is565(const PixelFormat& f) {
    return IsRgb16(f) && f.greenMask == 0x07E0;
}

// --- The 3D device's hooks -------------------------------------------------------------------------

namespace {

// Null while there is no 3D side, so each use tests it first. Only the pointer is kept, so the
// hooks must outlive their use here.
const Device3DHooks* device3d = nullptr;

void FinishTriangles() {
    if (device3d) device3d->finishTriangles();
}

} // namespace

// With null, GetTexture and GetGraphics3D answer E_NOINTERFACE, and frames are converted by the
// plain loops.
void SetDevice3DHooks(const Device3DHooks* hooks) {
    device3d = hooks;
}

// Only checks and does not finish anything, and in builds with NDEBUG it is empty. A caller that
// may have triangles queued must call FinishTriangles itself.
void CheckSceneLanded([[maybe_unused]] const char* what) {
#ifndef NDEBUG
    if (device3d && device3d->sceneInFlight()) {
        std::fprintf(stderr, "%s while a 3D scene is in flight: FinishTriangles first\n", what);
        std::abort();
    }
#endif
}

// Handing out the pointer does not raise the version, so whoever writes through it must do that or
// Image() keeps stale texels; Unlock does it for locked surfaces. The pointer follows the memory
// and not the surface: after a Flip it points into the other buffer.
uint8_t* SurfaceImpl::Pixels() {
    CheckSceneLanded("surface memory touched");
    return memory.data();
}
const uint8_t* SurfaceImpl::Pixels() const {
    CheckSceneLanded("surface memory read");
    return memory.data();
}

// --- Conversion to the screen ----------------------------------------------------------------------

namespace {

// The test for zero keeps an empty mask from looping forever; it gives 0. For 0x07E0 the result is
// 5.
int LowBit(uint32_t mask) {
    int shift = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++shift;
    return shift;
}
// Counts the unbroken run of ones from the lowest set bit and stops at a gap: 0x07E0 gives 6,
// 0x0F0F gives 4.
int BitCount(uint32_t mask) {
    mask >>= LowBit(mask);
    int n = 0;
    while (mask & 1) mask >>= 1, ++n;
    return n;
}
// A channel of bits bits widened to 0..255 by repeating its top bits.
uint32_t Widen(uint32_t value, int bits) {
    // A channel the format lacks reads as 0. Wider channels keep their top eight bits, so ten bits
    // of 1023 become 255.
    if (bits <= 0) return 0;
    if (bits >= 8) return value >> (bits - 8);
    // Repeating the bits makes the full value reach 255, where a plain shift of five bits would
    // stop at 248. For 22 in five bits: 22 << 3 is 176, 176 >> 5 adds 5, and the result is 181.
    // One bit needs seven rounds and gives 0 or 255.
    uint32_t v = value << (8 - bits);
    for (int have = bits; have < 8; have += bits) v |= value << (8 - bits) >> have;
    return v & 0xFF;
}
// Example in 5-6-5: pixel 0x0400 under mask 0x07E0 shifts down to 32, and six bits widen that to
// 130.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
    return Widen((pixel & mask) >> LowBit(mask), BitCount(mask));
}

// Channel of one mask as a table of its widened values, for a mask of at most 8 bits side by side
// (or none: every value 0).
struct ChannelTable {
    int shift = 0;
    uint32_t field = 0; // the mask shifted down
    uint8_t widened[256] = {};
    // Fills the table through Channel, so both ways give the same values. Mask 0x7C00 gives shift
    // 10, field 31 and 32 entries; an empty mask gives a single 0. After false the table must not
    // be used, because shift and field have already been changed.
    bool Make(uint32_t mask) {
        shift = LowBit(mask);
        field = mask >> shift;
        const int bits = BitCount(mask);
        // The width test comes first, which also keeps the shift from running with 32 bits, where
        // it would be undefined. The second test rejects masks with gaps.
        if (bits > 8 || field != (1u << bits) - 1) return false;
        for (uint32_t v = 0; v <= field; ++v) widened[v] = static_cast<uint8_t>(Channel(v << shift, mask));
        return true;
    }
    // Masking with field keeps the index inside the 256 entries whatever the pixel holds.
    uint32_t operator()(uint32_t pixel) const { return widened[(pixel >> shift) & field]; }
};

} // namespace

static uint32_t PixelToXrgb(uint32_t pixel, const PixelFormat& f) {
    return Channel(pixel, f.redMask) << 16 | Channel(pixel, f.greenMask) << 8 | Channel(pixel, f.blueMask);
}

// Writes width times height pixels without gaps, so out must have that much room; the surface's
// own pitch is stepped over row by row. Queued triangles are finished first because Pixels() only
// checks for them.
void ConvertToXrgb(const SurfaceImpl& s, uint32_t* out) {
    FinishTriangles();
    const uint8_t* row = s.Pixels();
    if (s.format.flags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4)) {
        PALETTEENTRY sys[256];
        const PALETTEENTRY* e = s.palette ? s.palette->Entries() : sys;
        // An indexed surface without a palette is shown in the system colours. Image() differs
        // here: it makes such texels black.
        if (!s.palette) GetSystemPaletteEntries(0, 256, sys);
        uint32_t lut[256];
        for (int i = 0; i < 256; ++i)
            lut[i] = uint32_t(e[i].peRed) << 16 | uint32_t(e[i].peGreen) << 8 | e[i].peBlue;
        // Two 4-bit pixels share a byte with the left one in the low half: byte 0x3A gives 10,
        // then 3.
        bool four = s.format.flags & DDPF_PALETTEINDEXED4;
        for (int32_t y = 0; y < s.height; ++y, row += s.pitch)
            for (int32_t x = 0; x < s.width; ++x)
                *out++ = lut[four ? (row[x >> 1] >> ((x & 1) * 4)) & 15 : row[x]];
        return;
    }
    // The 3D side widens whole rows of the two common 16-bit layouts. Other direct-colour formats,
    // or all of them while no hooks are set, take the pixel loop at the end.
    if (device3d && (Is565(s.format) ||
                     (IsRgb16(s.format) && s.format.greenMask == 0x03E0 && s.format.redMask == 0x7C00))) {
        bool g6 = Is565(s.format);
        for (int32_t y = 0; y < s.height; ++y, row += s.pitch) {
            device3d->widen16Row(reinterpret_cast<const uint16_t*>(row), s.width, g6, out);
            out += s.width;
        }
        return;
    }
    int bytes = static_cast<int>((s.format.rgbBitCount + 7) / 8);
    for (int32_t y = 0; y < s.height; ++y, row += s.pitch)
        for (int32_t x = 0; x < s.width; ++x) {
            // Clearing v first leaves the unread upper bytes zero for 8-, 16- and 24-bit pixels,
            // and memcpy allows the odd addresses that 3-byte pixels have.
            uint32_t v = 0;
            std::memcpy(&v, row + x * bytes, std::min(bytes, 4));
            *out++ = PixelToXrgb(v, s.format);
        }
}

namespace {

// Needs shownFront to be set. The screen buffer only grows, so after a smaller frame its tail
// holds old pixels; screenWidth and screenHeight tell which part counts.
void ConvertShownFront() {
    DisplaySystem& s = System();
    SurfaceImpl* f = s.shownFront;
    size_t n = static_cast<size_t>(f->width) * f->height;
    if (s.screen.size() < n) s.screen.resize(n);
    ConvertToXrgb(*f, s.screen.data());
    s.screenWidth = f->width;
    s.screenHeight = f->height;
    s.screenValid = true;
}

} // namespace

// Does nothing before the first flip, since screenValid is set only by a conversion. It converts
// the whole frame again and goes to RefreshScreen rather than PresentFrame, so a palette change
// does not count as a new frame here.
void RefreshShownScreen() {
    DisplaySystem& s = System();
    if (!s.shownFront || !s.screenValid) return;
    ConvertShownFront();
    if (DisplayHost* host = HasBackend() ? CurrentBackend().Display() : nullptr)
        host->RefreshScreen(s.screen.data(), s.screenWidth, s.screenHeight);
}

// --- Palettes ------------------------------------------------------------------------------------

int32_t PaletteImpl::GetEntries(uint32_t flags, uint32_t start, uint32_t count, PALETTEENTRY* entries) {
    // Testing start first keeps count_ - start from wrapping, and subtracting avoids the overflow
    // that start + count could have. With 256 entries, start 250 and count 7 fail because only 6
    // remain; start 256 with count 0 passes and copies nothing.
    if (flags || !entries || start > count_ || count > count_ - start) return E_INVALIDARG;
    std::memcpy(entries, entries_ + start, count * sizeof *entries);
    return DD_OK;
}

int32_t PaletteImpl::SetEntries(uint32_t flags, uint32_t start, uint32_t count, const PALETTEENTRY* entries) {
    if (flags || !entries || start > count_ || count > count_ - start) return E_INVALIDARG;
    std::memcpy(entries_ + start, entries, count * sizeof *entries);
    // The new version makes Image() rebuild textures that use this palette. Attached surfaces need
    // no notice, because they compare versions when next asked.
    ++version_;
    SurfaceImpl* front = System().shownFront;
    if (front && front->palette == this) RefreshShownScreen();
    return DD_OK;
}

// --- Surfaces ------------------------------------------------------------------------------------

SurfaceImpl::SurfaceImpl(int driverIndex, int32_t w, int32_t h, const PixelFormat& f, uint32_t c)
    : driver(driverIndex), width(w), height(h), format(f), caps(c) {
    // The list holds plain pointers without a reference, and the destructor takes this one out
    // again. There is no pixel memory until Allocate has run.
    System().surfaces.push_back(this);
}

SurfaceImpl::~SurfaceImpl() {
    FinishTriangles(); // triangles queued into this surface or from its texels
    DisplaySystem& s = System();
    std::erase(s.surfaces, this);
    // Without this a later palette change would convert a surface that is gone. ScreenImage then
    // reports no picture until the next flip.
    if (s.shownFront == this) {
        s.shownFront = nullptr;
        s.screenValid = false;
    }
    // Empties the handle's slot, so TextureFromHandle gives null instead of a dangling pointer.
    if (handle) UnregisterTexture(this);
    if (image && device3d) device3d->forgetGpuTexture(*this);
    // The front buffer owns one reference to the back buffer, while chainFront is a plain pointer
    // back. It is cleared before the release so that the back buffer's destructor does not write
    // into this half-destroyed object. A back buffer that someone else still holds lives on alone.
    if (back) {
        back->chainFront = nullptr;
        back->Release();
    }
    if (chainFront) chainFront->back = nullptr;
    if (zbuffer) zbuffer->Release();
    if (palette) palette->Release();
    // Gives back what NewSurface charged. The minimum keeps the counter from wrapping below zero.
    if (videoBytes && static_cast<size_t>(driver) < s.videoMemoryUsed.size())
        s.videoMemoryUsed[driver] -= std::min(videoBytes, s.videoMemoryUsed[driver]);
}

// A 4-bit row rounds up to whole bytes, so 5 pixels take 3. Other formats round each pixel up.
int32_t SurfaceImpl::BytesPerRow() const {
    if (format.flags & DDPF_PALETTEINDEXED4) return (width + 1) / 2;
    return width * static_cast<int32_t>((format.rgbBitCount + 7) / 8);
}

// Padding makes the pitch larger than the row: 640 pixels of 16 bits with 16 bytes of padding give
// 1296. Code that steps by width instead of pitch then goes wrong. Pixels start at zero, and false
// means there was no memory.
bool SurfaceImpl::Allocate(int32_t pitchPadding) {
    pitch = BytesPerRow() + std::max(0, pitchPadding);
    try {
        memory.assign(static_cast<size_t>(pitch) * height, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Starts from an empty record, so pixels stays null unless Lock fills it in. Both buffers of a
// chain report one back buffer.
void SurfaceImpl::Describe(SurfaceDesc* d) const {
    *d = SurfaceDesc{};
    d->fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    d->width = width;
    d->height = height;
    d->pitch = pitch;
    d->caps = caps;
    d->format = format;
    if (back || chainFront) {
        d->fields |= DDSD_BACKBUFFERCOUNT;
        d->backBufferCount = 1;
    }
    if (caps & DDSCAPS_ZBUFFER) {
        d->fields |= DDSD_ZBUFFERBITDEPTH;
        d->zBufferBitDepth = zBits;
    }
    if (hasKey) {
        d->fields |= DDSD_CKSRCBLT;
        d->srcKey = key;
    }
}

int32_t SurfaceImpl::Lock(const Rect* rect, SurfaceDesc* desc, uint32_t, void*) {
    if (int32_t r = TakeFault(DisplayCall::Lock, caps)) return r;
    if (!desc) return E_INVALIDARG;
    if (lost) return DDERR_SURFACELOST;
    if (locked) return DDERR_SURFACEBUSY;
    // Brings what the card drew back into memory before the pointer goes out, so the caller sees
    // the latest pixels.
    if (device3d) device3d->pullFromGpu(*this);
    int32_t x = 0, y = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > width || rect->bottom > height ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return E_INVALIDARG;
        x = rect->left;
        y = rect->top;
    }
    Describe(desc);
    desc->fields |= DDSD_LPSURFACE;
    // For 4-bit pixels an odd left edge lands in a shared byte: x = 5 gives byte 2, whose low half
    // is pixel 4.
    int32_t bytesAt = (format.flags & DDPF_PALETTEINDEXED4)
                          ? x / 2
                          : x * static_cast<int32_t>((format.rgbBitCount + 7) / 8);
    // With a 1280-byte pitch and 16-bit pixels, a rectangle at left 10, top 2 starts at byte 2 *
    // 1280 + 20 = 2580.
    desc->pixels = Pixels() + static_cast<size_t>(y) * pitch + bytesAt;
    // The size becomes that of the rectangle, but the pitch stays that of the whole surface, so
    // stepping by pitch still reaches the next row.
    if (rect) {
        desc->width = rect->right - rect->left;
        desc->height = rect->bottom - rect->top;
    }
    // Set last, so a Lock that fails leaves the surface unlocked.
    locked = true;
    return DD_OK;
}

int32_t SurfaceImpl::Unlock(void*) {
    if (!locked) return E_INVALIDARG;
    locked = false;
    // Raised even when the caller only read, so each lock costs a texture rebuild at the next
    // Image().
    ++version;
    return DD_OK;
}

int32_t SurfaceImpl::Flip(Surface* override, uint32_t) {
    if (int32_t r = TakeFault(DisplayCall::Flip, caps)) return r;
    // The back buffer has no back of its own, so calling Flip on it fails here.
    if (!back || (override && override != back)) return E_INVALIDARG;
    if (lost || back->lost) return DDERR_SURFACELOST;
    if (locked || back->locked) return DDERR_SURFACEBUSY;
    // The finished frame must be in memory before the swap, because the swap and the conversion
    // work on memory alone.
    if (device3d) device3d->pullFromGpu(*back);
    CheckSceneLanded("Flip");
    // Only the pixel memory changes places, without a copy. The surface objects, their palettes
    // and their z-buffers stay put, so pointers the caller holds keep their roles. This relies on
    // both buffers having one size and format, as CreateSurface makes them.
    std::swap(memory, back->memory);
    ++version;
    ++back->version;
    DisplaySystem& s = System();
    // The first Flip makes this the shown surface; until then its palette changes reach no screen.
    s.shownFront = this;
    ConvertShownFront();
    PresentFrame(s.screen.data(), s.screenWidth, s.screenHeight);
    return DD_OK;
}

int32_t SurfaceImpl::GetAttachedSurface(uint32_t want, Surface** out) {
    if (int32_t r = TakeFault(DisplayCall::GetAttachedSurface, caps)) return r;
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    SurfaceImpl* found = nullptr;
    // When both kinds are asked for, the z-buffer wins because it is looked at last.
    if ((want & DDSCAPS_BACKBUFFER) && back) found = back;
    if ((want & DDSCAPS_ZBUFFER) && zbuffer) found = zbuffer;
    if (!found) return E_INVALIDARG;
    found->AddRef();
    *out = found;
    return DD_OK;
}

int32_t SurfaceImpl::AddAttachedSurface(Surface* surface) {
    if (int32_t r = TakeFault(DisplayCall::AddAttachedSurface, caps)) return r;
    // The cast relies on the surface having been made here. Size must match, but the depth's bit
    // count is not compared.
    auto* z = static_cast<SurfaceImpl*>(surface);
    if (!z || z == this || !(z->caps & DDSCAPS_ZBUFFER) || z->width != width || z->height != height)
        return E_INVALIDARG;
    // The new reference is taken before the old one is dropped, so attaching the same z-buffer
    // again cannot destroy it in between.
    z->AddRef();
    if (zbuffer) zbuffer->Release();
    zbuffer = z;
    return DD_OK;
}

int32_t SurfaceImpl::GetSurfaceDesc(SurfaceDesc* desc) {
    if (!desc) return E_INVALIDARG;
    Describe(desc);
    return DD_OK;
}

int32_t SurfaceImpl::GetCaps(uint32_t* out) {
    if (!out) return E_INVALIDARG;
    *out = caps;
    return DD_OK;
}

// Removing the key leaves the old values in place but marks them unused. The version rises because
// the key bits in Image() depend on the key.
int32_t SurfaceImpl::SetColorKey(uint32_t flags, const ColourKey* k) {
    if (int32_t r = TakeFault(DisplayCall::SetColorKey, caps)) return r;
    if (!(flags & DDCKEY_SRCBLT)) return E_INVALIDARG;
    hasKey = k != nullptr;
    if (k) key = *k;
    ++version;
    return DD_OK;
}

int32_t SurfaceImpl::GetColorKey(uint32_t flags, ColourKey* k) {
    if (!(flags & DDCKEY_SRCBLT) || !k) return E_INVALIDARG;
    // Here *k is left untouched.
    if (!hasKey) return E_FAIL;
    *k = key;
    return DD_OK;
}

int32_t SurfaceImpl::SetPalette(Palette* p) {
    if (int32_t r = TakeFault(DisplayCall::SetPalette, caps)) return r;
    if (p && !(format.flags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4))) return E_INVALIDARG;
    // Added before the old palette is released, so setting the same palette twice does not destroy
    // it. The palette's entry count is not compared with the format.
    if (p) p->AddRef();
    if (palette) palette->Release();
    palette = static_cast<PaletteImpl*>(p);
    ++version;
    if (System().shownFront == this) RefreshShownScreen();
    return DD_OK;
}

int32_t SurfaceImpl::GetPalette(Palette** out) {
    // The caller gets null along with E_FAIL when no palette is attached.
    if (!out) return E_INVALIDARG;
    *out = palette;
    if (!palette) return E_FAIL;
    palette->AddRef();
    return DD_OK;
}

int32_t SurfaceImpl::IsLost() {
    return lost ? DDERR_SURFACELOST : DD_OK;
}

int32_t SurfaceImpl::Restore() {
    if (int32_t r = TakeFault(DisplayCall::Restore, caps)) return r;
    FinishTriangles();
    CheckSceneLanded("Restore");
    // Called on the front buffer this covers both buffers; called on the back buffer it restores
    // just that one, whose own back is null. Surfaces that are not lost keep their pixels.
    for (SurfaceImpl* s : {this, back}) {
        if (!s || !s->lost) continue;
        s->lost = false;
        s->gpuNewer = false; // what the card drew went with the memory
        // A restored z-buffer reads as far, any other surface as black.
        std::fill(s->memory.begin(), s->memory.end(), (s->caps & DDSCAPS_ZBUFFER) ? 0xFF : 0);
        ++s->version;
    }
    return DD_OK;
}

// Returns the texels as ARGB plus one key bit each, rebuilt only when something they depend on has
// changed. The result stays owned by the surface and is overwritten by the next rebuild. Null
// means there was no memory.
const TextureImage* SurfaceImpl::Image() {
    const PaletteImpl* pal = palette;
    bool indexed = format.flags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4);
    uint64_t palVersion = pal ? pal->Version() : 0;
    // The palette pointer is compared as well as its version, because two palettes can have the
    // same version number.
    if (image && image->surfaceVersion == version && image->palette == pal &&
        image->paletteVersion == palVersion)
        return image.get();
    if (!image) {
        try {
            image = std::make_unique<TextureImage>();
            image->argb.resize(static_cast<size_t>(width) * height);
            // One bit per texel, rounded up to whole words: 33 texels need (33 + 31) / 32 = 2.
            image->keyBits.resize((static_cast<size_t>(width) * height + 31) / 32);
        } catch (const std::bad_alloc&) {
            // Dropping the half-made image lets the next call try again.
            image.reset();
            return nullptr;
        }
    }
    TextureImage& t = *image;
    FinishTriangles(); // queued triangles read the texels as they were
    CheckSceneLanded("a texture rebuilt");
    ++t.builds;
    t.width = width;
    t.height = height;
    t.surfaceVersion = version;
    t.palette = pal;
    t.paletteVersion = palVersion;
    t.hasKey = hasKey;
    t.anyKeyed = false;
    std::fill(t.keyBits.begin(), t.keyBits.end(), 0);
    // Each texel is ANDed in, so the alpha bits stay full only if every texel has alpha 255. Keyed
    // texels count by their own alpha, so opaque says nothing about the key.
    uint32_t allAlpha = 0xFF000000u;
    uint32_t lut[256] = {};
    if (indexed && pal)
        for (int i = 0; i < 256; ++i) {
            const PALETTEENTRY& e = pal->Entries()[i];
            lut[i] = 0xFF000000u | uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue;
        }
    else if (indexed)
        for (uint32_t& v : lut) v = 0xFF000000u;
    int alphaBits = (format.flags & DDPF_ALPHAPIXELS) ? BitCount(format.alphaMask) : 0;
    int bytes = static_cast<int>((format.rgbBitCount + 7) / 8);
    // The channels by table where every mask allows (the same values as Channel gives).
    ChannelTable red, green, blue, alpha;
    const bool tables = !indexed && red.Make(format.redMask) && green.Make(format.greenMask) &&
                        blue.Make(format.blueMask) && (!alphaBits || alpha.Make(format.alphaMask));
    // The alpha table was not made in this case, so its field is 0 and each lookup reads entry 0.
    // Filling it with 255 makes every texel opaque without a test in the loop.
    if (tables && !alphaBits) std::fill(std::begin(alpha.widened), std::end(alpha.widened), uint8_t{255});
    const uint8_t* row = memory.data();
    size_t i = 0;
    for (int32_t y = 0; y < height; ++y, row += pitch)
        for (int32_t x = 0; x < width; ++x, ++i) {
            uint32_t raw, argb;
            if (format.flags & DDPF_PALETTEINDEXED4) {
                raw = (row[x >> 1] >> ((x & 1) * 4)) & 15;
                argb = lut[raw];
            } else if (indexed) {
                raw = row[x];
                argb = lut[raw];
            } else {
                raw = 0;
                std::memcpy(&raw, row + x * bytes, std::min(bytes, 4));
                if (tables) {
                    argb = alpha(raw) << 24 | red(raw) << 16 | green(raw) << 8 | blue(raw);
                } else {
                    uint32_t a = alphaBits ? Channel(raw, format.alphaMask) : 255;
                    argb = a << 24 | PixelToXrgb(raw, format);
                }
            }
            t.argb[i] = argb;
            allAlpha &= argb;
            // The key is compared with the stored value, which is the palette index in indexed
            // formats, not with the colour. Both ends count, and low above high keys nothing.
            if (hasKey && raw >= key.low && raw <= key.high) {
                // Texel 37 is bit 5 of word 1.
                t.keyBits[i >> 5] |= 1u << (i & 31);
                t.anyKeyed = true;
            }
        }
    t.opaque = allAlpha == 0xFF000000u;
    return image.get();
}

// --- Texture and material handles ------------------------------------------------------------------

SurfaceImpl* TextureFromHandle(TextureHandle h) {
    // A handle is the slot number plus one, which leaves 0 free to mean no texture. Unknown
    // handles and emptied slots give null.
    auto& t = System().textureHandles;
    return h && h <= t.size() ? t[h - 1] : nullptr;
}

// A second call returns the handle already given. The first empty slot is used again, so with
// slots A, empty, C the new handle is 2, and an old handle may come to name a different texture.
TextureHandle RegisterTexture(SurfaceImpl* surface) {
    if (surface->handle) return surface->handle;
    auto& t = System().textureHandles;
    auto free = std::find(t.begin(), t.end(), nullptr);
    if (free == t.end()) {
        t.push_back(surface);
        surface->handle = static_cast<TextureHandle>(t.size());
    } else {
        *free = surface;
        surface->handle = static_cast<TextureHandle>(free - t.begin() + 1);
    }
    return surface->handle;
}

void UnregisterTexture(SurfaceImpl* surface) {
    // The record is written first, while the handle is still known. The slot is emptied and not
    // removed, because removing it would renumber the handles after it.
    if (surface->handle && DeviceRecordingWanted()) RecordTextureGone(surface->handle);
    auto& t = System().textureHandles;
    if (surface->handle && surface->handle <= t.size()) t[surface->handle - 1] = nullptr;
    surface->handle = 0;
}

int32_t SurfaceImpl::GetTexture(Texture3D** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!(caps & DDSCAPS_TEXTURE) || !device3d) return E_NOINTERFACE;
    *out = device3d->createTexture(this);
    return *out ? DD_OK : E_OUTOFMEMORY;
}

// --- The display object ----------------------------------------------------------------------------

namespace {

// The cooperative level belongs to this object, while the display mode and the video memory counts
// are shared through System() by every DisplayImpl.
class DisplayImpl final : public Display {
  public:
    explicit DisplayImpl(int driverIndex) : driver_(driverIndex) {}

    int32_t SetCooperativeLevel(WindowHandle, uint32_t flags) override {
        if (int32_t r = TakeFault(DisplayCall::SetCooperativeLevel)) return r;
        // The new flags replace the old ones, so a later call without DDSCL_EXCLUSIVE blocks mode
        // changes again.
        coop_ = flags;
        return DD_OK;
    }

    int32_t SetDisplayMode(int32_t width, int32_t height, int32_t bpp, int32_t, uint32_t) override {
        if (int32_t r = TakeFault(DisplayCall::SetDisplayMode)) return r;
        if (!(coop_ & DDSCL_EXCLUSIVE)) return DDERR_NOEXCLUSIVEMODE;
        const auto& modes = Driver().modes;
        bool listed = std::any_of(modes.begin(), modes.end(), [&](const DisplayModeConfig& m) {
            return m.width == width && m.height == height && m.bpp == bpp;
        });
        if (!listed) return DDERR_INVALIDMODE;
        // The mode is only noted here. Existing surfaces keep their size and format; the next
        // primary surface is made to fit.
        DisplaySystem& s = System();
        s.modeSet = true;
        s.modeWidth = width;
        s.modeHeight = height;
        s.modeBpp = bpp;
        return DD_OK;
    }

    int32_t RestoreDisplayMode() override {
        // The old numbers stay but no longer count; CreateSurface then goes by the desktop size.
        System().modeSet = false;
        return DD_OK;
    }

    int32_t EnumDisplayModes(uint32_t, const SurfaceDesc*, void* context, ModeCallback callback) override {
        if (!callback) return E_INVALIDARG;
        for (const DisplayModeConfig& m : Driver().modes) {
            SurfaceDesc d;
            d.fields = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
            d.width = m.width;
            d.height = m.height;
            d.format = ModeFormat(m.bpp);
            // The pitch here leaves out the machine's padding, so a locked surface of this mode
            // can report a larger one.
            d.pitch = m.width * (m.bpp / 8);
            if (callback(&d, context) == DDENUMRET_CANCEL) break;
        }
        return DD_OK;
    }

    int32_t GetCaps(DriverCaps* hardware, DriverCaps* emulation) override {
        if (hardware) {
            *hardware = Driver().caps;
            hardware->videoMemoryFree = FreeVideoMemory();
        }
        if (emulation) *emulation = DriverCaps{};
        return DD_OK;
    }

    int32_t GetAvailableVidMem(uint32_t, uint32_t* total, uint32_t* free) override {
        if (total) *total = Driver().caps.videoMemoryTotal;
        if (free) *free = FreeVideoMemory();
        return DD_OK;
    }

    int32_t CreateSurface(const SurfaceDesc* desc, Surface** out) override;

    int32_t CreatePalette(uint32_t caps, const PALETTEENTRY* entries, Palette** out) override {
        if (int32_t r = TakeFault(DisplayCall::CreatePalette)) return r;
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        // With both flags set, 256 entries win. The caller's array must hold that many, since the
        // full count is copied.
        uint32_t count = (caps & DDPCAPS_8BIT) ? 256 : (caps & DDPCAPS_4BIT) ? 16 : 0;
        if (!count) return E_INVALIDARG;
        auto* p = new (std::nothrow) PaletteImpl(count);
        if (!p) return E_OUTOFMEMORY;
        if (entries) std::memcpy(p->entries_, entries, count * sizeof *entries);
        *out = p;
        return DD_OK;
    }

    int32_t FlipToGDISurface() override { return DD_OK; }

    int32_t GetGraphics3D(Graphics3D** out) override {
        if (int32_t r = TakeFault(DisplayCall::GetGraphics3D)) return r;
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        if (!device3d) return E_NOINTERFACE;
        *out = device3d->createGraphics3D(driver_);
        return *out ? DD_OK : E_OUTOFMEMORY;
    }

  private:
    const DisplayDriverConfig& Driver() const { return Machine().drivers[driver_]; }
    uint32_t FreeVideoMemory() const {
        uint32_t total = Driver().caps.videoMemoryTotal, used = System().videoMemoryUsed[driver_];
        // Guards against the subtraction wrapping to a huge amount of free memory.
        return used >= total ? 0 : total - used;
    }
    int32_t NewSurface(int32_t w, int32_t h, const PixelFormat& f, uint32_t caps, SurfaceImpl** out);

    int driver_;
    // Zero until SetCooperativeLevel is called, so SetDisplayMode fails before that.
    uint32_t coop_ = 0;
};

// Makes one surface with its memory and its place in video or system memory.
int32_t DisplayImpl::NewSurface(int32_t w, int32_t h, const PixelFormat& f, uint32_t caps,
                                SurfaceImpl** out) {
    // The memory flags are taken off because they are only a request; the true place is added once
    // it is decided.
    auto* s = new (std::nothrow)
        SurfaceImpl(driver_, w, h, f, caps & ~(DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY));
    if (!s || !s->Allocate(Machine().pitchPadding)) {
        if (s) s->Release();
        return E_OUTOFMEMORY;
    }
    size_t bytes = s->memory.size();
    bool fits = bytes <= FreeVideoMemory();
    // A wish for system memory wins over one for video memory. Otherwise the surface is charged to
    // the driver if it fits: a 640 by 480 surface of 16 bits takes 614400 bytes, so 27 fit in
    // 16777216. The next one fails if video memory was demanded, or else goes to system memory.
    if (caps & DDSCAPS_SYSTEMMEMORY) {
        s->caps |= DDSCAPS_SYSTEMMEMORY;
    } else if (fits) {
        s->caps |= DDSCAPS_VIDEOMEMORY;
        s->videoBytes = static_cast<uint32_t>(bytes);
        System().videoMemoryUsed[driver_] += s->videoBytes;
    } else if (caps & DDSCAPS_VIDEOMEMORY) {
        s->Release();
        return DDERR_OUTOFVIDEOMEMORY;
    } else {
        s->caps |= DDSCAPS_SYSTEMMEMORY;
    }
    *out = s;
    return DD_OK;
}

int32_t DisplayImpl::CreateSurface(const SurfaceDesc* desc, Surface** out) {
    if (!desc || !out || !(desc->fields & DDSD_CAPS)) return E_INVALIDARG;
    *out = nullptr;
    if (int32_t r = TakeFault(DisplayCall::CreateSurface, desc->caps)) return r;
    uint32_t caps = desc->caps;
    DisplaySystem& s = System();

    if (caps & DDSCAPS_PRIMARYSURFACE) {
        int32_t w = s.modeWidth, h = s.modeHeight, bpp = s.modeBpp;
        // Without a set mode the depth is 16 bits, and 640 by 480 is the size when there is no
        // backend to ask.
        if (!s.modeSet) {
            w = 640, h = 480, bpp = 16;
            if (HasBackend()) CurrentBackend().DesktopSize(w, h);
        }
        bool chain = (caps & DDSCAPS_FLIP) != 0;
        if (chain && (!(caps & DDSCAPS_COMPLEX) || !(desc->fields & DDSD_BACKBUFFERCOUNT) ||
                      desc->backBufferCount != 1))
            return E_INVALIDARG;
        SurfaceImpl* front = nullptr;
        PixelFormat f = ModeFormat(bpp);
        int32_t r = NewSurface(w, h, f, caps | (chain ? DDSCAPS_FRONTBUFFER : 0), &front);
        if (r) return r;
        if (chain) {
            // The back buffer asks outright for the front's kind of memory, so if the front took
            // the last video memory, the chain fails as a whole instead of being split.
            uint32_t backCaps = (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) | DDSCAPS_BACKBUFFER;
            // The back buffer lands where the front buffer did.
            backCaps = (backCaps & ~(DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY)) |
                       (front->caps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY));
            SurfaceImpl* back = nullptr;
            r = NewSurface(w, h, f, backCaps, &back);
            if (r) {
                // Destroys the front buffer and returns its video memory, so a failed chain leaves
                // nothing behind.
                front->Release();
                return r;
            }
            // The back buffer's creation reference passes to the front buffer, so no AddRef is
            // needed. The pointer the other way holds no reference.
            front->back = back;
            back->chainFront = front;
        }
        *out = front;
        return DD_OK;
    }

    if (!(desc->fields & DDSD_WIDTH) || !(desc->fields & DDSD_HEIGHT) || desc->width < 1 ||
        desc->height < 1 || desc->width > 4096 || desc->height > 4096)
        return E_INVALIDARG;

    PixelFormat f;
    uint32_t zBits = 0;
    if (caps & DDSCAPS_ZBUFFER) {
        // An explicit depth comes before the bit count of a pixel format.
        zBits = (desc->fields & DDSD_ZBUFFERBITDEPTH) ? desc->zBufferBitDepth
                : (desc->fields & DDSD_PIXELFORMAT)   ? desc->format.rgbBitCount
                                                      : 0;
        if (zBits != 16 && zBits != 24 && zBits != 32) return E_INVALIDARG;
        // A 24-bit depth is stored in 32-bit cells; zBits keeps the 24 for Describe.
        f = {DDPF_ZBUFFER, zBits == 16 ? 16u : 32u, 0, 0, 0, 0};
    } else if (desc->fields & DDSD_PIXELFORMAT) {
        f = desc->format;
        bool indexed = f.flags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4);
        // An indexed format's bit count is set from its flag, whatever the caller wrote there.
        if (f.flags & DDPF_PALETTEINDEXED8) f.rgbBitCount = 8;
        if (f.flags & DDPF_PALETTEINDEXED4) f.rgbBitCount = 4;
        if (!indexed && f.rgbBitCount != 8 && f.rgbBitCount != 16 && f.rgbBitCount != 24 &&
            f.rgbBitCount != 32)
            return E_INVALIDARG;
    } else {
        f = ModeFormat(s.modeSet ? s.modeBpp : 16);
    }
    SurfaceImpl* made = nullptr;
    int32_t r = NewSurface(desc->width, desc->height, f, caps, &made);
    if (r) return r;
    made->zBits = zBits;
    if (caps & DDSCAPS_ZBUFFER) {
        // A new z-buffer reads as far everywhere.
        std::fill(made->memory.begin(), made->memory.end(), 0xFF);
    }
    if (desc->fields & DDSD_CKSRCBLT) {
        made->hasKey = true;
        made->key = desc->srcKey;
    }
    *out = made;
    return DD_OK;
}

} // namespace

} // namespace detail

using namespace detail;

int32_t EnumerateDisplayDrivers(DriverCallback callback, void* context) {
    if (!callback) return E_INVALIDARG;
    // The primary driver is passed with a null guid, which CreateDisplay accepts in return.
    // Stopping early still counts as success.
    for (const DisplayDriverConfig& d : Machine().drivers)
        if (callback(d.primary ? nullptr : &d.guid, d.description.c_str(), d.name.c_str(), context) ==
            DDENUMRET_CANCEL)
            break;
    return DD_OK;
}

int32_t CreateDisplay(const Guid* guid, Display** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (int32_t r = TakeFault(DisplayCall::CreateDisplay)) return r;
    const auto& drivers = Machine().drivers;
    if (guid && *guid == Guid{}) guid = nullptr; // the primary driver's record keeps an all-zero guid
    for (size_t i = 0; i < drivers.size(); ++i) {
        // With a guid only the other drivers are compared; without one the first primary driver is
        // taken. The position found is the index used for the driver's modes and memory count.
        if (guid ? (!drivers[i].primary && drivers[i].guid == *guid) : drivers[i].primary) {
            *out = new (std::nothrow) DisplayImpl(static_cast<int>(i));
            return *out ? DD_OK : E_OUTOFMEMORY;
        }
    }
    return E_INVALIDARG;
}

uint32_t GetSystemPaletteEntries(uint32_t start, uint32_t count, PALETTEENTRY* entries) {
    // Twenty fixed colours at both ends, as a desktop leaves them; a grey ramp between.
    static const uint8_t low[10][3] = {{0, 0, 0},       {128, 0, 0},    {0, 128, 0},   {128, 128, 0},
                                       {0, 0, 128},     {128, 0, 128},  {0, 128, 128}, {192, 192, 192},
                                       {192, 220, 192}, {166, 202, 240}};
    static const uint8_t high[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                        {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                        {0, 255, 255},   {255, 255, 255}};
    if (!entries || start > 256) return 0;
    // Clips the range to the palette: start 250 and count 10 give 6 entries. Start 256 passes the
    // test above and gives 0.
    count = std::min(count, 256 - start);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t n = start + i;
        const uint8_t* c = n < 10 ? low[n] : n >= 246 ? high[n - 246] : nullptr;
        // The ramp runs from 0 at entry 10 to 255 at entry 245. Below 10 the unsigned subtraction
        // wraps, but those entries take their fixed colour instead.
        uint8_t grey = static_cast<uint8_t>((n - 10) * 255 / 235);
        entries[i] = c ? PALETTEENTRY{c[0], c[1], c[2], 0} : PALETTEENTRY{grey, grey, grey, 0};
    }
    return count;
}

// Lends out the last converted frame, with rows exactly width pixels apart. The pointer goes stale
// when a larger frame makes the buffer grow. Each output may be null.
bool ScreenImage(const uint32_t** xrgb, int* width, int* height) {
    DisplaySystem& s = System();
    if (!s.screenValid) return false;
    if (xrgb) *xrgb = s.screen.data();
    if (width) *width = s.screenWidth;
    if (height) *height = s.screenHeight;
    return true;
}

} // namespace plat
