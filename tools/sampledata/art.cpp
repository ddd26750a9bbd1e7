/*
 * Computes artwork from texel coordinates and a seed rather than from a running generator.
 * FillMaterial sets up one Sampler for its rectangle, asks MaterialTexel for a colour at each
 * position counted from the rectangle's own corner, tints it and stores it through OffKey. The
 * materials draw their variation from smooth noise and from a per-texel hash, with salts to keep
 * separate features of one material apart. The grid, cell and snow painters work directly on the
 * image and keep nothing between calls.
 */
#include "tools/sampledata/art.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tools/sampledata/noise.h"

namespace sampledata {
namespace {

int ClampByte(int v) {
    return std::clamp(v, 0, 255);
}
Rgb Grey(int v) {
    auto c = static_cast<uint8_t>(ClampByte(v));
    return {c, c, c};
}
Rgb Shade(Rgb c, int delta) {
    return {static_cast<uint8_t>(ClampByte(c.r + delta)), static_cast<uint8_t>(ClampByte(c.g + delta)),
            static_cast<uint8_t>(ClampByte(c.b + delta))};
}

// The largest noise cell that tiles the rectangle and still shows a few features across it.
int NoiseCell(int w, int h) {
    // Cells are tried from the largest down. A 64 by 64 rectangle rejects 32, since 4 * 32 exceeds
    // 64, and takes 16.
    for (int cell : {32, 16, 8, 4})
        if (w % cell == 0 && h % cell == 0 && cell * 4 <= std::min(w, h)) return cell;
    // Sizes that no cell divides also end here, and their noise then doesn't meet exactly at the
    // edges.
    return 4;
}

struct Sampler {
    int w, h, cell;
    uint32_t seed;
    int Noise(int x, int y, int octaves = 3, uint32_t salt = 0) const {
        // The last two arguments are the rectangle's size in noise cells, 4 for 64 texels at cell
        // 16, so the lattice can repeat at its edges.
        return FractalNoise(x, y, cell, octaves, seed + salt, w / cell, h / cell);
    }
    int Fine(int x, int y, uint32_t salt = 0) const {
        return static_cast<int>(Hash3(x, y, seed + salt) & 255);
    }
};

// Coordinates are local to the rectangle. Patterns with a fixed step close at the edges only if
// the size is a multiple of their full repeat: 16 texels for the hazard stripes, and 16 rows for
// brick because alternate courses are shifted.
Rgb MaterialTexel(Material m, int x, int y, const Sampler& s) {
    int n = s.Noise(x, y);
    // Fine hashes the coordinates as given, so they are wrapped here to make the grain repeat with
    // the rectangle.
    int f = s.Fine(x % s.w, y % s.h);
    switch (m) {
    case Material::Asphalt:
        return Grey(74 + (n - 128) / 6 + (f > 235 ? 22 : f < 20 ? -14 : 0));
    case Material::Grass: {
        // Dividing y by 3 gives three texels in a column the same hash, which draws short upright
        // blades.
        int blade = s.Fine(x, y / 3, 7) / 10;
        return {static_cast<uint8_t>(ClampByte(52 + (n - 128) / 5)),
                static_cast<uint8_t>(ClampByte(118 + (n - 128) / 3 + blade)),
                static_cast<uint8_t>(ClampByte(36 + (n - 128) / 8))};
    }
    case Material::Sand: {
        // Stripes two texels wide repeat every 16 along x + 2y; adding n / 12 bends them by up to
        // 21 texels.
        int ripple = ((x + 2 * y + n / 12) % 16) < 2 ? -18 : 0;
        return Shade({212, 188, 128}, (n - 128) / 7 + ripple + f / 40);
    }
    case Material::Rock: {
        int crack = std::abs(s.Noise(x, y, 2, 99) - 128) < 5 ? -60 : 0;
        return Shade({118, 108, 98}, (n - 128) / 2 + crack + f / 32);
    }
    case Material::Brick: {
        // Odd courses shift by half a brick, and the wrap joins the brick cut by the edge: at
        // width 64, x 56 to 63 become bx 0 to 7 and x 0 to 7 become 8 to 15, so both halves hash
        // as brick 0.
        int row = y / 8, bx = (x + (row % 2) * 8) % s.w;
        bool mortar = y % 8 == 7 || bx % 16 == 15;
        if (mortar) return Grey(172 + f / 32);
        int brick = static_cast<int>(Hash3(bx / 16, row, s.seed) % 40);
        return Shade({152, 62, 42}, brick - 20 + (n - 128) / 8);
    }
    case Material::Planks: {
        if (y % 16 == 15) return {60, 38, 20};
        // Scaling y by 8 squeezes the noise vertically, so the grain runs along the plank; the
        // plank number in the seed gives neighbours different grain.
        int grain = ValueNoise(x, y * 8, 16, s.seed + static_cast<uint32_t>(y / 16), s.w / 16, 0);
        return Shade({146, 98, 56}, (grain - 128) / 4 + static_cast<int>(Hash3(0, y / 16, s.seed) % 24) - 12);
    }
    case Material::MetalPlate: {
        int px = x % 32, py = y % 32;
        Rgb base = Shade({128, 134, 146}, (n - 128) / 10);
        if (px == 0 || py == 0) return Shade(base, 40);
        if (px == 31 || py == 31) return Shade(base, -50);
        auto rivet = [](int a) { return a >= 3 && a <= 5; };
        auto rivet2 = [](int a) { return a >= 26 && a <= 28; };
        if ((rivet(px) || rivet2(px)) && (rivet(py) || rivet2(py))) return Shade(base, 60);
        return base;
    }
    case Material::Hazard:
        return ((x + y) / 8) % 2 ? Rgb{230, 190, 30} : Rgb{30, 30, 34};
    case Material::Grating: {
        bool bar = x % 8 < 2 || y % 8 < 2;
        return bar ? Shade({110, 112, 118}, (n - 128) / 8) : Grey(28 + f / 32);
    }
    case Material::Tiles: {
        if (x % 16 == 0 || y % 16 == 0) return Grey(200);
        bool dark = (x / 16 + y / 16) % 2;
        return Shade(dark ? Rgb{176, 84, 56} : Rgb{232, 222, 196}, (n - 128) / 12);
    }
    case Material::Water: {
        int band = s.Noise(x, y * 2, 2, 31);
        int highlight = std::abs(band - 128) < 6 ? 60 : 0;
        return Shade({38, 92, 172}, (n - 128) / 6 + highlight);
    }
    case Material::Leaves: {
        int leaf = s.Noise(x * 2, y * 2, 2, 55);
        return leaf > 140 ? Shade({60, 140, 50}, (leaf - 140) / 2) : Shade({22, 70, 30}, (n - 128) / 6);
    }
    case Material::StoneBlocks:
    case Material::Moss: {
        // Courses are 16 texels high and blocks 32 wide, with odd courses shifted by 16, so the
        // pattern repeats after 32 rows.
        int row = y / 16, bx = (x + (row % 2) * 16) % s.w;
        if (y % 16 == 15 || bx % 32 == 31) return Grey(64 + f / 32);
        int block = static_cast<int>(Hash3(bx / 32, row, s.seed) % 50) - 25;
        Rgb stone = Shade({146, 140, 128}, block + (n - 128) / 5);
        if (m == Material::Moss && s.Noise(x, y, 3, 77) > 150) return Mix(stone, {54, 110, 40}, 180);
        return stone;
    }
    case Material::Windows: {
        int wx = x % 16, wy = y % 16;
        if (wx >= 3 && wx <= 12 && wy >= 2 && wy <= 13) {
            // The hash takes the window's number, not the texel's, so a pane is lit or dark as a
            // whole.
            bool lit = Hash3(x / 16, y / 16, s.seed) % 4 == 0;
            int reflection = ((wx - wy + 16) % 12) < 3 ? 40 : 0;
            return lit ? Rgb{240, 220, 140} : Shade({60, 90, 140}, reflection);
        }
        return Shade({184, 172, 152}, (n - 128) / 8);
    }
    case Material::Concrete: {
        if (x % 32 == 0 || y % 32 == 0) return Grey(120);
        return Grey(164 + (n - 128) / 8 + (f > 240 ? -20 : 0));
    }
    case Material::Crystal: {
        // The 1024 keeps x - y from going negative for y up to 1024; division rounds toward zero,
        // so the band around zero would otherwise come out twice as wide.
        int facet = static_cast<int>(Hash3((x + y) / 16, (x - y + 1024) / 16, s.seed) % 60);
        return {static_cast<uint8_t>(ClampByte(24 + facet / 2)), static_cast<uint8_t>(ClampByte(150 + facet)),
                static_cast<uint8_t>(ClampByte(100 + facet / 2 + (n - 128) / 4))};
    }
    case Material::Gold:
        return Shade({214, 172, 56}, (n - 128) / 3 + (((x + y) % 32) < 4 ? 30 : 0));
    case Material::Marble: {
        int vein = std::abs(s.Noise(x, y, 3, 13) - 128);
        return vein < 4 ? Grey(120 + vein * 10) : Shade({226, 224, 216}, (n - 128) / 12);
    }
    case Material::Lava: {
        int crack = std::abs(s.Noise(x, y, 3, 21) - 128);
        // The glow falls from green 200 at the centre of a crack to 96 at distance 13, then gives
        // way to dark crust.
        if (crack < 14) return {255, static_cast<uint8_t>(ClampByte(200 - crack * 8)), 24};
        return Shade({48, 24, 18}, (n - 128) / 8);
    }
    case Material::Thatch: {
        int stroke = s.Fine((x + y * 3) / 2 % s.w, y / 2, 5) / 6;
        return Shade({188, 156, 82}, stroke - 20 + (n - 128) / 6);
    }
    case Material::Rust:
        return Shade({142, 72, 32}, (n - 128) / 3 + (f > 230 ? 30 : 0));
    case Material::Pipes: {
        int py = y % 16;
        // Brightness peaks at rows 7 and 8 with 60 - 6 = 54 and falls to -30 at row 0, which makes
        // the pipe look round.
        int shade = 60 - std::abs(py * 2 - 15) * 6;
        if (py == 15) return Grey(20);
        return Shade({96, 118, 104}, shade + (x % 32 == 0 ? -40 : 0));
    }
    case Material::Count:
        break;
    }
    return {};
}

constexpr const char kGlyphOrder[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\x01\x02\x03\x04\x05\x06\x07\x08+-*/=?!%#@";

} // namespace

const char* MaterialName(Material m) {
    static const char* const names[] = {"ASPHALT", "GRASS",  "SAND",    "ROCK",     "BRICK",   "PLANKS",
                                        "METAL",   "HAZARD", "GRATING", "TILES",    "WATER",   "LEAVES",
                                        "STONE",   "MOSS",   "WINDOWS", "CONCRETE", "CRYSTAL", "GOLD",
                                        "MARBLE",  "LAVA",   "THATCH",  "RUST",     "PIPES"};
    // This catches a missing name but not a wrong order: names must follow the enum. Count itself
    // has no entry and must not be passed.
    static_assert(sizeof(names) / sizeof(names[0]) == static_cast<size_t>(Material::Count));
    return names[static_cast<int>(m)];
}

void FillMaterial(Image& image, int x, int y, int w, int h, Material m, uint32_t seed, int tint) {
    Sampler s{w, h, NoiseCell(w, h), seed};
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            Rgb c = MaterialTexel(m, i, j, s);
            // OffKey comes after the tint, so it sees the colour that is actually stored.
            image.Set(x + i, y + j, OffKey(tint == 256 ? c : Scale(c, tint)));
        }
}

Rgb PaletteColour(int i) {
    // 233 shares no factor with 1536, so hues repeat only after 1536 indices, while neighbours lie
    // far apart: 40, 273, 506.
    return Hsv((i * 233 + 40) % 1536, 190, 190);
}

void DrawGlyphGrid(Image& image, int x, int y, int w, int h, int cell, uint32_t seed, bool keyBackground) {
    // The subtraction leaves out the string's terminating zero.
    int count = static_cast<int>(sizeof(kGlyphOrder) - 1);
    int start = static_cast<int>(seed % static_cast<uint32_t>(count));
    int gap = keyBackground ? 1 : 0;
    for (int row = 0; row * cell < h; ++row)
        for (int col = 0; col * cell < w; ++col) {
            // Columns are rounded up to match the loop: width 100 with cell 32 has four, the last
            // clipped to 4 texels.
            int index = row * ((w + cell - 1) / cell) + col;
            int cx = x + col * cell, cy = y + row * cell;
            int cw = std::min(cell, x + w - cx), ch = std::min(cell, y + h - cy);
            if (keyBackground) image.FillRect(cx, cy, cw, ch, kKey);
            Rgb back = PaletteColour(index + static_cast<int>(seed % 97));
            image.FillRect(cx + gap, cy + gap, cw - 2 * gap, ch - 2 * gap, back);
            if (!keyBackground) image.Frame(cx, cy, cw, ch, Scale(back, 150));
            std::string glyph(1, kGlyphOrder[(start + index) % count]);
            DrawLabel(image, cx + gap, cy + gap, cw - 2 * gap, ch - 2 * gap, glyph, {250, 250, 240},
                      cell / 8);
        }
}

void DrawCell(Image& image, int x, int y, int w, int h, std::string_view text, Rgb fill) {
    image.FillRect(x, y, w, h, fill);
    // The frame grows with the cell: a 48 by 96 cell gets 2 texels, and anything under 48 on its
    // shorter side gets 1.
    image.Frame(x, y, w, h, Scale(fill, 110), std::max(1, std::min(w, h) / 24));
    DrawLabel(image, x + 1, y + 1, w - 2, h - 2, text, {250, 248, 236});
}

void Snowify(Image& image, uint32_t seed) {
    const Rgb snow{236, 242, 250};
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            Rgb c = image.At(x, y);
            if (IsKeyTexel(c)) continue;
            int drift = FractalNoise(x, y, 16, 3, seed, image.Width() / 16, image.Height() / 16);
            // The amount jumps from 157 at drift 150 to 230 at 151, which gives the drifts a
            // visible edge.
            int amount = drift > 150 ? 230 : 120 + drift / 4;
            image.Set(x, y, OffKey(Mix(c, snow, std::min(amount, 240))));
        }
}

} // namespace sampledata
