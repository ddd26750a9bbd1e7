// Per-course set-up: the files each course opens for every weather and light in both back ends,
// the page roles, the palettes, the overlays, the ground values, the tints and the colour patches.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/random.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "data/course_setup.h"
#include "data/data_state.h"
#include "data/palettes.h"
#include "data/texture_readers.h"
#include "data/track.h"
#include "platform/os/files.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"
#include "shell/shell_state.h"
#include "tests/support/course_tables.h"
#include "tests/support/device_fixture.h"
#include "tests/support/harness.h"

namespace {

using testing_support::AllocateTrackTables;
using testing_support::BuildDir;
using Paths = std::vector<std::string>;

// One row describes one course: the function that sets it up and the file names it should read.
// The row for course 5 leaves tiles, snowTiles and tileMap null and snowPages empty, so code that
// walks the table must test for that course before it builds strings from those fields.
struct CourseFiles {
    void (*init)();
    const char* folder;
    char letter;
    // A picture's position is its texture page number: island06.raw stands at index 12 and is read
    // back from page 12 in the overlay test. Inserting or reordering a name therefore shifts the
    // role table further down as well.
    Paths pages, snowPages;
    const char *map, *number, *tiles, *snowTiles, *tileMap, *track, *terrain, *route;
};

const CourseFiles kFiles[5] = {
    {InitIsland,
     "island",
     'i',
     {"island\\island04.raw", "island\\island01.raw", "island\\island02.raw", "island\\island00.raw",
      "general\\player00.raw", "island\\island03.raw", "island\\island05.raw", "general\\misc00.raw",
      "general\\misc01.raw", "general\\player01.raw", "general\\icon00.raw", "general\\icon01.raw",
      "island\\island06.raw"},
     {"island\\snow\\isl_s_04.raw", "island\\snow\\isl_s_01.raw", "island\\snow\\isl_s_02.raw",
      "island\\snow\\isl_s_00.raw", "general\\player00.raw", "island\\snow\\isl_s_03.raw",
      "island\\snow\\isl_s_05.raw", "general\\misc00.raw", "general\\misc01.raw", "general\\player01.raw",
      "general\\icon00.raw", "general\\icon01.raw", "island\\island06.raw"},
     "island\\map_i.raw",
     "bin\\emap\\no1.raw",
     "island\\island.ply",
     "island\\snow\\island_s.ply",
     "island\\island.map",
     "island\\island_e.bin",
     "bin\\extras\\island.ter",
     "ai\\aistuffi.bin"},
    {InitCity,
     "city",
     'c',
     {"city\\city06.raw", "city\\city00.raw", "city\\city01.raw", "city\\city02.raw", "island\\island03.raw",
      "general\\player00.raw", "island\\island05.raw", "city\\city03.raw", "city\\city06.raw",
      "island\\island02.raw", "general\\player01.raw", "general\\misc00.raw", "general\\misc01.raw",
      "general\\icon00.raw", "general\\icon01.raw"},
     {"city\\snow\\cit_s_06.raw", "city\\snow\\cit_s_00.raw", "city\\snow\\cit_s_01.raw",
      "city\\snow\\cit_s_02.raw", "island\\snow\\isl_s_03.raw", "general\\player00.raw",
      "island\\snow\\isl_s_05.raw", "city\\snow\\cit_s_03.raw", "city\\snow\\cit_s_06.raw",
      "island\\island02.raw", "general\\player01.raw", "general\\misc00.raw", "general\\misc01.raw",
      "general\\icon00.raw", "general\\icon01.raw"},
     "city\\map_c.raw",
     "bin\\emap\\no2.raw",
     "city\\city.ply",
     "city\\snow\\city_s.ply",
     "city\\city.map",
     "city\\city_b.bin",
     "bin\\extras\\city.ter",
     "ai\\aistuffc.bin"},
    {InitFactory,
     "factory",
     'f',
     {"factory\\fact00.raw", "factory\\fact01.raw", "factory\\fact02.raw", "factory\\fact03.raw",
      "general\\player00.raw", "island\\island02.raw", "city\\city03.raw", "island\\island03.raw",
      "island\\island05.raw", "general\\misc00.raw", "general\\misc01.raw", "general\\player01.raw",
      "general\\icon00.raw", "general\\icon01.raw", "factory\\fact04.raw"},
     {"factory\\snow\\fac_s_00.raw", "factory\\snow\\fac_s_01.raw", "factory\\snow\\fac_s_02.raw",
      "factory\\snow\\fac_s_03.raw", "general\\player00.raw", "island\\island02.raw",
      "city\\snow\\cit_s_03.raw", "island\\snow\\isl_s_03.raw", "island\\snow\\isl_s_05.raw",
      "general\\misc00.raw", "general\\misc01.raw", "general\\player01.raw", "general\\icon00.raw",
      "general\\icon01.raw", "factory\\fact04.raw"},
     "factory\\map_f.raw",
     "bin\\emap\\no4.raw",
     "factory\\factory.ply",
     "factory\\snow\\factry_s.ply",
     "factory\\factory.map",
     "factory\\factry_e.bin",
     "bin\\extras\\factory.ter",
     "ai\\aistufff.bin"},
    {InitRuin,
     "ruin",
     'r',
     {"ruin\\ruin00.raw", "ruin\\ruin01.raw", "ruin\\ruin02.raw", "ruin\\ruin03.raw", "ruin\\ruin04.raw",
      "general\\player00.raw", "island\\island05.raw", "island\\island02.raw", "city\\city03.raw",
      "island\\island03.raw", "general\\misc00.raw", "general\\misc01.raw", "general\\player01.raw",
      "general\\icon00.raw", "general\\icon01.raw"},
     {"ruin\\snow\\rui_s_00.raw", "ruin\\snow\\rui_s_01.raw", "ruin\\snow\\rui_s_02.raw",
      "ruin\\snow\\rui_s_03.raw", "ruin\\ruin04.raw", "general\\player00.raw", "island\\snow\\isl_s_05.raw",
      "island\\island02.raw", "city\\snow\\cit_s_03.raw", "island\\snow\\isl_s_03.raw", "general\\misc00.raw",
      "general\\misc01.raw", "general\\player01.raw", "general\\icon00.raw", "general\\icon01.raw"},
     "ruin\\map_r.raw",
     "bin\\emap\\no3.raw",
     "ruin\\ruin.ply",
     "ruin\\snow\\ruin_s.ply",
     "ruin\\ruin.map",
     "ruin\\ruin_d.bin",
     "bin\\extras\\ruin.ter",
     "ai\\aistuffr.bin"},
    {InitEmerald,
     "emerald",
     'e',
     {"emerald\\cas00.raw", "emerald\\cas01.raw", "island\\island05.raw", "emerald\\cas02.raw",
      "island\\island02.raw", "city\\city03.raw", "island\\island03.raw", "general\\misc00.raw",
      "general\\misc01.raw", "general\\player00.raw", "general\\player01.raw", "general\\icon00.raw",
      "general\\icon01.raw"},
     {},
     "emerald\\map_e.raw",
     "bin\\emap\\no5.raw",
     nullptr,
     nullptr,
     nullptr,
     "emerald\\emrald_b.bin",
     "bin\\extras\\emerald.ter",
     "ai\\aistuffe.bin"},
};

// Read last in every set-up, whichever course is chosen. The order counts because the whole path
// list is compared element by element.
const char* const kShadeFiles[10] = {
    "bin\\objects\\zarvo\\zarvo_h.grd",     "bin\\objects\\pimlo\\pimlo_h.grd",
    "bin\\objects\\dobrenth\\dobre_h.grd",  "bin\\objects\\ixa\\ixa_h3.grd",
    "bin\\objects\\helvarth\\helvarth.grd", "bin\\objects\\mzarvo\\mzarvo.grd",
    "bin\\objects\\dpimlo\\dpimlo.grd",     "bin\\objects\\mdobre\\mdobre.grd",
    "bin\\objects\\mhelva\\mhelva.grd",     "bin\\objects\\szarvo\\szarvo.grd",
};

// The files a course set-up reads, in order, for a weather, light variant and back end.
Paths ExpectedPaths(int course, int weather, int light, bool d3d) {
    // Courses count from 1, so 0 would index before the table.
    const CourseFiles& f = kFiles[course - 1];
    // The emerald has one set of pictures for every weather and light, so weather 2 must not
    // select its empty snow list.
    const bool emerald = course == 5, snow = !emerald && weather == 2;
    const Paths& pages = snow ? f.snowPages : f.pages;
    Paths p(pages.begin(), pages.end());
    if (!emerald) {
        // Dry weather also reads the rain strip: weather 0 and 1 both give plop, and only 2 gives
        // flake. The 3D back end reads the variant with a 2, so snow in 3D gives
        // general\flake2.raw.
        const std::string strip =
            std::string("general\\") + (snow ? "flake" : "plop") + (d3d ? "2" : "") + ".raw";
        // The island draws its weather strip into page 11 before it loads page 12.
        p.insert(course == 1 ? p.end() - 1 : p.end(), strip);
    }
    p.push_back(f.map);
    p.push_back(f.number);
    if (emerald) {
        p.push_back("emerald\\parallax\\_e.raw");
    } else {
        // Example for the island: weather 1 with light 3 gives island\parallax\_i_r_n.raw, while
        // weather 0 with light 1 gives island\parallax\_i.raw.
        const char* w = weather == 1 ? "_r" : weather == 2 ? "_s" : "";
        // Light variants 0 and 2 share the _dd panorama, so the two runs expect identical lists.
        const char* l = light == 1 ? "" : light == 3 ? "_n" : "_dd";
        p.push_back(std::string(f.folder) + "\\parallax\\_" + f.letter + w + l + ".raw");
        // The rainbow needs rain and light variant 1 together; no other pair of values reads it.
        if (weather == 1 && light == 1) p.push_back("general\\rainbow.raw");
        // Snow swaps the tile pictures but not the tile map. The one map cell that differs in snow
        // is changed in memory after loading, as the ground test shows.
        p.push_back(snow ? f.snowTiles : f.tiles);
        p.push_back(f.tileMap);
    }
    p.push_back(f.track);
    p.push_back(f.terrain);
    p.push_back(f.route);
    for (const char* s : kShadeFiles) p.push_back(s);
    return p;
}

// Reads one texel of a 16-bit page that is 256 texels wide. The copy through memcpy avoids reading
// a byte buffer through a uint16_t pointer, which could break alignment and aliasing rules.
uint16_t Texel16(const uint8_t* page, int x, int y) {
    uint16_t t;
    std::memcpy(&t, page + 2 * (y * 256 + x), 2);
    return t;
}

// Runs the course set-ups without a device. They take their input from global state, so the
// fixture saves the globals it changes, gives each test the same start and puts the old values
// back.
class CourseSetup : public testing_support::HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // TearDown restores these by position, so a value added or moved here needs the same
        // change there.
        saved_ = {SBPP,
                  RenderMode,
                  Course,
                  Weather,
                  LightVariant,
                  PlaybackKind,
                  TPageRoles[TPAGEROLE_PARALLAXPAGES],
                  TextureMemoryClass};
        // The set-ups load a track, so its tables have to exist before the first RunSetUp.
        AllocateTrackTables();
        // The file names in the tables are relative; they are looked up from the build folder.
        plat::SetProgramFolder(BuildDir());
        // Defaults for each test: 16-bit software rendering, live play and four panorama pages.
        // Tests that need 8 bits, the 3D path or a replay override them after this point.
        SBPP = 16, RenderMode = RENDER_SOFT, PlaybackKind = PLAYBACK_LIVE,
        TPageRoles[TPAGEROLE_PARALLAXPAGES] = 4, TextureMemoryClass = 8;
    }
    void TearDown() override {
        FreeSoftTPages();
        FreeTPageBuffers();
        FreePaletteTables();
        // The page memory is gone by now, so the status entries are cleared too and no later test
        // finds a page marked as loaded.
        for (int i = 0; i < TPAGE_COUNT; ++i) d3dappi.TPageStatus[i] = 0;
        SBPP = saved_[0], RenderMode = saved_[1], Course = saved_[2], Weather = saved_[3];
        LightVariant = saved_[4], PlaybackKind = saved_[5], TPageRoles[TPAGEROLE_PARALLAXPAGES] = saved_[6],
        TextureMemoryClass = saved_[7];
        HeadlessTest::TearDown();
    }
    // The init functions have no parameters, so the choice has to be in the globals before the
    // call. The defaults mean dry weather and light variant 1. Repeated calls within one test work
    // on whatever the previous course left behind.
    void RunSetUp(int course, int weather = 0, int light = 1) {
        Course = course, Weather = weather, LightVariant = light;
        kFiles[course - 1].init();
    }
    std::vector<int> saved_;
};

