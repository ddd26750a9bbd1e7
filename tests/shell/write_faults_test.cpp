// Files the game writes, on a disk that refuses them or over a file its user may not write: every
// failed write of a save slot, a ghost, a demo, the settings, the key map or the joystick map says
// once which file and why, and the file that was there stays as it was. A link in a file's place
// is written through to the file it names, or refused when it names no regular file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/app_state.h"
#include "core/input_devices.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "data/keys.h"
#include "data/progress.h"
#include "frontend/progress_slots.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "race/demo.h"
#include "race/race_state.h"
#include "shell/gameflow.h"
#include "shell/shell_state.h"
#include "tests/support/program_fixture.h"
#include "tests/support/saved_files.h"

using testing_support::FinishTimeAttack;
using testing_support::ListFiles;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {

// The faults a disk or folder gives a writer: a read-only file system, or a folder the user may not
// write, fails the open of the writer's temporary file.
enum class WriteFault { DiskFull, ReadOnlyFolder, UnwritableFolder };

struct FaultCase {
    const char* what;
    WriteFault fault;
    const char* reason;
};
const FaultCase kFaults[] = {
    {"full disk", WriteFault::DiskFull, "No space left on device"},
    {"read-only folder", WriteFault::ReadOnlyFolder, "Read-only file system"},
    {"unwritable folder", WriteFault::UnwritableFolder, "Permission denied"},
};

void Inject(WriteFault fault) {
    switch (fault) {
    case WriteFault::DiskFull:
        plat::InjectDiskFull(true);
        break;
    case WriteFault::ReadOnlyFolder:
        plat::InjectOpenForWriteError(EROFS);
        break;
    case WriteFault::UnwritableFolder:
        plat::InjectOpenForWriteError(EACCES);
        break;
    }
}

void ClearFaults() {
    plat::InjectDiskFull(false);
    plat::InjectOpenForWriteError(0);
}

// What the writes said; a file that was there to be read first says so on its own.
std::vector<std::string> Problems() {
    return testing_support::ReportedProblems("cannot write ");
}

class WriteFaults : public testing_support::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ResetShellState();
        DefaultGameSettings();
        ResetProgressRecord();
        FreeSaveSlots();
        for (auto& d : GhostPresent)
            for (auto& c : d)
                for (auto& k : c) k = 0;
    }
    void TearDown() override {
        ClearFaults();
        FreeSaveSlots();
        ResetProgressRecord();
        PadRecordCount = 0;
        ProgramTest::TearDown();
    }
};

// Each file the game writes, how it is written, and what a failed write of it says. write(false)
// expects the write to land, write(true) expects it refused.
struct Writer {
    const char* what;
    const char* file; // in the program folder
    const char* said; // the report up to the file's place
    const char* then; // the report after the reason
    std::function<void(bool refused)> write;
};

const std::vector<Writer>& Writers() {
    static const std::vector<Writer> writers = {
        {"save slot", "save/r02.sav", "cannot write save slot 2 to ", "; the slot keeps its last save",
         [](bool refused) {
             ReadSaveSlots();
             ProgressRecord.RaceCount = 77;
             EXPECT_EQ(SaveSlot(1), refused ? 0 : 1);
             if (refused) {
                 EXPECT_EQ(SaveSlotBuffers[1], nullptr) << "the slot's copy stays what the file held";
             }
         }},
        {"ghost", "ghost/normal/island/Zarvo.gho", "cannot write the ghost to ",
         "; the race is not kept as the ghost",
         [](bool refused) {
             GhostPresent[SUB_RACE][0][0] = 1, GhostRaceTime[SUB_RACE][0][0] = 6000;
             GhostBestLap[SUB_RACE][0][0] = 1900;
             FinishTimeAttack();
             EXPECT_EQ(GhostResult, 2) << "the race still beat the ghost";
             EXPECT_EQ(GhostPresent[SUB_RACE][0][0], 1);
             // A refused write keeps the times of the file, a written one takes the race's.
             EXPECT_EQ(GhostRaceTime[SUB_RACE][0][0], refused ? 6000u : 5340u);
             EXPECT_EQ(GhostBestLap[SUB_RACE][0][0], refused ? 1900u : 1750u);
         }},
        {"demo", "bin/demos/island2.dem", "cannot write the demo to ", "; the old demo is kept",
         [](bool) {
             PLAYERCOUNT = 1, Course = COURSE_ISLAND, PadRecordCount = 4;
             SaveDemo();
         }},
        {"settings", "zarvor.inf", "cannot write the settings to ", "; changes will not be kept",
         [](bool refused) { EXPECT_EQ(SaveGameState(), refused ? 0 : 1); }},
        {"key map", "keys.bin", "cannot write the key map to ",
         "; the keys go back to the last saved ones at the next start", [](bool) { SaveKeys(); }},
        {"joystick map", "joystick.inf", "cannot write the joystick map to ",
         "; the joystick buttons go back to the last saved ones at the next start",
         [](bool) {
             DefaultPadTypes();
             SavePadTypes();
         }},
    };
    return writers;
}

