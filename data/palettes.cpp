// The 8-bit course palettes. Entry 0 is the key green. Each palette is a 5 x 5 x 5 colour cube,
// so that any colour has a near entry, and sixteen shades of each of eight key colours: the
// dominant colours of the course's pages, sky and ground tiles (of their snow pictures for the
// snow palettes), from nearly black to 1.4 times as bright, so that textures and their lit shades
// keep the course's own hues. The two entries left over are greys.
#include "data/palettes.h"

namespace {

using KeyColours = int[8][3];

constexpr void SetEntry(CoursePaletteBytes& p, int i, int r, int g, int b) {
    p[i * 3] = static_cast<uint8_t>(r);
    p[i * 3 + 1] = static_cast<uint8_t>(g);
    p[i * 3 + 2] = static_cast<uint8_t>(b);
}

constexpr int Shade(int channel, int step) {
    const int v = channel * (step + 1) * 14 / 160; // (step + 1) / 16 x 1.4
    return v > 255 ? 255 : v;
}

constexpr CoursePaletteBytes MakeCoursePalette(const KeyColours& keys) {
    CoursePaletteBytes p{};
    SetEntry(p, 0, 0, 255, 0);
    int i = 1;
    for (int r = 0; r < 5; ++r)
        for (int g = 0; g < 5; ++g)
            for (int b = 0; b < 5; ++b) SetEntry(p, i++, r * 255 / 4, g * 255 / 4, b * 255 / 4);
    for (const auto& k : keys)
        for (int s = 0; s < 16; ++s) SetEntry(p, i++, Shade(k[0], s), Shade(k[1], s), Shade(k[2], s));
    SetEntry(p, i++, 96, 96, 96);
    SetEntry(p, i++, 160, 160, 160);
    return p;
}

constexpr KeyColours kIsland = {{26, 38, 35},  {50, 126, 42},   {112, 72, 62},  {65, 56, 146},
                                {55, 114, 207}, {176, 156, 114}, {118, 155, 229}, {223, 230, 215}};
constexpr KeyColours kIslandSnow = {{52, 53, 66},    {161, 109, 59},  {54, 136, 143},  {149, 155, 155},
                                    {177, 186, 167}, {159, 184, 224}, {216, 220, 226}, {238, 241, 239}};
constexpr KeyColours kCity = {{48, 59, 53},    {147, 70, 51},  {53, 91, 190},   {110, 132, 115},
                              {108, 151, 221}, {200, 185, 96}, {168, 159, 159}, {226, 231, 225}};
constexpr KeyColours kCitySnow = {{57, 38, 78},     {83, 164, 70},   {140, 113, 143}, {175, 169, 164},
                                  {156, 183, 224}, {198, 201, 194}, {212, 217, 226}, {230, 234, 238}};
constexpr KeyColours kRuin = {{36, 37, 46},   {69, 103, 68},  {146, 70, 44},   {138, 112, 130},
                              {69, 119, 205}, {172, 154, 80}, {204, 185, 131}, {206, 217, 225}};
constexpr KeyColours kRuinSnow = {{45, 54, 40},     {83, 84, 152},   {151, 127, 54},  {161, 162, 160},
                                  {149, 174, 221}, {206, 202, 186}, {184, 200, 226}, {226, 230, 233}};
constexpr KeyColours kFactory = {{36, 42, 52},   {123, 62, 39}, {54, 149, 62},   {123, 108, 126},
                                 {185, 149, 51}, {69, 120, 208}, {169, 166, 156}, {223, 229, 225}};
constexpr KeyColours kFactorySnow = {{50, 45, 39},     {54, 96, 146},   {148, 129, 48},  {145, 123, 150},
                                     {180, 172, 163}, {152, 178, 223}, {196, 203, 206}, {225, 229, 235}};
constexpr KeyColours kEmerald = {{29, 33, 26},   {39, 35, 76},   {53, 137, 44},   {151, 72, 48},
                                 {75, 79, 127}, {56, 168, 144}, {164, 147, 115}, {215, 219, 209}};

} // namespace

const CoursePaletteBytes IslandPalette = MakeCoursePalette(kIsland);
const CoursePaletteBytes IslandSnowPalette = MakeCoursePalette(kIslandSnow);
const CoursePaletteBytes CityPalette = MakeCoursePalette(kCity);
const CoursePaletteBytes CitySnowPalette = MakeCoursePalette(kCitySnow);
const CoursePaletteBytes RuinPalette = MakeCoursePalette(kRuin);
const CoursePaletteBytes RuinSnowPalette = MakeCoursePalette(kRuinSnow);
const CoursePaletteBytes FactoryPalette = MakeCoursePalette(kFactory);
const CoursePaletteBytes FactorySnowPalette = MakeCoursePalette(kFactorySnow);
const CoursePaletteBytes EmeraldPalette = MakeCoursePalette(kEmerald);