// Covers 2 back ends, 5 courses, 3 weathers and 4 light variants, 120 set-ups in all. The first
// wrong list ends the test.
TEST_F(CourseSetup, OpensTheFilesOfItsTablesForEveryWeatherLightAndBackEnd) {
    for (bool d3d : {false, true})
        for (int course = 1; course <= 5; ++course)
            for (int weather = 0; weather <= 2; ++weather)
                for (int light = 0; light <= 3; ++light) {
                    SCOPED_TRACE(testing::Message() << "course " << course << " weather " << weather
                                                    << " light " << light << (d3d ? " 3D" : " software"));
                    RenderMode = d3d ? RENDER_D3D : RENDER_SOFT;
                    // The log collects every opened path, so without this the list would still
                    // hold the files of the previous combination.
                    plat::ClearOpenedPaths();
                    RunSetUp(course, weather, light);
                    // Comparing whole vectors checks order, repeats and surplus reads, not just
                    // that each file was opened.
                    ASSERT_EQ(plat::OpenedPaths(), ExpectedPaths(course, weather, light, d3d));
                }
}

TEST_F(CourseSetup, SetsThePageRolesOfTheCourse) {
    // The values follow from the positions in kFiles. In each row they start with the pages of
    // misc00, misc01, player00, player01, icon00 and icon01, then icon01 again and island03. For
    // the island that is 7, 8, 4, 9, 10, 11, 11, 5. The last two are the first page after the
    // course pictures, 13 there.
    const int32_t roles[5][10] = {{7, 8, 4, 9, 10, 11, 11, 5, 13, 13},
                                  {11, 12, 5, 10, 13, 14, 14, 4, 15, 15},
                                  {9, 10, 4, 11, 12, 13, 13, 7, 15, 15},
                                  {10, 11, 5, 12, 13, 14, 14, 9, 15, 15},
                                  {7, 8, 9, 10, 11, 12, 12, 6, 13, 13}};
    // Ground tile page and next free page with four and with one panorama page.
    const int32_t ground[5][2][2] = {{{17, 19}, {14, 16}},
                                     {{19, 21}, {16, 18}},
                                     {{19, 21}, {16, 18}},
                                     {{19, 21}, {16, 18}},
                                     {{17, 17}, {14, 14}}};
    for (int course = 1; course <= 5; ++course)
        for (int panoramaPages : {4, 1}) {
            SCOPED_TRACE(testing::Message() << course << " " << panoramaPages);
            // This role is an input: the set-up reads how many panorama pages to reserve, and the
            // check after the loop confirms that it leaves the count alone.
            TPageRoles[TPAGEROLE_PARALLAXPAGES] = panoramaPages;
            RunSetUp(course);
            for (int k = 0; k < 10; ++k)
                EXPECT_EQ(TPageRoles[TPAGEROLE_EFFECTS + k], roles[course - 1][k]) << 32 + k;
            EXPECT_EQ(TPageRoles[TPAGEROLE_PARALLAXPAGES], panoramaPages);
            // The second index is 0 for four panorama pages and 1 for one. The island has 13
            // pictures, so its ground starts at 13 + 4 = 17 or 13 + 1 = 14, and two tile pages
            // later comes the next free page, 19 or 16. The emerald has no tile pages, so both
            // roles hold 17 or 14.
            EXPECT_EQ(TPageRoles[TPAGEROLE_PLAYFIELD], ground[course - 1][panoramaPages == 1][0]);
            EXPECT_EQ(TPageRoles[TPAGEROLE_NEXTFREE], ground[course - 1][panoramaPages == 1][1]);
        }
}

