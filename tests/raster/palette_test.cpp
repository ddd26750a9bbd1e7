// The 8-bit palette tables, built from synthetic palettes whose answers can be worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "raster/palette.h"
#include "tests/raster/raster_fixture.h"

using namespace raster_test;

namespace {

using Palette = std::array<uint8_t, PALETTE_BYTES>;

// Fills every entry with one colour, so a test can override a few entries and know that the rest
// all compete from the same distance.
Palette Uniform(uint8_t r, uint8_t g, uint8_t b) {
    Palette p;
    for (int i = 0; i < PALETTE_ENTRIES; ++i) p[i * 3] = r, p[i * 3 + 1] = g, p[i * 3 + 2] = b;
    return p;
}
void SetEntry(Palette& p, int i, uint8_t r, uint8_t g, uint8_t b) {
    p[i * 3] = r, p[i * 3 + 1] = g, p[i * 3 + 2] = b;
}

// Index of the inverse table's cell for a colour: five bits a channel, red highest. The low three
// bits drop out, so 96 to 103 share a step. Cell(100, 100, 100) is 12 x 1024 + 12 x 32 + 12 =
// 12684, and Cell(248, 248, 248) is the last cell, 32767.
int Cell(int r, int g, int b) {
    return (r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3);
}

struct TableView {
    const char* name;
    const uint8_t* data;
    int bytes;
};
// The global pointers are read at the call, so the list has to be taken again after tables are
// freed or allocated. BlendTables[0] is left out: it holds no table, as the close test checks.
std::vector<TableView> AllTables() {
    return {{"inverse", InverseColourTable, INVERSECOLOUR_BYTES},
            {"light", PaletteLightTable, PALETTELIGHT_BYTES},
            {"blend 1", BlendTables[1], PALETTEPAIR_BYTES},
            {"blend 2", BlendTables[2], PALETTEPAIR_BYTES},
            {"blend 3", BlendTables[3], PALETTEPAIR_BYTES},
            {"add", AddTable, PALETTEPAIR_BYTES},
            {"sub", SubTable, PALETTEPAIR_BYTES}};
}
std::vector<uint8_t> Copy(const uint8_t* t, int bytes) {
    return std::vector<uint8_t>(t, t + bytes);
}

class PaletteTables : public RasterTest {
  protected:
    void SetUp() override {
        // Tables left from an earlier install would hide what the first install of a test
        // allocates and builds, so each test starts with none.
        RasterTest::SetUp();
        FreePaletteTables();
    }
    void TearDown() override {
        FreePaletteTables();
        RasterTest::TearDown();
    }
};

TEST_F(PaletteTables, NoTableYieldsTheKeyIndex) {
    Palette keyWhite = Uniform(0, 0, 0);
    SetEntry(keyWhite, 0, 255, 255, 255); // entry 0 is taken as black whatever it holds
    // Colours spread along a slanted line. With white in entry 0, a search that let the key index
    // compete would pick it for the brightest cells.
    for (int i = 1; i < 256; ++i) SetEntry(keyWhite, i, uint8_t(i), uint8_t(255 - i), uint8_t(i / 2));
    const Palette* palettes[] = {&LogoPalette, &MenuPalette, &keyWhite};
    for (const Palette* p : palettes) {
        InstallPalette(p->data(), PALETTE_BUILD_ALL);
        EXPECT_EQ(PaletteRGB[0].red + PaletteRGB[0].green + PaletteRGB[0].blue, 0);
        for (const TableView& t : AllTables())
            EXPECT_EQ(std::count(t.data, t.data + t.bytes, 0), 0) << t.name;
    }
}

// The search starts above every possible distance, so even a palette with nothing near a cell
// gives that cell a real entry.
TEST_F(PaletteTables, ExtremePaletteStillMapsEveryCellToAnEntry) {
    const Palette black = Uniform(0, 0, 0);
    InstallPalette(black.data(), PALETTE_BUILD_INVERSE);
    // The white end is the cell furthest from an all-black palette. Entries 1 to 255 tie for it,
    // and the lowest index wins.
    EXPECT_EQ(InverseColourTable[Cell(248, 248, 248)], 1);
    EXPECT_EQ(std::count(InverseColourTable, InverseColourTable + INVERSECOLOUR_BYTES, 1),
              INVERSECOLOUR_BYTES);
}

TEST_F(PaletteTables, OfTwoEqualEntriesTheLowerIndexWins) {
    Palette p = MenuPalette;
    // Entry 200 becomes a double of entry 100. It must then vanish from all the tables, while 100
    // must still turn up in the inverse table, which shows that the colour itself was not lost.
    SetEntry(p, 200, p[100 * 3], p[100 * 3 + 1], p[100 * 3 + 2]);
    InstallPalette(p.data(), PALETTE_BUILD_ALL);
    for (const TableView& t : AllTables()) EXPECT_EQ(std::count(t.data, t.data + t.bytes, 200), 0) << t.name;
    EXPECT_GT(std::count(InverseColourTable, InverseColourTable + INVERSECOLOUR_BYTES, 100), 0);
}

TEST_F(PaletteTables, InverseSearchWeighsTheChannels) {
    struct Case {
        uint8_t blueOfSecond;
        int expected;
    } cases[] = {
        {50, 2}, // (4 x 40)^2 x 2 = 51200 against (3 x 50)^2 x 2 = 45000
        {54, 1}, // against (3 x 54)^2 x 2 = 52488
    };
    for (const Case& c : cases) {
        // The white filler stays out of the contest: against black its red alone costs (4 x 255)^2
        // x 2 = 2080800. Cell 0 has black as its target, so entry 1 is judged by red only and
        // entry 2 by blue only.
        Palette p = Uniform(255, 255, 255);
        SetEntry(p, 1, 40, 0, 0);
        SetEntry(p, 2, 0, 0, c.blueOfSecond);
        InstallPalette(p.data(), PALETTE_BUILD_INVERSE);
        EXPECT_EQ(InverseColourTable[0], c.expected) << int(c.blueOfSecond);
    }
    // The cell's target is its lowest colour, not its centre.
    Palette p = Uniform(255, 255, 255);
    // Both greys fall in the cell of 96 to 103. Measured from 96, entry 1 is an exact match;
    // measured from 100, entry 2 would be nearer, 3 off against 4.
    SetEntry(p, 1, 96, 96, 96);
    SetEntry(p, 2, 103, 103, 103);
    InstallPalette(p.data(), PALETTE_BUILD_INVERSE);
    EXPECT_EQ(InverseColourTable[Cell(100, 100, 100)], 1);
}

TEST_F(PaletteTables, LightTableOnTheGreyRamp) {
    InstallGreyPalette();
    // Each colour has 8 x 8 x 8 = 512 results, one for each mix of three light levels from 0 to 7.
    // Level 3 changes nothing, and each level away from it moves its channel by 32: level 4 takes
    // 80 to 112.
    auto light = [](int c, int lr, int lg, int lb) {
        return PaletteLightTable[c * 512 + lr * 64 + lg * 8 + lb];
    };
    EXPECT_EQ(light(GreyIndex(80), 3, 3, 3), GreyIndex(80));
    EXPECT_EQ(light(GreyIndex(80), 0, 0, 0), GreyIndex(0));   // 96 off, clamped at 0
    EXPECT_EQ(light(GreyIndex(80), 7, 7, 7), GreyIndex(208)); // 128 on
    EXPECT_EQ(light(GreyIndex(80), 4, 4, 4), GreyIndex(112));
    EXPECT_EQ(light(GreyIndex(248), 7, 7, 7), GreyIndex(248)); // 255 stays 255
    EXPECT_EQ(light(GreyIndex(0), 0, 0, 0), GreyIndex(0));     // 0 stays 0
    EXPECT_EQ(light(0, 7, 7, 7), GreyIndex(128));              // index 0 is black
    // One channel moved alone leaves the grey ramp: magenta is the nearest non-grey entry.
    EXPECT_EQ(light(GreyIndex(160), 7, 0, 7), 33);
}

TEST_F(PaletteTables, BlendAddAndSubOnTheGreyRamp) {
    InstallGreyPalette();
    // The colour already on the screen picks the row of 256, the colour being drawn picks the
    // column.
    auto pair = [](const uint8_t* t, int screen, int source) {
        return t[GreyIndex(screen) * 256 + GreyIndex(source)];
    };
    // 200 x 3/4 + 40 x 1/4 = 150 + 10 = 160. Table 3 swaps the weights: 50 + 30 = 80.
    EXPECT_EQ(pair(BlendTables[1], 200, 40), GreyIndex(160)); // 3/4 screen
    EXPECT_EQ(pair(BlendTables[2], 200, 40), GreyIndex(120));
    EXPECT_EQ(pair(BlendTables[3], 200, 40), GreyIndex(80)); // 3/4 source
    EXPECT_EQ(pair(AddTable, 80, 64), GreyIndex(144));
    // 200 + 104 = 304 is held at 255 and does not wrap round to 48.
    EXPECT_EQ(pair(AddTable, 200, 104), GreyIndex(255));
    EXPECT_EQ(pair(SubTable, 80, 64), GreyIndex(16));
    EXPECT_EQ(pair(SubTable, 64, 80), GreyIndex(0)); // screen is the minuend
    // Addition is the same both ways round, and this must hold for all index pairs, the key index
    // and the non-grey entries included. ASSERT stops at the first mismatch, where EXPECT could
    // report tens of thousands.
    for (int s = 0; s < 256; ++s)
        for (int t = 0; t < 256; ++t)
            ASSERT_EQ(AddTable[s * 256 + t], AddTable[t * 256 + s]) << s << "," << t;
}

TEST_F(PaletteTables, BlendOfAColourWithItselfIsItsCellsNearestEntry) {
    Palette p = Uniform(255, 0, 255);
    SetEntry(p, 1, 100, 100, 100);
    SetEntry(p, 2, 96, 96, 96);
    InstallPalette(p.data(), PALETTE_BUILD_ALL);
    // Half of 100 plus half of 100 is 100 again, an exact match for entry 1. The answer is still
    // 2, because the blended colour goes through its inverse cell, whose target is 96.
    EXPECT_EQ(BlendTables[2][1 * 256 + 1], 2);
}

TEST_F(PaletteTables, FlagsChooseWhichTablesFollowTheNewPalette) {
    InstallGreyPalette();
    // Copies, not pointers, since a later install may rewrite a table where it stands. Blend 2
    // stands for the three blend tables.
    const std::vector<uint8_t> grey[] = {
        Copy(InverseColourTable, INVERSECOLOUR_BYTES), Copy(PaletteLightTable, PALETTELIGHT_BYTES),
        Copy(BlendTables[2], PALETTEPAIR_BYTES), Copy(AddTable, PALETTEPAIR_BYTES),
        Copy(SubTable, PALETTEPAIR_BYTES)};
    // Non-zero colours and an unusual flags value, so that the checks below can tell a write of
    // black from no write, and see that peFlags is left alone.
    for (plat::PALETTEENTRY& e : pal) e = plat::PALETTEENTRY{9, 9, 9, 7};

    // No flags: the working palette changes, pal turns black, every table stays.
    InstallPalette(MenuPalette.data(), 0);
    // Entry 0 of the menu palette has green 255, yet the working palette holds black there.
    EXPECT_EQ(PaletteRGB[0].green, 0);
    EXPECT_EQ(PaletteRGB[1].red, MenuPalette[3]);
    EXPECT_EQ(pal[5].peRed + pal[5].peGreen + pal[5].peBlue, 0);
    EXPECT_EQ(pal[5].peFlags, 7);
    EXPECT_EQ(Copy(InverseColourTable, INVERSECOLOUR_BYTES), grey[0]);
    EXPECT_EQ(Copy(SubTable, PALETTEPAIR_BYTES), grey[4]);

    // Inverse and light: those two follow the menu palette, the pair tables still the grey one.
    InstallPalette(MenuPalette.data(), PALETTE_BUILD_INVERSE | PALETTE_BUILD_LIGHT);
    EXPECT_NE(Copy(InverseColourTable, INVERSECOLOUR_BYTES), grey[0]);
    EXPECT_NE(Copy(PaletteLightTable, PALETTELIGHT_BYTES), grey[1]);
    EXPECT_EQ(Copy(BlendTables[2], PALETTEPAIR_BYTES), grey[2]);
    EXPECT_EQ(Copy(AddTable, PALETTEPAIR_BYTES), grey[3]);
    EXPECT_EQ(Copy(SubTable, PALETTEPAIR_BYTES), grey[4]);
}

// Tables allocated by an install are built from its palette even when its flags leave them out,
// so none starts with undefined bytes.
TEST_F(PaletteTables, FirstInstallBuildsEveryTableItAllocates) {
    // SetUp freed the tables, so this install has to allocate them although no flag asks for a
    // build.
    InstallPalette(LogoPalette.data(), 0);
    std::vector<std::vector<uint8_t>> first;
    for (const TableView& t : AllTables()) first.push_back(Copy(t.data, t.bytes));
    // Without this the second install would only rebuild tables that exist already. The comparison
    // needs the pointers read afresh afterwards.
    FreePaletteTables();
    InstallPalette(LogoPalette.data(), PALETTE_BUILD_ALL);
    const std::vector<TableView> all = AllTables();
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(first[i], Copy(all[i].data, all[i].bytes)) << all[i].name;
}

// A display palette that notes when its last reference goes.
class CountedPalette : public plat::Palette {
  public:
    explicit CountedPalette(bool& gone) : gone_(gone) {}
    ~CountedPalette() override { gone_ = true; }
    int32_t GetEntries(uint32_t, uint32_t, uint32_t, plat::PALETTEENTRY*) override { return 0; }
    int32_t SetEntries(uint32_t, uint32_t, uint32_t, const plat::PALETTEENTRY*) override { return 0; }
    uint32_t EntryCount() const override { return 256; }

