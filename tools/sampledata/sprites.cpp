/*
 * Draws small pictures straight into a caller's Image, placing every shape by integer offsets
 * worked out from the cell's corner and size, so one routine serves several cell sizes. Shapes go
 * down back to front, and the order of calls inside a routine decides what stays visible. Animated
 * pictures take their pose from the frame number alone, so frames can be drawn in any order.
 * FillRingShape supplies the rings, bumper and splashes, and DrawFace leaves its eyes to DrawEyes.
 */
#include "tools/sampledata/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sampledata {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Elliptic ring, outer radii (rx, ry), thickness t; no anti-aliasing, since the key cannot blend.
void FillRingShape(Image& image, int cx, int cy, int rx, int ry, int t, Rgb c) {
    int irx = rx - t, iry = ry - t;
    for (int j = -ry; j <= ry; ++j)
        for (int i = -rx; i <= rx; ++i) {
            double ox = static_cast<double>(i) / std::max(rx, 1),
                   oy = static_cast<double>(j) / std::max(ry, 1);
            bool outside = ox * ox + oy * oy > 1.0;
            // A thickness that reaches either radius leaves no hole: rx 1 with t 2 gives irx -1
            // and a solid sliver. Testing the inner radii first also keeps their squares from
            // being a zero divisor.
            bool hole =
                irx > 0 && iry > 0 &&
                static_cast<double>(i) * i / (irx * irx) + static_cast<double>(j) * j / (iry * iry) < 1.0;
            if (!outside && !hole) image.Set(cx + i, cy + j, c);
        }
}

} // namespace

void DrawItem(Image& image, int x, int y, int size, Item item) {
    // Size 32 gives centre 16 and radius 14, so a disc spans offsets 2 to 30.
    int c = size / 2, r = size * 7 / 16;
    int cx = x + c, cy = y + c;
    switch (item) {
    case Item::Token:
        image.FillCircle(cx, cy, r, {176, 128, 24});
        image.FillCircle(cx, cy, r - 2, {236, 196, 60});
        DrawLabel(image, x, y, size, size, "\x05", {255, 250, 200}, size / 10);
        break;
    case Item::Capsule:
        image.FillRect(x + size / 4, y + size / 8, size / 2, size * 3 / 4, {220, 40, 40});
        // Paints over the lower half of the red body and must end level with it: at size 32 red
        // covers rows 4 to 27 and white rows 16 to 27.
        image.FillRect(x + size / 4, y + size / 2, size / 2, size * 3 / 8, {240, 240, 240});
        image.FillRect(x + size / 4 + 2, y + size / 8 + 2, 2, size / 3, {255, 160, 160});
        break;
    case Item::Ring:
        FillRingShape(image, cx, cy, r, r, std::max(2, size / 8), {240, 200, 40});
        break;
    case Item::Balloon:
        image.FillCircle(cx, cy - size / 8, r - 2, {210, 30, 60});
        image.FillCircle(cx - r / 3, cy - size / 4, r / 4, {255, 140, 160});
        image.Line(cx, cy + r - 4, cx + 2, y + size - 1, {230, 230, 230});
        break;
    case Item::Crate:
        image.FillRect(x + 2, y + 2, size - 4, size - 4, {150, 100, 52});
        image.Frame(x + 2, y + 2, size - 4, size - 4, {82, 52, 24}, std::max(1, size / 12));
        image.Line(x + 2, y + 2, x + size - 3, y + size - 3, {82, 52, 24});
        image.Line(x + size - 3, y + 2, x + 2, y + size - 3, {82, 52, 24});
        break;
    case Item::Emerald:
        for (int j = -r; j <= r; ++j) {
            // Each row narrows by one texel a side away from the middle, making a diamond: with r
            // 14 the middle row is 29 wide and the tips are 1.
            int half = r - std::abs(j);
            image.FillRect(cx - half, cy + j, 2 * half + 1, 1, j < 0 ? Rgb{60, 220, 130} : Rgb{20, 150, 80});
        }
        break;
    case Item::Arrow:
        image.FillRect(x + 1, y + 1, size - 2, size - 2, {40, 70, 180});
        DrawLabel(image, x, y, size, size, "\x04", {250, 250, 250}, size / 8);
        break;
    case Item::Flag:
        // At size 32 the squares are 6 wide at offsets 4, 10, 16 and 22, which leaves a margin of
        // 4 on each side.
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                image.FillRect(x + 4 + i * (size - 8) / 4, y + 4 + j * (size - 8) / 4, (size - 8) / 4,
                               (size - 8) / 4, (i + j) % 2 ? Rgb{20, 20, 20} : Rgb{245, 245, 245});
        break;
    case Item::Spring:
        // Each stroke drops half a coil from left to right: at size 28 the left ends sit at rows
        // 4, 8, 12, 16, 20 and the right ends 2 lower.
        for (int k = 0; k < 5; ++k)
            image.Line(x + size / 4, y + 4 + k * (size - 8) / 5, x + size * 3 / 4,
                       y + 4 + (2 * k + 1) * (size - 8) / 10, {200, 200, 210});
        image.FillRect(x + size / 4, y + size - 6, size / 2, 3, {90, 90, 100});
        break;
    case Item::Bumper:
        FillRingShape(image, cx, cy, r, r, r / 2, {230, 40, 40});
        image.FillCircle(cx, cy, r / 2, {250, 250, 250});
        break;
    case Item::Star:
        DrawLabel(image, x, y, size, size, "\x05", {255, 220, 40}, size / 8);
        break;
    case Item::Lamp:
        image.FillCircle(cx, cy, r, {120, 100, 30});
        image.FillCircle(cx, cy, r - 3, {255, 240, 140});
        break;
    case Item::Count:
        break;
    }
}