TEST_F(CourseSetup, GroundValuesAndTheIslandSnowTile) {
    // The floats are compared by bit pattern, so even a change in the last digit fails. The first
    // value, 0xC3EE66B8, is about -476.8.
    const uint32_t bits[4][4] = {{0xC3EE66B8, 0x4407E589, 0x441DDA24, 0xC40D27F7},
                                 {0xC3EE66B8, 0x4407DF44, 0x441DDA24, 0xC40D2E3C},
                                 {0xC3E167A1, 0x43D40B61, 0x43DEE080, 0xC3EC3CC3},
                                 {0xC3B75F97, 0x438BEB47, 0x43406465, 0xC38BA684}};
    const float scales[4] = {25.0f, 25.0f, 25.0f, 30.0f};
    for (int course = 1; course <= 4; ++course) {
        RunSetUp(course);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(std::bit_cast<uint32_t>(PlayfieldExtents[k]), bits[course - 1][k]);
        EXPECT_EQ(PlayfieldScale, scales[course - 1]);
    }
    // The emerald has no ground: the values stay.
    RunSetUp(5);
    // These are the ruin's values, left by the last pass of the loop above. The check depends on
    // course 4 having run directly before course 5.
    EXPECT_EQ(PlayfieldScale, 30.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(PlayfieldExtents[0]), 0xC3B75F97u);

    std::vector<uint8_t> map;
    // The untouched file serves as the reference for the cell that snow replaces.
    ASSERT_TRUE(plat::ReadWholeFile("island\\island.map", map));
    RunSetUp(1, 2, 3);
    // The map has 256 cells per row, so this is column 79 of row 49. Snow puts tile 85 there.
    EXPECT_EQ(PlayfieldMap[49 * 256 + 79], 85);
    RunSetUp(1, 1, 3);
    // Without snow the cell must match the file again, which shows that the set-up reloads the map
    // and does not keep the patched one from the run before.
    EXPECT_EQ(PlayfieldMap[49 * 256 + 79], map[49 * 256 + 79]);
}

