// The 256 x 256 texture pages. Course pages are grids of 64 x 64 tileable materials with a name
// plate (the page a course's road strips use is a road picture instead); the shared pages of
// "general\" carry the cells the race and its display address, drawn as recognisable
// placeholders; menu sheets carry their banner and captions.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tools/sampledata/art.h"
#include "tools/sampledata/checks.h"
#include "tools/sampledata/menu_sheets.h"
#include "tools/sampledata/names.h"
#include "tools/sampledata/noise.h"
#include "tools/sampledata/option_sheets.h"
#include "tools/sampledata/pictures.h"
#include "tools/sampledata/sprites.h"

namespace sampledata {
namespace {

using M = Material;

// "island\\snow\\isl_s_03.raw" -> "ISL_S_03"
std::string Label(const std::string& gamePath) {
    std::string name = gamePath.substr(gamePath.rfind('\\') + 1);
    name = name.substr(0, name.find('.'));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

struct CourseLook {
    const char* filePrefix;           // "island" for island00.raw
    std::vector<std::string> numbers; // page files of the course folder
    std::string roadNumber;           // the page its road strips use (page 0 of the course)
    std::string objectsNumber;        // the objects page, when it lives in this folder
    std::vector<std::string> snowNumbers;
    Material road;
    Rgb roadEdge;
    std::array<Material, 15> materials;
};

const std::array<CourseLook, 5>& Looks() {
    static const std::array<CourseLook, 5> looks{{
        {"island",
         {"00", "01", "02", "03", "04", "05", "06"},
         "04",
         "03",
         {"00", "01", "02", "03", "04", "05"},
         M::Asphalt,
         {236, 236, 228},
         {M::Grass, M::Sand, M::Planks, M::Rock, M::Leaves, M::Thatch, M::Water, M::StoneBlocks, M::Tiles,
          M::Brick, M::Concrete, M::Moss, M::Marble, M::Rust, M::Asphalt}},
        {"city",
         {"00", "01", "02", "03", "06"},
         "06",
         "",
         {"00", "01", "02", "03", "06"},
         M::Asphalt,
         {240, 200, 40},
         {M::Brick, M::Windows, M::Concrete, M::Asphalt, M::Tiles, M::MetalPlate, M::Hazard, M::Planks,
          M::Grating, M::StoneBlocks, M::Marble, M::Water, M::Pipes, M::Rust, M::Grass}},
        {"fact",
         {"00", "01", "02", "03", "04"},
         "00",
         "",
         {"00", "01", "02", "03"},
         M::Concrete,
         {240, 190, 30},
         {M::MetalPlate, M::Hazard, M::Grating, M::Rust, M::Pipes, M::Concrete, M::Brick, M::Tiles,
          M::Asphalt, M::Lava, M::Planks, M::Windows, M::StoneBlocks, M::Rock, M::Water}},
        {"ruin",
         {"00", "01", "02", "03", "04"},
         "00",
         "",
         {"00", "01", "02", "03"},
         M::StoneBlocks,
         {210, 190, 150},
         {M::StoneBlocks, M::Moss, M::Sand, M::Rock, M::Lava, M::Marble, M::Planks, M::Leaves, M::Brick,
          M::Grass, M::Tiles, M::Thatch, M::Gold, M::Rust, M::Water}},
        {"cas",
         {"00", "01", "02"},
         "00",
         "",
         {},
         M::Marble,
         {236, 196, 60},
         {M::Crystal, M::Marble, M::Gold, M::Tiles, M::StoneBlocks, M::Lava, M::Water, M::Moss, M::Concrete,
          M::MetalPlate, M::Leaves, M::Rock, M::Grating, M::Brick, M::Sand}},
    }};
    return looks;
}

// A framed plate with a small emblem on it: a diamond and rings whose hue and count follow the
// page's name, so that every page looks its own without a file name written on it.
void NamePlate(Image& page, int x, int y, int w, int h, const std::string& label, Rgb colour) {
    page.FillRect(x, y, w, h, Scale(colour, 120));
    page.Frame(x, y, w, h, Scale(colour, 220), 2);
    const uint32_t hash = HashName(label);
    const Rgb mark = Hsv(static_cast<int>(hash % 1536), 150, 240);
    const int cx = x + w / 2, cy = y + h / 2, r = std::max(2, std::min(w, h) / 2 - 4);
    for (int dy = -r; dy <= r; ++dy) {
        const int half = r - std::abs(dy);
        page.FillRect(cx - half, cy + dy, 2 * half + 1, 1, mark);
    }
    for (int k = 0; k < 1 + static_cast<int>(hash / 1536 % 3); ++k)
        page.FillCircle(cx - r - 1 + (k + 1) * (2 * r + 2) / 4, cy, std::max(1, r / 5), Scale(colour, 60));
}

// The road: lanes run down the page (v), so strips map u across the road and repeat v along it.
Image RoadPage(const CourseLook& look, const std::string& label, uint32_t seed) {
    Image page(kPageSize, kPageSize);
    FillMaterial(page, 0, 0, kPageSize, kPageSize, look.road, seed);
    for (int v = 0; v < kPageSize; ++v) {
        Rgb kerb = (v / 16) % 2 ? Rgb{210, 40, 40} : Rgb{240, 240, 236};
        page.FillRect(0, v, 10, 1, kerb);
        page.FillRect(246, v, 10, 1, kerb);
        page.FillRect(12, v, 4, 1, look.roadEdge);
        page.FillRect(240, v, 4, 1, look.roadEdge);
        if (v % 64 < 32) page.FillRect(126, v, 4, 1, look.roadEdge);
    }
    (void)label; // the road carries no writing
    return page;
}

Image MaterialsPage(const CourseLook& look, int pageIndex, const std::string& label, uint32_t seed) {
    Image page(kPageSize, kPageSize);
    int tint = 256 - 14 * (pageIndex % 3);
    for (int cell = 0; cell < 15; ++cell) {
        Material m = look.materials[(cell + 4 * pageIndex) % 15];
        FillMaterial(page, (cell % 4) * 64, (cell / 4) * 64, 64, 64, m, seed + static_cast<uint32_t>(cell),
                     tint);
    }
    NamePlate(page, 192, 192, 64, 64, label, PaletteColour(pageIndex * 3 + 1));
    return page;
}

// The objects page every course shares: item pictures everywhere, and the rectangles that the
// scenery code rewrites polygons to (doors, ring-gate panels, the warp light, animation frames).
Image ObjectsPage(const std::string& label, uint32_t seed) {
    Image page(kPageSize, kPageSize);
    int items = static_cast<int>(Item::Count);
    for (int cell = 0; cell < 64; ++cell) {
        int x = (cell % 8) * 32, y = (cell / 8) * 32;
        page.FillRect(x, y, 32, 32, Scale(PaletteColour(cell), 90));
        DrawItem(page, x, y, 32, static_cast<Item>((cell + static_cast<int>(seed % 7)) % items));
    }
    struct Cell {
        int x, y, w, h;
        const char* text;
        Material m;
    };
    static const Cell cells[] = {
        {0, 0, 64, 64, "DOOR 1", M::MetalPlate},    {64, 64, 64, 64, "DOOR 2", M::MetalPlate},
        {64, 128, 64, 64, "DOOR 3", M::MetalPlate}, {0, 192, 64, 64, "DOOR 4", M::MetalPlate},
        {16, 80, 48, 24, "50 ON", M::Gold},         {16, 104, 48, 24, "20 ON", M::Gold},
        {16, 144, 48, 24, "50 OFF", M::Rust},       {16, 168, 48, 24, "20 OFF", M::Rust},
        {128, 0, 64, 64, "WARP", M::Crystal},       {192, 64, 64, 64, "OPEN 1", M::Planks},
        {192, 128, 64, 64, "OPEN 2", M::Planks},    {192, 192, 64, 64, "OPEN 3", M::Planks},
        {144, 192, 48, 24, "BLINK 1", M::Lava},     {144, 216, 48, 24, "BLINK 2", M::Hazard},
        {128, 64, 16, 32, "A0", M::Water},          {128, 96, 16, 32, "A1", M::Water},
        {128, 128, 16, 32, "A2", M::Water},         {128, 160, 16, 32, "A3", M::Water},
        {240, 32, 16, 32, "A", M::Water},
    };
    for (const Cell& c : cells) {
        FillMaterial(page, c.x, c.y, c.w, c.h, c.m, seed + static_cast<uint32_t>(c.x * 7 + c.y));
        page.Frame(c.x, c.y, c.w, c.h, {20, 20, 24});
        DrawLabel(page, c.x + 1, c.y + 1, c.w - 2, c.h - 2, c.text, {255, 255, 240}, 2);
    }
    NamePlate(page, 192, 0, 64, 32, label, {40, 90, 160});
    return page;
}

// A rain splash of 16 x 12 texels, frame 0..7: a ring on the ground widening and fading, with
// two droplets thrown up in the first frames.
void DrawSplashRing(Image& page, int x, int y, int frame) {
    const double cx = x + 7.5, cy = y + 8.0;
    const double rx = 2.0 + frame * 0.8, ry = 1.0 + frame * 0.4;
    const Rgb colour = Scale({200, 220, 255}, 256 - frame * 20);
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 16; ++i) {
            const double dx = (x + i - cx) / rx, dy = (y + j - cy) / ry;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > 0.7 && d < 1.3) page.Set(x + i, y + j, OffKey(colour));
        }
    if (frame < 4) {
        const int h = 2 + frame * 2;
        page.Set(x + 5 - frame / 2, y + 8 - h, OffKey({230, 240, 255}));
        page.Set(x + 10 + frame / 2, y + 8 - h, OffKey({230, 240, 255}));
    }
}

// A falling raindrop: a thin bright streak, brightest at its head.
void DrawRaindrop(Image& page, int x, int y, int size) {
    for (int j = 2; j < size - 2; ++j) {
        const Rgb c = OffKey(Mix({60, 90, 160}, {230, 240, 255}, j * 256 / size));
        page.Set(x + size / 2, y + j, c);
        if (j > size / 2) page.Set(x + size / 2 - 1, y + j, Scale(c, 160));
    }
}

// The weather's cells: the software and 3D device splash frames, the software raindrop, and a
// snowflake for each (the software one is a soft blob, which the shadows use too).
void DrawWeatherCells(Image& page) {
    for (int v : {96, 120}) {
        page.FillRect(128, v, 64, 24, kKey);
        for (int f = 0; f < 8; ++f) DrawSplashRing(page, 128 + 16 * (f % 4), v + 12 * (f / 4), f);
    }
    page.FillRect(192, 208, 32, 32, kKey);
    DrawRaindrop(page, 192, 208, 32);
    page.FillRect(96, 208, 32, 32, kKey);
    DrawGlow(page, 96, 208, 32, {235, 240, 255}, 300);
    page.FillRect(224, 224, 32, 32, kKey);
    DrawGlow(page, 228, 228, 24, {200, 215, 255}, 180);
    DrawFlake(page, 224, 224, 32, 0);
}

// A dark disc, keyed outside, that the 3D device lays over the ground.
void DrawDarkDisc(Image& page, int u, int v) {
    for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 32; ++i) {
            const double dx = i - 15.5, dy = j - 15.5, r = std::sqrt(dx * dx + dy * dy) / 15.0;
            const auto dark = static_cast<uint8_t>(6 + 30 * r);
            page.Set(u + i, v + j, r < 1.0 ? Rgb{dark, dark, static_cast<uint8_t>(dark + 4)} : kKey);
        }
}

