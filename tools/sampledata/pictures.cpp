// Full-screen pictures (640 x 480, always opaque) and the small overlay pictures drawn into the
// race display's second page (on the key, so only their drawing shows).
#include "tools/sampledata/pictures.h"
#include <algorithm>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tools/sampledata/art.h"
#include "tools/sampledata/checks.h"
#include "tools/sampledata/names.h"
#include "tools/sampledata/noise.h"
#include "tools/sampledata/sprites.h"

namespace sampledata {
namespace {

constexpr int kScreenW = 640, kScreenH = 480;
constexpr double kPi = 3.14159265358979323846;

// A diagonal two-colour gradient with soft noise bands (seeded by the file's game path) and the
// title in big letters.
Image TitledPicture(const std::string& gamePath, const std::string& title, Rgb top, Rgb bottom) {
    Image picture(kScreenW, kScreenH);
    uint32_t seed = HashName(gamePath);
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x) {
            int t = (y * 256 / kScreenH * 3 + x * 256 / kScreenW) / 4;
            int band = FractalNoise(x, y, 64, 3, seed) - 128;
            picture.Set(x, y, Scale(Mix(top, bottom, t), 256 + band / 3));
        }
    if (!title.empty()) {
        picture.BlendRect(40, 150, kScreenW - 80, 180, {0, 0, 0}, 90);
        picture.Frame(40, 150, kScreenW - 80, 180, Mix(top, {255, 255, 255}, 160), 3);
        DrawLabel(picture, 48, 158, kScreenW - 96, 164, title, {255, 250, 230}, 16);
    }
    return picture;
}

// The title's backdrop: the game's name above, a darker stage for the title scene in a border, and
// a caption below it.
Image TitleFramePicture() {
    Image picture = TitledPicture("bin\\titles\\titles.raw", "", {30, 70, 180}, {250, 190, 90});
    constexpr int kStageTop = 84, kStageBottom = 400, kBorder = 14;
    picture.BlendRect(kBorder, kStageTop, kScreenW - 2 * kBorder, kStageBottom - kStageTop, {10, 10, 40},
                      150);
    picture.Frame(kBorder - 3, kStageTop - 3, kScreenW - 2 * kBorder + 6, kStageBottom - kStageTop + 6,
                  {250, 220, 120}, 3);
    DrawLabel(picture, 120, 12, kScreenW - 240, 64, "ZARVOR", {255, 250, 230}, 8);
    // Below the lowest reach of the wobbling logo card, whose foot comes down to y 425 there.
    DrawLabel(picture, 160, 444, kScreenW - 320, 32, "PRESS START", {255, 250, 230}, 3);
    return picture;
}

Image EmeraldsPicture(const std::string& gamePath) {
    Image picture = TitledPicture(gamePath, "", {10, 30, 40}, {20, 90, 70});
    for (int k = 0; k < 7; ++k) {
        double a = k * 2 * kPi / 7 - kPi / 2;
        int x = 320 + static_cast<int>(std::lround(std::cos(a) * 140)) - 32;
        int y = 230 + static_cast<int>(std::lround(std::sin(a) * 70)) - 32;
        DrawItem(picture, x, y, 64, Item::Emerald);
    }
    DrawLabel(picture, 0, 40, kScreenW, 60, "SEVEN EMERALDS", {255, 255, 230}, 6);
    return picture;
}

Image CharacterEndPicture(const std::string& gamePath, int character) {
    Rgb colour = PaletteColour(character * 2 + 3);
    Image picture = TitledPicture(gamePath, "", Scale(colour, 90), Scale(colour, 200));
    DrawFace(picture, 220, 40, 200, 200, Mix(colour, {255, 230, 200}, 128), true);
    std::string name = kCharacterFolders[character];
    DrawLabel(picture, 40, 260, kScreenW - 80, 110, name, {255, 255, 240}, 12);
    return picture;
}

// The environment pictures the emblems reflect: a sphere map of a sky over a dark ground with a
// bright horizon and a sun high on the left, tinted by the given colour.
Image ShinePicture(Rgb tint) {
    Image picture(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const double dx = (x - 63.5) / 64.0, dy = (y - 63.5) / 64.0;
            const double sky = std::clamp(0.5 - dy, 0.0, 1.0);
            const double horizon = std::exp(-dy * dy * 60.0);
            const double sun = std::exp(-((dx + 0.35) * (dx + 0.35) + (dy + 0.4) * (dy + 0.4)) * 28.0);
            const double rim = std::clamp(std::sqrt(dx * dx + dy * dy) - 0.85, 0.0, 0.15) * 4.0;
            const auto channel = [&](int t) {
                const double base = dy < 0 ? 90 + t * 0.5 * sky + 50 * sky : 80 + t * 0.35 * (1 - dy);
                const double v = base + 150 * horizon + 230 * sun - 60 * rim;
                return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
            };
            // The reflection never reaches beyond the disc: the corners are left transparent.
            const bool corner = dx * dx + dy * dy > 1.02;
            picture.Set(x, y, corner ? kKey : OffKey({channel(tint.r), channel(tint.g), channel(tint.b)}));
        }
    return picture;
}

// A place picture: the shine in the place's colour.
Image NumberPicture(int n) {
    return ShinePicture(PaletteColour(n * 3));
}

Image EmblemPicture() {
    return ShinePicture({236, 190, 60});
}

// Seven 32 x 32 frames down the strip, seen from above on the water: rain rings widening and
// fading, or a patch of settling snow growing.
Image WeatherStrip(bool snow, bool bright) {
    Image strip(32, 224, kKey);
    for (int f = 0; f < 7; ++f) {
        const int top = 32 * f;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const double d = std::hypot(x - 15.5, y - 15.5);
                if (snow) {
                    // A ragged edge: the radius wobbles with the angle.
                    const double a = std::atan2(y - 15.5, x - 15.5);
                    const double r = 4 + 1.8 * f + 1.2 * std::sin(5 * a + f);
                    if (d <= r)
                        strip.Set(
                            x, top + y,
                            OffKey(Mix({205, 215, 235}, {250, 252, 255}, int(256 * (1 - d / (r + 1))))));
                } else {
                    const double r = 3 + 2 * f, width = 2.2 - 0.2 * f;
                    const Rgb c = Scale({190, 215, 255}, 256 - 24 * f);
                    if (std::abs(d - r) <= width)
                        strip.Set(x, top + y, OffKey(c));
                    else if (f >= 2 && std::abs(d - r / 2) <= 1.0)
                        strip.Set(x, top + y, OffKey(Scale(c, 170)));
                }
            }
    }
    if (bright)
        for (int y = 0; y < 224; ++y)
            for (int x = 0; x < 32; ++x)
                if (!IsKeyTexel(strip.At(x, y)))
                    strip.Set(x, y, OffKey(Mix(strip.At(x, y), {255, 255, 255}, 64)));
    return strip;
}

} // namespace