TEST_F(CourseSetup, EightBitPalettesAndTheActionReplayKeepingItsOwn) {
    // The 8-bit path needs its texture area before a set-up can load pages into it.
    Allocate8BitTextureArea();
    SBPP = 8;
    // The second column is for snow. The emerald repeats its only palette, so weather 2 must not
    // change its colours.
    const CoursePaletteBytes* palettes[5][2] = {{&IslandPalette, &IslandSnowPalette},
                                                {&CityPalette, &CitySnowPalette},
                                                {&FactoryPalette, &FactorySnowPalette},
                                                {&RuinPalette, &RuinSnowPalette},
                                                {&EmeraldPalette, &EmeraldPalette}};
    for (int course = 1; course <= 5; ++course)
        for (int weather : {0, 2}) {
            SCOPED_TRACE(testing::Message() << course << " " << weather);
            const CoursePaletteBytes& p = *palettes[course - 1][weather == 2];
            // Entry 0 of each course palette is the key green (0, 255, 0). The loop below starts
            // at 1 and leaves that entry out of the comparison with the installed colours.
            EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{0, 255, 0}));
            RunSetUp(course, weather);
            for (int i = 1; i < PALETTE_ENTRIES; ++i) {
                // A palette is a run of red, green and blue bytes, so entry i begins at byte 3 *
                // i.
                ASSERT_EQ(PaletteRGB[i].red, p[3 * i]) << i;
                ASSERT_EQ(PaletteRGB[i].blue, p[3 * i + 2]) << i;
            }
        }
    // The loop ended on the emerald, whose palette is still installed. In a replay, setting up the
    // island must not replace it, so entry 200 still shows the emerald's bytes 600 and 601.
    PlaybackKind = PLAYBACK_REPLAY;
    RunSetUp(1);
    EXPECT_EQ(PaletteRGB[200].red, EmeraldPalette[600]);
    EXPECT_EQ(PaletteRGB[200].green, EmeraldPalette[601]);
}

