// Test support for the rasteriser: a small frame buffer with a pitch wider than its width and
// guard rows around it, a test texture page, the current view, and the fillers of each depth by
// the role they play.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/raster_state.h"
#include "scene/scene_state.h"

namespace raster_test {

// What a filler does, independent of the depth.
enum class Role {
    Tex,
    TexQuarter,
    TexHalf,
    TexThreeQuarter,
    Lit,
    LitQuarter,
    LitHalf,
    LitThreeQuarter,
    Add,
    Sub,
    TexMesh,
    LitMesh
};
inline constexpr Role ALL_ROLES[] = {Role::Tex, Role::TexQuarter, Role::TexHalf, Role::TexThreeQuarter,
                                     Role::Lit, Role::LitQuarter, Role::LitHalf, Role::LitThreeQuarter,
                                     Role::Add, Role::Sub,        Role::TexMesh, Role::LitMesh};
inline constexpr int DEPTHS[] = {8, 15, 16};
const char* RoleName(Role r);
bool RoleIsLit(Role r);
int RoleLevel(Role r); // 0 opaque, 1..3 blend levels (checkerboard fillers: 0)
PrimFiller FillerFor(int depth, Role role);
// The prim flag bits of the role's translucency level (read by the 8-bit blend fillers).
inline uint16_t LevelFlags(Role r) {
    return uint16_t(RoleLevel(r) << PRIM_LEVEL_SHIFT);
}

// The light value of level n at 15 bits (n << 16); level 12 leaves a texel unchanged.
constexpr int32_t Light(int level) {
    return level << 16;
}
constexpr int32_t NEUTRAL_LIGHT = 12 << 16;

// Makes the rectangle left..right x top..bottom (inclusive) the current view.
void SetView(int left, int top, int right, int bottom);

// A frame buffer of width x height pixels, pitch pixels a row, with guard rows above and below,
// installed as FrameBufferPtr.
class Canvas {
  public:
    Canvas(int depth, int width, int height, int pitch);
    ~Canvas();
    int Depth() const { return depth_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    uint32_t Get(int x, int y) const;
    void Set(int x, int y, uint32_t value);
    void Fill(uint32_t value); // every byte of the buffer, guards and pitch gap included
    // Every pixel of the buffer (gaps and guards included), to compare whole states.
    std::vector<uint32_t> Snapshot() const;
    // True when every byte outside the width x height rectangle still holds the fill value.
    bool GuardsIntact() const;
    // Pixels as text, one row a line: '.' for `background`, '#' for anything else.
    std::string Mask(uint32_t background) const;
    // Writes the picture as PNG into $ZARVOR_TEST_PNG_DIR when that is set.
    void SavePng(const std::string& name) const;

  private:
    int Bytes() const { return depth_ == 8 ? 1 : 2; }
    size_t Offset(int x, int y) const;
    int depth_, width_, height_, pitch_;
    uint32_t fill_ = 0;
    std::vector<uint8_t> bytes_;
};

// A 256 x 256 page installed as SoftTPages[page] for the test's lifetime.
class TestPage {
  public:
    TestPage(int depth, int page = 0);
    ~TestPage();
    void Fill(uint32_t texel);
    void Set(int u, int v, uint32_t texel);
    // Every texel different from its neighbours, none the key: a picture that shows any shift.
    void Code();

  private:
    int depth_, page_;
    std::vector<uint16_t> texels16_;
    std::vector<uint8_t> texels8_;
};

// A prim over corners (x, y) with texel (u, v) at each, lit `light` at every corner.
DrawListPrim MakePrim(std::initializer_list<std::array<int32_t, 4>> corners, uint16_t flags,
                      int32_t light = NEUTRAL_LIGHT);

// The grey palette of the 8-bit tests: entry i (1..32) is grey 8 x (i - 1), so the nearest entry
// of a grey g is g / 8 + 1; every later entry is magenta. Installed with every table.
void InstallGreyPalette();
constexpr uint8_t GreyIndex(int grey) {
    return uint8_t(grey / 8 + 1);
}

// Puts the shell and raster globals the fillers read back to the test defaults.
class RasterTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace raster_test
