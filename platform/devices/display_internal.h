// Inside the display: the object implementations and the one state record they share. Only
// platform/ includes this.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/devices/display.h"
#include "platform/devices/faults.h"
#include "platform/os/display_host.h"

namespace plat {
class Gpu3D;
class Texture3D;
struct ColourValue;
struct TLVertex;
struct ViewportDesc;
} // namespace plat

namespace plat::detail {

class SurfaceImpl;
class PaletteImpl;
class MaterialImpl;

struct Fault {
    int32_t result = 0;
    int remaining = 0;
    uint32_t caps = 0;
};

// Everything the display keeps between calls (platform bookkeeping, not game state).
struct DisplaySystem {
    bool configured = false;
    DisplayMachineConfig machine;
    std::vector<uint32_t> videoMemoryUsed; // bytes, per driver of the machine

    Fault faults[static_cast<int>(DisplayCall::Count)];
    uint64_t callCounts[static_cast<int>(DisplayCall::Count)] = {};

    bool modeSet = false;
    int32_t modeWidth = 0, modeHeight = 0, modeBpp = 0;

    std::vector<SurfaceImpl*> surfaces; // every live surface, for LoseSurfaces
    SurfaceImpl* shownFront = nullptr;  // the front buffer the screen shows
    std::vector<uint32_t> screen;       // its pixels as 0x00RRGGBB
    int32_t screenWidth = 0, screenHeight = 0;
    bool screenValid = false;

    std::vector<SurfaceImpl*> textureHandles; // handle - 1 -> texture surface, null when freed
    std::vector<MaterialImpl*> materialHandles;

    bool logging = false;
    size_t logCapacity = 0;
    uint64_t logDropped = 0;
    std::vector<DeviceCallRecord> log;
};

DisplaySystem& System();
// The machine description, built from the backend (or the default) on first use.
const DisplayMachineConfig& Machine();
// Counts the call; returns the injected result when a fault is armed for it, else DD_OK.
int32_t TakeFault(DisplayCall call, uint32_t caps = 0);
void LogDeviceCall(DeviceCallKind kind, int32_t result, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0,
                   uint32_t d = 0, const Rect* rect = nullptr);

PixelFormat ModeFormat(int32_t bpp);
bool IsRgb16(const PixelFormat& f);
bool Is565(const PixelFormat& f);

class PaletteImpl final : public Palette {
  public:
    explicit PaletteImpl(uint32_t count) : count_(count) {}
    int32_t GetEntries(uint32_t flags, uint32_t start, uint32_t count, PALETTEENTRY* entries) override;
    int32_t SetEntries(uint32_t flags, uint32_t start, uint32_t count, const PALETTEENTRY* entries) override;
    uint32_t EntryCount() const override { return count_; }

    const PALETTEENTRY* Entries() const { return entries_; }
    uint64_t Version() const { return version_; }
    PALETTEENTRY entries_[256];

  private:
    uint32_t count_;
    uint64_t version_ = 1;
};

// A texture surface decoded for the rasteriser: 0xAARRGGBB texels and a bit per keyed texel.
struct TextureImage {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> argb;
    std::vector<uint32_t> keyBits;
    bool hasKey = false;
    bool anyKeyed = false; // some texel matches the key
    bool opaque = false;   // every texel has alpha 255
    uint64_t surfaceVersion = 0, paletteVersion = 0;
    const PaletteImpl* palette = nullptr;
    uint64_t builds = 0; // counts rebuilds, so a copy on the graphics card knows when it is stale
};

class SurfaceImpl final : public Surface {
  public:
    SurfaceImpl(int driver, int32_t width, int32_t height, const PixelFormat& format, uint32_t caps);
    ~SurfaceImpl() override;

    int32_t Lock(const Rect* rect, SurfaceDesc* desc, uint32_t flags, void* event) override;
    int32_t Unlock(void* pixels) override;
    int32_t Flip(Surface* override, uint32_t flags) override;
    int32_t GetAttachedSurface(uint32_t caps, Surface** out) override;
    int32_t AddAttachedSurface(Surface* zbuffer) override;
    int32_t GetSurfaceDesc(SurfaceDesc* desc) override;
    int32_t GetCaps(uint32_t* caps) override;
    int32_t SetColorKey(uint32_t flags, const ColourKey* key) override;
    int32_t GetColorKey(uint32_t flags, ColourKey* key) override;
    int32_t SetPalette(Palette* palette) override;
    int32_t GetPalette(Palette** out) override;
    int32_t IsLost() override;
    int32_t Restore() override;
    int32_t GetTexture(Texture3D** out) override;