// Average distance of the texels of the pictures from their nearest entry of a palette at 8 bits.
double PaletteError(const uint8_t* palette, const Paths& pictures) {
    // Builds the inverse table that InverseColour looks up below. It also replaces the current
    // palette, so each call measures its own palette whatever was installed before.
    InstallPalette(palette, PALETTE_BUILD_INVERSE);
    double error = 0;
    long texels = 0;
    for (const std::string& name : pictures) {
        std::vector<uint8_t> rgb;
        EXPECT_TRUE(plat::ReadWholeFile(name.c_str(), rgb)) << name;
        // Samples every 17th texel to save time. As 17 is odd, the samples move across the columns
        // of a 256-wide picture instead of staying in a few. A full page of 65536 texels gives
        // 3856 samples.
        for (size_t i = 0; i + 2 < rgb.size(); i += 3 * 17) {
            // Skips key green, judged at 5 bits per channel: red and blue up to 7 with green from
            // 248. Such texels are no real colour and would distort the average.
            if ((rgb[i] >> 3) == 0 && (rgb[i + 1] >> 3) == 31 && (rgb[i + 2] >> 3) == 0) continue;
            const PaletteColour& c = PaletteRGB[InverseColour(rgb[i], rgb[i + 1], rgb[i + 2])];
            const double dr = c.red - rgb[i], dg = c.green - rgb[i + 1], db = c.blue - rgb[i + 2];
            error += std::sqrt(dr * dr + dg * dg + db * db);
            ++texels;
        }
    }
    // Pictures made up of nothing but key green give no samples; the result is then 0 and not a
    // division by zero.
    return texels ? error / texels : 0;
}

