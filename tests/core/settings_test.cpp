/*
 * Checks how the settings block is filled with defaults, saved, loaded and repaired, and how the
 * CD autorun policy is switched off and put back. The block is handled as 40 words of 32 bits, 24
 * settings followed by 16 name glyphs, and the tests compare it by word number because the file
 * has the same layout. Loading lays the file over whatever the block holds, so defaults have to be
 * set first. The autorun tests depend on order too: the disabling call remembers the old value in
 * SavedAutoRun, and the restoring call writes it back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "platform/bytes.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "platform/os/registry.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"

using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {

std::vector<uint8_t> Words(const std::vector<int32_t>& words) {
    plat::ByteWriter w;
    for (int32_t v : words) w.I32(v);
    return w.Bytes();
}

// Reads the block as a plain array of 32-bit words. The numbers match those in the file only while
// GameSettings is made of 4-byte fields without gaps.
int32_t Word(int i) {
    return reinterpret_cast<const int32_t*>(&GameSettings)[i];
}

class SettingsReader : public testing_support::HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // Fills the block with a pattern before the defaults are set, so a field the defaults
        // forget shows up as 0x55555555 and not as a harmless zero.
        std::memset(&GameSettings, 0x55, sizeof GameSettings);
        DefaultGameSettings();
        RenderMode = RENDER_SOFT;
        SWIDTH = 320;
        SHEIGHT = 240;
        SBPP = 16;
    }
};

} // namespace

TEST_F(SettingsReader, DefaultsMatchTheTable) {
    // The two sizes hold the width in the upper half and the height in the lower: 0x0140 and
    // 0x00F0 are 320 x 240, 0x0280 and 0x01E0 are 640 x 480. Word 9 is compared with itself, so
    // its value is not checked.
    const int32_t expected[24] = {1, 1, 0, 1, 1, 1, 0, 0x014000F0, 0x028001E0, Word(9), 16, 1,
                                  1, 0, 0, 2, 4, 1, 2, 0,          1,          1,       8,  1};
    for (int i = 0; i < 24; ++i) EXPECT_EQ(Word(i), expected[i]) << "word " << i;
    // The default name is six glyphs and its terminator.
    for (int i = 0; i < 6; ++i) EXPECT_GE(GameSettings.PlayerNameGlyphs[i], 0);
    EXPECT_EQ(GameSettings.PlayerNameGlyphs[6], -1);
}

TEST_F(SettingsReader, MissingFileKeepsDefaults) {
    EXPECT_EQ(LoadGameState(), 0);
    EXPECT_EQ(GameSettings.ViewSize, 4);
}

TEST_F(SettingsReader, SaveThenLoadRoundTripsEveryWord) {
    GameSettings.Difficulty = 2;
    GameSettings.WeatherMode = 3;
    GameSettings.DrawDistance = 0;
    GameSettings.Spare14 = 12345;
    // A glyph value wider than 16 bits, which must come back whole.
    GameSettings.PlayerNameGlyphs[0] = 0x10026;
    SWIDTH = 640;
    SHEIGHT = 480;
    SBPP = 15; // a 5-5-5 screen is stored as 16 so the next start asks for a 16-bit mode
    ASSERT_EQ(SaveGameState(), 1);
    std::vector<uint8_t> file = ReadBytes(HostPath("zarvor.inf"));
    ASSERT_EQ(file.size(), 160u);
    plat::ByteReader r(file);
    r.Seek(7 * 4);
    // In software mode the current screen size is saved in word 7, whose default was 320 x 240.
    EXPECT_EQ(r.I32(), 0x028001E0);
    r.Seek(10 * 4);
    EXPECT_EQ(r.I32(), 16);

    // Copied after the save, because saving also writes the current screen size into the block. A
    // copy taken earlier would differ from what is loaded.
    GameSettingsBlock saved = GameSettings;
    DefaultGameSettings();
    ASSERT_EQ(LoadGameState(), 1);
    EXPECT_EQ(std::memcmp(&saved, &GameSettings, sizeof saved), 0);
}

TEST_F(SettingsReader, ShortFileOverwritesOnlyItsLeadingWords) {
    std::vector<int32_t> words(25, 0);
    words[15] = 3; // DrawDistance
    words[16] = 1; // ViewSize
    words[24] = 2; // first name glyph
    std::vector<uint8_t> bytes = Words(words);
    // A hundred bytes reach just past the settings to the first glyph, so the other fifteen glyphs
    // must keep their defaults.
    bytes.resize(100); // 25 whole words
    WriteBytes(HostPath("zarvor.inf"), bytes);
    GameSettingsBlock before = GameSettings;
    ASSERT_EQ(LoadGameState(), 1);
    EXPECT_EQ(GameSettings.DrawDistance, 3);
    EXPECT_EQ(GameSettings.ViewSize, 1);
    EXPECT_EQ(GameSettings.PlayerNameGlyphs[0], 2);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(GameSettings.PlayerNameGlyphs[i], before.PlayerNameGlyphs[i]);
}

TEST_F(SettingsReader, OutOfRangeWordsAreClampedBadInput) {
    // Words 0 to 23 in order, nearly all out of range. Most go to the nearest limit, such as 9 to
    // 2 for word 0 and -9 to 0 for word 15. A bad screen size or depth goes back to its default
    // instead, and the spare word 14 is kept as it is.
    std::vector<int32_t> words = {9, -1, 7,  2,  2,  5, -3, 0x7FFF7FFF, 0x00100010, 0, 24,   2,
                                  3, 4,  77, -9, 99, 5, 0,  1,          0,          4, 1000, -1};
    // Sixteen valid glyphs fill the whole name, so the reader has to give up the last one to make
    // room for the terminator.
    for (int i = 0; i < 16; ++i) words.push_back(0x0003 + i); // no terminator
    ASSERT_EQ(ReadGameSettings(Words(words).data(), 160), 40);
    struct Expect {
        int word;
        int32_t value;
    } expect[] = {{0, 2},          {1, 0},          {2, 3},   {3, 1},  {4, 1},  {5, 1},  {6, 0},
                  {7, 0x014000F0}, {8, 0x028001E0}, {10, 16}, {11, 1}, {12, 1}, {13, 1}, {14, 77},
                  {15, 0},         {16, 4},         {17, 1},  {21, 1}, {22, 8}, {23, 0}};
    for (const Expect& e : expect) EXPECT_EQ(Word(e.word), e.value) << "word " << e.word;
    // Fifteen glyphs at most, then the terminator.
    EXPECT_EQ(GameSettings.PlayerNameGlyphs[14], 0x0003 + 14);
    EXPECT_EQ(GameSettings.PlayerNameGlyphs[15], -1);

    // A glyph the lobby font does not have ends the name there.
    words[24] = 5;
    // The first glyph stays and the name ends at the second, even though valid glyphs follow it.
    words[25] = 46;
    ReadGameSettings(Words(words).data(), 160);
    EXPECT_EQ(GameSettings.PlayerNameGlyphs[0], 5);
    EXPECT_EQ(GameSettings.PlayerNameGlyphs[1], -1);
}

TEST_F(SettingsReader, FailedSaveKeepsTheOldFileAndReportsIt) {
    WriteBytes(HostPath("zarvor.inf"), std::vector<uint8_t>(160, 0));
    plat::StartCallLog();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Set again on each round, so that both saves fail and the single report can be told from
        // one report per failure.
        plat::InjectWriteFailure(10);
        EXPECT_EQ(SaveGameState(), 0);
    }
    EXPECT_EQ(ReadBytes(HostPath("zarvor.inf")), std::vector<uint8_t>(160, 0));
    // Every failed save returns 0; standard error hears of it once, with the file's place.
    int reports = 0;
    for (const std::string& e : plat::CallLog())
        if (e.rfind("ReportProblem(", 0) == 0) {
            // Counts only entries that begin with the call's name, since a search from position 0
            // backwards can match nowhere else.
            ++reports;
            EXPECT_NE(e.find(HostPath("zarvor.inf")), std::string::npos) << e;
        }
    plat::StopCallLog();
    EXPECT_EQ(reports, 1);
}

class AutoRun : public testing_support::HeadlessTest {
  protected:
    static constexpr const char* kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
    void SetUp() override {
        HeadlessTest::SetUp();
        // The saved value is a global, so it is reset here to keep one test's value from being
        // restored in the next.
        SavedAutoRun = AUTORUN_DEFAULT;
    }
    // Opens the policy key, creating it if needed. The caller owns the handle and has to close it.
    plat::RegKey Create() {
        plat::RegKey key = 0;
        EXPECT_EQ(plat::RegCreateKey(plat::HKEY_CURRENT_USER, kKey, &key), plat::REG_OK);
        return key;
    }
    // A missing key and a missing value both come back as REG_NOT_FOUND. The output is left
    // untouched when the key can't be opened, so callers set it beforehand.
    long Query(uint32_t* value) {
        plat::RegKey key;
        long r = plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, kKey, 0, plat::KEY_ALL_ACCESS, &key);
        if (r != plat::REG_OK) return r;
        // Four bytes, lowest first, are joined into the number, so 0x91, 0, 0, 0 reads as 0x91.
        uint8_t b[4] = {};
        uint32_t size = 4;
        r = plat::RegQueryValueEx(key, "NoDriveTypeAutoRun", nullptr, b, &size);
        *value = b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
        plat::RegCloseKey(key);
        return r;
    }
};

TEST_F(AutoRun, SwitchedOffWhileRunningAndRestoredAtExit) {
    plat::RegKey key = Create();
    const uint8_t v[4] = {0x91, 0, 0, 0};
    plat::RegSetValueEx(key, "NoDriveTypeAutoRun", plat::REG_BINARY, v, 4);
    plat::RegCloseKey(key);

    DisableCDAutoRun();
    EXPECT_EQ(SavedAutoRun, 0x91u);
    uint32_t value = 0;
    ASSERT_EQ(Query(&value), plat::REG_OK);
    EXPECT_EQ(value, 0xFFu);
    RestoreCDAutoRun();
    ASSERT_EQ(Query(&value), plat::REG_OK);
    EXPECT_EQ(value, 0x91u);
}

// With the key present but no value in it, disabling changes nothing and the saved value stays at
// its default. Restoring then writes that default, so the value exists afterwards although it did
// not before.
TEST_F(AutoRun, MissingValueIsLeftAloneThenCreatedAtExit) {
    plat::RegCloseKey(Create());
    DisableCDAutoRun();
    uint32_t value = 0;
    EXPECT_EQ(Query(&value), plat::REG_NOT_FOUND);
    EXPECT_EQ(SavedAutoRun, AUTORUN_DEFAULT);
    RestoreCDAutoRun();
    ASSERT_EQ(Query(&value), plat::REG_OK);
    EXPECT_EQ(value, AUTORUN_DEFAULT);
}

// Without the key neither call creates it, and no file appears in the test's folder.
TEST_F(AutoRun, MissingKeyChangesNothing) {
    DisableCDAutoRun();
    RestoreCDAutoRun();
    uint32_t value = 0;
    EXPECT_EQ(Query(&value), plat::REG_NOT_FOUND);
    EXPECT_TRUE(testing_support::ListFiles(folder_.Path()).empty());
}
