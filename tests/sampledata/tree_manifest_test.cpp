// The sample tree beside the build holds every picture, sound, CD track and demo file the program
// opens, at its exact size and in the exact case of its name, and each passes the generator's
// own checks again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/pad_state.h"
#include "platform/bytes.h"
#include "race/demo.h"
#include "race/race_state.h"
#include "scene/scene_state.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"
#include "tools/sampledata/checks.h"
#include "tools/sampledata/ground.h"
#include "tools/sampledata/image.h"

namespace {

namespace fs = std::filesystem;
using sampledata::KeyUse;

// Byte counts of headerless pictures at three bytes a texel: 256 x 256 x 3 = 196608, 640 x 480 x 3
// = 921600 and 1664 x 128 x 3 = 638976.
constexpr size_t kPage = 196608, kScreen = 921600, kPanorama = 638976;

// Turns the game's backslashes into slashes under the build folder. The case is left as given, so
// the tests see the spelling they ask for.
std::string HostPath(const std::string& gamePath) {
    std::string p = gamePath;
    std::replace(p.begin(), p.end(), '\\', '/');
    return testing_support::BuildDir() + "/" + p;
}

std::vector<uint8_t> Read(const std::string& gamePath) {
    return testing_support::ReadBytes(HostPath(gamePath));
}

// In every entry of the list below size is width x height x 3, so a picture with a header or a
// missing row fails; 32 x 224 x 3 = 21504 for the flakes, for example.
struct Expected {
    std::string path;
    size_t size;
    int width, height; // pictures only
    // Handed to CheckPicture, which judges the picture's key texels by it.
    KeyUse key;
};

// Every file of the tree's pictures, by the names the program opens.
std::vector<Expected> ExpectedPictures() {
    std::vector<Expected> list;
    // Shorthand for the commonest kind of entry. A 256 x 256 picture with another key rule has to
    // be pushed by hand, as zarvor.bit is below.
    auto page = [&](const std::string& path) { list.push_back({path, kPage, 256, 256, KeyUse::Allowed}); };
    for (const char* name :
         {"player00", "player01", "misc00", "misc01", "icon00", "icon01", "zarvor", "switch00", "rainbow"})
        page(std::string("general\\") + name + ".raw");
    list.push_back({"general\\zarvor.bit", kPage, 256, 256, KeyUse::Opaque});
    for (const char* name : {"plop", "flake", "plop2", "flake2"})
        list.push_back({std::string("general\\") + name + ".raw", 21504, 32, 224, KeyUse::Required});
    // The parts that a course's file names are put together from. The names follow no single rule,
    // so the irregular ones are spelled out here.
    struct Course {
        const char* folder;
        const char* prefix;
        // Number suffixes, not counts, because the numbering has gaps: the city goes from 03
        // straight to 06, and some courses have fewer snow pages than dry ones.
        std::vector<const char*> pages, snow;
        const char* snowPrefix;
        const char* sheet;
        // Not derived from sheet, since the factory's is factry_s.ply and not factory_s.ply.
        const char* snowSheet;
        char letter;
    };
    const Course courses[] = {
        {"island",
         "island",
         {"00", "01", "02", "03", "04", "05", "06"},
         {"00", "01", "02", "03", "04", "05"},
         "isl",
         "island.ply",
         "island_s.ply",
         'i'},
        {"city",
         "city",
         {"00", "01", "02", "03", "06"},
         {"00", "01", "02", "03", "06"},
         "cit",
         "city.ply",
         "city_s.ply",
         'c'},
        {"factory",
         "fact",
         {"00", "01", "02", "03", "04"},
         {"00", "01", "02", "03"},
         "fac",
         "factory.ply",
         "factry_s.ply",
         'f'},
        {"ruin",
         "ruin",
         {"00", "01", "02", "03", "04"},
         {"00", "01", "02", "03"},
         "rui",
         "ruin.ply",
         "ruin_s.ply",
         'r'},
        {"emerald", "cas", {"00", "01", "02"}, {}, "", nullptr, nullptr, 'e'},
    };
    for (const Course& c : courses) {
        std::string folder = c.folder;
        for (const char* n : c.pages) page(folder + "\\" + c.prefix + n + ".raw");
        // The island's first snow page becomes island\snow\isl_s_00.raw. The emerald course has an
        // empty snow list and adds nothing here.
        for (const char* n : c.snow) page(folder + "\\snow\\" + c.snowPrefix + "_s_" + n + ".raw");
        list.push_back({folder + "\\map_" + c.letter + ".raw", 23040, 96, 80, KeyUse::Required});
        // A null sheet marks the emerald course, which has no ground sheets and one sky in place
        // of nine.
        if (c.sheet) {
            list.push_back({folder + "\\" + c.sheet, 368640, 320, 384, KeyUse::Required});
            list.push_back({folder + "\\snow\\" + c.snowSheet, 368640, 320, 384, KeyUse::Required});
            // Three weathers by three lights make nine skies a course, from _i.raw and _i_n.raw
            // through to _i_s_dd.raw. The empty strings stand for the plain weather and the plain
            // light.
            for (const char* weather : {"", "_r", "_s"})
                for (const char* light : {"", "_n", "_dd"})
                    list.push_back({folder + "\\parallax\\_" + c.letter + weather + light + ".raw", kPanorama,
                                    1664, 128, KeyUse::Opaque});
        } else {
            list.push_back({folder + "\\parallax\\_e.raw", kPanorama, 1664, 128, KeyUse::Opaque});
        }
    }
    for (const char* name : {"kobulogo", "qwlogo", "titles"})
        list.push_back({std::string("bin\\titles\\") + name + ".raw", kScreen, 640, 480, KeyUse::Opaque});
    page("bin\\titles\\titles00.raw");
    for (const char* name : {"zarvor", "no1", "no2", "no3", "no4", "no5"})
        list.push_back({std::string("bin\\emap\\") + name + ".raw", 49152, 128, 128, KeyUse::Required});
    for (const char* name : {"option00", "smode00", "stamod00", "mp00", "smpmod00", "schar00", "scrse00",
                             "scrse01", "load00", "rank00", "opt00", "opt01", "ctrl00", "net00"})
        page(std::string("bin\\option\\") + name + ".raw");
    for (const char* name : {"res00", "em00", "em01"}) page(std::string("bin\\result\\") + name + ".raw");
    for (const char* name : {"emeralds", "zarvo", "pimlo", "dobrenth", "ixa", "helvarth", "mzarvo", "dpimlo",
                             "mdobre", "mhelva", "szarvo", "the_end"})
        list.push_back({std::string("bin\\end\\") + name + ".raw", kScreen, 640, 480, KeyUse::Opaque});
    for (const char* name : {"credit00", "views00", "views01", "views02"})
        page(std::string("bin\\credits\\") + name + ".raw");
    return list;
}

// The names of the sound slots, then the replay voices.
const char* const kSoundFiles[] = {
    "pause",  "choose",  "select",  "runleft", "runright", "ixa",        "jet",      "jump",     "spin",
    "spingo", "spinrev", "pimlo",   "fire",    "explode",  "ixaskid",    "ixawater", "waterrun", "bubble",
    "splash", "pop",     "hitchar", "bonus",   "gettoken", "getemerald", "Ring1",    "warp",     "skid1",
    "door",   "record",  "gotall",  "tag",     "thunder",  "spring",     "bumper1",  "bumper2",  "ready",
    "set",    "go",      "replay1", "replay2", "replay3",  "replay4",    "replay5",  "replay6",
};

// The exact name must be there: the game's path layer would find other cases, but the tree is
// written in the game's own spelling.
bool ExistsWithExactName(const std::string& gamePath) {
    fs::path host = HostPath(gamePath);
    // Returning here also keeps directory_iterator below from throwing when the parent folder
    // itself is missing.
    if (!fs::exists(host)) return false;
    // On a file system that ignores case, exists accepts any spelling, while the listing gives the
    // stored one. Only the last part of the path is compared this way, not the folder names.
    for (const auto& entry : fs::directory_iterator(host.parent_path()))
        if (entry.path().filename() == host.filename()) return true;
    return false;
}

TEST(SampleDataTree, HoldsEveryPictureAtItsSizeAndPassesItsChecks) {
    std::vector<Expected> pictures = ExpectedPictures();
    // The sum mirrors ExpectedPictures group by group and comes to 151: general pages and flakes,
    // island, city, factory with ruin, emerald, then the folders under bin. A picture added to the
    // list needs its term here too.
    EXPECT_EQ(pictures.size(), 10u + 4 + (7 + 6 + 1 + 2 + 9) + (5 + 5 + 1 + 2 + 9) + 2 * (5 + 4 + 1 + 2 + 9) +
                                   (3 + 1 + 1) + 4 + 6 + 14 + 3 + 12 + 4);
    for (const Expected& e : pictures) {
        SCOPED_TRACE(e.path);
        // An assertion, so a missing picture ends the test under its own name before its bytes are
        // read.
        ASSERT_TRUE(ExistsWithExactName(e.path));
        std::vector<uint8_t> bytes = Read(e.path);
        EXPECT_EQ(bytes.size(), e.size);
        EXPECT_EQ(sampledata::CheckPicture(bytes, e.width, e.height, e.key), "");
    }
}

TEST(SampleDataTree, HoldsTheEightBitPicturesAndTileMaps) {
    for (const char* base : {"general\\player00", "general\\player01", "general\\zarvor", "general\\misc01",
                             "bin\\option\\option00", "island\\island02", "island\\island03",
                             "island\\island04", "ruin\\ruin03", "factory\\fact02", "emerald\\cas00"}) {
        SCOPED_TRACE(base);
        // As the loop below reads it, a .256 file has its palette at the front, three bytes an
        // entry, and one index byte a texel from offset 772. The check has to pass first because
        // the loop indexes up to 772 + 65535 without looking at the length.
        std::vector<uint8_t> substitute = Read(std::string(base) + ".256");
        ASSERT_EQ(sampledata::CheckPaletteImage(substitute), "");
        // Expanded through its palette it is the same page, near enough, and keeps its key texels.
        std::vector<uint8_t> page = Read(std::string(base) + ".raw");
        long error = 0;
        for (int i = 0; i < 65536; ++i) {
            // The texel's index times three is the offset of its colour: index 5 gives bytes 15 to
            // 17.
            const uint8_t* c = &substitute[substitute[772 + i] * 3];
            bool key = sampledata::IsKeyTexel({page[i * 3], page[i * 3 + 1], page[i * 3 + 2]});
            // Holds both ways: a key texel must have index 0, and no other texel may have it.
            ASSERT_EQ(substitute[772 + i] == 0, key) << "texel " << i;
            for (int k = 0; k < 3; ++k) error += std::abs(c[k] - page[i * 3 + k]);
        }
        // The mean difference over all 196608 channel values. The division drops the fraction, so
        // the total has to stay below 24 x 196608 = 4718592.
        EXPECT_LT(error / (65536 * 3), 24);
    }
    // The 8-bit backdrop levels: blue 190, 158, 134 or anything else. The page uses the three lit
    // ones only: the lowest is black under every tint, and would show as black scraps at the edges
    // of the screens' plates.
    std::set<int> blues;
    std::vector<uint8_t> levels = Read("general\\zarvor.bit");
    // Blue is the third byte of each texel, hence the start at 2 and the step of 3.
    for (size_t i = 2; i < levels.size(); i += 3) blues.insert(levels[i]);
    EXPECT_EQ(blues, (std::set<int>{134, 158, 190}));
    // The 16-bit backdrop takes the steps of the tint's ramp that the 8-bit levels give (0, 5, 10
    // and 15 of 31), so a menu's backdrop looks the same at both depths.
    const std::vector<uint8_t> backdrop = Read("general\\zarvor.raw");
    // The loop below uses one index for both pictures, so their sizes must agree before it starts.
    ASSERT_EQ(backdrop.size(), levels.size());
    for (size_t i = 2; i < levels.size(); i += 3) {
        // Blue 158 is level 2, so the 16-bit picture needs 5 x 2 = 10 after the shift, which is a
        // blue byte from 80 to 87. Level 0 stays covered because the expectation on the set above
        // does not stop the test.
        const int level = levels[i] == 190 ? 3 : levels[i] == 158 ? 2 : levels[i] == 134 ? 1 : 0;
        ASSERT_EQ(backdrop[i] >> 3, 5 * level) << "texel " << i / 3;
    }
    for (const char* map :
         {"island\\island.map", "city\\city.map", "factory\\factory.map", "ruin\\ruin.map"}) {
        SCOPED_TRACE(map);
        EXPECT_EQ(sampledata::CheckTileMap(Read(map)), "");
    }
}

TEST(SampleDataTree, HoldsEverySoundAsPcmWaveAndItsLoopsJoinCleanly) {
    // Collects the samples of every sound, so that two names holding the same sound show up as a
    // smaller set at the end.
    std::set<std::vector<uint8_t>> distinct;
    for (const char* name : kSoundFiles) {
        std::string path = std::string("sound\\sfx\\") + name + ".wav";
        SCOPED_TRACE(path);
        ASSERT_TRUE(ExistsWithExactName(path));
        sampledata::WaveInfo wave;
        std::vector<uint8_t> bytes = Read(path);
        ASSERT_EQ(sampledata::CheckWave(bytes, &wave), "");
        EXPECT_EQ(wave.channels, 1);
        EXPECT_EQ(wave.rate, 22050);
        EXPECT_EQ(wave.bits, 16);
        // From 882 frames, a twenty-fifth of a second, to 33075, a second and a half.
        EXPECT_GE(wave.Frames(), 22050u / 25);
        EXPECT_LE(wave.Frames(), 22050u * 3 / 2);
        std::string n = name;
        // Only these four are held to the loop check. The names are compared whole, so ixaskid is
        // not taken for ixa.
        if (n == "ixa" || n == "jet" || n == "pimlo" || n == "ixawater") {
            EXPECT_EQ(sampledata::CheckLoop(wave), "");
        }
        // Takes the wave's data and not the bytes of the file, so a difference outside the samples
        // would not make two equal sounds count as distinct.
        distinct.insert(wave.data);
    }
    EXPECT_EQ(distinct.size(), std::size(kSoundFiles)) << "two sounds are the same";
}

TEST(SampleDataTree, CdTracksLastExactlyAsLongAsTheTrackTable) {
    // Milliseconds, indexed by the track number itself; the first two entries are fillers because
    // the tracks begin at 2.
    const int lengths[22] = {0,      0,      43210,  6993,   10170,  55580,  305305, 283904,
                             270474, 237737, 295113, 241929, 240949, 164269, 208959, 210448,
                             202700, 210360, 238142, 3921,   6451,   5910};
    for (int track = 2; track <= 21; ++track) {
        char path[32];
        std::snprintf(path, sizeof path, "cdaudio\\track%02d.wav", track);
        SCOPED_TRACE(path);
        sampledata::WaveInfo wave;
        ASSERT_EQ(sampledata::CheckWave(Read(path), &wave), "");
        EXPECT_EQ(wave.bits, 8);
        EXPECT_EQ(wave.channels, 1);
        // Multiplied out on both sides so that no rounding can hide a frame too many or too few:
        // at 8000 frames a second, the 6993 ms of track 3 need exactly 55944. The cast comes
        // before the multiplication because 305305 x 8000 is already beyond a 32-bit int.
        EXPECT_EQ(wave.Frames() * 1000, static_cast<size_t>(lengths[track]) * wave.rate);
    }
    // The numbers just outside the table must have no file.
    EXPECT_FALSE(fs::exists(HostPath("cdaudio\\track01.wav")));
    EXPECT_FALSE(fs::exists(HostPath("cdaudio\\track22.wav")));
}

TEST(SampleDataTree, DemosAreDrivenRacesOnTheirCoursesThatTheGameReads) {
    // Each demo with the course number its race must load. The list is not in course order: ruin
    // is 4 and factory is 3.
    const std::pair<const char*, int> demos[] = {
        {"island", 1}, {"city", 2},  {"ruin", 4},     {"factory", 3},  {"island2", 1},
        {"city2", 2},  {"ruin2", 4}, {"factory2", 3}, {"emerald2", 5},
    };
    for (const auto& [name, course] : demos) {
        std::string path = std::string("bin\\demos\\") + name + ".dem";
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes = Read(path);
        ASSERT_EQ(sampledata::CheckDemo(bytes), "");
        // Loading puts the demo into the game's globals, which the checks below read, so they must
        // follow this call and run before the next demo is loaded.
        ASSERT_EQ(LoadDemoBytes(bytes.data(), bytes.size()), 1);
        EXPECT_EQ(PLAYERCOUNT, 1);
        EXPECT_EQ(Course, course);
        // Held still through the countdown, then driven: accelerating and steering both ways.
        ASSERT_GT(PadStreamLength, 60);
        uint16_t countdown = 0, race = 0;
        // Gathers every button seen in the first 60 entries into one mask and those of the rest
        // into another. A single press during the countdown is enough to make the first mask
        // nonzero.
        for (int k = 0; k < PadStreamLength; ++k) (k < 60 ? countdown : race) |= PadBuffer[k];
        EXPECT_EQ(countdown, 0);
        // The three buttons need not be down together, only at some time in the race, and other
        // buttons are ignored.
        EXPECT_EQ(race & (PAD_UP | PAD_LEFT | PAD_RIGHT), PAD_UP | PAD_LEFT | PAD_RIGHT);
    }
}

TEST(SampleDataTree, HasTheEmptyFoldersTheGameWritesInto) {
    // Eleven folders in all: save, and five courses in each of two directions, such as
    // ghost\normal\island.
    std::vector<std::string> folders{"save"};
    for (const char* direction : {"normal", "reverse"})
        for (const char* course : {"island", "city", "factory", "ruin", "emerald"})
            folders.push_back(std::string("ghost\\") + direction + "\\" + course);
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        // Must be an assertion, because is_empty throws on a path that does not exist. Anything
        // saved into the build tree makes the next line fail.
        ASSERT_TRUE(fs::is_directory(HostPath(folder)));
        EXPECT_TRUE(fs::is_empty(HostPath(folder)));
    }
}