TEST_F(CourseSetup, EightBitCoursePicturesStayCloseToTheirColours) {
    // Every course's pictures through its own palettes at 8 bits come out clearly nearer their
    // colours than through the colour cube of the logo palette.
    Allocate8BitTextureArea();
    SBPP = 8;
    // The null entry is never dereferenced, because the inner loop runs only once for course 5.
    const CoursePaletteBytes* palettes[5][2] = {{&IslandPalette, &IslandSnowPalette},
                                                {&CityPalette, &CitySnowPalette},
                                                {&FactoryPalette, &FactorySnowPalette},
                                                {&RuinPalette, &RuinSnowPalette},
                                                {&EmeraldPalette, nullptr}};
    for (int course = 1; course <= 5; ++course)
        for (int snow = 0; snow < (course == 5 ? 1 : 2); ++snow) {
            SCOPED_TRACE(testing::Message() << course << " " << snow);
            const CourseFiles& f = kFiles[course - 1];
            // A copy, since the panorama name is appended and kFiles must stay as it is.
            Paths pictures = snow ? f.snowPages : f.pages;
            pictures.push_back(std::string(f.folder) + "\\parallax\\_" + f.letter +
                               (course == 5 ? ""
                                : snow      ? "_s_dd"
                                            : "_dd") +
                               ".raw");
            const double own = PaletteError(palettes[course - 1][snow]->data(), pictures);
            const double cube = PaletteError(LogoPalette.data(), pictures);
            // The margin is 15 percent: if the cube averages an error of 20, the course palette
            // must stay below 17.
            EXPECT_LT(own, 0.85 * cube);
        }
}

TEST_F(CourseSetup, OverlaysLandInTheSecondRaceDisplayPage) {
    std::vector<uint8_t> strip, map, number;
    ASSERT_TRUE(plat::ReadWholeFile("general\\flake.raw", strip));
    ASSERT_TRUE(plat::ReadWholeFile("island\\map_i.raw", map));
    ASSERT_TRUE(plat::ReadWholeFile("bin\\emap\\no1.raw", number));
    // Weather 2 is what makes flake.raw the strip to compare with.
    RunSetUp(1, 2, 3);
    const uint8_t* page = SoftTPages[TPageRoles[TPAGEROLE_RACEDISPLAY2]];
    ASSERT_NE(page, nullptr);
    // The files hold three bytes per texel while the page holds 16 bits, so the expected colour
    // goes through the same packing.
    auto packed = [](const std::vector<uint8_t>& rgb, size_t texel) {
        return PackTexel16(rgb[3 * texel], rgb[3 * texel + 1], rgb[3 * texel + 2]);
    };
    // Three overlays share the width of the page: the number fills columns 0 to 127, the map 128
    // to 223 and the strip 224 to 255. The samples at map column 95 and at number column and row
    // 127 sit on the edges, where a wrong width or offset shows up.
    EXPECT_EQ(Texel16(page, 224 + 5, 100), packed(strip, 100 * 32 + 5));
    EXPECT_EQ(Texel16(page, 128 + 95, 79), packed(map, 79 * 96 + 95));
    EXPECT_EQ(Texel16(page, 127, 127), packed(number, 127 * 128 + 127));
    // Page 12 of the island is its own picture, loaded after the strip went into page 11.
    std::vector<uint8_t> late;
    ASSERT_TRUE(plat::ReadWholeFile("island\\island06.raw", late));
    // Column 240 lies within the strip's range, so a strip drawn into page 12 by mistake would be
    // caught here.
    EXPECT_EQ(Texel16(SoftTPages[12], 240, 3), packed(late, 3 * 256 + 240));
}