// The 3D device's shadows (the common one and the one of characters 3 and 8), the software shadow
// of characters 3 and 8 (a soft blob the subtractive filler takes away from the ground; the common
// one shares the weather's blob at (96, 208)), and the eight frames of the water ripple.
void DrawShadowCells(Image& page) {
    DrawDarkDisc(page, 0, 48);
    DrawDarkDisc(page, 224, 176);
    page.FillRect(192, 176, 32, 32, kKey);
    DrawGlow(page, 192, 176, 32, {150, 150, 150}, 300);
    page.FillRect(0, 16, 256, 32, kKey);
    for (int f = 0; f < 8; ++f)
        for (int j = 0; j < 32; ++j)
            for (int i = 0; i < 32; ++i) {
                const double dx = i - 15.5, dy = (j - 15.5) * 1.4, r = std::sqrt(dx * dx + dy * dy);
                const double ring = 6.0 + 1.2 * f;
                if (std::abs(r - ring) < 1.4 || std::abs(r - ring * 0.55) < 1.0)
                    page.Set(32 * f + i, 16 + j, {static_cast<uint8_t>(200 - 12 * f), 225, 255});
            }
}

// Effects pages: sprites on the key.
Image EffectsPage(const std::string& label, uint32_t seed) {
    Image page(kPageSize, kPageSize, kKey);
    DrawGlyphGrid(page, 0, 0, kPageSize, kPageSize, 16, seed, true);
    page.FillRect(0, 0, 256, 48, kKey);
    for (int f = 0; f < 16; ++f) DrawRingFrame(page, 16 * f, 0, 16, f);
    for (int f = 0; f < 4; ++f) {
        DrawPuff(page, 16 * f, 16, 16, {200, 200, 210}, f);
        DrawSparkle(page, 64 + 16 * f, 16, 16, {255, 230, 120}, f);
        DrawGlow(page, 128 + 16 * f, 16, 16, PaletteColour(f * 5), 300);
        DrawSplash(page, 192 + 16 * f, 16, 16, f * 2);
    }
    // Character icons of characters 0, 1, 2 and 9.
    const int icons[4][3] = {{96, 48, 0}, {144, 48, 1}, {192, 48, 2}, {192, 96, 9}};
    for (auto& icon : icons) {
        page.FillRect(icon[0], icon[1], 48, 48, kKey);
        DrawFace(page, icon[0], icon[1], 48, 48, PaletteColour(icon[2] * 2 + 3), true);
        DrawLabel(page, icon[0], icon[1] + 34, 48, 14, std::to_string(icon[2]), {255, 255, 255}, 1);
    }
    page.FillRect(0, 48, 96, 32, kKey);
    // Particle strips: steam and trail puffs, the lock-on marker, glitter (both renderers' cells),
    // the homing shot, bubbles and splashes.
    page.FillRect(0, 80, 96, 16, kKey);
    page.FillRect(0, 96, 128, 16, kKey);
    page.FillRect(0, 112, 192, 32, kKey);
    for (int f = 0; f < 4; ++f) {
        DrawPuff(page, 16 * f, 80, 16, {226, 226, 232}, f);
        DrawSparkle(page, 16 * f, 96, 16, {255, 240, 150}, f);
        DrawSparkle(page, 64 + 16 * f, 96, 16, {255, 240, 150}, f);
        DrawGlow(page, 32 * f, 112, 32, {120, 200, 255}, 320 - 40 * f);
    }
    page.Frame(64, 80, 16, 16, {255, 60, 60}, 2);
    page.Line(64, 80, 79, 95, {255, 60, 60});
    page.Line(79, 80, 64, 95, {255, 60, 60});
    // Prize tags 1..6 and the shield bubble.
    for (int n = 1; n <= 6; ++n) {
        int x = 64 * ((n - 1) % 4), y = 144 + 32 * ((n - 1) / 4);
        DrawCell(page, x, y, 64, 32, "PRIZE " + std::to_string(n), PaletteColour(n * 4));
    }
    page.FillRect(128, 176, 64, 64, kKey);
    DrawGlow(page, 128, 176, 64, {80, 160, 255}, 200);
    page.FillRect(0, 208, 96, 32, kKey);
    DrawShadowCells(page);
    for (int f = 0; f < 6; ++f) {
        if (f < 4) DrawGlow(page, 16 * f + 2, 210, 12 - 2 * f, {180, 220, 255}, 260);
        DrawSplash(page, 16 * f, 224, 16, f);
    }
    DrawWeatherCells(page);
    // Rows 240..255 of columns 0..127 take the colour patches at every race start.
    page.FillRect(0, 240, 128, 16, kKey);
    NamePlate(page, 128, 240, 96, 16, label, {120, 60, 140});
    return page;
}

