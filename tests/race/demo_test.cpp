// Demo files: what a race writes, reading it back, the attract order, and files that do not fit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/pad_state.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "platform/os/files.h"
#include "race/demo.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"

namespace {

// A demo file: header words (types signed), then the streams.
std::vector<uint8_t> DemoBytes(std::vector<int> header, const std::vector<int>& streams) {
    std::vector<uint8_t> b;
    for (int w : header) b.push_back(static_cast<uint8_t>(w)), b.push_back(static_cast<uint8_t>(w >> 8));
    for (int w : streams) b.push_back(static_cast<uint8_t>(w)), b.push_back(static_cast<uint8_t>(w >> 8));
    return b;
}

class DemoFileTest : public testing_support::HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        std::filesystem::create_directories(HostPath("bin/demos"));
        PLAYERCOUNT = 1, RACERCOUNT = 5, VIEWCOUNT = 1, Course = COURSE_ISLAND, GameMode = MODE_GRANDPRIX,
        SubMode = SUB_RACE;
        Weather = 0, LightVariant = 0, GameSettings.Difficulty = 1, DemoIndex = -1;
        for (int i = 0; i < PLAYERS; ++i) Players[i].type = static_cast<int16_t>(i);
    }
    void TearDown() override {
        PLAYERCOUNT = 1, RACERCOUNT = 5, VIEWCOUNT = 1, Course = COURSE_ISLAND, GameMode = MODE_GRANDPRIX,
        DemoIndex = -1;
        PadStreamLength = PADBUFFER_SIZE, PadRecordCount = 0;
        HeadlessTest::TearDown();
    }
    void Write(const std::string& rel, const std::vector<uint8_t>& bytes) {
        testing_support::WriteBytes(HostPath(rel), bytes);
    }
    std::vector<uint8_t> Read(const std::string& rel) { return testing_support::ReadBytes(HostPath(rel)); }
    // A valid one-player demo of course c whose single pad word is w.
    static std::vector<uint8_t> Demo(int course, int w) {
        return DemoBytes({1, 5, 1, course, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4, 1}, {w});
    }
};

} // namespace

TEST_F(DemoFileTest, AFourPlayerRaceRoundTripsByteForByte) {
    PLAYERCOUNT = 4, RACERCOUNT = 4, VIEWCOUNT = 4, Course = COURSE_CITY, GameMode = MODE_MULTIPLAYER,
    SubMode = SUB_RACE;
    GameSettings.Difficulty = 2, Weather = 1, LightVariant = 3;
    Players[0].type = 9, Players[4].type = 7;
    PadStreamLength = PADBUFFER_SIZE / 4, PadRecordCount = 3;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) PadBuffer[i * 8192 + k] = static_cast<uint16_t>(0x100 * (i + 1) + k);
    SaveDemo();
    const std::vector<uint8_t> saved = Read("bin/demos/city2.dem");
    EXPECT_EQ(saved, DemoBytes({4, 4, 4, 2, 1, 0, 2, 1, 3, 9, 1, 2, 3, 7, 3},
                               {0x100, 0x101, 0x102, 0x200, 0x201, 0x202, 0x300, 0x301, 0x302, 0x400, 0x401,
                                0x402}));

    // Read back, the streams lie back to back with stride N; written again, the same bytes.
    PLAYERCOUNT = 1, Course = COURSE_EMERALD, Players[0].type = 0;
    ASSERT_EQ(LoadDemo("bin\\demos\\city2.dem"), 1);
    EXPECT_EQ(PLAYERCOUNT, 4);
    EXPECT_EQ(Course, 2);
    EXPECT_EQ(GameMode, 1);
    EXPECT_EQ(Weather, 1);
    EXPECT_EQ(LightVariant, 3);
    EXPECT_EQ(Players[0].type, 9);
    EXPECT_EQ(RacerCharacters[0], 9);
    EXPECT_EQ(RacerCharacters[4], 7);
    EXPECT_EQ(PadStreamLength, 3);
    EXPECT_EQ(PadBuffer[3], 0x200);
    EXPECT_EQ(PadBuffer[11], 0x402);
    SaveDemo();
    EXPECT_EQ(Read("bin/demos/city2.dem"), saved);
}

TEST_F(DemoFileTest, EachCourseWritesItsOwnFileAndARaceEndedEarlySavesNoWords) {
    const struct {
        int course;
        const char* file;
    } names[] = {
        {1, "island2.dem"}, {2, "city2.dem"}, {3, "factory2.dem"}, {4, "ruin2.dem"}, {5, "emerald2.dem"}};
    PadRecordCount = 0;
    for (const auto& n : names) {
        Course = n.course;
        SaveDemo();
        EXPECT_EQ(Read(std::string("bin/demos/") + n.file).size(), 30u) << n.file;
    }
    // Another course writes nothing; a file that cannot be written leaves the old one.
    Course = COURSE_MENU;
    SaveDemo();
    EXPECT_EQ(plat::ListFolder("bin\\demos").size(), 5u);
    Course = COURSE_FACTORY, PadRecordCount = 2;
    plat::InjectWriteFailure(4);
    SaveDemo();
    plat::InjectWriteFailure(-1);
    EXPECT_EQ(Read("bin/demos/factory2.dem").size(), 30u);
    // A one-player stream never reads past what the stream holds.
    PadStreamLength = 5, PadRecordCount = 9;
    SaveDemo();
    EXPECT_EQ(Read("bin/demos/factory2.dem").size(), 30u + 2 * 5);
}

