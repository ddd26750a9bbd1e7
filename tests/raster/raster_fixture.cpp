/*
 * Sets up and takes down the global state that the software fillers draw through. Canvas and
 * TestPage own their memory and install raw pointers to it, plus the sizes and depth, as they are
 * constructed; their destructors set those pointers back to null. Drawing therefore goes to the
 * canvas built last, and a view narrower than the canvas has to be set after it. Pixels are read
 * back through Canvas, whose spare rows and pitch gap reveal stray writes.
 */
#include "tests/raster/raster_fixture.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/tpage_state.h"
#include "platform/os/png_writer.h"
#include "raster/fillers.h"
#include "raster/palette.h"
#include "shell/shell_state.h"
#include "tests/support/golden.h"
#include "tests/support/raster_fillers.h"

namespace raster_test {

namespace {
constexpr int GUARD_ROWS = 2;
}

const char* RoleName(Role r) {
    // The order must follow the Role enum, because the enum value is the index.
    static const char* const names[] = {"Tex", "TexQuarter", "TexHalf", "TexThreeQuarter",
                                        "Lit", "LitQuarter", "LitHalf", "LitThreeQuarter",
                                        "Add", "Sub",        "TexMesh", "LitMesh"};
    return names[int(r)];
}

bool RoleIsLit(Role r) {
    return r == Role::Lit || r == Role::LitQuarter || r == Role::LitHalf || r == Role::LitThreeQuarter ||
           r == Role::LitMesh;
}

int RoleLevel(Role r) {
    switch (r) {
    case Role::TexQuarter:
    case Role::LitQuarter:
        return 1;
    case Role::TexHalf:
    case Role::LitHalf:
        return 2;
    case Role::TexThreeQuarter:
    case Role::LitThreeQuarter:
        return 3;
    default:
        return 0;
    }
}

PrimFiller FillerFor(int depth, Role role) {
    // The role goes over as its plain number, so reordering Role also changes which filler is
    // fetched.
    return testing_support::FillerByRole(depth, int(role));
}

void SetView(int left, int top, int right, int bottom) {
    ViewClipLeft = left;
    ViewClipTop = top;
    ViewClipRight = right;
    ViewClipBottom = bottom;
    ViewClipLeft10 = left << 10;
    // The right limits are the last fixed-point value still inside the pixel column, so the whole
    // of column `right` counts as in view: right = 63 gives (64 << 10) - 1 = 65535.
    ViewClipRight10 = ((right + 1) << 10) - 1;
    ViewClipLeft16 = left << 16;
    ViewClipRight16 = ((right + 1) << 16) - 1;
    ViewWidth = right - left + 1;
    ViewHeight = bottom - top + 1;
    ViewCentreX = (left + right + 1) / 2;
    ViewCentreY = (top + bottom + 1) / 2;
    // Integer division truncates: a width of 640 gives 512 and 320 gives 256, but 64 gives 51.
    ViewScaleX = ViewFocal = ViewWidth * 256 / 320;
    ViewScaleY = ViewHeight * 256 / 240;
    // The pixels from the end of one view row to the start of the next. It reads TWIDTH, so the
    // pitch must be set first, as the Canvas constructor does: pitch 72 and a 64-wide view leave
    // 8.
    ViewRowGap = TWIDTH - ViewWidth;
    ViewRowGap2 = ViewRowGap * 2;
}

// The pitch counts pixels, not bytes: 64 x 20 at pitch 72 and 16 bits takes 72 x 24 x 2 = 3456
// bytes. The buffer starts as zeros, which matches the initial fill_, so GuardsIntact also works
// on a canvas that was never filled.
Canvas::Canvas(int depth, int width, int height, int pitch)
    : depth_(depth), width_(width), height_(height), pitch_(pitch),
      bytes_(size_t(pitch) * (height + 2 * GUARD_ROWS) * (depth == 8 ? 1 : 2)) {
    SBPP = depth;
    TWIDTH = pitch;
    SWIDTH = width;
    SHEIGHT = height;
    FrameBufferPtr = bytes_.data() + Offset(0, 0);
    SetView(0, 0, width - 1, height - 1);
}

Canvas::~Canvas() {
    FrameBufferPtr = nullptr;
}

// Byte offset of a pixel. y may go down to -GUARD_ROWS, which is where the buffer begins; at pitch
// 72 and 16 bits, pixel (0, 0) lies at (2 x 72) x 2 = 288.
size_t Canvas::Offset(int x, int y) const {
    return (size_t(y + GUARD_ROWS) * pitch_ + x) * Bytes();
}

uint32_t Canvas::Get(int x, int y) const {
    if (depth_ == 8) return bytes_[Offset(x, y)];
    uint16_t v;
    std::memcpy(&v, &bytes_[Offset(x, y)], 2);
    return v;
}

void Canvas::Set(int x, int y, uint32_t value) {
    if (depth_ == 8) {
        bytes_[Offset(x, y)] = uint8_t(value);
    } else {
        uint16_t v = uint16_t(value);
        std::memcpy(&bytes_[Offset(x, y)], &v, 2);
    }
}

// The value is remembered uncut while Set stores only what fits the depth, so at 8 bits it must be
// at most 255 for GuardsIntact to compare equal.
void Canvas::Fill(uint32_t value) {
    fill_ = value;
    for (int y = -GUARD_ROWS; y < height_ + GUARD_ROWS; ++y)
        for (int x = 0; x < pitch_; ++x) Set(x, y, value);
}

std::vector<uint32_t> Canvas::Snapshot() const {
    std::vector<uint32_t> out;
    for (int y = -GUARD_ROWS; y < height_ + GUARD_ROWS; ++y)
        for (int x = 0; x < pitch_; ++x) out.push_back(Get(x, y));
    return out;
}

bool Canvas::GuardsIntact() const {
    for (int y = -GUARD_ROWS; y < height_ + GUARD_ROWS; ++y)
        for (int x = 0; x < pitch_; ++x) {
            // x has no lower test because the loop starts at 0; a write just left of a row lands
            // in the previous row's pitch gap, if there is one.
            const bool inside = y >= 0 && y < height_ && x < width_;
            if (!inside && Get(x, y) != fill_) return false;
        }
    return true;
}

std::string Canvas::Mask(uint32_t background) const {
    std::string s;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) s += Get(x, y) == background ? '.' : '#';
        s += '\n';
    }
    return s;
}