// The sun of every day sky stands where the game's light table puts the light: half its sun
// angle, in the file's 1664 columns.
TEST(SampleDataTree, EachDaySkysSunStandsAtTheGamesSunColumn) {
    // Angles run two to a column, so 1576 stands for column 788, and a full turn is 3328.
    const std::pair<const char*, int> skies[] = {
        {"island\\parallax\\_i.raw", 1576},    {"island\\parallax\\_i_r.raw", 1972},
        {"island\\parallax\\_i_s.raw", 1031},  {"city\\parallax\\_c.raw", 928},
        {"city\\parallax\\_c_r.raw", 882},     {"city\\parallax\\_c_s.raw", 1804},
        {"factory\\parallax\\_f.raw", 1664},   {"factory\\parallax\\_f_r.raw", 2188},
        {"factory\\parallax\\_f_s.raw", 1960}, {"ruin\\parallax\\_r.raw", 1607},
        {"ruin\\parallax\\_r_r.raw", 744},     {"ruin\\parallax\\_r_s.raw", 1655},
        {"emerald\\parallax\\_e.raw", 832},
    };
    for (const auto& [path, sunAngle] : skies) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes = Read(path);
        ASSERT_EQ(bytes.size(), kPanorama);
        // The warmest column of the rows the sun's disc crosses: the sky and clouds are blue or
        // grey, the sun yellow-white.
        int best = -1 << 30, bestColumn = 0;
        // Each column is scored by red plus green less twice blue, summed over 16 rows. Grey
        // scores nothing and blue less than nothing, while a yellow-white such as 255, 240, 200
        // gives 95 a texel. On a tie the leftmost column stays.
        for (int x = 0; x < 1664; ++x) {
            int warmth = 0;
            for (int y = 24; y < 40; ++y) {
                const uint8_t* c = &bytes[(y * 1664 + x) * 3];
                warmth += c[0] + c[1] - 2 * c[2];
            }
            if (warmth > best) best = warmth, bestColumn = x;
        }
        int distance = std::abs(bestColumn - sunAngle / 2);
        // The sky wraps round, so the shorter way counts: column 1660 is 8 from column 4, not
        // 1656.
        EXPECT_LE(std::min(distance, 1664 - distance), 12) << "warmest column " << bestColumn;
    }
}

