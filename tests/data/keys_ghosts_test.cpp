/*
 * Checks how key maps and ghost runs survive a trip to disk and what damaged files do to the state
 * in memory. The key tests compare the two key sets, the bytes of keys.bin and the reported
 * problems around SaveKeys and LoadKeys. The ghost tests do the same for the sample buffer, then
 * follow the times through ScanGhostTimes into the progress record. This state outlives a test, so
 * the fixtures put known values in before each one. The last test pins the word layout that the
 * scan tests index by hand.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "data/data_state.h"
#include "data/ghosts.h"
#include "data/keys.h"
#include "data/progress.h"
#include "frontend/input.h"
#include "platform/bytes.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "race/race_ghost.h"
#include "race/racer_state.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"

using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {

// Starts each key test from the default sets, because the key maps outlast a test and some tests
// change them.
class KeyFileReader : public testing_support::HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        DefaultKeys();
    }
};

class GhostFileReader : public testing_support::HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        TickRate = 30;
        ResetProgressRecord();
        SubMode = SUB_RACE, Course = COURSE_ISLAND;
        Players[0].type = 0;
        GhostLoaded = 0, GhostSampleCount = 0;
        for (const char* d : {"normal", "reverse"})
            for (const char* c : {"island", "city", "factory", "ruin", "emerald"})
                std::filesystem::create_directories(HostPath(std::string("ghost/") + d + "/" + c));
    }
    // The count n in the header and the number of words that follow are separate, so a test can
    // write a file that claims more than it holds. Word i is i * 3, and the size is 12 header
    // bytes plus 2 for each word.
    void WriteGhost(const std::string& rel, uint32_t race, uint32_t lap, uint32_t n, size_t words) {
        plat::ByteWriter w;
        w.U32(race), w.U32(lap), w.U32(n);
        for (size_t i = 0; i < words; ++i) w.U16(static_cast<uint16_t>(i * 3));
        WriteBytes(HostPath(rel), w.Bytes());
    }
};

} // namespace

TEST_F(KeyFileReader, KeysRoundTripByteForByte) {
    KeyMaps[0][5] = 0x1D;
    KeyMaps[1][9] = 0x9C;
    EXPECT_EQ(SaveKeys(), 0);
    const std::vector<uint8_t> bytes = ReadBytes(HostPath("keys.bin"));
    // Two sets of ten keys at four bytes each make 80. Counting from 0, key k of set s starts at
    // byte (s * 10 + k) * 4, so the second set opens at byte 40.
    ASSERT_EQ(bytes.size(), 80u);
    EXPECT_EQ(bytes[0], 0x1C);      // set 1 START, Enter
    EXPECT_EQ(bytes[5 * 4], 0x1D);  // set 1 JUMP as changed
    EXPECT_EQ(bytes[10 * 4], 0x0F); // set 2 START, Tab
    // Wipes both changes from memory, so that the checks after the load can pass only if the
    // values came from the file.
    DefaultKeys();
    EXPECT_EQ(LoadKeys(), 0);
    EXPECT_EQ(KeyMaps[0][5], 0x1D);
    EXPECT_EQ(KeyMaps[1][9], 0x9C);
    EXPECT_EQ(SaveKeys(), 0);
    EXPECT_EQ(ReadBytes(HostPath("keys.bin")), bytes);
}

// What a key file leaves in each set: a set the key page could have made is taken, one holding a
// key that cannot be bound or one key twice is refused with one line and takes its default keys.
TEST_F(KeyFileReader, ASetWithAnUnboundKeyOrAKeyTwiceIsRefusedAndDefaulted) {
    using Set = std::array<int32_t, KEYMAP_KEYS>;
    const Set def1 = std::to_array(DEFAULT_KEYS[0]), def2 = std::to_array(DEFAULT_KEYS[1]);
    // Set 1 moved to the letters; a set of the keys the key page names.
    const Set letters = {0x10, 0x1E, 0x20, 0x11, 0x1F, 0x39, 0x24, 0x25, 0x26, 0x1C};
    const auto words = [](std::initializer_list<int32_t> codes) {
        plat::ByteWriter w;
        for (int32_t c : codes) w.I32(c);
        return w.Bytes();
    };
    const auto both = [&](const Set& a, const Set& b) {
        plat::ByteWriter w;
        for (int32_t c : a) w.I32(c);
        for (int32_t c : b) w.I32(c);
        return w.Bytes();
    };
    const std::string file = HostPath("keys.bin");
    // Codes appear in the message as signed decimals. Four bytes of 0xFF read back as -1, and a
    // code of 0x1C is printed as 28.
    const auto unbound = [&](int set, int code) {
        return "ReportProblem(key set " + std::to_string(set) + " in " + file + " holds key code " +
               std::to_string(code) + ", which cannot be bound; the set takes its default keys)";
    };
    const auto twice = [&](int set, int code) {
        return "ReportProblem(key set " + std::to_string(set) + " in " + file + " holds key code " +
               std::to_string(code) + " twice; the set takes its default keys)";
    };
    // A file that ends early says so, after anything it says of the sets.
    const auto cut = [&](int bytes, int keys) {
        return "ReportProblem(cannot read the key map from " + file +
               " (short file: " + std::to_string(bytes) + " of 80 bytes); the keys past its first " +
               std::to_string(keys) + " keep their defaults)";
    };
    Set allEnter;
    allEnter.fill(0x1C);
    struct Case {
        const char* what;
        std::optional<std::vector<uint8_t>> bytes; // none: no file
        Set set1, set2;
        std::vector<std::string> said;
    } cases[] = {
        {"no file", std::nullopt, def1, def2, {}},
        {"all 0", std::vector<uint8_t>(80, 0x00), def1, def2, {unbound(1, 0), unbound(2, 0)}},
        {"all 0xFF", std::vector<uint8_t>(80, 0xFF), def1, def2, {unbound(1, -1), unbound(2, -1)}},
        {"one key for every action", both(allEnter, allEnter), def1, def2, {twice(1, 0x1C), twice(2, 0x1C)}},
        {"a sound set beside one outside the keyboard",
         both(letters,
              [] {
                  Set s = std::to_array(DEFAULT_KEYS[1]);
                  s[4] = 256;
                  return s;
              }()),
         letters,
         def2,
         {unbound(2, 256)}},
        {"the defaults", both(def1, def2), def1, def2, {}},
        {"ends inside set 1 over the defaults",
         words({0x1F, 0x9C}),
         Set{0x1F, 0x9C, 0xCD, 0xC8, 0xD0, 0x39, 0x1E, 0x2C, 0x2D, 0x02},
         def2,
         {cut(8, 2)}},
        {"ends inside set 1, twice with the defaults",
         words({0xCD}),
         def1,
         def2,
         {twice(1, 0xCD), cut(4, 1)}},
    };
    // In a short file the remaining keys are filled from the defaults before the set is checked.
    // With 0xCD as the only code, entry 0 takes it while default entry 2 is 0xCD too, so the
    // merged set holds it twice and is refused; 0x1F and 0x9C clash with nothing and stay.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);
        if (c.bytes) WriteBytes(file, *c.bytes);
        DefaultKeys();
        plat::StartCallLog();
        // The result is 0 for a missing, short or refused file as well, so only the reported lines
        // and the sets tell the cases apart.
        EXPECT_EQ(LoadKeys(), 0);
        std::vector<std::string> said;
        for (const std::string& e : plat::CallLog())
            if (e.starts_with("ReportProblem(")) said.push_back(e);
        plat::StopCallLog();
        EXPECT_EQ(std::to_array(KeyMaps[0]), c.set1);
        EXPECT_EQ(std::to_array(KeyMaps[1]), c.set2);
        EXPECT_EQ(said, c.said);
    }
}

// The key page binds a key only where the reader would take it: it has a name and is not taken
// earlier in the set, and no key of the other set is offered either.
TEST_F(KeyFileReader, TheKeyPageAndTheReaderAgreeOnWhichKeysASetMayHold) {
    EXPECT_GE(KeyNameRow(0x1C), 0);
    for (int32_t code : {0, -1, 0xFF, 256, 0x01 /* Escape */, 0x3B /* F1 */})
        EXPECT_EQ(KeyNameRow(code), -1) << code;
    const int32_t* set = DEFAULT_KEYS[0];
    // KeyFreeFor(set, entry, code) looks at the entries before the given one. Code 0xCB sits in
    // entry 1, so entry 1 may keep it and entry 2 may not have it.
    EXPECT_TRUE(KeyFreeFor(set, 1, 0xCB)) << "entry 1's own key, nothing before it holds it";
    EXPECT_FALSE(KeyFreeFor(set, 2, 0xCB)) << "taken by entry 1";
    // Nothing comes before entry 0, so this refusal rests on Escape having no name row.
    EXPECT_FALSE(KeyFreeFor(set, 0, 0x01));
    for (const auto& s : DEFAULT_KEYS)
        for (int e = 0; e < KEYMAP_KEYS; ++e) EXPECT_TRUE(KeyFreeFor(s, e, s[e])) << e;
}