void Canvas::SavePng(const std::string& name) const {
    const std::string dir = testing_support::TestPictureDir();
    if (dir.empty()) return;
    std::vector<uint32_t> rgb(size_t(width_) * height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const uint32_t p = Get(x, y);
            uint32_t r, g, b;
            if (depth_ == 8) {
                // 8-bit pixels are looked up in the installed palette, so the colours are those of
                // PaletteRGB at the time of saving.
                r = PaletteRGB[p].red, g = PaletteRGB[p].green, b = PaletteRGB[p].blue;
            } else if (depth_ == 15) {
                r = ((p >> 10) & 31) << 3, g = ((p >> 5) & 31) << 3, b = (p & 31) << 3;
            } else {
                r = ((p >> 11) & 31) << 3, g = ((p >> 5) & 63) << 2, b = (p & 31) << 3;
            }
            rgb[size_t(y) * width_ + x] = r << 16 | g << 8 | b;
        }
    plat::WritePng(dir + "/" + name + ".png", rgb.data(), width_, height_);
}

TestPage::TestPage(int depth, int page) : depth_(depth), page_(page) {
    if (depth == 8) {
        texels8_.assign(TPAGE8_BYTES, 1);
        SoftTPages[page] = texels8_.data();
    } else {
        texels16_.assign(TPAGE_SIZE * TPAGE_SIZE, 0);
        SoftTPages[page] = reinterpret_cast<uint8_t*>(texels16_.data());
    }
}

TestPage::~TestPage() {
    SoftTPages[page_] = nullptr;
}

void TestPage::Fill(uint32_t texel) {
    for (int v = 0; v < TPAGE_SIZE; ++v)
        for (int u = 0; u < TPAGE_SIZE; ++u) Set(u, v, texel);
}

void TestPage::Set(int u, int v, uint32_t texel) {
    if (depth_ == 8)
        texels8_[v * TPAGE_SIZE + u] = uint8_t(texel);
    else
        texels16_[v * TPAGE_SIZE + u] = uint16_t(texel);
}

void TestPage::Code() {
    for (int v = 0; v < TPAGE_SIZE; ++v)
        for (int u = 0; u < TPAGE_SIZE; ++u) {
            if (depth_ == 8) {
                // Steps of 7 and 13 are no multiples of 255, so neighbours differ, and the leading
                // 1 keeps texel 0 out: u = 10, v = 20 gives 1 + 330 % 255 = 76.
                Set(u, v, 1 + (u * 7 + v * 13) % 255);
            } else {
                // Red follows u, blue follows v and green mixes both but never reaches full
                // green with the other two at zero, so no texel is the key.
                const uint32_t r = u & 31, g = (u / 2 + v) % 30, b = v & 31;
                // At 16 bits green has six bits; shifting by 6 puts the five-bit value in the
                // upper five of them.
                Set(u, v, depth_ == 15 ? (r << 10 | g << 5 | b) : (r << 11 | g << 6 | b));
            }
        }
}

DrawListPrim MakePrim(std::initializer_list<std::array<int32_t, 4>> corners, uint16_t flags, int32_t light) {
    DrawListPrim p{};
    int i = 0;
    for (const auto& c : corners) {
        // Texel coordinates are given whole and stored as 16.16 fixed point.
        p.v[i] = DrawListVertex{c[0], c[1], light, light, light, c[2] << 16, c[3] << 16};
        ++i;
    }
    p.flags = uint16_t(flags | (i == 4 ? PRIM_QUAD : 0));
    p.page = 0;
    return p;
}

void InstallGreyPalette() {
    uint8_t palette[PALETTE_BYTES];
    palette[0] = 0, palette[1] = 255, palette[2] = 0;
    for (int i = 1; i < PALETTE_ENTRIES; ++i) {
        // Entry 26 becomes 8 x 25 = 200, the entry GreyIndex(200) names.
        const bool grey = i <= 32;
        palette[i * 3] = uint8_t(grey ? 8 * (i - 1) : 255);
        palette[i * 3 + 1] = uint8_t(grey ? 8 * (i - 1) : 0);
        palette[i * 3 + 2] = uint8_t(grey ? 8 * (i - 1) : 255);
    }
    InstallPalette(palette, PALETTE_BUILD_ALL);
}

void RasterTest::SetUp() {
    GameSettings.Interlace = 0;
    GameSettings.Translucency = 1;
    for (uint8_t*& page : SoftTPages) page = nullptr;
}

void RasterTest::TearDown() {
    FrameBufferPtr = nullptr;
    for (uint8_t*& page : SoftTPages) page = nullptr;
    SBPP = 16;
    TWIDTH = SWIDTH = 640;
    SHEIGHT = 480;
    GameSettings.Interlace = 0;
    GameSettings.Translucency = 1;
}

} // namespace raster_test