TEST(SampleDataTree, GroundHasItsLakeAndSolidGroundAround) {
    for (int course = 1; course <= 4; ++course) {
        SCOPED_TRACE(course);
        // The tables start at the island, so course 1 is entry 0.
        const sampledata::Lake& lake = sampledata::kLakes[course - 1];
        EXPECT_TRUE(
            sampledata::GroundIsWater(course, static_cast<float>(lake.x), static_cast<float>(lake.z)));
        // Two radii and 500 units more along x from the lake's centre, well past its shore.
        EXPECT_FALSE(sampledata::GroundIsWater(course, static_cast<float>(lake.x + 2 * lake.radius + 500),
                                               static_cast<float>(lake.z)));
        // Off the plane is water; the island and the city have a sea rim inside it too.
        const sampledata::GroundPlane& g = sampledata::kGroundPlanes[course - 1];
        // The extents are in units of the plane's scale; multiplied out they give the corner with
        // the lowest x and the highest z, which the two probes below step out of and into.
        float left = g.extents[0] * g.scale, top = g.extents[1] * g.scale;
        EXPECT_TRUE(sampledata::GroundIsWater(course, left - 10, top));
        // Ten units inside the corner, with z falling towards the inside: sea for courses 1 and 2,
        // solid ground for 3 and 4.
        EXPECT_EQ(sampledata::GroundIsWater(course, left + 10, top - 10), course <= 2);
        // The written map is the one the helper reads.
        EXPECT_EQ(Read(std::string(course == 1   ? "island\\island.map"
                                   : course == 2 ? "city\\city.map"
                                   : course == 3 ? "factory\\factory.map"
                                                 : "ruin\\ruin.map")),
                  sampledata::MakeTileMap(course));
    }
}