TEST(GhostFileName, FollowsDirectionCourseAndCharacter) {
    // The course counts from 1 and the character from 0: course 4 is ruin, character 3 is Ixa.
    EXPECT_EQ(GhostFileName(1, 4, 3), "ghost\\reverse\\ruin\\Ixa.gho");
    EXPECT_EQ(GhostFileName(0, 3, 9), "ghost\\normal\\factory\\SZarvo.gho");
    EXPECT_EQ(GhostFileName(2, 1, 0), "");
    EXPECT_EQ(GhostFileName(0, 6, 0), "");
    EXPECT_EQ(GhostFileName(0, 1, 10), "");
}

TEST_F(GhostFileReader, SaveStoresTheLapSumAndBestLapAndRoundTrips) {
    Players[0].lapTimes[0] = 1800 | 0x7F000000; // bits above 24 are not time
    Players[0].lapTimes[1] = 1750;
    Players[0].lapTimes[2] = 1790;
    GhostSampleCount = 3000;
    for (int i = 0; i < 3000; ++i) GhostSamples[i] = static_cast<uint16_t>(i * 7);
    EXPECT_EQ(SaveGhost(), 0);
    const std::vector<uint8_t> bytes = ReadBytes(HostPath("ghost/normal/island/Zarvo.gho"));
    ASSERT_EQ(bytes.size(), 6012u);
    plat::ByteReader r(bytes);
    // 1800 + 1750 + 1790 = 5340, which comes out only if the high bits of the first lap are masked
    // off before adding. The best lap is the smallest of the three.
    EXPECT_EQ(r.U32(), 5340u);
    EXPECT_EQ(r.U32(), 1750u);
    EXPECT_EQ(r.U32(), 3000u);

    for (uint16_t& s : GhostSamples) s = 0;
    EXPECT_EQ(LoadGhost(), 0);
    EXPECT_EQ(GhostLoaded, 1);
    EXPECT_EQ(GhostSampleCount, 3000);
    EXPECT_EQ(GhostSamples[2999], static_cast<uint16_t>(2999 * 7));
    EXPECT_EQ(SaveGhost(), 0);
    EXPECT_EQ(ReadBytes(HostPath("ghost/normal/island/Zarvo.gho")), bytes);
}