// A flyer seen from below, its wings at beat f of six: a body and two wings that rise and fall.
void DrawFlyer(Image& page, int x, int y, Rgb colour, int f) {
    static const int lift[6] = {-9, -5, 0, 5, 0, -5};
    const int cx = x + 16, cy = y + 16;
    page.FillCircle(cx, cy, 3, Scale(colour, 160));
    for (int side = -1; side <= 1; side += 2)
        for (int t = 0; t <= 2; ++t) page.Line(cx, cy + t - 1, cx + side * 13, cy + lift[f] + t - 1, colour);
}

// The factory's vent puffs: twelve frames of 32 x 32 growing and thinning, six to a row.
void DrawVentPuffs(Image& page) {
    page.FillRect(64, 128, 192, 64, kKey);
    for (int f = 0; f < 12; ++f) {
        const int x = 64 + 32 * (f % 6), y = 128 + 32 * (f / 6);
        const int r = 5 + f, fade = 256 - 14 * f;
        for (int j = 0; j < 32; ++j)
            for (int i = 0; i < 32; ++i) {
                const int dx = i - 16, dy = j - 16, d2 = dx * dx + dy * dy;
                if (d2 <= r * r)
                    page.Set(x + i, y + j,
                             OffKey(Scale(Mix({200, 200, 205}, {250, 250, 250}, 256 - 256 * d2 / (r * r + 1)),
                                          fade)));
            }
    }
}

Image SecondEffectsPage(const std::string& label, uint32_t seed) {
    Image page(kPageSize, kPageSize, kKey);
    DrawGlyphGrid(page, 0, 128, kPageSize, 128, 16, seed, true);
    for (int f = 0; f < 8; ++f) {
        int x = 64 * (f % 4), y = 64 * (f / 4);
        page.FillRect(x, y, 64, 64, kKey);
        DrawGlow(page, x, y, 64, Hsv(f * 192, 220, 255), 180 + 10 * f);
        DrawSparkle(page, x + 16, y + 16, 32, {255, 255, 255}, f);
    }
    // The island's flyers: four rows (colours) of six wing beats, 32 x 32 each.
    page.FillRect(0, 128, 192, 128, kKey);
    for (int row = 0; row < 4; ++row)
        for (int f = 0; f < 6; ++f)
            DrawFlyer(page, 32 * f, 128 + 32 * row, Hsv(row * 400 + 100, 160, 240), f);
    // Puffs in calm weather, rain and snow.
    const Rgb puffs[3] = {{220, 210, 190}, {170, 190, 220}, {245, 248, 255}};
    for (int k = 0; k < 3; ++k) {
        page.FillRect(192, 128 + 16 * k, 64, 16, kKey);
        for (int f = 0; f < 4; ++f) DrawPuff(page, 192 + 16 * f, 128 + 16 * k, 16, puffs[k], f);
    }
    NamePlate(page, 192, 240, 64, 16, label, {120, 60, 140});
    return page;
}

struct HudCell {
    int u, v, w, h;
    const char* text;
};

void DrawHudCells(Image& page, const HudCell* cells, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const HudCell& c = cells[i];
        page.FillRect(c.u, c.v, c.w, c.h, kKey);
        Rgb back = PaletteColour(static_cast<int>(i) * 3 + 2);
        page.FillRect(c.u + 1, c.v + 1, c.w - 2, c.h - 2, Scale(back, 180));
        page.Frame(c.u + 1, c.v + 1, c.w - 2, c.h - 2, {250, 240, 200});
        DrawLabel(page, c.u + 2, c.v + 2, c.w - 4, c.h - 4, c.text, {255, 255, 240}, 4);
    }
}

// The race display's first page: banners, countdown, pause panel and place banners.
Image HudPage(const std::string& label, uint32_t seed) {
    Image page(kPageSize, kPageSize, kKey);
    DrawGlyphGrid(page, 0, 0, kPageSize, kPageSize, 16, seed, true);
    static const HudCell cells[] = {
        {0, 0, 256, 24, "1ST  2ND  3RD"}, {0, 24, 162, 26, "INTRODUCING"}, {0, 50, 50, 27, "VS"},
        {0, 77, 209, 26, "HIDDEN RACER"}, {162, 24, 94, 26, "REPLAY"},     {50, 50, 66, 11, "CONTINUE"},
        {116, 50, 66, 11, "RESTART"},     {182, 50, 66, 11, "QUIT"},       {50, 61, 66, 11, "CONTINUE"},
        {116, 61, 66, 11, "RESTART"},     {182, 61, 66, 11, "QUIT"},       {0, 108, 64, 34, "READY"},
        {0, 142, 64, 34, "SET"},          {0, 176, 64, 34, "GO!"},         {64, 108, 96, 37, "YOU WIN"},
        {64, 145, 96, 38, "YOU LOSE"},    {160, 104, 96, 64, ""},          {64, 184, 56, 26, "WRONG"},
        {120, 194, 54, 13, "PAUSE"},      {192, 169, 63, 43, "1ST"},       {0, 212, 64, 44, "2ND"},
        {64, 212, 64, 44, "3RD"},         {128, 212, 64, 44, "4TH"},       {192, 212, 63, 43, "5TH"},
    };
    DrawHudCells(page, cells, std::size(cells));
    // The selected pause entries stand out from the normal row.
    for (int u : {50, 116, 182}) page.Frame(u, 61, 66, 11, {255, 220, 40});
    NamePlate(page, 209, 72, 47, 32, label, {60, 60, 120});
    return page;
}

// Ten digits in cells of w x h from (u, v), and the time separator (a colon) at column sepU.
void DrawDigits(Image& page, int u, int v, int w, int h, int sepU, Rgb colour) {
    for (int d = 0; d < 10; ++d) {
        page.FillRect(u + w * d, v, w, h, kKey);
        DrawTextScaled(page, u + w * d, v, std::to_string(d), colour, 1, h / 8);
    }
    page.FillRect(sepU, v + h / 4, 2, h / 8 + 1, colour);
    page.FillRect(sepU, v + 3 * h / 4 - 1, 2, h / 8 + 1, colour);
}

// The race display's second page: digits, faces, markers and icons. Its top-left 128 x 128
// takes the course number picture, (128, 0) the course map and column 224 the weather strip.
// The lobby font: letters, digits and ten signs, each in a regular and a shifted form, in the
// cells the lobby and the name labels cut them from (10 texels high on the lobby sheet, 11 on the
// race display page).
struct LobbyGlyph {
    int u, v, w;
    char c;
};
constexpr int LABEL_FONT_U = 64;
constexpr char kLobbySigns[] = " .;-,/'=[]";
constexpr char kShiftedSigns[] = ")!@#$%^\0*(\0>:\0<?\"+()";

