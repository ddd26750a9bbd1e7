/*
 * Draws a face on a diagonal gradient at a whole multiple of the wanted size, then averages each
 * square block of that drawing into one icon pixel.
 */
#include "tools/sampledata/icon.h"

#include "tools/sampledata/art.h"
#include "tools/sampledata/sprites.h"

namespace sampledata {
namespace {

// The picture drawn at least this many pixels wide before it is averaged down.
constexpr int kDrawSize = 256;

Image LargeIcon(int s) {
    // The title's two colours, top left to bottom right.
    const Rgb top{30, 70, 180}, bottom{250, 190, 90};
    // The weight x + 3 * y peaks at 4 * (s - 1), so the blend stays just under 256.
    Image picture(s, s);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) picture.Set(x, y, Mix(top, bottom, (x + 3 * y) * 256 / (4 * s)));
    const Rgb colour = PaletteColour(3);
    DrawFace(picture, s / 8, s / 8, s - s / 4, s - s / 4, Mix(colour, {255, 230, 200}, 128), true);
    picture.Frame(0, 0, s, s, {250, 220, 120}, s / 32 > 0 ? s / 32 : 1);
    return picture;
}

} // namespace

Image IconPicture(int size) {
    // Rounds up so the drawing is never under kDrawSize wide: size 48 gives k = 6 and 288 pixels.
    // Size must be positive, since it divides here.
    const int k = size >= kDrawSize ? 1 : (kDrawSize + size - 1) / size;
    const Image large = LargeIcon(size * k);
    Image icon(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int r = 0, g = 0, b = 0;
            for (int v = 0; v < k; ++v)
                for (int u = 0; u < k; ++u) {
                    const Rgb c = large.At(x * k + u, y * k + v);
                    r += c.r;
                    g += c.g;
                    b += c.b;
                }
            // Adding n / 2 rounds to nearest, and a full block of 255 still gives 255.
            const int n = k * k;
            icon.Set(x, y,
                     {static_cast<uint8_t>((r + n / 2) / n), static_cast<uint8_t>((g + n / 2) / n),
                      static_cast<uint8_t>((b + n / 2) / n)});
        }
    return icon;
}

} // namespace sampledata
