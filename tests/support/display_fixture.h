// Fixtures for the display and 3D device tests: a fresh headless display, an off-screen render
// target with its z-buffer and device, textures, and golden-image comparison.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/devices/device3d.h"
#include "platform/devices/display.h"
#include "platform/os/headless/headless_display.h"
#include "tests/support/harness.h"

namespace display_testing {

// A headless platform whose display starts from the default machine with no faults.
class DisplayTest : public testing_support::HeadlessTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Opens the primary driver with exclusive full-screen access.
    plat::Display* OpenDisplay();
    // A primary surface with one back buffer at the given mode; back receives the back buffer.
    plat::Surface* CreateFlipChain(plat::Display* dd, int w, int h, int bpp, plat::Surface** back);
};

// The default machine with its 3D device.
plat::DisplayMachineConfig MachineWith3D();

// A 3D device drawing into an off-screen 16-bit target with a z-buffer, on the machine above.
class Scene3D {
  public:
    Scene3D(int width, int height, bool is565 = true, uint32_t zBits = 16);
    // Draws into an existing 16-bit surface (a flip chain's back buffer) of an open display, on the
    // machine as it is.
    Scene3D(plat::Display* display, plat::Surface* renderTarget);
    ~Scene3D();
    Scene3D(const Scene3D&) = delete;
    Scene3D& operator=(const Scene3D&) = delete;

    // Clears colour to (r, g, b) and depth to far over the whole target.
    void Clear(uint8_t r, uint8_t g, uint8_t b);
    void SetViewport(int x, int y, int w, int h);
    // The render states every game frame sets.
    void SetGameStates();
    int32_t Draw(const std::vector<plat::TLVertex>& vertices, const std::vector<uint16_t>& indices);
    // Two triangles a, b, c and a, c, d.
    int32_t DrawQuad(const plat::TLVertex& a, const plat::TLVertex& b, const plat::TLVertex& c,
                     const plat::TLVertex& d);
    uint16_t Pixel(int x, int y);
    std::vector<uint32_t> Image(); // 0x00RRGGBB

    // A texture made as the game makes one: a system-memory surface filled by texel(x, y) (raw
    // pixel values; for palette formats an index into palette), optionally keyed on keyValue,
    // loaded into a device texture. Returns its handle.
    plat::TextureHandle MakeTexture(int w, int h, const plat::PixelFormat& format,
                                    const std::function<uint32_t(int, int)>& texel,
                                    const std::vector<plat::PALETTEENTRY>& palette = {}, bool keyed = false,
                                    uint32_t keyValue = 0);

    // A 64x64 8-bit keyed sprite: a disc of palette colour 1 inside radius inner, a ring of colour 2
    // out to radius outer, and the key (index 0, pure green) outside.
    plat::TextureHandle MakeDiscSprite(int inner, int outer, plat::PALETTEENTRY disc,
                                       plat::PALETTEENTRY ring);

    plat::Display* dd = nullptr;
    plat::Surface* target = nullptr;
    plat::Surface* zbuffer = nullptr;
    plat::Graphics3D* d3d = nullptr;
    plat::Device3D* device = nullptr;
    plat::Viewport3D* viewport = nullptr;
    plat::Material3D* background = nullptr;
    int width, height;
    bool is565;

  private:
    void Init(uint32_t zBits);
    std::vector<plat::RefCounted*> owned_;
};

plat::TLVertex Vertex(float x, float y, float z, uint32_t argb, float u = 0, float v = 0, float rhw = 1);

plat::PixelFormat Format565();
plat::PixelFormat Format555();
plat::PixelFormat FormatIndexed8();

} // namespace display_testing