TEST_F(GhostFileReader, CountsBeyondTheBufferOrTheFileAreCut) {
    GhostSampleCount = 9000; // more than the buffer: only the buffer is written
    EXPECT_EQ(SaveGhost(), 0);
    EXPECT_EQ(ReadBytes(HostPath("ghost/normal/island/Zarvo.gho")).size(), 12u + 2u * GHOSTSAMPLES_SIZE);

    // The file holds 100 words more than the buffer and its header claims 70000, so the buffer is
    // the limit that applies.
    WriteGhost("ghost/normal/island/Zarvo.gho", 100, 30, 70000, GHOSTSAMPLES_SIZE + 100);
    LoadGhost();
    EXPECT_EQ(GhostSampleCount, GHOSTSAMPLES_SIZE);
    WriteGhost("ghost/normal/island/Zarvo.gho", 100, 30, 500, 20); // claims more than it holds
    LoadGhost();
    EXPECT_EQ(GhostSampleCount, 20);
    EXPECT_EQ(GhostSamples[19], 57);
    std::filesystem::remove(HostPath("ghost/normal/island/Zarvo.gho"));
    // A missing file gives 0 just as a good load does; GhostLoaded is what tells them apart.
    EXPECT_EQ(LoadGhost(), 0);
    EXPECT_EQ(GhostLoaded, 0);
}