TEST_F(DemoFileTest, TheAttractDemosPlayInTheirOrderAndSkipMissingOrBadFiles) {
    // Present: island (course 1), factory (3) and emerald2 (5); ruin is a bad file.
    Write("bin/demos/island.dem", Demo(1, 0x11));
    Write("bin/demos/ruin.dem", Demo(9, 0x44));
    Write("bin/demos/factory.dem", Demo(3, 0x33));
    Write("bin/demos/emerald2.dem", Demo(5, 0x55));
    const struct { int index, course; } expected[] = {{0, 1}, {3, 3}, {8, 5}, {0, 1}};
    for (const auto& e : expected) {
        ASSERT_EQ(LoadNextDemo(), 1);
        EXPECT_EQ(DemoIndex, e.index);
        EXPECT_EQ(Course, e.course);
        EXPECT_EQ(PadBuffer[0], 0x11 * e.course);
    }
    // Nine missing files: no demo, and the index has gone once round to where it stood.
    for (const char* f : {"island", "factory", "emerald2", "ruin"})
        std::filesystem::remove(HostPath(std::string("bin/demos/") + f + ".dem"));
    DemoIndex = 4;
    EXPECT_EQ(LoadNextDemo(), 0);
    EXPECT_EQ(DemoIndex, 4);
    // The player's difficulty is kept for after the demo.
    GameSettings.Difficulty = 2;
    Write("bin/demos/city.dem", DemoBytes({1, 5, 1, 2, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 0}, {}));
    ASSERT_EQ(LoadNextDemo(), 1);
    EXPECT_EQ(GameSettings.Difficulty, 0);
    EXPECT_EQ(SavedDifficulty, 2);
}

TEST_F(DemoFileTest, DemoOnlyModesLoadAsTheirOwnRaceTypeAndOtherModesAreSkipped) {
    // Modes 100..103 come only from demo files; the race set-up gives them race type 6.
    for (int mode : {100, 103}) {
        SCOPED_TRACE(mode);
        const std::vector<uint8_t> bytes =
            DemoBytes({1, 5, 1, 2, mode, 0, 1, 0, 0, 0, 1, 2, 3, 4, 1}, {0x22});
        GameMode = 0;
        ASSERT_EQ(LoadDemoBytes(bytes.data(), bytes.size()), 1);
        EXPECT_EQ(GameMode, mode);
        InitRaceStart();
        EXPECT_EQ(RaceCounters[RACETYPE], 6);
    }
    // Modes between and beyond are refused, and the attract order passes over their files.
    const struct {
        const char* file;
        int mode;
    } bad[] = {{"island.dem", 5}, {"city.dem", 99}, {"factory.dem", 104}};
    for (const auto& b : bad)
        Write(std::string("bin/demos/") + b.file,
              DemoBytes({1, 5, 1, 1, b.mode, 0, 1, 0, 0, 0, 1, 2, 3, 4, 1}, {1}));
    Write("bin/demos/ruin.dem", DemoBytes({1, 5, 1, 4, 101, 0, 1, 0, 0, 0, 1, 2, 3, 4, 1}, {0x44}));
    GameMode = 0, DemoIndex = -1;
    ASSERT_EQ(LoadNextDemo(), 1);
    EXPECT_EQ(DemoIndex, 2);
    EXPECT_EQ(Course, 4);
    EXPECT_EQ(GameMode, 101);
}

TEST_F(DemoFileTest, DemoReaderBadInputIsAFailedLoadThatChangesNothing) {
    const std::vector<int> good = {2, 5, 2, 4, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 3};
    struct Case {
        const char* what;
        int field, value;
    } cases[] = {
        {"no players", 0, 0},    {"five players", 0, 5},   {"no racers", 1, 0},
        {"six racers", 1, 6},    {"five views", 2, 5},     {"course 0", 3, 0},
        {"course 6", 3, 6},      {"mode 5", 4, 5},         {"sub-mode 4", 5, 4},
        {"difficulty 3", 6, 3},  {"weather 3", 7, 3},      {"light 4", 8, 4},
        {"character -1", 9, -1}, {"character 10", 13, 10}, {"streams too long", 14, 16385},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> h = good;
        h[c.field] = c.value;
        PLAYERCOUNT = 1, Course = COURSE_ISLAND, PadStreamLength = 77, PadBuffer[0] = 0xABCD;
        const std::vector<int> streams(2 * 3, 0x100);
        const std::vector<uint8_t> bytes = DemoBytes(h, streams);
        EXPECT_EQ(LoadDemoBytes(bytes.data(), bytes.size()), 0);
        EXPECT_EQ(PLAYERCOUNT, 1);
        EXPECT_EQ(Course, 1);
        EXPECT_EQ(PadStreamLength, 77);
        EXPECT_EQ(PadBuffer[0], 0xABCD);
    }
    // A file shorter than its header says, or than the header itself.
    std::vector<uint8_t> bytes = DemoBytes(good, std::vector<int>(6, 0x100));
    for (size_t cut : {bytes.size() - 1, size_t{30}, size_t{29}, size_t{0}}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(LoadDemoBytes(bytes.data(), cut), 0);
        EXPECT_EQ(PadStreamLength, 77);
    }
    // A longer file is read up to its streams' end; the whole buffer may be used.
    bytes.push_back(1);
    EXPECT_EQ(LoadDemoBytes(bytes.data(), bytes.size()), 1);
    std::vector<int> full = good;
    full[0] = 4, full[14] = 8192;
    bytes = DemoBytes(full, std::vector<int>(4 * 8192, 0x200));
    EXPECT_EQ(LoadDemoBytes(bytes.data(), bytes.size()), 1);
    EXPECT_EQ(PadBuffer[32767], 0x200);
    // A missing file fails without touching anything.
    EXPECT_EQ(LoadDemo("bin\\demos\\nothing.dem"), 0);
    EXPECT_EQ(PadStreamLength, 8192);
}
