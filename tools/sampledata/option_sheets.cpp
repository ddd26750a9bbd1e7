// The sheets of the options, load and save, and time ranking screens: every label, value picture,
// digit, key name, icon and arrow those screens cut from them, each in the cell they address.
#include "tools/sampledata/option_sheets.h"

#include <array>
#include <string>

#include "tools/sampledata/art.h"

namespace sampledata {
namespace {

constexpr int kSheet = 256;
const Rgb kWhite{255, 255, 240};

// The title banner in two halves at (0, 0) and (0, 32), 160 x 32 each.
void Banner(Image& page, const std::string& title, Rgb colour) {
    Image banner(320, 32);
    for (int y = 0; y < 32; ++y)
        banner.FillRect(0, y, 320, 1, Mix(Scale(colour, 200), Scale(colour, 90), y * 8));
    banner.Frame(0, 0, 320, 32, {250, 240, 200}, 2);
    DrawLabel(banner, 4, 2, 312, 28, title, {255, 255, 255}, 3);
    page.Blit(banner.Crop(0, 0, 160, 32), 0, 0);
    page.Blit(banner.Crop(160, 0, 160, 32), 0, 32);
}

// A label cell: a dark plate with its text.
void Plate(Image& page, int x, int y, int w, int h, const std::string& text, Rgb colour) {
    page.FillRect(x, y, w, h, Scale(colour, 110));
    page.Frame(x, y, w, h, Scale(colour, 200));
    DrawLabel(page, x + 1, y + 1, w - 2, h - 2, text, kWhite, 2);
}

// Text on the key colour, for labels that float over the backdrop.
void Caption(Image& page, int x, int y, int w, int h, const std::string& text, Rgb colour) {
    DrawLabel(page, x, y, w, h, text, colour, 2);
}

void CursorFrame(Image& page, int x, int y, int w, int h) {
    page.Frame(x, y, w, h, {255, 220, 50}, 2);
    page.Frame(x + 2, y + 2, w - 4, h - 4, {150, 110, 20}, 1);
}

void Digits(Image& page, int y) {
    for (int d = 0; d < 10; ++d) DrawLabel(page, 12 * d, y, 12, 16, std::to_string(d), {255, 240, 120}, 2);
}

const Rgb kLabel{40, 110, 170}, kValue{150, 110, 40}, kBack{150, 50, 60};

// A list of value pictures, 64 x 16 each, one below the other.
void Values(Image& page, int u, int v, std::initializer_list<const char*> texts) {
    int k = 0;
    for (const char* t : texts) Plate(page, u, v + 16 * k++, 64, 16, t, kValue);
}

// The name picture of each key that can be bound, in the order of the key-name table.
struct KeyName {
    int dik;
    const char* name;
};
// clang-format off
constexpr KeyName kKeyNames[] = {
    {2, "1"}, {3, "2"}, {4, "3"}, {5, "4"}, {6, "5"}, {7, "6"}, {8, "7"}, {9, "8"}, {10, "9"}, {11, "0"},
    {12, "-"}, {13, "="}, {14, "BKSP"}, {15, "TAB"}, {16, "Q"}, {17, "W"}, {18, "E"}, {19, "R"}, {20, "T"},
    {21, "Y"}, {22, "U"}, {23, "I"}, {24, "O"}, {25, "P"}, {26, "["}, {27, "]"}, {28, "RET"},
    {30, "A"}, {31, "S"}, {32, "D"}, {33, "F"}, {34, "G"}, {35, "H"}, {36, "J"}, {37, "K"}, {38, "L"},
    {39, ";"}, {40, "'"}, {41, "TILD"}, {42, "LSHF"}, {43, "\\"}, {44, "Z"}, {45, "X"}, {46, "C"},
    {47, "V"}, {48, "B"}, {49, "N"}, {50, "M"}, {51, ","}, {52, "."}, {53, "/"}, {54, "RSHF"},
    {29, "LCTL"}, {56, "LALT"}, {57, "SPC"}, {184, "RALT"}, {157, "RCTL"}, {210, "INS"}, {211, "DEL"},
    {199, "HOME"}, {207, "END"}, {201, "PGUP"}, {209, "PGDN"}, {200, "\x01"}, {208, "\x02"}, {203, "\x03"},
    {205, "\x04"}, {181, "KP/"}, {55, "KP*"}, {74, "KP-"}, {78, "KP+"}, {71, "KP7"}, {72, "KP8"},
    {73, "KP9"}, {75, "KP4"}, {76, "KP5"}, {77, "KP6"}, {79, "KP1"}, {80, "KP2"}, {81, "KP3"},
    {82, "KP0"}, {83, "KP."}, {156, "KPEN"},
};
// clang-format on
static_assert(std::size(kKeyNames) == 83);

} // namespace

// opt00: the banner, the main page's labels in column 0, the game page's in column 128, the
// on/off, weather, split and yes/no pictures, the translucency and exit labels and the cursor bar.
Image OptionsSheet() {
    Image page(kSheet, kSheet, kKey);
    Banner(page, "OPTIONS", {60, 100, 170});
    const char* main[] = {"TIME RANKING", "LOAD / SAVE", "GRAPHICS", "SOUND",
                          "CONTROLS",     "GAME",        "EXIT",     "BACK"};
    for (int k = 0; k < 8; ++k) Plate(page, 0, 64 + 16 * k, 128, 16, main[k], k == 7 ? kBack : kLabel);
    const char* game[] = {"DIFFICULTY", "GHOST",    "WEATHER", "CATCH UP",
                          "PARTICLES",  "MINI MAP", "SPLIT",   "BACK"};
    for (int k = 0; k < 8; ++k) Plate(page, 128, 64 + 16 * k, 128, 16, game[k], k == 7 ? kBack : kLabel);
    Plate(page, 0, 192, 128, 16, "QUIT GAME?", kBack);
    Plate(page, 0, 208, 128, 16, "TRANSLUCENT", kLabel);
    Values(page, 192, 0, {"RANDOM", "NONE", "RAIN", "SNOW"});
    Values(page, 192, 192, {"TOP/BOT", "LEFT/RT"});
    Values(page, 192, 224, {"OFF", "ON"});
    Values(page, 128, 192, {"NO", "YES"});
    CursorFrame(page, 0, 236, 132, 20);
    return page;
}

// opt01: the sound and graphics labels in column 128, the difficulty, distance, view size and
// depth pictures in column 0 and the digits along the bottom.
Image OptionsSheet2() {
    Image page(kSheet, kSheet, kKey);
    const char* labels[] = {"SPARE",      "EFFECT TEST", "MUSIC TEST",    "VOCALS",    "VOLUME",  "CD MUSIC",
                            "RESOLUTION", "INTERLACE",   "DRAW DISTANCE", "VIEW SIZE", "LIGHTING"};
    for (int k = 0; k < 11; ++k) Plate(page, 128, 16 * k, 128, 16, labels[k], kLabel);
    const char* controls[] = {"SHOW KEYS", "KEYS 1", "KEYS 2", "JOYSTICK"};
    for (int k = 0; k < 4; ++k) Plate(page, 128, 176 + 16 * k, 128, 16, controls[k], kLabel);
    Plate(page, 128, 240, 128, 16, "COLOUR DEPTH", kLabel);
    Values(page, 0, 0, {"EASY", "NORMAL", "HARD"});
    Values(page, 0, 48, {"NEAR", "SHORT", "MEDIUM", "LONG", "FAR"});
    Values(page, 0, 128, {"SMALL", "SMALLER", "MEDIUM", "LARGE", "FULL"});
    Values(page, 0, 208, {"8 BIT", "16 BIT"});
    Digits(page, 240);
    return page;
}

// ctrl00: column titles, the ten functions, set and joystick titles, the prompt, the step labels
// of small joysticks, the blink cell and every key name.
Image ControlsSheet() {
    Image page(kSheet, kSheet, kKey);
    // Each function row: its name in the left cell, what it does in a race in the right one.
    Plate(page, 0, 0, 64, 12, "CONTROL", kValue);
    Plate(page, 64, 0, 64, 12, "ACTION", kValue);
    const char* functions[10][2] = {
        {"START", "PAUSE"}, {"LEFT", "STEER"},  {"RIGHT", "STEER"}, {"UP", "ACCEL"},   {"DOWN", "BRAKE"},
        {"JUMP", "JUMP"},   {"ACCEL", "ACCEL"}, {"L", "SHOULDER"},  {"R", "SHOULDER"}, {"CAMERA", "VIEW"}};
    for (int k = 0; k < 10; ++k) {
        Plate(page, 0, 12 + 12 * k, 64, 12, functions[k][0], kLabel);
        Plate(page, 64, 12 + 12 * k, 64, 12, functions[k][1], kLabel);
    }
    Plate(page, 128, 24, 64, 12, "L + R", kLabel);
    for (int j = 0; j < 4; ++j) Plate(page, 128, 56 + 16 * j, 64, 16, "JOY " + std::to_string(j + 1), kValue);
    Plate(page, 192, 56, 64, 18, "SET 1", kValue);
    Plate(page, 192, 74, 64, 18, "SET 2", kValue);
    Caption(page, 220, 107, 36, 13, "ESC", {255, 255, 255});
    page.FillRect(128, 120, 32, 12, {250, 250, 250});
    DrawLabel(page, 128, 120, 32, 12, "?", {20, 20, 20}, 1);
    for (int n = 0; n < 83; ++n) {
        int u, v;
        if (n < 80)
            u = 32 * (n % 8), v = 132 + 12 * (n / 8);
        else
            u = 160 + 32 * (n - 80), v = 120;
        page.FillRect(u, v, 32, 12, {40, 40, 56});
        page.Frame(u, v, 32, 12, {120, 120, 150});
        DrawLabel(page, u + 1, v + 1, 30, 10, kKeyNames[n].name, kWhite, 1);
    }
    return page;
}

// load00: banner, the yes/no pair, the empty marks, the question plates, the cursor, the action
// labels, the icons of the slot rows, the selection frame, the row frame and the action bar.
Image LoadSaveSheet() {
    Image page(kSheet, kSheet, kKey);
    Banner(page, "LOAD AND SAVE", {120, 60, 200});
    Plate(page, 160, 27, 70, 20, "YES", kValue);
    Plate(page, 160, 47, 70, 20, "NO", kValue);
    page.FillRect(160, 0, 16, 16, {40, 40, 60});
    DrawLabel(page, 160, 0, 16, 16, "-", {200, 200, 255}, 2);
    page.FillRect(176, 0, 16, 16, {40, 40, 60});
    DrawLabel(page, 176, 0, 16, 16, "-", {200, 200, 255}, 2);
    Plate(page, 0, 72, 180, 24, "ARE YOU SURE?", kBack);
    Plate(page, 76, 116, 180, 25, "OVERWRITE SLOT?", kBack);
    CursorFrame(page, 180, 67, 72, 22);
    const char* actions[] = {"SAVE", "LOAD", "RESET"};
    for (int a = 0; a < 3; ++a) Plate(page, 70 * a, 96, 70, 20, actions[a], kLabel);
    // Emeralds 1, 4, 2, 0, 3, 5, 6 in the order the rows show them, then the unowned one.
    const int emeralds[7] = {1, 4, 2, 0, 3, 5, 6};
    for (int k = 0; k < 7; ++k) {
        const int u = 86 + 19 * k;
        page.FillCircle(u + 9, 165 + 7, 6, Hsv(220 * emeralds[k], 200, 240));
        DrawLabel(page, u, 165, 19, 15, std::to_string(emeralds[k] + 1), kWhite, 1);
    }
    page.FillCircle(219 + 9, 165 + 7, 6, {70, 70, 80});
    for (int k = 0; k < 5; ++k) {
        const int u = 86 + 24 * k;
        page.FillRect(u + 1, 141 + 1, 22, 22, Hsv(300 * k + 100, 170, 200));
        DrawLabel(page, u + 1, 141 + 1, 22, 22, std::to_string(k + 5), kWhite, 2);
    }
    page.FillRect(206 + 1, 141 + 1, 22, 22, {60, 60, 70});
    DrawLabel(page, 207, 142, 22, 22, "?", {140, 140, 150}, 2);
    CursorFrame(page, 0, 180, 238, 40);
    page.FillRect(0, 220, 232, 36, {30, 40, 80});
    page.Frame(0, 220, 232, 36, {140, 160, 240}, 2);
    for (int y = 0; y < 33; ++y) page.Set(255, y, Mix({30, 30, 70}, {90, 90, 160}, y * 8));
    return page;
}

// rank00: the six line labels, the software arrows along the top and the 3D device's arrows
// along the bottom.
Image RankingSheet() {
    Image page(kSheet, kSheet, kKey);
    const char* labels[] = {"BEST LAP", "BEST RACE", "REVERSE LAP", "REVERSE RACE", "BALLOON", "TAG"};
    for (int k = 0; k < 6; ++k) Plate(page, 0, 16 * k, 112, 16, labels[k], kLabel);
    // Up, right, down, left: the software cells from u 128, the device's from u 112.
    const char glyphs[4] = {'\x01', '\x04', '\x02', '\x03'};
    for (int k = 0; k < 4; ++k) {
        for (int base : {128, 112}) {
            const int u = base + 24 * k, v = base == 128 ? 0 : 232;
            page.FillCircle(u + 12, v + 12, 11, {200, 150, 40});
            DrawLabel(page, u, v, 24, 24, std::string(1, glyphs[k]), kWhite, 2);
        }
    }
    return page;
}

} // namespace sampledata