std::vector<LobbyGlyph> LobbyGlyphs() {
    static constexpr int kLetterW[26] = {6, 6, 5, 6, 6, 5, 6, 6, 3, 5, 6, 5, 9,
                                         6, 6, 6, 6, 5, 6, 5, 6, 6, 9, 6, 6, 6};
    static constexpr int kShiftedLetterW[26] = {6, 6, 5, 6, 6, 6, 6, 6, 5, 5, 6, 5, 9,
                                                7, 6, 6, 6, 6, 6, 7, 6, 6, 9, 6, 6, 6};
    static constexpr int kDigitW[10] = {6, 5, 6, 6, 6, 6, 6, 6, 6, 6};
    static constexpr int kSignU[10] = {102, 105, 109, 152, 112, 117, 122, 127, 131, 140};
    static constexpr int kSignW[10] = {3, 4, 3, 4, 5, 5, 5, 4, 4, 4};
    static constexpr int kShiftedU[20] = {0,  4,  7,  13, 19, 25, 31, -1, 38, 44,
                                          -1, 48, 54, -1, 60, 65, 72, 78, 83, 91};
    static constexpr int kShiftedW[20] = {4, 3, 6, 6, 6, 6, 6, 0, 6, 4, 0, 6, 6, 0, 5, 7, 6, 5, 5, 3};
    std::vector<LobbyGlyph> out;
    int u = 0;
    for (int i = 0; i < 26; ++i) out.push_back({u, 218, kLetterW[i], char('A' + i)}), u += kLetterW[i];
    u = 0;
    for (int i = 0; i < 26; ++i)
        out.push_back({u, 208, kShiftedLetterW[i], char('A' + i)}), u += kShiftedLetterW[i];
    u = 0;
    for (int i = 0; i < 10; ++i) out.push_back({u, 198, kDigitW[i], char('0' + i)}), u += kDigitW[i];
    for (int i = 0; i < 10; ++i) out.push_back({kSignU[i], 188, kSignW[i], kLobbySigns[i]});
    for (int i = 0; i < 20; ++i)
        if (kShiftedU[i] >= 0) out.push_back({kShiftedU[i], 188, kShiftedW[i], kShiftedSigns[i]});
    return out;
}

// Draws every glyph at u + du; on the race display page the rows move to 156, 167, 178 and 189.
void DrawLobbyFont(Image& page, int du, bool labelRows) {
    for (const LobbyGlyph& g : LobbyGlyphs()) {
        const int v = labelRows ? 167 + 11 * ((g.v - 198) / 10) : g.v;
        const int h = labelRows ? 11 : 10;
        const Rgb colour = g.v == 208 ? Rgb{255, 230, 120} : Rgb{255, 255, 255};
        Image cell(kGlyphWidth + 4, h, kKey);
        DrawText(cell, 2, 1, std::string(1, g.c), colour);
        // The drawn glyph is 5 columns wide from column 2: narrower cells take its middle, wider
        // ones add blank columns mostly on the right, so no stroke is cut off.
        const int from = 2 + (5 - g.w) / 2;
        page.Blit(cell.Crop(from < 0 ? 0 : from, 0, g.w, h), g.u + du, v);
    }
}

Image SecondHudPage(const std::string& label, uint32_t seed) {
    Image page(kPageSize, kPageSize, kKey);
    DrawGlyphGrid(page, 0, 0, kPageSize, kPageSize, 16, seed, true);
    for (int c = 0; c < 10; ++c) {
        int u = 128 + 16 * (c % 5), v = 80 + 16 * (c / 5);
        page.FillRect(u, v, 16, 16, kKey);
        page.FillCircle(u + 7, v + 7, 7, PaletteColour(c * 2 + 3));
        DrawLabel(page, u, v, 16, 16, std::to_string(c), {255, 255, 255}, 1);
    }
    page.FillRect(128, 112, 64, 16, kKey);
    DrawItem(page, 128, 112, 16, Item::Balloon);
    DrawItem(page, 144, 112, 16, Item::Star);
    DrawItem(page, 160, 112, 16, Item::Lamp);
    DrawItem(page, 176, 112, 16, Item::Token);
    page.FillRect(0, 128, 224, 32, kKey);
    // Small digits (lap times) and large ones, each in two colours, with their separators.
    DrawDigits(page, 0, 128, 6, 8, 60, {255, 255, 255});
    DrawDigits(page, 64, 128, 6, 8, 124, {255, 210, 40});
    DrawDigits(page, 0, 136, 8, 16, 81, {255, 255, 255});
    DrawDigits(page, 86, 136, 8, 16, 167, {120, 220, 255});
    page.Line(176, 138, 172, 150, {255, 255, 255});
    page.FillRect(177, 146, 8, 3, {255, 255, 255});
    page.FillRect(0, 216, 256, 40, kKey);
    for (int c = 0; c < 10; ++c) {
        DrawFace(page, 16 * c, 216, 16, 16, PaletteColour(c * 2 + 3), true);
        DrawFace(page, 24 * c, 232, 24, 24, PaletteColour(c * 2 + 3), true);
    }
    for (int p = 1; p <= 5; ++p) {
        page.FillRect(144 + 16 * p, 224, 16, 8, Scale(PaletteColour(p), 160));
        DrawLabel(page, 144 + 16 * p, 224, 16, 8, std::to_string(p), {255, 255, 255}, 1);
    }
    // The lobby font for the name labels over the racers of a network race, and their marker.
    page.FillRect(LABEL_FONT_U, 156, kPageSize - LABEL_FONT_U, 44, kKey);
    DrawLobbyFont(page, LABEL_FONT_U, true);
    page.FillRect(64, 157, 8, 10, {255, 220, 60});
    page.Line(64, 157, 68, 166, {120, 60, 0});
    page.Line(71, 157, 68, 166, {120, 60, 0});
    NamePlate(page, 192, 200, 64, 16, label, {60, 60, 120});
    return page;
}

// Face cells that the blinking swaps on the two character pages: (page, u0, v0, u1, v1, open).
struct FaceCell {
    int page, u0, v0, u1, v1;
    bool open;
};
constexpr FaceCell kFaceCells[] = {
    {0, 128, 0, 159, 31, true},     {0, 192, 0, 223, 31, true},     {0, 0, 0, 31, 31, true},
    {0, 64, 0, 95, 31, true},       {1, 128, 192, 159, 223, false}, {1, 224, 192, 255, 223, false},
    {1, 0, 192, 31, 223, false},    {1, 64, 192, 95, 223, false},   {0, 96, 128, 127, 191, true},
    {1, 192, 224, 223, 255, false}, {1, 160, 192, 191, 223, false}, {0, 128, 64, 175, 95, true},
    {1, 128, 224, 175, 255, false}, {1, 0, 0, 31, 31, true},        {1, 0, 224, 31, 255, false},
    {0, 128, 32, 191, 63, true},    {1, 192, 160, 255, 191, false}, {0, 128, 96, 175, 127, true},
    {0, 0, 96, 47, 127, false},     {1, 0, 136, 63, 191, true},     {1, 96, 200, 127, 255, false},
    {1, 32, 200, 63, 255, false},
};

// Character pages: a grid of 32 x 32 swatches (hue by column, shade by row) for the limbs, with
// open-eyed and closed-eyed faces in the cells that the blinking swaps in.
Image CharacterPage(int pageIndex, uint32_t seed) {
    Image page(kPageSize, kPageSize);
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            Rgb base = Hsv(col * 192 + pageIndex * 96, 150 + row * 12, 235 - row * 16);
            int x = col * 32, y = row * 32;
            for (int j = 0; j < 32; ++j)
                for (int i = 0; i < 32; ++i) {
                    int weave = ((i + j) % 8 < 4) ? 8 : -8;
                    int n = FractalNoise(i, j, 8, 2, seed + static_cast<uint32_t>(row * 8 + col), 4, 4) - 128;
                    page.Set(x + i, y + j, OffKey(Scale(base, 256 + weave + n / 8)));
                }
            page.Frame(x, y, 32, 32, Scale(base, 170));
        }
    // The balloon's cell on the first page: near white, so that each balloon shows its own colour.
    if (pageIndex == 0)
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i) {
                const auto v = static_cast<uint8_t>(236 - 3 * (i + j));
                page.Set(128 + i, 192 + j, {v, v, v});
            }
    for (const FaceCell& f : kFaceCells) {
        if (f.page != pageIndex) continue;
        Rgb skin = Hsv((f.u0 + f.v0) * 3, 90, 235);
        DrawEyes(page, f.u0, f.v0, f.u1 - f.u0 + 1, f.v1 - f.v0 + 1, skin, f.open);
    }
    return page;
}