std::string ReportOf(const Writer& w, const std::string& hostPath, const char* reason) {
    return "ReportProblem(" + std::string(w.said) + hostPath + " (" + reason + ")" + w.then + ")";
}

} // namespace

TEST_F(WriteFaults, EachFailedWriteSaysWhichFileAndWhyAndKeepsTheOldFile) {
    const std::vector<uint8_t> old = {'o', 'l', 'd', 0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (const Writer& w : Writers())
        for (const FaultCase& f : kFaults) {
            SCOPED_TRACE(std::string(w.what) + ", " + f.what);
            TearDown();
            SetUp();
            WriteBytes(HostPath(w.file), old);
            const std::vector<std::string> before = ListFiles(folder_.Path());
            plat::StartCallLog();
            Inject(f.fault);
            w.write(true);
            ClearFaults();
            EXPECT_EQ(ReadBytes(HostPath(w.file)), old);
            EXPECT_EQ(ListFiles(folder_.Path()), before) << "no temporary file is left";
            EXPECT_EQ(Problems(), std::vector<std::string>{ReportOf(w, HostPath(w.file), f.reason)});
        }
}

// A file the player protected in a folder the game may write: its own mode, not the folder's, says
// it is not to be replaced. The administrator is held to a file without write permission for anyone;
// an ordinary user also to a file of someone else that only its owner may write.
TEST_F(WriteFaults, AFileItsUserMayNotWriteIsKeptAsItWas) {
    const uid_t user = 65534; // an unprivileged user
    const bool administrator = geteuid() == 0;
    const std::vector<uint8_t> old = {'o', 'l', 'd', 0, 1, 2, 3, 4, 5, 6, 7, 8};
    struct ModeCase {
        const char* what;
        bool asUser;    // written by the ordinary user (the folders are theirs), else by the one running
        bool userOwned; // the file belongs to the one writing it, else to the administrator
        mode_t mode;
    } cases[] = {
        {"read-only file, the one running the tests", false, true, 0444},
        {"read-only file, ordinary user", true, true, 0444},
        {"the administrator's file, ordinary user", true, false, 0644},
    };
    if (!administrator)
        std::printf("only the read-only file is tried: becoming another user needs the administrator\n");
    for (const Writer& w : Writers())
        for (const ModeCase& c : cases) {
            if (!administrator && (c.asUser || !c.userOwned)) continue;
            SCOPED_TRACE(std::string(w.what) + ", " + c.what);
            TearDown();
            SetUp();
            WriteBytes(HostPath(w.file), old);
            if (c.asUser) {
                // The whole program folder is the user's, so only the file's own mode can refuse.
                ASSERT_EQ(chown(folder_.Path().c_str(), user, user), 0);
                for (const auto& e : std::filesystem::recursive_directory_iterator(folder_.Path()))
                    ASSERT_EQ(lchown(e.path().c_str(), user, user), 0);
            }
            if (!c.userOwned) {
                ASSERT_EQ(chown(HostPath(w.file).c_str(), 0, 0), 0);
            }
            ASSERT_EQ(chmod(HostPath(w.file).c_str(), c.mode), 0);
            struct stat was {};
            ASSERT_EQ(stat(HostPath(w.file).c_str(), &was), 0);
            const std::vector<std::string> before = ListFiles(folder_.Path());
            plat::StartCallLog();
            const auto writeAndCheck = [&] {
                w.write(true);
                EXPECT_EQ(Problems(),
                          std::vector<std::string>{ReportOf(w, HostPath(w.file), "Permission denied")});
            };
            if (!c.asUser) {
                writeAndCheck();
            } else {
                std::fflush(nullptr);
                const pid_t child = fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    // The child's failures are its exit code; the parent looks at the folder.
                    if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(2);
                    writeAndCheck();
                    std::fflush(nullptr);
                    _exit(testing::Test::HasFailure() ? 1 : 0);
                }
                int status = 0;
                ASSERT_EQ(waitpid(child, &status, 0), child);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's own checks failed";
            }
            struct stat is {};
            ASSERT_EQ(stat(HostPath(w.file).c_str(), &is), 0);
            EXPECT_EQ(is.st_ino, was.st_ino) << "the file was replaced";
            EXPECT_EQ(is.st_mode, was.st_mode);
            EXPECT_EQ(ReadBytes(HostPath(w.file)), old);
            EXPECT_EQ(ListFiles(folder_.Path()), before) << "no temporary file is left";
        }
}