void WriteFullScreenPictures(SampleTree& tree) {
    auto write = [&](const std::string& path, std::function<Image()> make) {
        WritePicture(tree, path, kScreenW, kScreenH, KeyUse::Opaque, [&] {
            Image picture = make();
            picture.NudgeOffKey();
            return picture;
        });
    };
    write("bin\\titles\\kobulogo.raw", [] {
        return TitledPicture("bin\\titles\\kobulogo.raw", "KOBU", {20, 40, 110}, {30, 150, 170});
    });
    write("bin\\titles\\qwlogo.raw", [] {
        return TitledPicture("bin\\titles\\qwlogo.raw", "QUENWICK", {120, 20, 20}, {240, 140, 40});
    });
    write("bin\\titles\\titles.raw", TitleFramePicture);
    write("bin\\end\\emeralds.raw", [] { return EmeraldsPicture("bin\\end\\emeralds.raw"); });
    for (int c = 0; c < 10; ++c) {
        std::string path = std::string("bin\\end\\") + kCharacterFolders[c] + ".raw";
        write(path, [path, c] { return CharacterEndPicture(path, c); });
    }
    write("bin\\end\\the_end.raw", [] {
        return TitledPicture("bin\\end\\the_end.raw", "THE END", {10, 10, 30}, {90, 40, 120});
    });
}

void WriteOverlays(SampleTree& tree) {
    for (int n = 1; n <= 5; ++n)
        WritePicture(tree, "bin\\emap\\no" + std::to_string(n) + ".raw", 128, 128, KeyUse::Required,
                     [n] { return NumberPicture(n); });
    WritePicture(tree, "bin\\emap\\zarvor.raw", 128, 128, KeyUse::Required, EmblemPicture);
    WritePicture(tree, "general\\plop.raw", 32, 224, KeyUse::Required,
                 [] { return WeatherStrip(false, false); });
    WritePicture(tree, "general\\flake.raw", 32, 224, KeyUse::Required,
                 [] { return WeatherStrip(true, false); });
    WritePicture(tree, "general\\plop2.raw", 32, 224, KeyUse::Required,
                 [] { return WeatherStrip(false, true); });
    WritePicture(tree, "general\\flake2.raw", 32, 224, KeyUse::Required,
                 [] { return WeatherStrip(true, true); });
}

} // namespace sampledata
