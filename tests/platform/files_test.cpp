/*
 * Checks file access by game-style paths, and the byte reader and writer. The GamePaths tests lay
 * out real files under HostPath, act on them through plat calls, then look at the folder directly,
 * so a wrong mapping, a damaged file or a leftover temporary file shows. The disk-full fault and
 * the files held in memory stay in force until switched off, so the order of setting, acting and
 * clearing matters. Two tests fork a child to get the id of a process that has ended. The
 * ByteReader tests use memory alone.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/bytes.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "tests/support/harness.h"

using testing_support::HeadlessTest;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

class GamePaths : public HeadlessTest {};

TEST_F(GamePaths, BackslashesAndCaseMapToTheFilesThatExist) {
    WriteBytes(HostPath("Bin/Objects/zarvo/Zan1.bin"), {1, 2, 3});
    WriteBytes(HostPath("general/rainbow.raw"), {4});
    struct Case {
        const char* gamePath;
        const char* hostRel;
    } cases[] = {
        {"bin\\objects\\zarvo\\zan1.bin", "Bin/Objects/zarvo/Zan1.bin"},
        {"BIN\\OBJECTS\\ZARVO\\ZAN1.BIN", "Bin/Objects/zarvo/Zan1.bin"},
        {"Bin\\Objects\\zarvo\\Zan1.bin", "Bin/Objects/zarvo/Zan1.bin"},
        {"general\\rainbow.raw", "general/rainbow.raw"},
        {".\\general\\RAINBOW.raw", "general/rainbow.raw"},
        // A missing name keeps its own spelling below the part that matched.
        {"bin\\objects\\new\\file.bin", "Bin/Objects/new/file.bin"},
    };
    // The mapping gives a host path even when the file does not exist. For
    // bin\objects\new\file.bin, the first two parts take the spelling found on disk, Bin/Objects,
    // and the rest is kept with its slashes turned.
    for (const Case& c : cases) EXPECT_EQ(plat::MapGamePath(c.gamePath), HostPath(c.hostRel)) << c.gamePath;

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadWholeFile("BIN\\objects\\ZARVO\\zan1.BIN", bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(plat::ReadWholeFile("bin\\objects\\zarvo\\missing.bin", bytes));
    // Every open is logged with the path as the game wrote it.
    auto opened = plat::OpenedPaths();
    // The two entries are the successful read and the failed one of missing.bin: a failed open is
    // logged too, while the MapGamePath calls above add nothing.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "BIN\\objects\\ZARVO\\zan1.BIN");
}

TEST_F(GamePaths, FailedWriteKeepsTheOldFile) {
    WriteBytes(HostPath("save/r01.sav"), {9, 9, 9, 9});
    // Set before the write it is meant to break. It is spent by that write, as the second one
    // below succeeds without any reset.
    plat::InjectWriteFailure(2);
    std::vector<uint8_t> fresh(100, 7);
    EXPECT_FALSE(plat::WriteWholeFile("save\\r01.sav", fresh.data(), fresh.size()));
    EXPECT_EQ(ReadBytes(HostPath("save/r01.sav")), (std::vector<uint8_t>{9, 9, 9, 9}));
    // No temporary file is left behind.
    EXPECT_EQ(testing_support::ListFiles(HostPath("save")), std::vector<std::string>{"r01.sav"});

    // A write that succeeds replaces the file whole.
    EXPECT_TRUE(plat::WriteWholeFile("save\\r01.sav", fresh.data(), fresh.size()));
    EXPECT_EQ(ReadBytes(HostPath("save/r01.sav")), fresh);
}

TEST_F(GamePaths, WriteIntoMissingFolderFails) {
    plat::File f;
    EXPECT_FALSE(f.Open("nofolder\\x.bin", "wb"));
    // Closing a File whose Open failed gives EOF, not 0, so code that checks only the result of
    // Close still sees the failure.
    EXPECT_EQ(f.Close(), EOF);
}

TEST_F(GamePaths, OnlyRegularFilesOpenForReading) {
    // A pipe would block the open until a writer came, a device never ends: both are refused at
    // once, like a folder, as if the file were missing.
    std::filesystem::create_directories(HostPath("sound/sfx"));
    ASSERT_EQ(mkfifo(HostPath("sound/sfx/jump.wav").c_str(), 0600), 0);
    std::filesystem::create_directories(HostPath("island/island_e.bin"));
    std::filesystem::create_directories(HostPath("general"));
    ASSERT_EQ(mkfifo(HostPath("general/rainbow.raw").c_str(), 0600), 0);
    // gone.bin is never created, so the link itself exists while following it finds nothing. That
    // must be told apart from missing.bin, where the name itself is absent.
    std::filesystem::create_symlink(HostPath("gone.bin"), HostPath("dangling.bin"));
    // Only a name with nothing behind it is a missing file; the rest are refused, and say why.
    const struct {
        const char* path;
        std::string reason;
        bool missing;
    } cases[] = {
        {"sound\\sfx\\jump.wav", "a named pipe, not a regular file", false},
        {"island\\island_e.bin", "Is a directory", false},
        {"general\\rainbow.raw", "a named pipe, not a regular file", false},
        {"/dev/zero", "a device, not a regular file", false},
        {"dangling.bin", "a link to " + HostPath("gone.bin") + ", which does not exist", false},
        {"missing.bin", "No such file or directory", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        plat::File f;
        EXPECT_FALSE(f.Open(c.path, "rb"));
        EXPECT_EQ(f.Error(), c.reason);
        EXPECT_EQ(f.Missing(), c.missing);
        std::vector<uint8_t> bytes;
        // The starting text proves that ReadWholeFile sets the string in every case. For
        // missing.bin it must come back empty, although File::Error gives a reason for the same
        // path; a caller can so tell an absent file from a refused one.
        std::string refused = "unset";
        EXPECT_FALSE(plat::ReadWholeFile(c.path, bytes, SIZE_MAX, &refused));
        EXPECT_EQ(refused, c.missing ? std::string() : c.reason);
    }
    // A regular file beside the refused folder still opens, so the refusals above come from the
    // kind of file and not from the path.
    WriteBytes(HostPath("island/real.bin"), {1, 2});
    plat::File f;
    EXPECT_TRUE(f.Open("island\\real.bin", "rb"));
}

TEST_F(GamePaths, AWriterKilledBeforeItsRenameLeavesATemporaryFileTheNextStartRemoves) {
    WriteBytes(HostPath("zarvor.inf"), {7});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // _exit ends the child while f is still in scope, so neither Close nor the destructor runs
        // and the rename never happens. It also skips the exit handlers and keeps the forked copy
        // from running the rest of the tests.
        plat::File f;
        if (f.Open("zarvor.inf", "wb")) f.Write("new settings", 12);
        _exit(0); // killed between the write and the rename
    }
    int status = 0;
    // The child has to be reaped before its id counts as dead: until then the ended process still
    // exists in the process table.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::string left;
    // Searched by prefix, so the test does not depend on the number that follows the child's id
    // and the underscore.
    for (const std::string& n : plat::ListFolder("."))
        if (n.starts_with("zarvor.inf.tmp" + std::to_string(child) + "_")) left = n;
    ASSERT_FALSE(left.empty()) << "the killed writer left its temporary file";
    EXPECT_EQ(ReadBytes(HostPath("zarvor.inf")), std::vector<uint8_t>{7});
    // Names of other patterns, and a temporary file of a writer still running, are kept.
    const std::string own = "ghost/normal/island/Zarvo.gho.tmp" + std::to_string(getpid()) + "_3";
    // Carries the ended child's id but lies three folders down, so the clean-up has to descend
    // into subfolders to find it.
    const std::string deep = "ghost/normal/island/Ixa.gho.tmp" + std::to_string(child) + "_2";
    for (const std::string& n :
         {std::string("notes.tmp"), std::string("zarvor.inf.tmpabc_1"), std::string("save.tmp12"), own, deep})
        WriteBytes(HostPath(n), {1});
    // Two are removed: the file the child left and deep. Of the other names, notes.tmp has no id,
    // tmpabc_1 has letters in its place, save.tmp12 lacks the underscore and number, and own
    // carries the id of this running process.
    EXPECT_EQ(plat::RemoveStaleTempFiles(), 2);
    EXPECT_FALSE(std::filesystem::exists(HostPath(left)));
    EXPECT_FALSE(std::filesystem::exists(HostPath(deep)));
    for (const char* n : {"notes.tmp", "zarvor.inf.tmpabc_1", "save.tmp12", "zarvor.inf"})
        EXPECT_TRUE(std::filesystem::exists(HostPath(n))) << n;
    EXPECT_TRUE(std::filesystem::exists(HostPath(own)));
}

TEST_F(GamePaths, WritingAFileRemovesTheStaleTemporaryFilesOfThatFileOnly) {
    // The child does nothing; it only supplies the id of a process that has ended by the time
    // waitpid returns.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The dead writer's files of the settings and of another file, and this process's own.
    const std::string dead = "zarvor.inf.tmp" + std::to_string(child) + "_4";
    const std::string other = "joystick.inf.tmp" + std::to_string(child) + "_5";
    const std::string live = "zarvor.inf.tmp" + std::to_string(getpid()) + "_99";
    for (const std::string& n : {dead, other, live, std::string("zarvor.inf.tmpx_1")})
        WriteBytes(HostPath(n), {1});
    plat::File f;
    ASSERT_TRUE(f.Open("zarvor.inf", "wb"));
    EXPECT_EQ(f.Write("settings", 8), 8u);
    // Close puts the new bytes under the real name, so it must come before the checks, and its
    // result is the one that says whether the replacement worked.
    EXPECT_EQ(f.Close(), 0);
    EXPECT_FALSE(std::filesystem::exists(HostPath(dead)));
    // Each survivor misses one condition: other belongs to joystick.inf, live carries a running
    // process's id, and tmpx_1 has no numeric id.
    for (const std::string& n : {other, live, std::string("zarvor.inf.tmpx_1")})
        EXPECT_TRUE(std::filesystem::exists(HostPath(n))) << n;
    EXPECT_EQ(ReadBytes(HostPath("zarvor.inf")),
              (std::vector<uint8_t>{'s', 'e', 't', 't', 'i', 'n', 'g', 's'}));
}

TEST_F(GamePaths, FilesHeldInMemoryStandInForTheFolder) {
    WriteBytes(HostPath("island/island_e.bin"), {1, 2, 3});
    plat::SetMemoryFile("Island/Island04.RAW", {4, 5, 6, 7});
    // A held file with no bytes still counts as existing: below it opens, has size 0 and reads
    // nothing.
    plat::SetMemoryFile("empty.bin", {});
    std::vector<uint8_t> bytes;
    // Matched as game paths are, whatever slash and case; only held files exist, not the folder's.
    EXPECT_TRUE(plat::ReadWholeFile("island\\island04.raw", bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 5, 6, 7}));
    EXPECT_TRUE(plat::FileExists(".\\ISLAND\\island04.raw"));
    EXPECT_FALSE(plat::FileExists("island\\island_e.bin"));
    EXPECT_FALSE(plat::ReadWholeFile("island\\island_e.bin", bytes));
    plat::File f;
    ASSERT_TRUE(f.Open("empty.bin", "rb"));
    EXPECT_EQ(f.Size(), 0);
    uint8_t b;
    EXPECT_EQ(f.Read(&b, 1), 0u);
    f.Close();
    ASSERT_TRUE(f.Open("island\\island04.raw", "rb"));
    EXPECT_EQ(f.Size(), 4);
    // Offset 2 in {4, 5, 6, 7} is the third byte, so the read that follows gives 6.
    EXPECT_TRUE(f.Seek(2, SEEK_SET));
    EXPECT_EQ(f.Read(&b, 1), 1u);
    EXPECT_EQ(b, 6);
    f.Close();
    // Writing still goes to the folder.
    EXPECT_TRUE(plat::WriteWholeFile("zarvor.inf", "ab", 2));
    EXPECT_EQ(ReadBytes(HostPath("zarvor.inf")), (std::vector<uint8_t>{'a', 'b'}));
    // Dropping the held files brings the folder back into view, so island_e.bin, hidden above,
    // reads again.
    plat::ClearMemoryFiles();
    EXPECT_TRUE(plat::ReadWholeFile("island\\island_e.bin", bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(GamePaths, AFileHeldInMemoryReadsAsTheSameFileOnDisk) {
    // Every step on the held file gives what the same step gives on a disk file of the same
    // bytes: counts, bytes, positions, sizes and the end mark, through short reads, seeks past
    // either end and the size query that clears the end mark.
    enum Op { READ, SEEK, TELL, SIZE, EOFMARK };
    // The field a is the byte count for READ and the offset for SEEK, and origin matters for SEEK
    // alone; the other operations ignore both.
    struct Step {
        Op op;
        long a;
        int origin;
    };
    // With the eight bytes a to h, READ 3 gives abc and READ 7 only the five left, which sets the
    // end mark. Later, SEEK -3 from the end lands on 5 and READ 5 gives fgh. SEEK 4 from the end
    // lands on 12, where a read gives nothing. SEEK -9 from the end would land on -1, and origin 7
    // is not a valid one.
    const std::vector<Step> script = {
        {EOFMARK, 0, 0},      {READ, 3, 0},         {TELL, 0, 0},         {EOFMARK, 0, 0},
        {READ, 7, 0},         {EOFMARK, 0, 0},      {TELL, 0, 0},         {READ, 1, 0},
        {SIZE, 0, 0},         {EOFMARK, 0, 0},      {READ, 0, 0},         {SEEK, -1, SEEK_SET},
        {TELL, 0, 0},         {SEEK, 2, SEEK_SET},  {READ, 1, 0},         {SEEK, -2, SEEK_CUR},
        {READ, 2, 0},         {SEEK, -3, SEEK_END}, {READ, 5, 0},         {EOFMARK, 0, 0},
        {SEEK, 0, SEEK_CUR},  {EOFMARK, 0, 0},      {SEEK, 4, SEEK_END},  {TELL, 0, 0},
        {READ, 2, 0},         {EOFMARK, 0, 0},      {SEEK, -9, SEEK_END}, {SEEK, 1, 7},
        {SEEK, 10, SEEK_SET}, {READ, 1, 0},         {SEEK, 0, SEEK_SET},  {READ, 10, 0},
    };
    auto run = [&](const char* path) {
        std::vector<std::string> trace;
        plat::File f;
        if (!f.Open(path, "rb")) return std::vector<std::string>{"not opened"};
        for (const Step& s : script) {
            switch (s.op) {
            case READ: {
                // No READ in the script may ask for more than these 16 bytes; the largest asks for
                // 10.
                uint8_t buf[16] = {};
                const size_t got = f.Read(buf, static_cast<size_t>(s.a));
                trace.push_back("read " + std::to_string(got) + ":" + std::string(buf, buf + got));
                break;
            }
            case SEEK:
                trace.push_back("seek " + std::to_string(f.Seek(s.a, s.origin)));
                break;
            case TELL:
                trace.push_back("tell " + std::to_string(f.Tell()));
                break;
            case SIZE:
                trace.push_back("size " + std::to_string(f.Size()));
                break;
            case EOFMARK:
                trace.push_back("eof " + std::to_string(f.Eof()));
                break;
            }
        }
        trace.push_back("close " + std::to_string(f.Close()));
        return trace;
    };
    const std::vector<uint8_t> bytes = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    for (const std::vector<uint8_t>& content : {bytes, std::vector<uint8_t>{}}) {
        SCOPED_TRACE(content.size());
        WriteBytes(HostPath("island/island04.raw"), content);
        // The disk trace has to be taken before SetMemoryFile, because from then on the same path
        // leads to the held file.
        const std::vector<std::string> disk = run("island\\island04.raw");
        plat::SetMemoryFile("island\\island04.raw", content);
        EXPECT_EQ(run("island\\island04.raw"), disk);
        std::vector<uint8_t> whole;
        // The limit of 5 cuts the content without making the read fail: eight bytes give abcde,
        // and the empty file gives nothing and still succeeds.
        EXPECT_TRUE(plat::ReadWholeFile("island\\island04.raw", whole, 5));
        EXPECT_EQ(whole, std::vector<uint8_t>(content.begin(),
                                              content.begin() + std::min<size_t>(5, content.size())));
        // Without this, the second round would take its disk trace from the file still held in
        // memory.
        plat::ClearMemoryFiles();
    }
}

TEST_F(GamePaths, AFullDiskFailsEveryWriteAndKeepsTheOldFiles) {
    WriteBytes(HostPath("zarvor.inf"), {1});
    plat::InjectDiskFull(true);
    // The second attempt shows that the fault persists and that repeated failures leave nothing
    // behind. registry.dat had no old file, so it must not appear at all.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(plat::WriteWholeFile("zarvor.inf", "ab", 2));
        EXPECT_FALSE(plat::WriteWholeFile("registry.dat", "cd", 2));
    }
    plat::InjectDiskFull(false);
    EXPECT_EQ(testing_support::ListFiles(folder_.Path()), std::vector<std::string>{"zarvor.inf"});
    EXPECT_EQ(ReadBytes(HostPath("zarvor.inf")), std::vector<uint8_t>{1});
    EXPECT_TRUE(plat::WriteWholeFile("zarvor.inf", "ab", 2));
}

TEST_F(GamePaths, AFailedWriteSaysWhyAndACompletedOneSyncsItsFolder) {
    WriteBytes(HostPath("save/r02.sav"), {5});
    const struct {
        const char* what;
        const char* file;
        // Run just before the write of its own case, not when the table is built, so the faults do
        // not pile up.
        std::function<void()> fault;
        const char* why;
    } cases[] = {
        {"disk full", "save\\r02.sav", [] { plat::InjectDiskFull(true); }, "No space left on device"},
        {"filled part way", "save\\r02.sav", [] { plat::InjectWriteFailure(1); }, "No space left on device"},
        {"read-only folder", "save\\r02.sav", [] { plat::InjectOpenForWriteError(EROFS); },
         "Read-only file system"},
        {"missing folder", "nofolder\\x.bin", [] {}, "No such file or directory"},
        // Not even root may rename a file over a folder: the failure at the last step.
        {"folder in the file's place", "save\\r01.sav",
         [this] { std::filesystem::create_directories(HostPath("save/r01.sav")); }, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.fault();
        std::string why;
        EXPECT_FALSE(plat::WriteWholeFile(c.file, "abc", 3, &why));
        // All three faults are switched off whichever one the case set, so the next case meets
        // only its own.
        plat::InjectDiskFull(false);
        plat::InjectWriteFailure(-1);
        plat::InjectOpenForWriteError(0);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(ReadBytes(HostPath("save/r02.sav")), std::vector<uint8_t>{5});
        EXPECT_EQ(testing_support::ListFiles(folder_.Path()), std::vector<std::string>{"save/r02.sav"});
    }
    // The rename is made durable too: the folder that holds the new name is synced after it.
    plat::StartCallLog();
    EXPECT_TRUE(plat::WriteWholeFile("save\\r02.sav", "abc", 3));
    const std::vector<std::string> log = plat::CallLog();
    plat::StopCallLog();
    // The whole log is compared, so a missing sync or an extra open fails the test. The open shows
    // the game's spelling, the sync the host folder.
    EXPECT_EQ(log, (std::vector<std::string>{"OpenFile(save\\r02.sav wb)",
                                             "SyncFolder(" + HostPath("save") + ")"}));
}

TEST(ByteReader, ReadsBothByteOrdersAndReportsShortReads) {
    const uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0x80};
    plat::ByteReader r(data, sizeof data);
    // Bytes 01 02 read low byte first give 0x0201, and 03 04 read high byte first give 0x0304. FE
    // FF low byte first is 0xFFFE, which is -2 as a signed value. That leaves only 0x80.
    EXPECT_EQ(r.U16(), 0x0201);
    EXPECT_EQ(r.U16BE(), 0x0304);
    EXPECT_EQ(r.I16(), -2);
    EXPECT_FALSE(r.Short());
    // Four bytes asked, one left: the value takes the one byte and zeros, and the reader is short.
    EXPECT_EQ(r.U32(), 0x80u);
    EXPECT_TRUE(r.Short());
    EXPECT_TRUE(r.AtEnd());
    // A read at the end takes no bytes and gives 0, so a caller has to ask Short() to tell this
    // from a stored zero.
    EXPECT_EQ(r.I32BE(), 0);

    plat::ByteReader s(data, sizeof data);
    EXPECT_EQ(s.I32BE(), 0x01020304);
    // Position 8 lies past the seven bytes. The seek is refused and marks the reader short, though
    // no read has failed.
    EXPECT_FALSE(s.Seek(8));
    EXPECT_TRUE(s.Short());

    plat::ByteReader empty(nullptr, 0);
    // Filled with ones so that the zero checked below must have been written by Read, which clears
    // what it cannot fill.
    uint8_t out[4] = {1, 1, 1, 1};
    EXPECT_EQ(empty.Read(out, 4), 0u);
    EXPECT_EQ(out[0], 0);
    EXPECT_TRUE(empty.Short());
}

TEST(ByteReader, WriterRoundTrip) {
    plat::ByteWriter w;
    w.I32(-123456);
    w.U16BE(0xBEEF);
    w.F32(1.5f);
    w.I16BE(-2);
    // The bytes carry no types, so the reads must repeat the writes in the same order, width and
    // byte order. AtEnd with Short still false shows that both sides agree on the total length.
    plat::ByteReader r(w.Bytes());
    EXPECT_EQ(r.I32(), -123456);
    EXPECT_EQ(r.U16BE(), 0xBEEF);
    // Exact comparison is sound here, as 1.5 has an exact binary form.
    EXPECT_EQ(r.F32(), 1.5f);
    EXPECT_EQ(r.I16BE(), -2);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_FALSE(r.Short());
}