// The menu backdrop: only its blue channel matters to the tint. At 8 bits each texel is one of
// four levels that take steps 0, 5, 10 and 15 of the tint's 31, so the page holds just those
// steps (blue 4, 44, 84 and 124) and looks the same at every depth: a dark sheet of wave bands
// with the game's name raised from it in the bands' own levels (the lowest one, which every tint
// turns black, would show as black scraps wherever the screens' plates leave an edge of it),
// calm enough for the screens' text on top.
constexpr uint8_t kBackdropLevels[4] = {4, 44, 84, 124};
Image BackdropPage() {
    Image page(kPageSize, kPageSize);
    for (int y = 0; y < kPageSize; ++y)
        for (int x = 0; x < kPageSize; ++x) {
            int wave = FractalNoise(x * 2 + y, y * 3, 64, 3, 0xBAC0u, 8, 12);
            int band = (x + y + wave / 4) % 24;
            int level = band < 3 ? 2 : band < 4 ? 3 : 1;
            const uint8_t v = kBackdropLevels[level];
            page.Set(x, y, {v, v, v});
        }
    Image name(kPageSize, 64);
    DrawText(name, 20, 4, "ZARVOR", {255, 255, 255}, 6);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < kPageSize; ++x)
            if (name.At(x, y).r) {
                const uint8_t v = kBackdropLevels[2];
                page.Set(x, 104 + y, {v, v, v});
            } else if (y > 0 && name.At(x, y - 1).r) {
                const uint8_t v = kBackdropLevels[3];
                page.Set(x, 104 + y, {v, v, v});
            }
    return page;
}

// The 8-bit backdrop levels: blue 190, 158 and 134 give levels 3, 2 and 1, anything else 0.
Image BlueLevelMap() {
    Image page = BackdropPage();
    constexpr uint8_t kCodes[4] = {0, 134, 158, 190};
    for (int y = 0; y < kPageSize; ++y)
        for (int x = 0; x < kPageSize; ++x) {
            const uint8_t b = page.At(x, y).b;
            const int level = int(std::find(std::begin(kBackdropLevels), std::end(kBackdropLevels), b) -
                                  std::begin(kBackdropLevels));
            const uint8_t code = kCodes[level & 3];
            page.Set(x, y, {code, code, code});
        }
    return page;
}

// The renderer chooser: two entry labels, the cursor frame and the panel behind them.
Image ChooserPage() {
    Image page(kPageSize, kPageSize, kKey);
    DrawCell(page, 0, 0, 224, 34, "SOFTWARE", {40, 80, 150});
    DrawCell(page, 0, 34, 224, 34, "3D DEVICE", {150, 60, 40});
    page.Frame(0, 68, 232, 42, {255, 220, 40}, 4);
    page.Frame(4, 72, 224, 34, {140, 100, 20}, 1);
    page.FillRect(0, 110, 226, 146, {24, 30, 60});
    page.Frame(0, 110, 226, 146, {120, 140, 220}, 3);
    DrawLabel(page, 8, 120, 210, 30, "CHOOSE A RENDERER", {255, 255, 255}, 2);
    // Under the title, a small screen showing a shaded triangle: what either renderer draws.
    page.FillRect(78, 160, 70, 46, {10, 12, 24});
    page.Frame(78, 160, 70, 46, {150, 160, 210}, 2);
    page.FillRect(105, 206, 16, 6, {150, 160, 210});
    page.FillRect(95, 212, 36, 3, {150, 160, 210});
    for (int row = 0; row < 32; ++row) {
        const int half = row * 26 / 32;
        for (int dx = -half; dx <= half; ++dx)
            page.Set(113 + dx, 167 + row,
                     Mix(Mix({230, 60, 60}, {60, 200, 90}, (dx + half) * 256 / (2 * half + 1)),
                         {70, 110, 240}, row * 256 / 32));
    }
    return page;
}

// The entry icons and the cursor frame of a mode menu sheet.
struct MenuCells {
    std::vector<std::string> icons;
    std::vector<std::array<int, 4>> iconCells; // u, v, w, h
    std::array<int, 4> cursor;                 // u, v, w, h
    int captionU;
    std::vector<std::string> captions;
};

// The main menu: captions in column 0, icons of grand prix, time attack and multiplayer side by
// side and options below them, the cursor frame at the right. The submenus: captions from column
// 64, icons stacked in column 0, the cursor beside the banner.
const MenuCells* CellsOfSheet(const std::string& title) {
    static const MenuCells mode = {
        {"GP", "TIME", "MULTI", "OPTIONS"},
        {{0, 160, 56, 48}, {56, 160, 56, 48}, {112, 160, 56, 48}, {0, 208, 56, 48}},
        {192, 192, 64, 64},
        0,
        {"GRAND PRIX", "TIME ATTACK", "MULTIPLAYER", "NETWORK", "OPTIONS"}};
    static const MenuCells timeAttack = {
        {"FWD", "REV", "BALLOON", "TAG"},
        {{0, 64, 64, 48}, {0, 112, 64, 48}, {0, 160, 64, 48}, {0, 208, 64, 48}},
        {160, 0, 72, 64},
        64,
        {"FORWARD", "REVERSE", "BALLOON HUNT", "TAG"}};
    static const MenuCells multiMode = {{"RACE", "BALLOON"},
                                        {{0, 64, 64, 48}, {0, 112, 64, 48}},
                                        {160, 0, 72, 64},
                                        64,
                                        {"RACE", "BALLOON HUNT"}};
    if (title == "SELECT MODE") return &mode;
    if (title == "TIME ATTACK") return &timeAttack;
    if (title == "MULTIPLAYER") return &multiMode;
    return nullptr;
}

// Menu and results sheets: the banner in two halves (0, 0) and (0, 32), 160 x 32 each, and
// captions 16 texels high from row 64; the mode menus also their icons and cursor frame.
Image MenuSheet(const std::string& label, const std::string& title, uint32_t seed) {
    Image page(kPageSize, kPageSize, kKey);
    const MenuCells* cells = CellsOfSheet(title);
    if (!cells) DrawGlyphGrid(page, 160, 0, 96, 64, 16, seed, true);
    Image banner(320, 32);
    Rgb colour = PaletteColour(static_cast<int>(seed % 13));
    for (int y = 0; y < 32; ++y)
        banner.FillRect(0, y, 320, 1, Mix(Scale(colour, 200), Scale(colour, 90), y * 8));
    banner.Frame(0, 0, 320, 32, {250, 240, 200}, 2);
    DrawLabel(banner, 4, 2, 312, 28, title, {255, 255, 255}, 3);
    page.Blit(banner.Crop(0, 0, 160, 32), 0, 0);
    page.Blit(banner.Crop(160, 0, 160, 32), 0, 32);
    const int captionU = cells ? cells->captionU : 0, captions = cells ? int(cells->captions.size()) : 12;
    const int captionW = cells ? 192 : kPageSize;
    for (int k = 0; k < captions; ++k) {
        int v = 64 + 16 * k;
        Rgb row = Scale(PaletteColour(k + static_cast<int>(seed % 7)), 150);
        page.FillRect(captionU, v, captionW, 16, row);
        page.Frame(captionU, v, captionW, 16, Scale(row, 180));
        const std::string text = cells ? cells->captions[size_t(k)] : label + " " + std::to_string(k + 1);
        DrawLabel(page, captionU + 32, v, 128, 16, text, {255, 255, 240}, 1);
    }
    if (cells) {
        for (size_t e = 0; e < cells->icons.size(); ++e) {
            const auto& c = cells->iconCells[e];
            DrawCell(page, c[0], c[1], c[2], c[3], cells->icons[e], Hsv(int(300 * e + seed % 300), 170, 200));
        }
        const auto& c = cells->cursor;
        page.Frame(c[0], c[1], c[2], c[3], {255, 230, 60}, 4);
    }
    DrawScreenSheetCells(page, title);
    return page;
}