TEST_F(GhostFileReader, SavesGiveZeroWhenTheFileCannotBeCreatedAndEofWhenTheWriteFails) {
    // No folder for the ghost: nothing can be created, and the save gives 0.
    std::filesystem::remove_all(HostPath("ghost/normal/island"));
    EXPECT_EQ(SaveGhost(), 0);
    EXPECT_FALSE(std::filesystem::exists(HostPath("ghost/normal/island")));

    // A write that fails part way gives the close result and keeps the old file.
    std::filesystem::create_directories(HostPath("ghost/normal/island"));
    WriteGhost("ghost/normal/island/Zarvo.gho", 100, 30, 0, 0);
    const std::vector<uint8_t> ghost = ReadBytes(HostPath("ghost/normal/island/Zarvo.gho"));
    // Armed after the old ghost is in place and read, so the save is the write that meets the
    // failure.
    plat::InjectWriteFailure(5);
    EXPECT_EQ(SaveGhost(), EOF);
    EXPECT_EQ(ReadBytes(HostPath("ghost/normal/island/Zarvo.gho")), ghost);

    EXPECT_EQ(SaveKeys(), 0);
    const std::vector<uint8_t> keys = ReadBytes(HostPath("keys.bin"));
    KeyMaps[0][0] = 0x1E;
    plat::InjectWriteFailure(40);
    EXPECT_EQ(SaveKeys(), EOF);
    EXPECT_EQ(ReadBytes(HostPath("keys.bin")), keys);
    // This fixture does not reset the keys in its SetUp, so the change is undone by hand.
    DefaultKeys();
}

TEST_F(GhostFileReader, ScanTakesNoTimesFromAFileShorterThanItsGhost) {
    // A file too short for its header and frame count, or for the frames it counts, is no ghost:
    // the records keep their values, as for a missing file.
    const struct {
        const char* what;
        // The race time comes first, then the lap, then the frame count, four bytes each, low byte
        // first. Three frames need 12 + 6 = 18 bytes and the last case has 16; two frames need
        // exactly 16 and pass below.
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"0 bytes", {}},
        {"3 bytes", {1, 2, 3}},
        {"7 bytes", {1, 2, 3, 4, 5, 6, 7}},
        {"8 bytes", {1, 0, 0, 0, 1, 0, 0, 0}},
        {"frames past its end", {1, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 9, 9, 9, 9}},
    };
    // A character's record is a run of tables with five courses each. Table 2 holds race times and
    // table 3 lap times for the normal direction; the reverse ones are tables 4 and 5. The last
    // index is the course, counted from 0.
    const int32_t lap = ProgressRecord.CharacterRecords[0][5 * 3 + 0];
    const int32_t race = ProgressRecord.CharacterRecords[0][5 * 2 + 0];
    ASSERT_EQ(lap, 3600);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(HostPath("ghost/normal/island/Zarvo.gho"), c.bytes);
        ScanGhostTimes();
        EXPECT_EQ(GhostPresent[0][0][0], 0);
        EXPECT_EQ(GhostRaceTime[0][0][0], 0u);
        EXPECT_EQ(ProgressRecord.CharacterRecords[0][5 * 3 + 0], lap);
        EXPECT_EQ(ProgressRecord.CharacterRecords[0][5 * 2 + 0], race);
    }
    // Two frames in a file that holds them: a ghost.
    WriteBytes(HostPath("ghost/normal/island/Zarvo.gho"), {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 9, 9, 9, 9});
    ScanGhostTimes();
    EXPECT_EQ(GhostPresent[0][0][0], 1);
    EXPECT_EQ(ProgressRecord.CharacterRecords[0][5 * 3 + 0], 1);
}

