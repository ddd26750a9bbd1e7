// The software sea picture: the panorama darkened and tinted, row by row from a blue-green at the
// top toward black at the bottom (15 and 16 bits), or with red and green pulled down and mapped
// back to the palette (8 bits). The buffer is allocated once at the largest panorama and reused.
#include "raster/sea_image.h"

#include <algorithm>
#include <new>

#include "core/screen_state.h"
#include "data/data_state.h"
#include "raster/raster_state.h"

namespace {

constexpr int32_t SEAIMAGE_BYTES = PARALLAX_MAXWIDTH * PARALLAX_MAXHEIGHT * 2;

// True when there is a panorama to copy and room for it.
bool PrepareSeaImage() {
    Parallax2Ready = 0;
    if (!Parallax || ParallaxWidth < 1 || ParallaxHeight < 1 || ParallaxBytes < 1 ||
        ParallaxBytes > SEAIMAGE_BYTES)
        return false;
    if (!Parallax2) Parallax2 = new (std::nothrow) uint8_t[SEAIMAGE_BYTES]();
    if (!Parallax2) return false;
    Parallax2Ready = 1;
    return true;
}

} // namespace

void S3D_MakeSeaImage() {
    if (SBPP == 8) {
        S3D_MakeSeaImage8();
        return;
    }
    if (PrepareSeaImage()) {
        const bool is16 = SBPP != 15;
        const int32_t h = ParallaxHeight;
        int32_t red = 0x3FFFFF, green = 0x7FFFFF, blue = 0xFFFFFF;
        const int32_t redStep = -0x30FFFF / h, greenStep = -0x60FFFF / h, blueStep = -0xC0FFFF / h;
        auto tintOf = [&] {
            return is16 ? ((red >> 20) << 11) + ((green >> 19) << 5) + (blue >> 20)
                        : ((red >> 20) << 10) | ((green >> 20) << 5) | (blue >> 20);
        };
        const uint16_t mask = is16 ? 0x7BEF : 0x3DEF;
        const auto* in = reinterpret_cast<const uint16_t*>(Parallax);
        auto* out = reinterpret_cast<uint16_t*>(Parallax2);
        uint16_t tint = uint16_t(tintOf());
        const int32_t pixels = ParallaxBytes / 2;
        for (int32_t i = 0, column = 0; i < pixels; ++i) {
            out[i] = uint16_t(tint + ((in[i] >> 1) & mask));
            if (++column == ParallaxWidth) {
                column = 0;
                red += redStep;
                green += greenStep;
                blue += blueStep;
                tint = uint16_t(tintOf());
            }
        }
    }
    S3D_MakeSeaDepthTable();
}

void S3D_MakeSeaImage8() {
    if (!InverseColourTable || !PrepareSeaImage()) {
        Parallax2Ready = 0;
        return;
    }
    for (int32_t i = 0; i < ParallaxBytes; ++i) {
        const PaletteColour& c = PaletteRGB[Parallax[i]];
        const int r = std::max(c.red - 64, 0), g = std::max(c.green - 32, 0);
        Parallax2[i] = InverseColourTable[((r >> 3) << 10) + ((g >> 3) << 5) + (c.blue >> 3)];
    }
}

void S3D_MakeSeaDepthTable() {
    if (ParallaxHeight < 1) return;
    const float step = 192.0f / float(ParallaxHeight);
    float f = 64.0f;
    const int32_t rows = std::min<int32_t>(ParallaxHeight, PARALLAX_MAXHEIGHT);
    for (int32_t r = 0; r < rows; ++r) {
        SeaDepthTable[r] = 150.0f / f;
        f += step;
    }
}