// A label cell: a shaded plate with its text.
void LabelPlate(Image& page, int x, int y, int w, int h, const std::string& text, Rgb fill) {
    for (int j = 0; j < h; ++j)
        page.FillRect(x, y + j, w, 1, Mix(Scale(fill, 300), Scale(fill, 140), j * 256 / h));
    page.Frame(x, y, w, h, Scale(fill, 90));
    DrawLabel(page, x + 1, y + 1, w - 2, h - 2, text, {255, 255, 240}, 2);
}

// The results sheet: entry labels across the top, the cursor frame, the two ghost banners and the
// labels of the time lines down the left.
Image ResultsSheet() {
    Image page(kPageSize, kPageSize, kKey);
    const char* entries[] = {"REPLAY", "AGAIN", "LEAVE"};
    for (int e = 0; e < 3; ++e) LabelPlate(page, 64 * e, 0, 64, 24, entries[e], Hsv(200 + 420 * e, 200, 170));
    page.Frame(0, 24, 72, 40, {255, 230, 60}, 4);
    page.Frame(4, 28, 64, 32, {200, 120, 20}, 1);
    LabelPlate(page, 120, 24, 136, 14, "GHOST WINS", {150, 40, 40});
    LabelPlate(page, 120, 38, 136, 14, "GHOST BEATEN", {40, 130, 60});
    for (int k = 0; k < 3; ++k)
        LabelPlate(page, 0, 64 + 16 * k, 40, 16, "LAP " + std::to_string(k + 1), {40, 80, 150});
    LabelPlate(page, 0, 112, 100, 16, "TOTAL", {40, 80, 150});
    LabelPlate(page, 0, 128, 100, 16, "BEST LAP", {130, 90, 20});
    LabelPlate(page, 0, 144, 100, 16, "BEST TOTAL", {130, 90, 20});
    LabelPlate(page, 0, 160, 40, 16, "TOTAL", {40, 80, 150});
    LabelPlate(page, 0, 192, 100, 16, "WINNER", {120, 40, 130});
    return page;
}

// A cut gem turning about its upright axis, frame f of n, in w x h at (x, y). It is drawn in
// greys so that the colour the screen lights it with shows through.
void DrawTurningGem(Image& page, int x, int y, int w, int h, int f, int n) {
    const double turn = 3.14159265358979 * f / n;
    const double squeeze = 0.35 + 0.65 * std::fabs(std::cos(turn));
    const int cx = x + w / 2, top = y + h / 8, girdle = y + h * 3 / 8, bottom = y + h * 7 / 8;
    const int half = static_cast<int>((w * 7 / 16) * squeeze);
    for (int row = top; row <= bottom; ++row) {
        int reach;
        if (row <= girdle)
            reach = half * 6 / 10 + (half * 4 / 10) * (row - top) / std::max(1, girdle - top);
        else
            reach = half * (bottom - row) / std::max(1, bottom - girdle);
        for (int col = -reach; col <= reach; ++col) {
            // Facets: bands across the gem that slide as it turns.
            const double a = std::asin(std::clamp(reach ? double(col) / (half + 1) : 0.0, -1.0, 1.0)) + turn;
            const int facet = static_cast<int>(std::floor(a * 4 / 3.14159265358979)) & 3;
            int level = 120 + 30 * facet + (row <= girdle ? 25 : 0);
            if (std::abs(col) >= reach - 1 || row == girdle) level = 255;
            page.Set(cx + col, row, OffKey({uint8_t(level), uint8_t(level), uint8_t(level)}));
        }
    }
    // A sparkle on the crown.
    const int sx = cx - half / 3 + static_cast<int>(half / 2 * std::sin(turn));
    page.FillCircle(sx, top + (girdle - top) / 2, std::max(1, w / 24), {255, 255, 255});
}

// Emerald sheet A: the captions on the left, the small turning gem's eight frames on the right.
Image EmeraldSheetA() {
    Image page(kPageSize, kPageSize, kKey);
    LabelPlate(page, 0, 0, 58, 28, "EMERALD", {20, 120, 110});
    LabelPlate(page, 0, 32, 58, 28, "RESULT", {20, 120, 110});
    LabelPlate(page, 0, 96, 48, 28, "LOST", {160, 40, 40});
    LabelPlate(page, 0, 192, 256, 32, "ONLY A WIN KEEPS THEM", {120, 40, 60});
    for (int f = 0; f < 8; ++f) DrawTurningGem(page, 124 + 64 * (f / 4), 48 * (f % 4), 64, 48, f, 8);
    return page;
}

// Emerald sheet B: the large turning gem's seven frames.
Image EmeraldSheetB() {
    Image page(kPageSize, kPageSize, kKey);
    for (int f = 0; f < 7; ++f) DrawTurningGem(page, 80 * (f / 4), 64 * (f % 4), 80, 64, f, 7);
    return page;
}

// A picture of a course seen from the road: sky, hills, the road running to the horizon with
// its centre line, and the course's sun.
void DrawCourseView(Image& page, int x, int y, int size, int course, int variant) {
    Rgb sky = Hsv(900 + course * 60, 120, 230), ground = Hsv(300 + course * 200, 150, 150);
    const int horizon = size / 2;
    for (int j = 0; j < size; ++j)
        page.FillRect(x, y + j, size, 1,
                      j < horizon ? Mix(sky, {250, 250, 255}, j * 256 / size)
                                  : Mix(Scale(ground, 200), ground, (j - horizon) * 256 / horizon));
    page.FillCircle(x + size / 4 + (variant % 3) * size / 4, y + size / 6, size / 12, {255, 240, 160});
    for (int i = 0; i < size; ++i) {
        const int top = horizon - 6 -
                        static_cast<int>(std::lround(6 * std::sin(i * 0.07 + variant) +
                                                     4 * std::sin(i * 0.19 + 2 * variant)));
        page.FillRect(x + i, y + top, 1, horizon - top, Mix(ground, {40, 60, 50}, 140));
    }
    for (int j = horizon; j < size; ++j) {
        const int half = 2 + (j - horizon) * 3 / 4;
        page.FillRect(x + size / 2 - half, y + j, 2 * half, 1, {90, 90, 96});
        page.FillRect(x + size / 2 - half - 2, y + j, 2, 1,
                      ((j / 4) % 2) ? Rgb{230, 40, 40} : Rgb{240, 240, 240});
        page.FillRect(x + size / 2 + half, y + j, 2, 1,
                      ((j / 4) % 2) ? Rgb{230, 40, 40} : Rgb{240, 240, 240});
        if ((j / 6) % 2) page.FillRect(x + size / 2 - 1, y + j, 2, 1, {250, 230, 90});
    }
}

// The credits' art: a trophy on a podium, a chequered banner and a badge with the emblem.
void DrawTrophyArt(Image& page, int x, int y, int w, int h) {
    page.FillRect(x, y, w, h, {30, 40, 80});
    for (int j = 0; j < h; ++j) page.FillRect(x, y + j, w, 1, Mix({30, 40, 90}, {80, 60, 120}, j * 256 / h));
    const int base = y + h - 6;
    page.FillRect(x + w / 2 - 16, base - 22, 32, 22, {200, 200, 210});
    page.FillRect(x + w / 2 - 46, base - 14, 30, 14, {170, 170, 180});
    page.FillRect(x + w / 2 + 16, base - 10, 30, 10, {150, 110, 80});
    page.FillCircle(x + w / 2, base - 40, 12, {240, 190, 50});
    page.FillRect(x + w / 2 - 3, base - 30, 6, 8, {220, 170, 40});
    page.FillRect(x + w / 2 - 8, base - 24, 16, 3, {200, 150, 30});
    page.FillCircle(x + w / 2 - 12, base - 44, 4, {30, 40, 80});
    page.FillCircle(x + w / 2 + 12, base - 44, 4, {30, 40, 80});
    page.FillCircle(x + w / 2 - 3, base - 45, 3, {255, 240, 160});
    for (int k = 0; k < 5; ++k)
        DrawSparkle(page, x + 6 + k * (w - 20) / 4, y + 4 + (k % 2) * 10, 10, {255, 240, 180}, 3);
}

