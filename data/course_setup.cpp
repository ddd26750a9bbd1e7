/*
 * Sets up one of five courses from a row of kCourses, for the software or the Direct3D back end as
 * RenderMode says. Each public Init function passes its row number to InitCourse, which sets the
 * page roles first, because the later steps find their texture pages through them. Pictures, sky
 * and ground tiles follow, then the geometry, terrain and routes, and last the shade tables and
 * their tint. The colour patch makers at the end fill part of the effects page with random
 * gradients and share their drawing code, differing in channel levels and texel format.
 */
#include "data/course_setup.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "core/d3dapp.h"
#include "core/debug.h"
#include "core/random.h"
#include "core/screen_state.h"
#include "core/texel_loop.h"
#include "core/tpages.h"
#include "data/characters.h"
#include "data/data_state.h"
#include "data/ground.h"
#include "data/palettes.h"
#include "data/shading.h"
#include "data/sky.h"
#include "data/terrain.h"
#include "data/texture_readers.h"
#include "data/track.h"
#include "platform/calllog.h"
#include "raster/palette.h"
#include "raster/raster_state.h"

namespace {

// One page of a course: its file's folder and name, and whether a snow variant replaces it.
struct CoursePage {
    const char* folder;
    // Must end in two digits: PagePath copies the last two characters into the name of the snow
    // file.
    const char* file;
    bool snow;
};

// The role words [32]..[41] and the ground tile and next free pages as offsets from [42].
struct CourseRoles {
    // Page numbers, each an index into the course's page list. In the island row the first is 7,
    // the position of misc00, and the third is 4, the position of player00.
    int32_t fixed[10];
    int32_t groundOffset, nextOffset;
};

// The entry for course 4 leaves the tile and sky members null, so code that uses them has to test
// for that course first.
struct CourseSetup {
    const char* logName;
    CourseRoles roles;
    const CoursePage* pages;
    int pageCount;
    const CoursePaletteBytes* palette;
    const CoursePaletteBytes* snowPalette;
    const char* map;
    const char* numberPicture;
    const char* tiles;
    const char* snowTiles;
    const char* tileMap;
    // Kept as bit patterns so that the exact float is restored by bit_cast; 0x441DDA24, for
    // example, is about 631.4.
    uint32_t extents[4]; // float bits
    float scale;
    const char* track;
    const char* terrain;
    const char* route;
    void (*softSky)();
    void (*d3dSky)();
};

// The position in the list is the page number the file is loaded into, so moving an entry also
// means changing the numbers in the course's roles. The folder belongs to the file and not to the
// course: several lists borrow pages from island and city.
const CoursePage kIslandPages[] = {
    {"island", "island04", true},   {"island", "island01", true},   {"island", "island02", true},
    {"island", "island00", true},   {"general", "player00", false}, {"island", "island03", true},
    {"island", "island05", true},   {"general", "misc00", false},   {"general", "misc01", false},
    {"general", "player01", false}, {"general", "icon00", false},   {"general", "icon01", false},
    {"island", "island06", false},
};
const CoursePage kCityPages[] = {
    {"city", "city06", true},      {"city", "city00", true},       {"city", "city01", true},
    {"city", "city02", true},      {"island", "island03", true},   {"general", "player00", false},
    {"island", "island05", true},  {"city", "city03", true},       {"city", "city06", true},
    {"island", "island02", false}, {"general", "player01", false}, {"general", "misc00", false},
    {"general", "misc01", false},  {"general", "icon00", false},   {"general", "icon01", false},
};
const CoursePage kFactoryPages[] = {
    {"factory", "fact00", true},  {"factory", "fact01", true},    {"factory", "fact02", true},
    {"factory", "fact03", true},  {"general", "player00", false}, {"island", "island02", false},
    {"city", "city03", true},     {"island", "island03", true},   {"island", "island05", true},
    {"general", "misc00", false}, {"general", "misc01", false},   {"general", "player01", false},
    {"general", "icon00", false}, {"general", "icon01", false},   {"factory", "fact04", false},
};
const CoursePage kRuinPages[] = {
    {"ruin", "ruin00", true},       {"ruin", "ruin01", true},      {"ruin", "ruin02", true},
    {"ruin", "ruin03", true},       {"ruin", "ruin04", false},     {"general", "player00", false},
    {"island", "island05", true},   {"island", "island02", false}, {"city", "city03", true},
    {"island", "island03", true},   {"general", "misc00", false},  {"general", "misc01", false},
    {"general", "player01", false}, {"general", "icon00", false},  {"general", "icon01", false},
};
const CoursePage kEmeraldPages[] = {
    {"emerald", "cas00", false},    {"emerald", "cas01", false},    {"island", "island05", false},
    {"emerald", "cas02", false},    {"island", "island02", false},  {"city", "city03", false},
    {"island", "island03", false},  {"general", "misc00", false},   {"general", "misc01", false},
    {"general", "player00", false}, {"general", "player01", false}, {"general", "icon00", false},
    {"general", "icon01", false},
};

constexpr int kIslandLatePage = 12; // loaded after the weather strip has been drawn into page 11

// The order is fixed by the indices that the Init functions pass and by kIsland and kEmerald. The
// number pictures do not follow it: the third row uses no4 and the fourth no3.
const CourseSetup kCourses[5] = {
    {"\nInitIsland\n\n",
     {{7, 8, 4, 9, 10, 11, 11, 5, 13, 13}, 13, 15},
     kIslandPages,
     static_cast<int>(std::size(kIslandPages)),
     &IslandPalette,
     &IslandSnowPalette,
     "island\\map_i.raw",
     "bin\\emap\\no1.raw",
     "island\\island.ply",
     "island\\snow\\island_s.ply",
     "island\\island.map",
     {0xC3EE66B8, 0x4407E589, 0x441DDA24, 0xC40D27F7},
     25.0f,
     "island\\island_e.bin",
     "bin\\extras\\island.ter",
     "ai\\aistuffi.bin",
     S3D_PickIslandParallax,
     D3D_PickIslandParallax},
    {"\nInitCity\n\n",
     {{11, 12, 5, 10, 13, 14, 14, 4, 15, 15}, 15, 17},
     kCityPages,
     static_cast<int>(std::size(kCityPages)),
     &CityPalette,
     &CitySnowPalette,
     "city\\map_c.raw",
     "bin\\emap\\no2.raw",
     "city\\city.ply",
     "city\\snow\\city_s.ply",
     "city\\city.map",
     {0xC3EE66B8, 0x4407DF44, 0x441DDA24, 0xC40D2E3C},
     25.0f,
     "city\\city_b.bin",
     "bin\\extras\\city.ter",
     "ai\\aistuffc.bin",
     S3D_PickCityParallax,
     D3D_PickCityParallax},
    {"\nInitFactory\n\n",
     {{9, 10, 4, 11, 12, 13, 13, 7, 15, 15}, 15, 17},
     kFactoryPages,
     static_cast<int>(std::size(kFactoryPages)),
     &FactoryPalette,
     &FactorySnowPalette,
     "factory\\map_f.raw",
     "bin\\emap\\no4.raw",
     "factory\\factory.ply",
     "factory\\snow\\factry_s.ply",
     "factory\\factory.map",
     {0xC3E167A1, 0x43D40B61, 0x43DEE080, 0xC3EC3CC3},
     25.0f,
     "factory\\factry_e.bin",
     "bin\\extras\\factory.ter",
     "ai\\aistufff.bin",
     S3D_PickFactoryParallax,
     D3D_PickFactoryParallax},
    {"\nInitRuin\n\n",
     {{10, 11, 5, 12, 13, 14, 14, 9, 15, 15}, 15, 17},
     kRuinPages,
     static_cast<int>(std::size(kRuinPages)),
     &RuinPalette,
     &RuinSnowPalette,
     "ruin\\map_r.raw",
     "bin\\emap\\no3.raw",
     "ruin\\ruin.ply",
     "ruin\\snow\\ruin_s.ply",
     "ruin\\ruin.map",
     {0xC3B75F97, 0x438BEB47, 0x43406465, 0xC38BA684},
     30.0f,
     "ruin\\ruin_d.bin",
     "bin\\extras\\ruin.ter",
     "ai\\aistuffr.bin",
     S3D_PickRuinParallax,
     D3D_PickRuinParallax},
    {"\nInitEmerald\n\n",
     {{7, 8, 9, 10, 11, 12, 12, 6, 13, 13}, 13, 13},
     kEmeraldPages,
     static_cast<int>(std::size(kEmeraldPages)),
     &EmeraldPalette,
     &EmeraldPalette,
     "emerald\\map_e.raw",
     "bin\\emap\\no5.raw",
     nullptr,
     nullptr,
     nullptr,
     {},
     0.0f,
     "emerald\\emrald_b.bin",
     "bin\\extras\\emerald.ter",
     "ai\\aistuffe.bin",
     nullptr,
     nullptr},
};

constexpr int kIsland = 0, kEmerald = 4;
constexpr const char* kEmeraldSky = "emerald\\parallax\\_e.raw";

// Snow pages lie in the snow subfolder of their course folder, named by its three letters.
const char* SnowAbbreviation(const char* folder) {
    if (std::strcmp(folder, "island") == 0) return "isl";
    if (std::strcmp(folder, "city") == 0) return "cit";
    if (std::strcmp(folder, "factory") == 0) return "fac";
    // Stands for ruin. The general and emerald pages would also end up here, but their entries all
    // have snow false, so PagePath does not ask for them.
    return "rui";
}

// In snow, island04 becomes island\snow\isl_s_04.raw; without snow, or for a page with no variant,
// it is island\island04.raw.
std::string PagePath(const CoursePage& p, bool snowing) {
    if (snowing && p.snow) {
        const char* number = p.file + std::strlen(p.file) - 2;
        return std::string(p.folder) + "\\snow\\" + SnowAbbreviation(p.folder) + "_s_" + number + ".raw";
    }
    return std::string(p.folder) + "\\" + p.file + ".raw";
}

// The entry at TPAGEROLE_PARALLAXPAGES is read here and not written, so it must already hold its
// value before a course is set up.
void SetCourseRoles(const CourseRoles& r) {
    for (int k = 0; k < 10; ++k) TPageRoles[TPAGEROLE_EFFECTS + k] = r.fixed[k];
    TPageRoles[TPAGEROLE_PLAYFIELD] = TPageRoles[TPAGEROLE_PARALLAXPAGES] + r.groundOffset;
    TPageRoles[TPAGEROLE_NEXTFREE] = TPageRoles[TPAGEROLE_PARALLAXPAGES] + r.nextOffset;
}

void LoadPage(int page, const std::string& name) {
    if (RenderMode == RENDER_SOFT)
        LoadTPageRAW(page, name.c_str());
    else
        D3D_LoadTPageRGB(page, name.c_str());
}

// The pixels of the second race-display page in the back end's own store, null when it has none.
uint8_t* OverlayPage() {
    const int page = TPageRoles[TPAGEROLE_RACEDISPLAY2];
    // The two back ends have separate page arrays with their own sizes, so the role is checked
    // against the limit of the one in use. An entry that is itself null is passed on as null.
    if (RenderMode == RENDER_SOFT) return page >= 0 && page < SOFTTPAGE_COUNT ? SoftTPages[page] : nullptr;
    return page >= 0 && page < TPAGE_COUNT ? TPage[page] : nullptr;
}

void LoadOverlay(const char* name, int w, int h, int x, int y) {
    if (RenderMode == RENDER_SOFT)
        S3D_LoadTextureIntoTPageRAW(name, OverlayPage(), w, h, x, y);
    else
        D3D_LoadTextureIntoTPageRGB(name, OverlayPage(), w, h, x, y);
}

void LoadWeatherStrip() {
    const bool snow = Weather == 2;
    const char* name = RenderMode == RENDER_SOFT ? (snow ? "general\\flake.raw" : "general\\plop.raw")
                                                 : (snow ? "general\\flake2.raw" : "general\\plop2.raw");
    // Fills columns 224 to 255 and rows 0 to 223 of the second race-display page.
    LoadOverlay(name, 32, 224, 224, 0);
}

// Palette, pages, race-display overlays, colour patches, sky and ground tiles, in both back ends.
void LoadCoursePictures(int index, const CourseSetup& c) {
    const bool emerald = index == kEmerald;
    // The emerald course ignores the weather and always uses its plain palette and pages.
    const bool snowing = !emerald && Weather == 2;
    if (RenderMode == RENDER_SOFT) {
        // Only 8-bit software rendering installs a palette here, and during replay playback the
        // current one is left in place.
        if (SBPP == 8 && PlaybackKind != PLAYBACK_REPLAY)
            InstallPalette((snowing ? *c.snowPalette : *c.palette).data(), PALETTE_BUILD_ALL);
    } else {
        DestroyAllTPages();
    }
    // For the island course this stops at page 11, which must be loaded before the weather strip
    // is drawn into it; the other courses load their whole list here.
    const int lastEarly = index == kIsland ? kIslandLatePage - 1 : c.pageCount - 1;
    for (int p = 0; p <= lastEarly; ++p) LoadPage(p, PagePath(c.pages[p], snowing));
    if (!emerald) LoadWeatherStrip();
    if (index == kIsland) LoadPage(kIslandLatePage, PagePath(c.pages[kIslandLatePage], snowing));
    // The map takes columns 128 to 223 and the number picture columns 0 to 127. With the weather
    // strip from column 224 on, the three share one page without overlapping.
    LoadOverlay(c.map, 96, 80, 128, 0);
    LoadOverlay(c.numberPicture, 128, 128, 0, 0);
    if (RenderMode == RENDER_SOFT) {
        // Has to follow the page loading, since the patches are written into the effects page,
        // which is itself one of the loaded pages.
        S3D_MakeColourPatches();
        if (emerald) {
            S3D_LoadAndScaleParallax(kEmeraldSky, ParallaxWidth, ParallaxHeight);
            SetParallaxLightSource();
        } else {
            c.softSky();
            LoadPlayfieldTilesRGB(snowing ? c.snowTiles : c.tiles);
        }
        // The calls below belong to the Direct3D back end, so software mode ends here.
        return;
    }
    D3D_MakeColourPatches();
    if (emerald) {
        D3D_LoadAndScaleParallax(kEmeraldSky);
        SetParallaxLightSource();
    } else {
        c.d3dSky();
        D3D_LoadPlayfieldTilesRGB(snowing ? c.snowTiles : c.tiles);
    }
    // Comes after the pages, overlays, patches, sky and tiles are done, so that the finished
    // pixels are what gets passed on.
    UpdateTPages();
    D3DGenerateMaterials();
}

// The index is not checked and must be 0 to 4. For the emerald course the playfield map, extents
// and scale are not touched and keep their earlier values.
void InitCourse(int index) {
    const CourseSetup& c = kCourses[index];
    const bool emerald = index == kEmerald;
    DebugPrintf("%s", c.logName);
    SetCourseRoles(c.roles);
    LoadCoursePictures(index, c);
    // These two read the character page roles, so they depend on SetCourseRoles having run for
    // this course.
    SetBalloonModelTPage();
    SetEmeraldModelTPage();
    if (!emerald) {
        LoadPlayfieldMap(c.tileMap);
        // Changes one map cell, index 12623, for the island in snow. It must come after
        // LoadPlayfieldMap, which would otherwise overwrite it.
        if (index == kIsland && Weather == 2) PlayfieldMap[49 * 256 + 79] = 85;
        for (int k = 0; k < 4; ++k) PlayfieldExtents[k] = std::bit_cast<float>(c.extents[k]);
        PlayfieldScale = c.scale;
    }
    LoadTrack3(c.track);
    UpdateObjectVertices();
    LoadTerrain(c.terrain);
    LoadAI(c.route);
    // The shades are read again for each course before the tint is applied. A shade file that is
    // missing or too short leaves its model's block as it was.
    LoadCharacterGouraudTables();
    // LightColour is read at this point, after the sky has been set up. The emerald course passes
    // zero for all three channels.
    const int32_t tint[3] = {emerald ? 0 : LightColour[0], emerald ? 0 : LightColour[1],
                             emerald ? 0 : LightColour[2]};
    TintCharacterGouraudTables(tint[0], tint[1], tint[2]);
    TintTrackGourauds(tint[0], tint[1], tint[2]);
}

// --- Colour patches ------------------------------------------------------------------------------

struct PatchColour {
    // The whole level is in the upper 16 bits, so 0x1F8000 is 31.5 and is stored as 31.
    int32_t top[3], bottom[3]; // 16.16 channel levels
};

// Eight random corner sets and a ninth equal to the first, so the last patch runs back to it.
void DrawPatchColours(PatchColour sets[9], int32_t full, int32_t empty, bool avoidKey) {
    // Each channel of each corner is drawn separately as full or empty, which takes 48 Rand calls
    // in all.
    for (int k = 0; k < 8; ++k) {
        for (int32_t* colour : {sets[k].top, sets[k].bottom})
            for (int ch = 0; ch < 3; ++ch) colour[ch] = Rand() <= 16384 ? full : empty;
        // A pure green corner gets blue 0x1FFFFF, which shifts down to level 31, so (0, 255, 0)
        // becomes (0, 255, 31).
        if (avoidKey)
            for (int32_t* colour : {sets[k].top, sets[k].bottom})
                if (colour[0] == empty && colour[1] == full && colour[2] == empty) colour[2] = 0x1FFFFF;
    }
    sets[8] = sets[0];
}

// Calls store(x, y, r, g, b) with whole channel levels for every texel of the eight patches.
template <typename Store> TEXEL_LOOP void FillPatches(const PatchColour sets[9], Store store) {
    // Patch k blends from set k to set k + 1 across its 16 columns, which is why nine sets are
    // needed for eight patches.
    for (int k = 0; k < 8; ++k) {
        int32_t topStep[3], bottomStep[3];
        for (int ch = 0; ch < 3; ++ch) {
            // Dividing by 16 and not 15 stops one step short of the next set, whose exact colour
            // is the first column of the next patch. From 0.5 to 31.5 the step is 1.9375, so
            // column 15 holds 29.5625.
            topStep[ch] = (sets[k + 1].top[ch] - sets[k].top[ch]) / 16;
            bottomStep[ch] = (sets[k + 1].bottom[ch] - sets[k].bottom[ch]) / 16;
        }
        for (int c = 0; c < 16; ++c) {
            int32_t colour[3], down[3];
            for (int ch = 0; ch < 3; ++ch) {
                colour[ch] = sets[k].top[ch] + c * topStep[ch];
                const int32_t bottom = sets[k].bottom[ch] + c * bottomStep[ch];
                // Fifteen steps join sixteen rows, so the last row reaches the bottom colour, give
                // or take the truncation. Division rounds towards zero, so the steps cannot
                // overshoot and the levels stay within the range of the corners.
                down[ch] = (bottom - colour[ch]) / 15;
            }
            for (int row = 0; row < 16; ++row) {
                store(16 * k + c, 240 + row, colour[0] >> 16, colour[1] >> 16, colour[2] >> 16);
                for (int ch = 0; ch < 3; ++ch) colour[ch] += down[ch];
            }
        }
    }
}

} // namespace

