// RGB pictures as the game stores them (three bytes r, g, b a texel, top row first, no header),
// with the few drawing operations the generators need and a small built-in font for labels.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sampledata {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

// Pure green is the colour key of every texture page: transparent wherever a page is drawn.
inline constexpr Rgb kKey{0, 255, 0};
// What every page reader takes for the key: the top five bits of each channel give (0, 31, 0).
inline bool IsKeyTexel(Rgb c) {
    return (c.r >> 3) == 0 && (c.g >> 3) == 31 && (c.b >> 3) == 0;
}
// The same colour moved just off the key, for pictures that must stay opaque.
inline Rgb OffKey(Rgb c) {
    return IsKeyTexel(c) ? Rgb{c.r, c.g, 8} : c;
}

// t in 0..256: 0 gives a, 256 gives b.
Rgb Mix(Rgb a, Rgb b, int t);
// Each channel scaled by k / 256 (k may exceed 256; the result saturates).
Rgb Scale(Rgb c, int k);
// Hue 0..1535 round the colour wheel (0 red, 256 yellow, 512 green, 768 cyan, 1024 blue, 1280
// magenta), saturation and value 0..255.
Rgb Hsv(int hue, int sat, int val);

class Image {
  public:
    Image() = default;
    Image(int width, int height, Rgb fill = {});
    // A picture from raw file bytes; bytes shorter than width * height * 3 leave the rest black.
    static Image FromBytes(int width, int height, const std::vector<uint8_t>& bytes);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    Rgb At(int x, int y) const;
    // Drawing clips to the picture.
    void Set(int x, int y, Rgb c);
    // alpha 0..256 of c over what is there.
    void Blend(int x, int y, Rgb c, int alpha);
    void FillRect(int x, int y, int w, int h, Rgb c);
    void BlendRect(int x, int y, int w, int h, Rgb c, int alpha);
    void Frame(int x, int y, int w, int h, Rgb c, int thickness = 1);
    void FillCircle(int cx, int cy, int radius, Rgb c);
    void Line(int x0, int y0, int x1, int y1, Rgb c);
    // Copies src with its top-left corner at (x, y).
    void Blit(const Image& src, int x, int y);
    // The w x h rectangle at (x, y) as a picture of its own.
    Image Crop(int x, int y, int w, int h) const;
    // Every texel that the page readers would take for the key is moved off it.
    void NudgeOffKey();

    // Raw file bytes: width * height * 3.
    const std::vector<uint8_t>& Bytes() const { return rgb_; }

  private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> rgb_;
};

// Built-in font: 5 x 7 glyphs in a 6 x 8 cell (letters are upper case; lower case draws as upper
// case). Codes 1..8 are small icons: 1 arrow up, 2 arrow down, 3 arrow left, 4 arrow right,
// 5 star, 6 heart, 7 ring, 8 square.
inline constexpr int kGlyphWidth = 6, kGlyphHeight = 8;
int TextWidth(std::string_view text, int scale = 1);
void DrawText(Image& image, int x, int y, std::string_view text, Rgb colour, int scale = 1);
// Glyph texels drawn sx wide and sy high.
void DrawTextScaled(Image& image, int x, int y, std::string_view text, Rgb colour, int sx, int sy);
// The text at the largest scale (up to maxScale) that fits the rectangle, centred in it, with a
// one-texel dark outline so it reads on any background. Text too wide even at scale 1 is cut.
void DrawLabel(Image& image, int x, int y, int w, int h, std::string_view text, Rgb colour, int maxScale = 8);

} // namespace sampledata