void DrawBannerArt(Image& page, int x, int y, int w, int h) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int wave = static_cast<int>(std::lround(3 * std::sin(i * 0.12)));
            const bool dark = (((i / 8) + ((j + wave) / 8)) % 2) != 0;
            page.Set(x + i, y + j, dark ? Rgb{24, 24, 30} : Rgb{235, 235, 240});
        }
    page.Frame(x, y, w, h, {200, 40, 40}, 2);
}

void DrawBadgeArt(Image& page, int x, int y, int w, int h) {
    page.FillRect(x, y, w, h, kKey);
    const int cx = x + w / 2, cy = y + h / 2, r = std::min(w, h) / 2 - 1;
    page.FillCircle(cx, cy, r, {200, 150, 40});
    page.FillCircle(cx, cy, r - 4, {140, 30, 40});
    DrawItem(page, cx - r / 2 - 2, cy - r / 2 - 2, r + 4, Item::Star);
}

// The credits font picture: glyph rows for fonts 0 and 1 and the three art cells.
// The lobby's sheet: the font, the panels and prompts, the character and scheme icons.
Image LobbySheet() {
    Image page(kPageSize, kPageSize, kKey);
    DrawLobbyFont(page, 0, false);
    struct Panel {
        int u, v, w, h;
        const char* text;
        Rgb fill;
    };
    const Panel panels[] = {
        {220, 219, 36, 13, "NET", {150, 30, 40}},
        {160, 0, 94, 12, "RACE", {40, 90, 150}},
        {160, 12, 94, 12, "BALLOONS", {150, 90, 40}},
        {200, 28, 40, 16, "SYNC", {70, 70, 110}},
        {40, 44, 40, 16, "PLAYERS", {70, 70, 110}},
        {0, 44, 40, 16, "HOST", {70, 70, 110}},
        {160, 28, 40, 16, "F5", {90, 60, 120}},
        {0, 60, 128, 16, "CONNECTION", {40, 60, 130}},
        {0, 76, 128, 16, "F1 IPX", {30, 80, 60}},
        {0, 92, 128, 16, "F2 TCP/IP", {30, 80, 60}},
        {0, 108, 128, 16, "F3 MODEM", {30, 80, 60}},
        {0, 124, 128, 16, "F4 SERIAL", {30, 80, 60}},
        {128, 140, 128, 16, "HOST OR JOIN", {40, 60, 130}},
        {128, 76, 128, 16, "F1 HOST", {30, 80, 60}},
        {128, 92, 128, 16, "F2 JOIN", {30, 80, 60}},
        {128, 108, 128, 16, "F1 START", {120, 40, 40}},
        {128, 124, 128, 16, "WAITING FOR HOST", {90, 90, 40}},
        {0, 156, 128, 16, "NUMBER TO DIAL", {40, 60, 130}},
        {176, 156, 40, 31, "LOCK", {40, 110, 90}},
        {216, 156, 40, 31, "HOST", {120, 70, 30}},
    };
    for (const Panel& p : panels) {
        page.FillRect(p.u, p.v, p.w, p.h, p.fill);
        page.Frame(p.u, p.v, p.w, p.h, Scale(p.fill, 400));
        DrawLabel(page, p.u + 1, p.v + 1, p.w - 2, p.h - 2, p.text, {255, 255, 240}, 2);
    }
    page.FillRect(232, 240, 24, 16, kKey);
    page.FillRect(236, 242, 4, 12, {200, 220, 255});
    page.FillRect(248, 242, 4, 12, {255, 255, 255});
    for (int c = 0; c < 10; ++c) {
        const int u = 176 + 16 * (c % 5), v = 187 + 16 * (c / 5);
        page.FillRect(u, v, 16, 16, kKey);
        page.FillCircle(u + 7, v + 7, 7, PaletteColour(c * 2 + 3));
        DrawLabel(page, u, v, 16, 16, std::to_string(c), {255, 255, 255}, 1);
    }
    return page;
}

Image CreditsFontPage() {
    Image page(kPageSize, kPageSize, kKey);
    const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ", digits = "0123456789'().";
    for (size_t i = 0; i < upper.size(); ++i) {
        DrawTextScaled(page, static_cast<int>(i) * 6, 2, upper.substr(i, 1), {255, 255, 255}, 1, 1);
        DrawTextScaled(page, static_cast<int>(i) * 6, 14, upper.substr(i, 1), {220, 220, 255}, 1, 1);
        DrawTextScaled(page, static_cast<int>(i) * 7, 86, upper.substr(i, 1), {255, 230, 150}, 1, 2);
        DrawTextScaled(page, static_cast<int>(i) * 7, 100, upper.substr(i, 1), {255, 200, 120}, 1, 2);
    }
    for (size_t i = 0; i < digits.size(); ++i)
        DrawTextScaled(page, 160 + static_cast<int>(i) * 6, 2, digits.substr(i, 1), {255, 255, 255}, 1, 1);
    // The glyph tables' own cells of the apostrophes and the larger font's period.
    DrawTextScaled(page, 155, 2, "'", {255, 255, 255}, 1, 1);
    DrawTextScaled(page, 210, 86, "'", {255, 230, 150}, 1, 2);
    DrawTextScaled(page, 217, 86, ".", {255, 230, 150}, 1, 2);
    DrawTrophyArt(page, 0, 128, 105, 80);
    DrawBannerArt(page, 105, 128, 130, 40);
    DrawBadgeArt(page, 105, 168, 112, 72);
    NamePlate(page, 0, 224, 96, 32, "CREDIT00", {90, 60, 120});
    return page;
}

Image CourseViewsPage(int first) {
    Image page(kPageSize, kPageSize);
    for (int k = 0; k < 4; ++k)
        DrawCourseView(page, (k % 2) * 128, (k / 2) * 128, 128, (first + k) % 5, first + k);
    return page;
}

// Pages of the menu and title scenes: materials and a name plate, with the title's logo card at
// (0, 200) 224 x 56 on the title page.
Image ScenePage(const std::string& label, uint32_t seed, bool logoCard) {
    Image page(kPageSize, kPageSize);
    for (int cell = 0; cell < 16; ++cell)
        FillMaterial(page, (cell % 4) * 64, (cell / 4) * 64, 64, 64,
                     static_cast<Material>((cell * 5 + static_cast<int>(seed % 11)) %
                                           static_cast<int>(Material::Count)),
                     seed + static_cast<uint32_t>(cell));
    if (logoCard) {
        // The title's twinkles, four frames growing, for the software (128) and 3D device (192) cells.
        page.FillRect(128, 176, 128, 16, kKey);
        for (int f = 0; f < 4; ++f) {
            DrawSparkle(page, 128 + 16 * f, 176, 16, Mix({255, 240, 180}, {255, 255, 255}, 64 * f), f);
            DrawSparkle(page, 192 + 16 * f, 176, 16, Mix({255, 240, 180}, {255, 255, 255}, 64 * f), f);
        }
        page.FillRect(0, 200, 224, 56, {150, 20, 30});
        page.Frame(0, 200, 224, 56, {250, 200, 60}, 3);
        DrawLabel(page, 4, 204, 216, 48, "ZARVOR", {255, 220, 80}, 6);
    }
    if (logoCard)
        NamePlate(page, 192, 136, 64, 32, label, {40, 90, 60});
    else
        NamePlate(page, 192, 192, 64, 64, label, {40, 90, 60});
    return page;
}