void InitIsland() {
    plat::LogCall("InitIsland");
    InitCourse(0);
}

void InitCity() {
    plat::LogCall("InitCity");
    InitCourse(1);
}

void InitFactory() {
    plat::LogCall("InitFactory");
    InitCourse(2);
}

void InitRuin() {
    plat::LogCall("InitRuin");
    InitCourse(3);
}

void InitEmerald() {
    plat::LogCall("InitEmerald");
    InitCourse(4);
}

void S3D_MakeColourPatches() {
    plat::LogCall("S3D_MakeColourPatches");
    const int page = TPageRoles[TPAGEROLE_EFFECTS];
    // Without a page nothing is drawn, and Rand is not advanced either.
    if (page < 0 || page >= SOFTTPAGE_COUNT || !SoftTPages[page]) return;
    uint8_t* pixels = SoftTPages[page];
    PatchColour sets[9];
    // Levels 31.5 and 0.5 lie half a level above 31 and 0, so the shift in FillPatches rounds
    // blended values to the nearest level.
    DrawPatchColours(sets, 0x1F8000, 0x8000, false);
    FillPatches(sets, [pixels](int x, int y, int32_t r, int32_t g, int32_t b) TEXEL_LOOP {
        if (SBPP == 8) {
            // Five bits per channel give an index from 0 to 32767. Without a table the texels
            // become palette entry 0.
            pixels[y * 256 + x] = InverseColourTable ? InverseColourTable[r * 1024 + g * 32 + b] : 0;
            return;
        }
        // In the 16-bit format green has six bits, so its five-bit level is moved up by one: level
        // 31 is stored as 62.
        const uint16_t t = static_cast<uint16_t>(SBPP == 15 ? r << 10 | g << 5 | b : r << 11 | g << 6 | b);
        std::memcpy(pixels + 2 * (y * 256 + x), &t, 2);
    });
}

void D3D_MakeColourPatches() {
    plat::LogCall("D3D_MakeColourPatches");
    const int page = TPageRoles[TPAGEROLE_EFFECTS];
    if (page < 0 || page >= TPAGE_COUNT || !TPage[page]) return;
    uint8_t* pixels = TPage[page];
    PatchColour sets[9];
    // Full is just under 256, so its whole level is 255 and fits the byte that each channel is
    // stored in.
    DrawPatchColours(sets, 0xFFFFFF, 0, true);
    FillPatches(sets, [pixels](int x, int y, int32_t r, int32_t g, int32_t b) TEXEL_LOOP {
        uint8_t* t = pixels + (y * 256 + x) * 3;
        t[0] = static_cast<uint8_t>(r), t[1] = static_cast<uint8_t>(g), t[2] = static_cast<uint8_t>(b);
    });
}