TEST_F(WriteFaults, AGhostThatCannotBeWrittenIsNotMarkedPresent) {
    std::filesystem::create_directories(HostPath("ghost/normal/island"));
    plat::InjectDiskFull(true);
    FinishTimeAttack();
    ClearFaults();
    EXPECT_EQ(GhostPresent[SUB_RACE][0][0], 0);
    EXPECT_EQ(Problems().size(), 1u);
    // Once the disk has room, the next such race is the ghost.
    FinishTimeAttack();
    EXPECT_EQ(GhostPresent[SUB_RACE][0][0], 1);
    EXPECT_EQ(GhostRaceTime[SUB_RACE][0][0], 5340u);
    EXPECT_EQ(ReadBytes(HostPath("ghost/normal/island/Zarvo.gho")).size(), 12u + 2 * 10);
}

namespace {

// A folder of the player's own that links in the program folder point into: on another file system
// than the program folder where the machine has one (a rename cannot cross file systems, so only a
// temporary file made beside the file a link names can replace it).
class AsideFolder {
  public:
    explicit AsideFolder(const std::string& programFolder) {
        struct stat shm {
        }, program{};
        const bool apart = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) &&
                           stat(programFolder.c_str(), &program) == 0 && shm.st_dev != program.st_dev &&
                           access("/dev/shm", W_OK) == 0;
        std::string pattern = (apart ? std::string("/dev/shm") : programFolder) + "/aside-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~AsideFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    AsideFolder(const AsideFolder&) = delete;
    AsideFolder& operator=(const AsideFolder&) = delete;
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

} // namespace

// A player's file kept elsewhere and linked into the folder: the save lands in the file the link
// names, through a temporary file beside it, and the link stays a link.
TEST_F(WriteFaults, ASaveThroughALinkLandsInTheFileItNamesAndTheLinkStays) {
    namespace fs = std::filesystem;
    const std::vector<uint8_t> old = {'o', 'l', 'd', 0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.what);
        TearDown();
        SetUp();
        AsideFolder aside(folder_.Path());
        const std::string name = fs::path(w.file).filename().string();
        const std::string target = aside / name, link = HostPath(w.file);
        WriteBytes(target, old);
        fs::create_directories(fs::path(link).parent_path());
        fs::remove(link);
        // Written relative to the link's own folder, as a player's ln -s often is.
        const fs::path text = fs::relative(target, fs::path(link).parent_path());
        fs::create_symlink(text, link);
        const std::vector<std::string> before = ListFiles(folder_.Path());
        plat::StartCallLog();
        w.write(false);
        EXPECT_EQ(Problems(), std::vector<std::string>{});
        ASSERT_TRUE(fs::is_symlink(link)) << "the link was replaced";
        EXPECT_EQ(fs::read_symlink(link), text);
        const std::vector<uint8_t> now = ReadBytes(target);
        EXPECT_FALSE(now.empty());
        EXPECT_NE(now, old) << "the file the link names got the save";
        EXPECT_EQ(ListFiles(folder_.Path()), before) << "nothing new beside the link";
        EXPECT_EQ(ListFiles(aside.Path()), std::vector<std::string>{name}) << "no temporary file is left";
    }
}

// A link that names nothing, a pipe or a device holds no file of the player's to replace: the save
// is refused and said like any failed write, and the link stays as it was.
TEST_F(WriteFaults, ASaveThroughALinkToNothingOrToAPipeOrADeviceIsRefusedAndTheLinkStays) {
    namespace fs = std::filesystem;
    enum class Named { Nothing, Pipe, Device };
    const std::pair<const char*, Named> kinds[] = {{"a link to nothing", Named::Nothing},
                                                   {"a link to a pipe", Named::Pipe},
                                                   {"a link to a device", Named::Device}};
    for (const Writer& w : Writers())
        for (const auto& [what, named] : kinds) {
            SCOPED_TRACE(std::string(w.what) + ", " + what);
            TearDown();
            SetUp();
            AsideFolder aside(folder_.Path());
            ASSERT_EQ(mkfifo((aside / "pipe").c_str(), 0600), 0);
            const std::string target = named == Named::Nothing ? aside / "gone"
                                       : named == Named::Pipe  ? aside / "pipe"
                                                               : "/dev/null";
            const std::string reason = named == Named::Nothing
                                           ? "a link to " + target + ", which does not exist"
                                       : named == Named::Pipe ? "a named pipe, not a regular file"
                                                              : "a device, not a regular file";
            const std::string link = HostPath(w.file);
            fs::create_directories(fs::path(link).parent_path());
            fs::remove(link);
            fs::create_symlink(target, link);
            const std::vector<std::string> before = ListFiles(aside.Path());
            plat::StartCallLog();
            w.write(true);
            EXPECT_EQ(Problems(), std::vector<std::string>{ReportOf(w, link, reason.c_str())});
            ASSERT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(fs::read_symlink(link), target);
            EXPECT_EQ(ListFiles(aside.Path()), before) << "nothing was made beside the target";
            struct stat pipe {};
            EXPECT_EQ(stat((aside / "pipe").c_str(), &pipe), 0);
            EXPECT_TRUE(S_ISFIFO(pipe.st_mode));
        }
}
