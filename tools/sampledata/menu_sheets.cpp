#include "tools/sampledata/menu_sheets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tools/sampledata/art.h"
#include "tools/sampledata/sprites.h"

namespace sampledata {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSheet = 256;
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// Everything of the page but the banner goes back to the key.
void ClearBelowBanner(Image& page) {
    page.FillRect(160, 0, kSheet - 160, 64, kKey);
    page.FillRect(0, 64, kSheet, kSheet - 64, kKey);
}

// The characters' colours, as their faces on the race display show them.
Rgb CharacterColour(int c) {
    return PaletteColour(c * 2 + 3);
}

// A padlock filling the rectangle: a shackle above a body with a keyhole.
void DrawLock(Image& page, int x, int y, int w, int h, Rgb body, Rgb shackle) {
    const int bw = w * 2 / 3, bh = h * 2 / 5, bx = x + (w - bw) / 2, by = y + h / 2;
    const int r = bw / 3, cx = x + w / 2, cy = by;
    for (int t = 0; t < std::max(2, w / 10); ++t)
        for (int a = 0; a <= 180; a += 3) {
            const double rad = a * kPi / 180;
            page.Set(cx + int(std::lround(std::cos(rad) * (r - t))),
                     cy - int(std::lround(std::sin(rad) * (r - t))), shackle);
        }
    page.FillRect(cx - r, cy - 1, std::max(2, w / 10), 3, shackle);
    page.FillRect(cx + r - std::max(2, w / 10) + 1, cy - 1, std::max(2, w / 10), 3, shackle);
    page.FillRect(bx, by, bw, bh, body);
    page.Frame(bx, by, bw, bh, Scale(body, 150));
    page.FillCircle(cx, by + bh / 3, std::max(1, bw / 10), Scale(body, 60));
    page.FillRect(cx, by + bh / 3, 1, bh / 3, Scale(body, 60));
}

// Shoulders: the top half of a disc of radius r centred on the cell's bottom edge, inside the cell.
void DrawShoulders(Image& page, int u, int v, int r, Rgb c) {
    for (int j = 0; j < r; ++j) {
        const int half = int(std::lround(std::sqrt(double(r * r - (r - j) * (r - j)))));
        page.FillRect(u + 14 - half, v + 40 - r + j, 2 * half, 1, c);
    }
}

// A character standing in its portrait frame: head and shoulders on a panel of its colour.
void DrawPortrait(Image& page, int u, int v, int character) {
    const Rgb colour = CharacterColour(character);
    for (int j = 0; j < 40; ++j)
        page.FillRect(u, v + j, 28, 1, OffKey(Mix(Scale(colour, 90), Scale(colour, 40), j * 6)));
    const Rgb body = character == 9 ? Rgb{250, 200, 40} : Scale(colour, 220);
    DrawShoulders(page, u, v, 12, OffKey(body));
    DrawFace(page, u + 4, v + 6, 20, 20, OffKey(Mix(body, kWhite, 90)), true);
    // The later characters wear a band across the chest, the super form a star.
    if (character >= 5 && character <= 8) page.FillRect(u + 4, v + 32, 20, 3, {250, 250, 240});
    if (character == 9) DrawText(page, u + 11, v + 30, "\x05", {255, 255, 200});
    page.Frame(u, v, 28, 40, Scale(colour, 230), 1);
}

// A hidden character: a dark figure with a question mark.
void DrawSilhouette(Image& page, int u, int v) {
    page.FillRect(u, v, 28, 40, {22, 22, 34});
    DrawShoulders(page, u, v, 12, {52, 52, 70});
    page.FillCircle(u + 14, v + 16, 9, {52, 52, 70});
    DrawText(page, u + 11, v + 12, "?", {130, 130, 160});
    page.Frame(u, v, 28, 40, {80, 80, 100}, 1);
}

// A player's marker around a portrait: a frame in the player's colour with its number on a tab
// above and a pointer below. The portrait sits 3 texels in and 16 down.
void DrawMarker(Image& page, int u, int player) {
    const Rgb colours[4] = {{230, 40, 40}, {40, 90, 240}, {40, 200, 60}, {240, 210, 30}};
    const Rgb c = OffKey(colours[player]);
    const int v = 64;
    page.Frame(u + 1, v + 14, 32, 44, c, 2);
    page.FillRect(u + 7, v + 2, 20, 11, c);
    DrawText(page, u + 8, v + 4, std::to_string(player + 1) + "P", kWhite);
    for (int j = 0; j < 8; ++j) page.FillRect(u + 17 - (8 - j), v + 60 + j, 2 * (8 - j), 1, c);
}

void CharacterSheet(Image& page) {
    const int order[2][5] = {{0, 9, 1, 2, 3}, {4, 5, 6, 7, 8}};
    for (int col = 0; col < 2; ++col)
        for (int row = 0; row < 5; ++row) DrawPortrait(page, 172 + 28 * col, 40 * row, order[col][row]);
    for (int k = 4; k <= 8; ++k) DrawSilhouette(page, 228, 40 * (k - 4));
    // The additive locks lie on black, which adds nothing; the second shares its cell with the
    // last silhouette, so it is drawn onto that figure.
    page.FillRect(200, 200, 28, 40, kBlack);
    DrawLock(page, 200, 200, 28, 40, {150, 150, 170}, {190, 190, 210});
    DrawLock(page, 228, 160, 28, 40, {150, 150, 170}, {190, 190, 210});
    // The 3D device's lock is drawn opaque: on the key.
    DrawLock(page, 228, 200, 28, 40, {200, 170, 60}, {220, 220, 230});
    for (int p = 0; p < 4; ++p) DrawMarker(page, 34 * p, p);
}

// A controller picture and its name on a label row.
void DrawControllerLabel(Image& page, int u, int v, bool keyboard, const std::string& name, Rgb colour) {
    page.FillRect(u, v, 128, 18, OffKey(Scale(colour, 110)));
    page.Frame(u, v, 128, 18, OffKey(Scale(colour, 200)));
    if (keyboard) {
        page.FillRect(u + 3, v + 4, 22, 10, {220, 220, 230});
        for (int k = 0; k < 5; ++k) page.FillRect(u + 5 + 4 * k, v + 6, 2, 2, {60, 60, 70});
        page.FillRect(u + 8, v + 10, 12, 2, {60, 60, 70});
    } else {
        page.FillRect(u + 5, v + 8, 18, 7, {60, 60, 70});
        page.FillRect(u + 13, v + 2, 2, 7, {200, 200, 210});
        page.FillCircle(u + 14, v + 3, 2, {230, 40, 40});
    }
    DrawLabel(page, u + 28, v + 1, 98, 16, name, kWhite, 1);
}

void JoinSheet(Image& page) {
    const char* names[6] = {"KEYBOARD 1", "KEYBOARD 2", "JOYSTICK 1",
                            "JOYSTICK 2", "JOYSTICK 3", "JOYSTICK 4"};
    for (int k = 0; k < 6; ++k)
        DrawControllerLabel(page, 128, 64 + 18 * k, k < 2, names[k], Hsv(900 + 40 * k, 140, 200));
    const Rgb players[4] = {{230, 40, 40}, {40, 90, 240}, {40, 200, 60}, {240, 210, 30}};
    for (int i = 0; i < 4; ++i) {
        const int v = 136 + 18 * i;
        page.FillRect(0, v, 128, 18, OffKey(Scale(players[i], 170)));
        page.Frame(0, v, 128, 18, OffKey(Scale(players[i], 255)));
        DrawLabel(page, 2, v + 1, 124, 16, "PLAYER " + std::to_string(i + 1), kWhite, 2);
    }
}

// A small picture of each course in list order: island, city, ruin, factory, emerald.
void DrawCourseIcon(Image& page, int u, int v, int position) {
    const Rgb skies[5] = {{120, 190, 250}, {250, 170, 110}, {200, 180, 150}, {150, 150, 170}, {40, 30, 80}};
    for (int j = 0; j < 48; ++j)
        page.FillRect(u, v + j, 56, 1, OffKey(j < 28 ? Mix(skies[position], kWhite, j * 5) : Rgb{}));
    switch (position) {
    case 0: // sea, a beach and a palm
        page.FillRect(u, v + 28, 56, 20, {30, 90, 200});
        page.FillCircle(u + 34, v + 46, 16, {230, 210, 140});
        page.FillRect(u + 32, v + 16, 3, 18, {130, 80, 40});
        for (int k = -1; k <= 1; ++k)
            page.Line(u + 33, v + 16, u + 33 + 10 * k, v + 12 + 3 * (k * k), {40, 150, 50});
        break;
    case 1: // towers against the evening
        page.FillRect(u, v + 40, 56, 8, {70, 70, 80});
        for (int b = 0; b < 5; ++b) {
            const int h = 16 + (b * 7) % 20;
            page.FillRect(u + 2 + 11 * b, v + 40 - h, 9, h, {uint8_t(60 + 15 * b), 60, 90});
            for (int w = 0; w < h / 5; ++w)
                page.FillRect(u + 4 + 11 * b, v + 42 - h + 5 * w, 2, 2, {250, 230, 120});
        }
        break;
    case 2: // columns of a ruin on sand
        page.FillRect(u, v + 36, 56, 12, {190, 160, 110});
        for (int c = 0; c < 4; ++c)
            page.FillRect(u + 6 + 13 * c, v + 12 + (c == 2 ? 10 : 0), 6, 24 - (c == 2 ? 10 : 0),
                          {220, 210, 190});
        page.FillRect(u + 4, v + 10, 24, 4, {210, 200, 180});
        break;
    case 3: // chimneys and a hazard stripe
        page.FillRect(u, v + 30, 56, 18, {90, 90, 100});
        page.FillRect(u + 8, v + 8, 8, 22, {120, 70, 50});
        page.FillRect(u + 30, v + 14, 8, 16, {120, 70, 50});
        page.FillCircle(u + 14, v + 5, 4, {180, 180, 180});
        for (int k = 0; k < 7; ++k) page.FillRect(u + 8 * k, v + 40, 4, 4, {240, 200, 30});
        break;
    default: // a green gem in the dark
        page.FillRect(u, v + 28, 56, 20, {20, 20, 40});
        for (int j = 0; j < 30; ++j) {
            const int half = j < 10 ? j + 4 : 13 - (j - 10) * 13 / 20;
            page.FillRect(u + 28 - half, v + 8 + j, 2 * half, 1, OffKey(Hsv(520, 220, 140 + 3 * j)));
        }
        break;
    }
    page.Frame(u, v, 56, 48, {250, 250, 240});
}

void CourseSheet(Image& page) {
    const char* names[5] = {"ISLAND", "CITY", "RUIN", "FACTORY", "EMERALD"};
    for (int p = 0; p < 5; ++p) {
        const int v = 64 + 16 * p;
        const Rgb row = OffKey(Scale(PaletteColour(p + 4), 150));
        page.FillRect(0, v, 192, 16, row);
        page.Frame(0, v, 192, 16, Scale(row, 180));
        DrawLabel(page, 32, v, 128, 16, names[p], {255, 255, 240}, 2);
        DrawCourseIcon(page, 200, 48 * p, p);
    }
    page.Frame(0, 192, 64, 64, {255, 230, 60}, 4);
    page.Frame(4, 196, 56, 56, {160, 110, 20}, 1);
    page.FillRect(144, 192, 56, 48, kBlack);
    DrawLock(page, 144, 192, 56, 48, {150, 150, 170}, {190, 190, 210});
    DrawLock(page, 144, 144, 56, 48, {200, 170, 60}, {220, 220, 230});
}

// The won mark: a gold medal on a ribbon turning once round in 32 frames.
void WonMarkSheet(Image& page) {
    page.FillRect(0, 0, kSheet, kSheet, kKey);
    for (int f = 0; f < 32; ++f) {
        const int u = (f % 8) * 32, v = (f / 8) * 40;
        const double c = std::cos(f * 2 * kPi / 32);
        const int rx = std::max(1, int(std::lround(std::abs(c) * 12)));
        page.FillRect(u + 10, v + 1, 4, 14, {200, 30, 40});
        page.FillRect(u + 18, v + 1, 4, 14, {40, 60, 200});
        const Rgb face = c >= 0 ? Rgb{250, 200, 40} : Rgb{210, 150, 30};
        for (int j = -12; j <= 12; ++j) {
            const int half = int(std::lround(rx * std::sqrt(1.0 - j * j / 144.0)));
            page.FillRect(u + 16 - half, v + 26 + j, 2 * half + 1, 1, face);
        }
        if (rx > 4) DrawText(page, u + 14, v + 22, "1", {140, 90, 10});
        if (f % 8 == 0) page.FillCircle(u + 26, v + 16, 2, kWhite);
    }
}

} // namespace

bool DrawScreenSheetCells(Image& page, const std::string& title) {
    if (title == "JOIN IN") {
        ClearBelowBanner(page);
        JoinSheet(page);
    } else if (title == "SELECT CHARACTER") {
        ClearBelowBanner(page);
        CharacterSheet(page);
    } else if (title == "SELECT COURSE") {
        ClearBelowBanner(page);
        CourseSheet(page);
    } else if (title == "SELECT COURSE 2") {
        WonMarkSheet(page);
    } else {
        return false;
    }
    return true;
}

} // namespace sampledata