TEST_F(GhostFileReader, ScanLowersOnlyStrictlyBetterTimesOfItsOwnTable) {
    ScanGhostTimes();
    for (int d = 0; d < 2; ++d)
        for (int c = 0; c < 5; ++c)
            for (int k = 0; k < 10; ++k) EXPECT_EQ(GhostPresent[d][c][k], 0);
    const ProgressRecordBlock before = ProgressRecord;
    EXPECT_EQ(std::memcmp(&before, &ProgressRecord, sizeof before), 0);

    WriteGhost("ghost/reverse/ruin/Ixa.gho", 5000, 1600, 0, 0);
    WriteGhost("ghost/normal/island/Zarvo.gho", 10800, 3600, 0, 0); // equal: unchanged
    ScanGhostTimes();
    EXPECT_EQ(GhostPresent[1][3][3], 1);
    EXPECT_EQ(GhostRaceTime[1][3][3], 5000u);
    const int32_t* w = reinterpret_cast<const int32_t*>(&ProgressRecord);
    for (int i = 0; i < PROGRESSRECORD_WORDS; ++i) {
        // The block of character 3 starts at word 143 + 41 * 3 = 266. Race table 4 at course 3 is
        // word 289, lap table 5 at course 3 is word 294.
        const int ta1Race = 143 + 41 * 3 + 5 * 4 + 3, ta1Lap = 143 + 41 * 3 + 5 * 5 + 3;
        const int32_t want = i == ta1Race  ? 5000
                             : i == ta1Lap ? 1600
                                           : reinterpret_cast<const int32_t*>(&before)[i];
        EXPECT_EQ(w[i], want) << "word " << i;
    }
}

TEST(ProgressRecordDefaults, ANewRecordHoldsEveryDefaultWord) {
    TickRate = 30;
    int32_t* w = reinterpret_cast<int32_t*>(&ProgressRecord);
    // A filler no default uses, so a word the reset skips stands out.
    for (int i = 0; i < PROGRESSRECORD_WORDS; ++i) w[i] = 0x5A5A;
    ResetProgressRecord();
    std::vector<int32_t> expected(PROGRESSRECORD_WORDS, 0);
    const int32_t courses[5] = {1, 1, 1, 1, 0};
    const int32_t characters[10] = {2, 2, 2, 2, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 5; ++i) expected[1 + i] = courses[i];
    for (int i = 0; i < 10; ++i) expected[6 + i] = characters[i];
    const int32_t course[8] = {10800, 3600, 10800, 10800, 3600, 3600, 18000, 18000};
    // Each character block is 41 words: eight tables of five courses, then one more word that the
    // reset sets to 0. For the first character that is word 143 + 40 = 183, for the tenth 143 + 41
    // * 9 + 40 = 552.
    const int32_t character[8] = {10800, 3600, 10800, 3600, 10800, 3600, 18000, 18000};
    for (int t = 0; t < 8; ++t)
        for (int c = 0; c < 5; ++c) {
            expected[23 + 5 * t + c] = course[t];
            for (int k = 0; k < 10; ++k) expected[143 + 41 * k + 5 * t + c] = character[t];
        }
    for (int i = 63; i <= 78; ++i) expected[i] = 0x5A5A; // the reserved words keep their values
    for (int i = 0; i < PROGRESSRECORD_WORDS; ++i) EXPECT_EQ(w[i], expected[i]) << "word " << i;
    EXPECT_EQ(w[23], 10800);
    EXPECT_EQ(w[28], 3600);
    EXPECT_EQ(w[53], 18000);
    EXPECT_EQ(w[143], 10800);
    EXPECT_EQ(w[183], 0);
    EXPECT_EQ(w[552], 0);
}
