// Save slots: a save and a load across two visits of the load and save screen, slot files of the
// wrong size, a write that fails half-way, and the record's stored word order.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/app_state.h"
#include "data/data_state.h"
#include "data/progress.h"
#include "frontend/progress_slots.h"
#include "platform/bytes.h"
#include "platform/os/files.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"

using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {

// Runs the record through the real writer, so two calls can be compared byte for byte, padding and
// field order included in the writer's own terms.
std::vector<uint8_t> Bytes(const ProgressRecordBlock& record) {
    plat::ByteWriter w;
    WriteProgressRecord(record, w);
    return w.Bytes();
}

// Reads word n of a stored record at byte 4 * n. Nothing checks the range, so the caller must
// first know that the vector holds at least 4 * (n + 1) bytes.
int32_t Word(const std::vector<uint8_t>& bytes, int n) {
    plat::ByteReader r(bytes.data() + 4 * n, 4);
    return r.I32();
}

class SaveSlotReader : public testing_support::HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        TickRate = 30;
        // The reserved words are zeroed by hand beside the reset, so each test starts from the
        // same record whether or not the reset touches them.
        for (int32_t& w : ProgressRecord.Reserved) w = 0;
        ResetProgressRecord();
        FreeSaveSlots();
    }
    void TearDown() override {
        FreeSaveSlots();
        // TearDown also runs when an ASSERT ends a test early, so a write fault still armed at
        // that point does not reach the next test.
        plat::InjectWriteFailure(-1);
        for (int32_t& w : ProgressRecord.Reserved) w = 0;
        ResetProgressRecord();
        HeadlessTest::TearDown();
    }
    // A record unlike the defaults in every part, reserved words included.
    static void Scribble(int seed) {
        // The seed enters the tag time, the reserved words, the win count and RaceCount. Records
        // from two seeds therefore differ, which lets a test tell an old copy from a new one.
        ProgressRecord.MirrorUnlocked = 1;
        ProgressRecord.CourseStatus[4] = 2;
        ProgressRecord.EmeraldStatus[3] = 2;
        ProgressRecord.CourseRecords[COURSE_TAGBEST][2] = 1234 + seed;
        for (int k = 0; k < 16; ++k) ProgressRecord.Reserved[k] = -7 * k - seed;
        ProgressRecord.MultiWins[3] = 99;
        ProgressRecord.FirstWinner[9][4] = 1;
        ProgressRecord.CharacterRecords[9][CHARRECORD_WINCOUNT] = 42 + seed;
        ProgressRecord.RaceCount = 0x12345678 + seed;
    }
};

TEST_F(SaveSlotReader, ASaveLoadsBackInALaterVisitWordForWord) {
    ReadSaveSlots(); // a fresh program folder: every slot is empty and loads nothing
    const std::vector<uint8_t> defaults = Bytes(ProgressRecord);
    for (int slot = 0; slot < SAVESLOTS; ++slot) EXPECT_EQ(LoadSlot(slot), 0);
    EXPECT_EQ(Bytes(ProgressRecord), defaults);

    Scribble(0);
    const std::vector<uint8_t> saved = Bytes(ProgressRecord);
    ASSERT_FALSE(std::filesystem::exists(HostPath("save")));
    EXPECT_EQ(SaveSlot(9), 1) << "saving creates the missing folder";
    const std::vector<uint8_t> file = ReadBytes(HostPath("save/r10.sav"));
    // An ASSERT, because the Word calls below read up to word 553: 554 words of 4 bytes make 2216.
    ASSERT_EQ(file.size(), 2216u);
    EXPECT_EQ(file, saved);
    EXPECT_EQ(Word(file, 0), 1);                  // MirrorUnlocked
    EXPECT_EQ(Word(file, 5), 2);                  // course 5
    EXPECT_EQ(Word(file, 19), 2);                 // emerald 3
    // The course tables start at word 23 with five courses each, so 35 skips seven tables and 2
    // picks course 3.
    EXPECT_EQ(Word(file, 23 + 35 + 2), 1234);     // TagBest of course 3
    // Reserved[0] is word 63 and is 0 with seed 0, so the check takes Reserved[1], which is -7 * 1
    // - 0.
    EXPECT_EQ(Word(file, 64), -7);                // a reserved word
    EXPECT_EQ(Word(file, 82), 99);                // MultiWins of player 4
    EXPECT_EQ(Word(file, 132), 1);                // FirstWinner of character 9, course 5
    // Each character has 41 words from word 143 on: 143 + 369 + 40 = 552, the last word before
    // RaceCount.
    EXPECT_EQ(Word(file, 143 + 41 * 9 + 40), 42); // character 9's WinCount
    EXPECT_EQ(Word(file, 553), 0x12345678);
    FreeSaveSlots(); // the screen leaves

    // With the buffers freed and the record wiped, the values can only come back from the file
    // that ReadSaveSlots reads.
    for (int32_t& w : ProgressRecord.Reserved) w = 0;
    ResetProgressRecord();
    ReadSaveSlots(); // the next visit
    EXPECT_EQ(SaveSlotBuffers[0], nullptr);
    EXPECT_EQ(LoadSlot(9), 1);
    EXPECT_EQ(Bytes(ProgressRecord), saved);
    EXPECT_EQ(SaveSlot(9), 1);
    EXPECT_EQ(ReadBytes(HostPath("save/r10.sav")), file) << "saved again unchanged";
    EXPECT_TRUE(std::filesystem::exists(HostPath("save/r01.sav")) == false);
}