// A 256-colour palette (entry 0 the key, then a 6 x 7 x 6 colour cube and greys) and each
// texel's nearest entry: the 8-bit substitute of a page.
std::vector<uint8_t> PaletteImage(const Image& page) {
    std::vector<Rgb> palette{kKey};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back({static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 40),
                                   static_cast<uint8_t>(b * 51)});
    for (uint8_t v : {64, 128, 192}) palette.push_back({v, v, v});
    std::vector<uint8_t> out;
    out.reserve(kPaletteImageBytes);
    for (Rgb c : palette) out.insert(out.end(), {c.r, c.g, c.b});
    out.insert(out.end(), {0, 1, 0, 1}); // width and height words, 256 each
    for (int y = 0; y < kPageSize; ++y)
        for (int x = 0; x < kPageSize; ++x) {
            Rgb c = page.At(x, y);
            if (IsKeyTexel(c)) {
                out.push_back(0);
                continue;
            }
            int r = (c.r + 25) / 51, g = std::min((c.g + 20) / 40, 6), b = (c.b + 25) / 51;
            out.push_back(static_cast<uint8_t>(1 + (r * 7 + g) * 6 + b));
        }
    return out;
}

struct PageJob {
    std::string path;
    std::function<Image()> make;
};

std::vector<PageJob> PageJobs() {
    std::vector<PageJob> jobs;
    auto add = [&](std::string path, std::function<Image(const std::string&, uint32_t)> make) {
        std::string label = Label(path);
        uint32_t seed = HashName(path);
        jobs.push_back({path, [make, label, seed] { return make(label, seed); }});
    };
    for (size_t c = 0; c < kCourses.size(); ++c) {
        const CourseLook& look = Looks()[c];
        const std::string folder = kCourses[c].folder;
        auto pageMaker = [&look](const std::string& number, int index) {
            return [&look, number, index](const std::string& label, uint32_t seed) {
                if (number == look.roadNumber) return RoadPage(look, label, seed);
                if (number == look.objectsNumber) return ObjectsPage(label, seed);
                Image page = MaterialsPage(look, index, label, seed);
                // The factory's fourth page carries the puffs of its vents.
                if (std::string(look.filePrefix) == "fact" && number == "03") DrawVentPuffs(page);
                return page;
            };
        };
        for (size_t i = 0; i < look.numbers.size(); ++i) {
            const std::string& number = look.numbers[i];
            add(GamePath(folder, look.filePrefix + number + ".raw"), pageMaker(number, static_cast<int>(i)));
        }
        for (const std::string& number : look.snowNumbers) {
            int index = static_cast<int>(std::find(look.numbers.begin(), look.numbers.end(), number) -
                                         look.numbers.begin());
            auto normal = pageMaker(number, index);
            std::string normalPath = GamePath(folder, look.filePrefix + number + ".raw");
            add(folder + "\\snow\\" + kCourses[c].snow + "_s_" + number + ".raw",
                [normal, normalPath](const std::string&, uint32_t seed) {
                    // The snow page is its normal page under snow, with its own name on it.
                    Image page = normal(Label(normalPath), HashName(normalPath));
                    Snowify(page, seed);
                    return page;
                });
        }
    }
    add("general\\player00.raw", [](const std::string&, uint32_t seed) { return CharacterPage(0, seed); });
    add("general\\player01.raw", [](const std::string&, uint32_t seed) { return CharacterPage(1, seed); });
    add("general\\misc00.raw", EffectsPage);
    add("general\\misc01.raw", SecondEffectsPage);
    add("general\\icon00.raw", HudPage);
    add("general\\icon01.raw", SecondHudPage);
    add("general\\zarvor.raw", [](const std::string&, uint32_t) { return BackdropPage(); });
    add("general\\switch00.raw", [](const std::string&, uint32_t) { return ChooserPage(); });
    add("bin\\titles\\titles00.raw",
        [](const std::string& label, uint32_t seed) { return ScenePage(label, seed, true); });
    add("bin\\option\\option00.raw",
        [](const std::string& label, uint32_t seed) { return ScenePage(label, seed, false); });
    const std::pair<const char*, const char*> sheets[] = {
        {"bin\\option\\smode00.raw", "SELECT MODE"},
        {"bin\\option\\stamod00.raw", "TIME ATTACK"},
        {"bin\\option\\mp00.raw", "JOIN IN"},
        {"bin\\option\\smpmod00.raw", "MULTIPLAYER"},
        {"bin\\option\\schar00.raw", "SELECT CHARACTER"},
        {"bin\\option\\scrse00.raw", "SELECT COURSE"},
        {"bin\\option\\scrse01.raw", "SELECT COURSE 2"},
    };
    for (const auto& [path, title] : sheets) {
        std::string t = title;
        add(path, [t](const std::string& label, uint32_t seed) { return MenuSheet(label, t, seed); });
    }
    add("bin\\option\\net00.raw", [](const std::string&, uint32_t) { return LobbySheet(); });
    add("bin\\result\\res00.raw", [](const std::string&, uint32_t) { return ResultsSheet(); });
    add("bin\\result\\em00.raw", [](const std::string&, uint32_t) { return EmeraldSheetA(); });
    add("bin\\result\\em01.raw", [](const std::string&, uint32_t) { return EmeraldSheetB(); });
    add("bin\\option\\opt00.raw", [](const std::string&, uint32_t) { return OptionsSheet(); });
    add("bin\\option\\opt01.raw", [](const std::string&, uint32_t) { return OptionsSheet2(); });
    add("bin\\option\\ctrl00.raw", [](const std::string&, uint32_t) { return ControlsSheet(); });
    add("bin\\option\\load00.raw", [](const std::string&, uint32_t) { return LoadSaveSheet(); });
    add("bin\\option\\rank00.raw", [](const std::string&, uint32_t) { return RankingSheet(); });
    add("bin\\credits\\credit00.raw", [](const std::string&, uint32_t) { return CreditsFontPage(); });
    for (int k = 0; k < 3; ++k)
        add("bin\\credits\\views0" + std::to_string(k) + ".raw",
            [k](const std::string&, uint32_t) { return CourseViewsPage(4 * k); });
    return jobs;
}

// Pages that also have an 8-bit substitute, read instead on devices with little texture memory.
constexpr const char* kSubstitutes[] = {
    "general\\player00",     "general\\player01", "general\\zarvor",  "general\\misc01",
    "bin\\option\\option00", "island\\island02",  "island\\island03", "island\\island04",
    "ruin\\ruin03",          "factory\\fact02",   "emerald\\cas00",
};

} // namespace

void WritePages(SampleTree& tree) {
    std::vector<PageJob> jobs = PageJobs();
    // Pages with an 8-bit substitute are kept from their first making for it.
    std::map<std::string, Image> kept;
    for (const char* base : kSubstitutes) kept.emplace(std::string(base) + ".raw", Image());
    for (const PageJob& job : jobs)
        WritePicture(tree, job.path, kPageSize, kPageSize, KeyUse::Allowed, [&] {
            Image page = job.make();
            if (auto k = kept.find(job.path); k != kept.end()) k->second = page;
            return page;
        });
    for (const char* base : kSubstitutes) {
        const std::string raw = std::string(base) + ".raw";
        WriteChecked(
            tree, std::string(base) + ".256",
            [&] {
                Image& page = kept.at(raw);
                if (page.Width() == 0) {
                    auto job = std::find_if(jobs.begin(), jobs.end(),
                                            [&](const PageJob& j) { return j.path == raw; });
                    page = job->make();
                }
                return PaletteImage(page);
            },
            CheckPaletteImage);
    }
    WritePicture(tree, "general\\zarvor.bit", kPageSize, kPageSize, KeyUse::Opaque, BlueLevelMap);
}

} // namespace sampledata