    // Allocates the pixel memory; false when it can't be had.
    bool Allocate(int32_t pitchPadding);
    int32_t BytesPerRow() const;
    void Describe(SurfaceDesc* desc) const;
    // The decoded texture, rebuilt when the pixels, key or palette changed since.
    const TextureImage* Image();
    // The pixel memory, for the processor to read or write: checked like CheckSceneLanded.
    uint8_t* Pixels();
    const uint8_t* Pixels() const;

    int driver;
    int32_t width, height, pitch = 0;
    PixelFormat format;
    uint32_t caps;
    uint32_t zBits = 0;
    uint32_t videoBytes = 0; // taken from the driver's video memory
    std::vector<uint8_t> memory;
    bool locked = false;
    bool lost = false;
    bool hasKey = false;
    ColourKey key;
    PaletteImpl* palette = nullptr;
    SurfaceImpl* back = nullptr;       // front buffer of a chain: its back buffer (a reference)
    SurfaceImpl* chainFront = nullptr; // back buffer: its front buffer (no reference)
    SurfaceImpl* zbuffer = nullptr;    // attached z-buffer (a reference)
    uint64_t version = 1;
    std::unique_ptr<TextureImage> image;
    TextureHandle handle = 0;

    // A render target the graphics card draws: the card's copy is newer than memory while gpuNewer,
    // and memory newer than the card's copy while version differs from gpuVersion.
    Gpu3D* gpu = nullptr;
    int gpuDevices = 0; // devices drawing it on the card
    bool gpuNewer = false;
    uint64_t gpuVersion = 0;
    uint64_t gpuDepthVersion = 0; // the attached z-buffer's version when the card's depth was made
};

// Reads the card's copy of a render target into its memory when the card drew since.
void PullFromGpu(SurfaceImpl& surface);

// A scene handed to the 3D device's row threads may draw into any target and depth buffer and read
// any decoded texture until FinishTriangles: in Debug and sanitized builds touching that memory
// before then stops the program here, naming what touched it.
void CheckSceneLanded(const char* what);

// Converts a surface's pixels to 0x00RRGGBB (8-bit through its palette, else the system palette).
void ConvertToXrgb(const SurfaceImpl& surface, uint32_t* out);
// Puts the shown front buffer on the screen again after its palette changed.
void RefreshShownScreen();

SurfaceImpl* TextureFromHandle(TextureHandle handle);
MaterialImpl* MaterialFromHandle(MaterialHandle handle);
TextureHandle RegisterTexture(SurfaceImpl* surface);
void UnregisterTexture(SurfaceImpl* surface);

// What the display needs of the 3D device, which hands it over when its code is linked in (see
// platform/devices/device3d.cpp): finishing the software rasteriser's queued triangles (they may draw into
// or read any surface), widening 16-bit rows for the screen, the graphics card's copies of surfaces,
// and the 3D objects. Until then the display has no 3D side: nothing is queued, nothing is on a
// card, and GetGraphics3D and GetTexture fail.
struct Device3DHooks {
    void (*finishTriangles)();
    bool (*sceneInFlight)();
    void (*widen16Row)(const uint16_t* pixels, int32_t count, bool is565, uint32_t* out);
    void (*pullFromGpu)(SurfaceImpl& surface);
    void (*forgetGpuTexture)(SurfaceImpl& surface); // the texture surface is going away
    Graphics3D* (*createGraphics3D)(int driver);
    Texture3D* (*createTexture)(SurfaceImpl* surface); // the texture view of a texture surface
};
void SetDevice3DHooks(const Device3DHooks* hooks);

// The 3D device's calls into the recording of them (platform/devices/device_recording.h): draws and
// clears only while DeviceRecordingOn(), the rest while DeviceRecordingWanted().
struct RecordedCall {
    const void* device;
    SurfaceImpl* target;
    bool inScene;
    const uint32_t* renderStates;     // D3DRENDERSTATE_COUNT of them
    const void* viewport;             // the current viewport, or the cleared one for a clear
    const ViewportDesc* viewportDesc; // its rectangle; null: none set
    bool clear;
    SurfaceImpl* texture; // drawn from, or null
};
void RecordDraw(const RecordedCall& call, const TLVertex* vertices, uint32_t vertexCount,
                const uint16_t* indices, uint32_t indexCount, uint32_t flags);
void RecordClear(const RecordedCall& call, uint32_t count, const Rect* rects, uint32_t flags,
                 const ColourValue& background);
// After a recorded draw or clear went through: the target's pixels are the device's own.
void RecordDone(const void* device, SurfaceImpl* target);
void RecordBeginScene(const void* device);
void RecordEndScene(const void* device, SurfaceImpl* target);
void RecordDeviceGone(const void* device);
void RecordViewportGone(const void* viewport);
// Whether the device calls the hooks at all: recording, or waiting for the scene to start at.
bool DeviceRecordingWanted();
// Whether draws and clears are being recorded.
bool RecordingDeviceCalls();
void RecordTextureGone(uint32_t handle);

} // namespace plat::detail