// Both back ends show the same ground: every land code a course's map uses is one the 3D device
// draws too (the water code shows the sea plane in both).
TEST(SampleDataTree, GroundCodesAreDrawnByBothBackEnds) {
    for (int course = 1; course <= 4; ++course) {
        SCOPED_TRACE(course);
        std::set<int> skipped;
        // Made afresh and not read from the tree; the test above holds the written maps to the
        // same bytes.
        const std::vector<uint8_t> map = sampledata::MakeTileMap(course);
        for (int row = 0; row < 128; ++row) // the plane shows 128 x 128 of the 256 x 256 cells
            for (int col = 0; col < 128; ++col) {
                // A row is 256 cells long in the map even though only the first 128 are looked at.
                const uint8_t code = map[row * 256 + col];
                // The bound on the code comes before the table lookup, which it keeps within the
                // row. Water is left out because no land tile stands for it.
                if (code != sampledata::kTileWater && code < GROUNDTILE_CODES &&
                    !GroundTileDrawn[course - 1][code])
                    skipped.insert(code);
            }
        // The message is only put together when the expectation fails, so begin is never
        // dereferenced on an empty set. The set is sorted, which makes the code shown the lowest
        // one.
        EXPECT_TRUE(skipped.empty()) << "first code left out by the 3D device: " << *skipped.begin();
    }
}

} // namespace