TEST_F(CourseSetup, TintsTheCourseAndCharactersWithTheSkyLight) {
    Course = COURSE_CITY;
    ASSERT_EQ(LoadTrack3("city\\city_b.bin"), 0);
    UpdateObjectVertices();
    // Keeps the vertices as they are before tinting, to work out the expected colours from.
    std::vector<SceneVertex> plain(TrackVertices, TrackVertices + TRACKVERTEXCOUNT);
    RunSetUp(2, 1, 0);
    // The set-up loads the track again. The indices below compare the same vertex only if both
    // loads give the same count.
    ASSERT_EQ(static_cast<size_t>(TRACKVERTEXCOUNT), plain.size());
    for (int k : {0, TRACKVERTEXCOUNT / 2}) {
        // The integer division makes the tint move in steps of 8 light levels. A light of 200
        // gives 72 / 8 = 9, so 9 * 8192 + 4096 = 77824 is added; a light of 128 adds just 4096.
        // The sum is held within 0 to 0x1FFFFF.
        const int32_t add = (LightColour[1] - 128) / 8 * 8192 + 4096;
        EXPECT_EQ(TrackVertices[k].g, std::clamp(plain[k].g + add, 0, 0x1FFFFF));
    }
    // The emerald ignores its sky light: the tint is that of (0, 0, 0). Its random vertex colours
    // follow the 48 draws of the colour patches.
    Course = COURSE_EMERALD;
    // The track's random colours depend on the state of the generator when it loads. Using up 48
    // numbers first brings this direct load to the same point that the full set-up reaches from
    // seed 3.
    SRand(3);
    for (int i = 0; i < 48; ++i) Rand();
    ASSERT_EQ(LoadTrack3("emerald\\emrald_b.bin"), 0);
    plain.assign(TrackVertices, TrackVertices + TRACKVERTEXCOUNT);
    // The same seed again, or the set-up would produce other vertex colours than the copy.
    SRand(3);
    RunSetUp(5);
    for (int k : {0, 3, TRACKVERTEXCOUNT - 1}) {
        // The tint only adds here, so an upper limit is enough.
        EXPECT_EQ(TrackVertices[k].r, std::min(plain[k].r + 4096, 0x1FFFFF));
        EXPECT_EQ(TrackVertices[k].b, std::min(plain[k].b + 4096, 0x1FFFFF));
    }
}

TEST_F(CourseSetup, ColourPatchesAreGradientsBetweenFullAndEmptyCorners) {
    TPageRoles[TPAGEROLE_EFFECTS] = 7;
    uint8_t* page = AllocateSoftTPage(7);
    ASSERT_NE(page, nullptr);
    // Fills the page with a known pattern, so that any write outside the patches shows up as a
    // texel other than 0xABAB.
    std::memset(page, 0xAB, TPAGE16_BYTES);
    SRand(11);
    S3D_MakeColourPatches();
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (y < 240 || x >= 128) {
                // The eight patches of 16 by 16 texels lie side by side in columns 0 to 127 of the
                // bottom 16 rows. The rest of the page must keep the fill.
                ASSERT_EQ(Texel16(page, x, y), 0xABAB) << x << "," << y;
            }
    // Shifts 11, 6 and 0 take red, green and blue from a 5-6-5 texel. Green loses its lowest bit,
    // so all three run from 0 to 31.
    auto channel = [&](int x, int y, int shift) { return (Texel16(page, x, y) >> shift) & 31; };
    for (int k = 0; k < 8; ++k)
        for (int shift : {11, 6, 0}) {
            // Each patch starts on full or empty corners and the next patch starts where it ran to.
            const int top = channel(16 * k, 240, shift), next = channel((16 * k + 16) % 128, 240, shift);
            EXPECT_TRUE(top == 0 || top == 31);
            EXPECT_LE(std::abs(channel(16 * k + 15, 240, shift) - next), 2);
            // Column 15 is 15/16 of the way to the next corner. From 0 to 31 that is 29, give or
            // take 1 for rounding, which is why the check above allows a gap of 2.
            EXPECT_LE(std::abs(channel(16 * k + 15, 240, shift) - (top + (next - top) * 15 / 16)), 1);
        }

    // The 3D device's patches never put the key green in a corner; a page without pixels is left.
    RenderMode = RENDER_D3D;
    // The corners are random, so many seeds are tried to give a forbidden colour the chance to
    // appear.
    for (int seed = 0; seed < 40; ++seed) {
        ASSERT_TRUE(CreateTPageBuffer(7));
        SRand(seed);
        D3D_MakeColourPatches();
        for (int k = 0; k < 8; ++k)
            for (int y : {240, 255}) {
                // The 3D buffers hold three bytes per texel. Rows 240 and 255 at column 16 * k are
                // the left corners of patch k.
                const uint8_t* t = TPage[7] + (y * 256 + 16 * k) * 3;
                ASSERT_FALSE(t[0] == 0 && t[1] == 255 && t[2] == 0) << seed << " " << k;
            }
    }
    // No buffer was made for this page, so the call has to return without writing. There is
    // nothing to compare: the test passes if it does not crash.
    TPageRoles[TPAGEROLE_EFFECTS] = TPAGE_COUNT - 1;
    D3D_MakeColourPatches();
    RenderMode = RENDER_SOFT;
    TPageRoles[TPAGEROLE_EFFECTS] = 31;
    S3D_MakeColourPatches();
}

} // namespace