  private:
    // Written from the destructor, so the bool must outlive the palette.
    bool& gone_;
};

TEST_F(PaletteTables, CloseReleasesTheTablesAndThePaletteOnce) {
    InstallPalette(MenuPalette.data(), PALETTE_BUILD_ALL);
    bool gone = false;
    // The global takes over the new object's one reference. A single close must therefore destroy
    // it.
    ZarvoRPalette = new CountedPalette(gone);
    ClosePaletteStuff();
    EXPECT_TRUE(gone);
    EXPECT_EQ(ZarvoRPalette, nullptr);
    for (const TableView& t : AllTables()) EXPECT_EQ(t.data, nullptr) << t.name;
    // A second close finds null pointers and must leave them so; releasing again would touch a
    // deleted palette.
    ClosePaletteStuff();
    EXPECT_EQ(BlendTables[0], nullptr);
}

TEST_F(PaletteTables, BuiltInPalettesKeyEntryAndDistinctColours) {
    for (const Palette* p : {&LogoPalette, &MenuPalette}) {
        EXPECT_EQ((*p)[0], 0);
        EXPECT_EQ((*p)[1], 255);
        EXPECT_EQ((*p)[2], 0);
        std::set<std::array<uint8_t, 3>> colours;
        for (int i = 1; i < 256; ++i) colours.insert({(*p)[i * 3], (*p)[i * 3 + 1], (*p)[i * 3 + 2]});
        // The menu palette is quantised from the menus' pictures: two of its centres may meet.
        EXPECT_GE(colours.size(), p == &LogoPalette ? 255u : 250u);
        // Black and white must exist among entries 1 to 255, because entry 0 counts as black but
        // is not given out by the tables.
        EXPECT_TRUE(colours.count({0, 0, 0}));
        EXPECT_TRUE(colours.count({255, 255, 255}));
    }
}

} // namespace
