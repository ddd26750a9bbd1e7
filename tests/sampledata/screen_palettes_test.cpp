// The front-end screens' 8-bit palettes: the program's tables are what the generator's quantiser
// makes from the tree's pictures, and they keep the entries the screens' own colours need.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/palettes.h"
#include "frontend/screen_frame.h"
#include "raster/screen_palettes.h"
#include "tests/support/harness.h"
#include "tools/sampledata/screen_palettes.h"

namespace {

using sampledata::PaletteBytes;
using sampledata::Rgb;

std::vector<uint8_t> ReadTree(const std::string& gamePath) {
    std::string p = gamePath;
    std::replace(p.begin(), p.end(), '\\', '/');
    return testing_support::ReadBytes(testing_support::BuildDir() + "/" + p);
}

bool Holds(const ScreenPalette& palette, Rgb c) {
    for (int i = 1; i < PALETTE_ENTRIES; ++i)
        if (palette[size_t(3 * i)] == c.r && palette[size_t(3 * i + 1)] == c.g &&
            palette[size_t(3 * i + 2)] == c.b)
            return true;
    return false;
}

TEST(ScreenPalettes, TheProgramsTablesAreQuantisedFromTheTreesPictures) {
    std::vector<const ScreenPalette*> tables = {&TitlePalette, &MenuPalette, &CreditsPalette,
                                                &EmeraldScreenPalette};
    for (const ScreenPalette& p : EndPalettes) tables.push_back(&p);
    const std::vector<PaletteBytes> made = sampledata::MakeScreenPalettes(ReadTree);
    const std::vector<sampledata::ScreenPaletteSource> sources = sampledata::ScreenPaletteSources();
    ASSERT_EQ(made.size(), tables.size());
    for (size_t k = 0; k < made.size(); ++k) {
        SCOPED_TRACE(sources[k].name);
        for (const std::string& picture : sources[k].pictures)
            ASSERT_FALSE(ReadTree(picture).empty()) << picture;
        // After a change of the pictures: sampledata --out DIR --palette-source raster/screen_palettes.cpp
        EXPECT_TRUE(std::equal(made[k].begin(), made[k].end(), tables[k]->begin()));
    }
}

TEST(ScreenPalettes, EveryTintedScreenFindsItsBackdropLevelsInItsPalette) {
    for (const ScreenTableEntry& screen : ScreenTable) {
        if (screen.tint != ScreenTint::Fixed) continue;
        SCOPED_TRACE(screen.name);
        const ScreenPalette& palette =
            std::string(screen.name) == "EmeraldResultsScreen" ? EmeraldScreenPalette : MenuPalette;
        for (Rgb c :
             sampledata::BackdropLevelColours(screen.tintRGB[0], screen.tintRGB[1], screen.tintRGB[2]))
            EXPECT_TRUE(Holds(palette, c)) << int(c.r) << ", " << int(c.g) << ", " << int(c.b);
    }
}

TEST(ScreenPalettes, EveryCoursePaletteHoldsTheResultsBackdropLevelsOfEveryRace) {
    // The results screen keeps the race's course palette: its backdrop, tinted by the kind of race,
    // finds its three levels there whatever the course and weather.
    const Rgb tints[] = {{192, 0, 192}, {0, 0, 192}, {0, 192, 0}, {192, 0, 0}, {192, 192, 0}};
    const CoursePaletteBytes* palettes[] = {&IslandPalette,   &IslandSnowPalette,  &CityPalette,
                                            &CitySnowPalette, &RuinPalette,        &RuinSnowPalette,
                                            &FactoryPalette,  &FactorySnowPalette, &EmeraldPalette};
    for (size_t k = 0; k < std::size(palettes); ++k)
        for (Rgb t : tints)
            for (Rgb c : sampledata::BackdropLevelColours(t.r, t.g, t.b))
                EXPECT_TRUE(Holds(*palettes[k], c))
                    << "palette " << k << ": " << int(c.r) << ", " << int(c.g) << ", " << int(c.b);
}

TEST(ScreenPalettes, TheQuantiserKeepsTheKeyTheFixedColoursAndAPicturesFewColours) {
    // A picture of three colours and some key texels: each colour gets an entry of its own, the
    // key green none besides entry 0.
    std::vector<uint8_t> picture;
    const Rgb colours[] = {{200, 40, 40}, {40, 48, 200}, {250, 250, 120}, {0, 255, 0}};
    for (int i = 0; i < 400; ++i) {
        const Rgb c = colours[i % 4];
        picture.insert(picture.end(), {c.r, c.g, c.b});
    }
    const Rgb fixed{12, 200, 180};
    const PaletteBytes p = sampledata::QuantisePalette({picture}, {fixed});
    ScreenPalette table{};
    std::copy(p.begin(), p.end(), table.begin());
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 255);
    EXPECT_EQ(table[2], 0);
    EXPECT_TRUE(Holds(table, fixed));
    // The colours come back at the 5-bit steps the 8-bit tables index by.
    for (int k = 0; k < 3; ++k) {
        const Rgb c = colours[k];
        auto step = [](uint8_t v) { return uint8_t((v >> 3) << 3 | (v >> 5)); };
        EXPECT_TRUE(Holds(table, {step(c.r), step(c.g), step(c.b)})) << k;
    }
    int keys = 0;
    for (int i = 1; i < PALETTE_ENTRIES; ++i)
        keys += table[size_t(3 * i)] < 8 && table[size_t(3 * i + 1)] >= 248 && table[size_t(3 * i + 2)] < 8;
    EXPECT_EQ(keys, 0);
}

} // namespace