void DrawGlow(Image& image, int x, int y, int size, Rgb colour, int strength) {
    double c = (size - 1) / 2.0;
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            double d = std::hypot(i - c, j - c) / (size / 2.0);
            if (d > 1.0) continue;
            // The white weight stays 0 until k passes 64, so a strength of 64 or less gives a flat
            // colour. With strength 256 it is 64 halfway out and 0 from three quarters of the
            // radius.
            int k = static_cast<int>((1.0 - d) * strength);
            image.Set(x + i, y + j,
                      OffKey(Mix(Scale(colour, 96), {255, 255, 255}, std::clamp(k - 64, 0, 256))));
        }
}

void DrawPuff(Image& image, int x, int y, int size, Rgb colour, int frame) {
    // Size 32 gives radii 8, 11, 14 and 17 for frames 0 to 3; the last exceeds the half cell, and
    // the loop bounds cut it off at the cell's edge. Holes take none, then 2, 4 and 6 of every 8
    // texels along a row.
    int r = size / 4 + frame * size / 10;
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            int dx = i - size / 2, dy = j - size / 2;
            bool inside = dx * dx + dy * dy <= r * r;
            // Later frames thin out: a growing share of the texels is left transparent.
            bool hole = ((i * 7 + j * 13) % 8) < frame * 2;
            if (inside && !hole) image.Set(x + i, y + j, OffKey(Scale(colour, 256 - frame * 30)));
        }
}

void DrawSparkle(Image& image, int x, int y, int size, Rgb colour, int frame) {
    // Four arms repeat every quarter turn, which is 4 of these steps, so frame 3 leads back into
    // frame 0 without a jump.
    double angle = frame * kPi / 8;
    int c = size / 2;
    for (int arm = 0; arm < 4; ++arm) {
        double a = angle + arm * kPi / 2;
        int ex = c + static_cast<int>(std::lround(std::cos(a) * (size / 2 - 1)));
        int ey = c + static_cast<int>(std::lround(std::sin(a) * (size / 2 - 1)));
        image.Line(x + c, y + c, x + ex, y + ey, colour);
    }
    image.FillCircle(x + c, y + c, std::max(1, size / 8), {255, 255, 255});
}

void DrawRingFrame(Image& image, int x, int y, int size, int frame) {
    int ry = size / 2 - 1;
    // The width follows the cosine of the turn while the height stays fixed: at size 32 frames 0
    // to 4 give rx 15, 14, 11, 6 and 0. The last is raised to 1 below so the edge-on ring still
    // shows.
    int rx = static_cast<int>(std::lround(std::abs(std::cos(frame * kPi / 8)) * ry));
    FillRingShape(image, x + size / 2, y + size / 2, std::max(rx, 1), ry, 2, {236, 190, 40});
    if (rx > 3) image.Set(x + size / 2 - rx + 1, y + size / 2 - ry / 2, {255, 250, 210});
}

void DrawEyes(Image& image, int x, int y, int w, int h, Rgb skin, bool open) {
    // Repainting the skin first wipes any eyes already there, so open and closed states can be
    // drawn over each other.
    image.FillRect(x, y, w, h, skin);
    int ew = std::max(3, w / 4), eh = std::max(3, h / 3);
    for (int side = 0; side < 2; ++side) {
        // Centres the eyes a quarter of the width in from each side: w 32 gives eyes 8 wide at
        // offsets 4 and 20.
        int ex = x + (side ? w - w / 4 - ew / 2 : w / 4 - ew / 2), ey = y + h / 2 - eh / 2;
        if (open) {
            image.FillRect(ex, ey, ew, eh, {250, 250, 250});
            image.FillRect(ex + ew / 3, ey + eh / 4, std::max(1, ew / 3), std::max(1, eh / 2), {30, 30, 60});
        } else {
            image.FillRect(ex, ey + eh / 2, ew, std::max(1, h / 16), {50, 30, 30});
        }
    }
}

void DrawFace(Image& image, int x, int y, int w, int h, Rgb skin, bool eyesOpen) {
    int r = std::min(w, h) / 2 - 1;
    image.FillCircle(x + w / 2, y + h / 2, r, skin);
    // The eye strip lies within the disc and shares its skin colour, so its edges vanish. It must
    // follow the disc, which would otherwise cover it.
    DrawEyes(image, x + w / 2 - r / 2 - 1, y + h / 2 - r / 2, r + 2, r / 2 + 1, skin, eyesOpen);
    image.FillRect(x + w / 2 - r / 3, y + h / 2 + r / 3, std::max(2, 2 * r / 3), std::max(1, r / 6),
                   {120, 30, 30});
}

void DrawFlake(Image& image, int x, int y, int size, int frame) {
    int c = size / 2, len = size / 3;
    // Seven steps make the 60 degrees between arms, so frame 7 would match frame 0.
    double angle = frame * kPi / 21;
    for (int arm = 0; arm < 6; ++arm) {
        double a = angle + arm * kPi / 3;
        image.Line(x + c, y + c, x + c + static_cast<int>(std::lround(std::cos(a) * len)),
                   y + c + static_cast<int>(std::lround(std::sin(a) * len)), {240, 246, 255});
    }
}

void DrawSplash(Image& image, int x, int y, int size, int frame) {
    // Size 32 grows the radius from 3 to 15 over frames 0 to 6, one short of the half cell.
    int r = 3 + frame * (size / 2 - 4) / 6;
    FillRingShape(image, x + size / 2, y + size / 2, r, std::max(2, r / 2), 1, {190, 210, 240});
    // The falling drop shows only in the first three frames, 6, 4 and then 2 texels above the
    // centre.
    if (frame < 3) image.FillCircle(x + size / 2, y + size / 2 - 6 + frame * 2, 1, {220, 235, 255});
}

} // namespace sampledata