TEST_F(SaveSlotReader, SlotFilesOfTheWrongSize) {
    Scribble(5);
    const std::vector<uint8_t> record = Bytes(ProgressRecord);
    std::filesystem::create_directories(HostPath("save"));
    // The limit is one full record: 2215 bytes are refused, 2216 load, and a longer file loads by
    // its first 2216 bytes.
    struct Case {
        int slot;
        size_t size; // 0 with missing set: no file
        bool missing;
        bool loads;
    } cases[] = {{0, 0, true, false},     {1, 0, false, false},   {2, 4, false, false},
                 {3, 2215, false, false}, {4, 2216, false, true}, {5, 4000, false, true}};
    for (const Case& c : cases) {
        if (c.missing) continue;
        // Bytes past the record stay 0xEE, so the 4000-byte file has a tail that must not show up
        // in the loaded record.
        std::vector<uint8_t> bytes(c.size, 0xEE);
        std::copy_n(record.begin(), std::min(c.size, record.size()), bytes.begin());
        // Slot numbers count from 0 and file names from 1, so slot 4 is r05.sav. The single digit
        // suffices for the slots used here.
        WriteBytes(HostPath(std::string("save/r0") + char('1' + c.slot) + ".sav"), bytes);
    }
    ResetProgressRecord();
    const std::vector<uint8_t> defaults = Bytes(ProgressRecord);
    ReadSaveSlots();
    for (const Case& c : cases) {
        EXPECT_EQ(SaveSlotBuffers[c.slot] != nullptr, c.loads) << "slot " << c.slot;
        EXPECT_EQ(LoadSlot(c.slot), c.loads ? 1 : 0) << "slot " << c.slot;
        EXPECT_EQ(Bytes(ProgressRecord), c.loads ? record : defaults) << "slot " << c.slot;
        // Puts the defaults back after a slot that loaded, so that a refused slot after it is
        // compared with an untouched record.
        ResetProgressRecord();
    }
    EXPECT_EQ(SaveSlot(SAVESLOTS), 0);
    EXPECT_EQ(SaveSlot(-1), 0);
    EXPECT_EQ(LoadSlot(SAVESLOTS), 0);
    EXPECT_EQ(SaveSlotFileName(SAVESLOTS), "");
}

TEST_F(SaveSlotReader, AFailedWriteKeepsTheOldFileAndTheOldCopy) {
    ReadSaveSlots();
    Scribble(1);
    ASSERT_EQ(SaveSlot(0), 1);
    const std::vector<uint8_t> old = ReadBytes(HostPath("save/r01.sav"));

    Scribble(2);
    // 1000 is less than the 2216 bytes of a slot file, so the write breaks off after it has begun.
    // The old file must survive that.
    plat::InjectWriteFailure(1000);
    EXPECT_EQ(SaveSlot(0), 0);
    EXPECT_EQ(ReadBytes(HostPath("save/r01.sav")), old);
    EXPECT_EQ(SaveSlot(1), 1) << "the fault was for one file only";

    // The live record still holds seed 2 here, so getting the seed 1 bytes back proves that the
    // failed save did not replace the buffer.
    ASSERT_EQ(LoadSlot(0), 1);
    EXPECT_EQ(Bytes(ProgressRecord), old) << "the slot's buffer keeps the copy it had";

    plat::InjectWriteFailure(0);
    EXPECT_EQ(SaveSlot(2), 0);
    EXPECT_EQ(SaveSlotBuffers[2], nullptr) << "an empty slot stays empty";
    EXPECT_FALSE(std::filesystem::exists(HostPath("save/r03.sav")));
}

} // namespace