namespace {

// Repeats the set-up against a real 3D device, where pages must reach the texture memory as well
// as the buffers.
class CourseSetupOnTheDevice : public device_testing::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(Create(plat::DefaultDisplayMachine(true)), 1);
        ASSERT_EQ(RenderMode, RENDER_D3D);
        AllocateTrackTables();
        plat::SetProgramFolder(BuildDir());
        TPageRoles[TPAGEROLE_PARALLAXPAGES] = 4;
    }
    void TearDown() override {
        // Page textures are released before the base class takes the device down.
        ResetTPages();
        DeviceTest::TearDown();
    }
};

TEST_F(CourseSetupOnTheDevice, EveryPageOfTheCourseIsUploaded) {
    // Course pages, the four panorama pages and the two ground tile pages are ready afterwards.
    const int courses[5][2] = {{1, 13}, {2, 15}, {3, 15}, {4, 15}, {5, 13}};
    for (const auto& [course, pages] : courses) {
        SCOPED_TRACE(course);
        // Only the city runs in snow, so both weather strips are covered in one pass over the
        // courses.
        Course = course, Weather = course == 2 ? 2 : 0, LightVariant = 3;
        kFiles[course - 1].init();
        // The island ends at ground page 17 + 1 = 18. The emerald has no ground tiles and ends
        // with its fourth panorama page, 13 + 3 = 16.
        const int last =
            course == 5 ? TPageRoles[TPAGEROLE_PARALLAX] + 3 : TPageRoles[TPAGEROLE_PLAYFIELD] + 1;
        for (int page = 0; page <= last; ++page)
            EXPECT_EQ(d3dappi.TPageStatus[page], D3DTEXTURE_STATUS_READY) << page;
        EXPECT_EQ(TPageRoles[TPAGEROLE_PARALLAX], pages);
        // The page after the last must be empty. For the emerald that is page 17, which the ruin
        // before it had filled, so this also checks that a set-up clears the pages of the course
        // before.
        EXPECT_EQ(d3dappi.TPageStatus[last + 1], D3DTEXTURE_STATUS_NONE);
        EXPECT_NE(d3dappi.lpTextureMat[0], nullptr);
        // The weather strip is drawn over the second race-display page.
        if (course != 5) {
            std::vector<uint8_t> strip;
            ASSERT_TRUE(
                plat::ReadWholeFile(course == 2 ? "general\\flake2.raw" : "general\\plop2.raw", strip));
            // Column 230 is column 6 of the strip, which starts at 224 as in the software page.
            // The strip is 32 texels wide, hence 7 * 32 + 6 in the file.
            const uint8_t* texel = TPage[TPageRoles[TPAGEROLE_RACEDISPLAY2]] + (7 * 256 + 230) * 3;
            EXPECT_EQ((std::vector<int>{texel[0], texel[1], texel[2]}),
                      (std::vector<int>{strip[(7 * 32 + 6) * 3], strip[(7 * 32 + 6) * 3 + 1],
                                        strip[(7 * 32 + 6) * 3 + 2]}));
        }
    }
}

} // namespace
