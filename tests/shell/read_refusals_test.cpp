// Files the game reads back (the settings, the key and joystick maps, the save slots, the ghosts,
// the demos and the registry store) that are there but cannot be read: each refused read says once
// which file and why, a file read only in part says how much it held, and a file that is simply
// not there says nothing. Nothing but a regular file is opened, and nothing waits on a pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/input_devices.h"
#include "core/pad_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "data/ghosts.h"
#include "data/keys.h"
#include "data/progress.h"
#include "frontend/frontend_state.h"
#include "frontend/input.h"
#include "frontend/progress_slots.h"
#include "platform/calllog.h"
#include "platform/os/registry.h"
#include "race/demo.h"
#include "race/race_ghost.h"
#include "race/race_state.h"
#include "race/racer_state.h"
#include "shell/gameflow.h"
#include "shell/shell_state.h"
#include "tests/support/program_fixture.h"
#include "tests/support/saved_files.h"

namespace fs = std::filesystem;
using testing_support::FinishTimeAttack;
using testing_support::ReadBytes;
using testing_support::ReportedProblems;
using testing_support::WriteBytes;

namespace {

constexpr const char* kGameKey = "Software\\ZarvoR";

// Every case starts from an empty program folder.
void EmptyFolder(const std::string& folder) {
    for (const auto& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
}

void ClearGhostTables() {
    for (auto& d : GhostPresent)
        for (auto& c : d)
            for (auto& k : c) k = 0;
    GhostLoaded = 0;
}

// Each file the game reads back: how the game itself writes a whole one, how it reads it, and what
// it says of a file refused whole, of an empty one and of one cut at shortAt bytes.
struct Reader {
    const char* what;
    const char* file; // in the program folder
    const char* refusedThen;
    const char* emptyThen;
    size_t shortAt;
    const char* shortReason;
    const char* shortThen;
    std::function<void()> make;
    std::function<bool()> read; // true when the reader took something from the file
};

const std::vector<Reader>& Readers() {
    static const std::vector<Reader> readers = {
        {"the settings", "zarvor.inf", "the settings take their defaults", "every setting keeps its default",
         100, "short file: 100 of 160 bytes", "the settings past its first 25 words keep their defaults",
         [] { ASSERT_EQ(SaveGameState(), 1); }, [] { return LoadGameState() == 1; }},
        {"the key map", "keys.bin", "the keys take their defaults", "every key keeps its default", 40,
         "short file: 40 of 80 bytes", "the keys past its first 10 keep their defaults",
         [] {
             // The two sets swapped, so that a set read from the file shows.
             std::swap(KeyMaps[0], KeyMaps[1]);
             SaveKeys();
             DefaultKeys();
         },
         [] {
             LoadKeys();
             return std::equal(std::begin(KeyMaps[0]), std::end(KeyMaps[0]), DEFAULT_KEYS[1]);
         }},
        {"the joystick map", "joystick.inf", "every joystick keeps its default buttons",
         "every joystick keeps its default buttons", 300, "short file: 300 of 1128 bytes",
         "the joysticks after joystick 1 keep their default buttons",
         [] {
             DefaultPadTypes();
             std::strcpy(PadTypes[0].name, "Wheel");
             SavePadTypes();
             DefaultPadTypes();
         },
         [] {
             LoadPadTypes();
             return std::strcmp(PadTypes[0].name, "Wheel") == 0;
         }},
        {"save slot 3", "save/r03.sav", "the slot shows as empty", "the slot shows as empty", 100,
         "short file: 100 of 2216 bytes", "the slot shows as empty", [] { ASSERT_EQ(SaveSlot(2), 1); },
         [] {
             FreeSaveSlots();
             ReadSaveSlots();
             return SaveSlotBuffers[2] != nullptr;
         }},
        // The ghost of a time-attack race of ten frames, read by the scan of every ghost's times
        // and by the race that runs against it.
        {"the ghost", "ghost/normal/island/Zarvo.gho", "its times are not counted",
         "its times are not counted", 20, "short file: 20 of 32 bytes", "its times are not counted",
         [] { FinishTimeAttack(); },
         [] {
             ClearGhostTables();
             ScanGhostTimes();
             return GhostPresent[SUB_RACE][0][0] == 1;
         }},
        {"the ghost", "ghost/normal/island/Zarvo.gho", "the race has no ghost", "the ghost has no frames", 20,
         "short file: 20 of 32 bytes", "the ghost has only the first 4 of its 10 frames",
         [] { FinishTimeAttack(); },
         [] {
             ClearGhostTables();
             SubMode = SUB_RACE, Course = COURSE_ISLAND, Players[0].type = 0;
             LoadGhost();
             return GhostLoaded == 1;
         }},
        {"the demo", "bin/demos/island2.dem", "it is not played", "it is not played", 38,
         "short file: 38 of 50 bytes", "it is not played",
         [] {
             PLAYERCOUNT = 1, RACERCOUNT = 1, VIEWCOUNT = 1, Course = COURSE_ISLAND;
             GameMode = MODE_GRANDPRIX, SubMode = SUB_RACE, Weather = 0, LightVariant = 0;
             for (int i = 0; i < PLAYERS; ++i) Players[i].type = 0;
             PadStreamLength = PADBUFFER_SIZE, PadRecordCount = 10;
             SaveDemo();
         },
         [] { return LoadDemo("bin\\demos\\island2.dem") == 1; }},
        // The store is read at start-up and again at the exit: a refused one is said once.
        {"the registry store", "registry.dat", "its keys are taken as missing",
         "its keys are taken as missing", 20, "short file: it ends inside its records",
         "the keys after the last whole one are missing",
         [] {
             plat::RegKey key;
             ASSERT_EQ(plat::RegCreateKey(plat::HKEY_CURRENT_USER, kGameKey, &key), plat::REG_OK);
             const uint8_t value[4] = {1, 2, 3, 4};
             plat::RegSetValueEx(key, "Value", plat::REG_BINARY, value, 4);
             ASSERT_EQ(plat::RegCloseKey(key), plat::REG_OK);
         },
         [] {
             bool opened = false;
             for (int run = 0; run < 2; ++run) {
                 plat::RegKey key;
                 opened = plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, kGameKey, 0, plat::KEY_ALL_ACCESS,
                                             &key) == plat::REG_OK;
                 if (opened) plat::RegCloseKey(key);
             }
             return opened;
         }},
    };
    return readers;
}

// What can stand in a file's place besides the file itself.
enum class Kind { Missing, Empty, Short, Folder, Pipe, LinkToDevice, DanglingLink, NoPermission };
struct KindCase {
    const char* what;
    Kind kind;
};
const KindCase kKinds[] = {
    {"missing", Kind::Missing},
    {"empty", Kind::Empty},
    {"short", Kind::Short},
    {"a folder", Kind::Folder},
    {"a named pipe", Kind::Pipe},
    {"a link to /dev/zero", Kind::LinkToDevice},
    {"a link to nothing", Kind::DanglingLink},
    {"mode 000", Kind::NoPermission},
};

class SavedFileReaders : public testing_support::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        Reset();
    }
    void TearDown() override {
        Reset();
        ProgramTest::TearDown();
    }
    static void Reset() {
        ResetShellState();
        DefaultGameSettings();
        DefaultKeys();
        DefaultPadTypes();
        ResetProgressRecord();
        FreeSaveSlots();
        ClearGhostTables();
        PadRecordCount = 0;
    }
};

} // namespace

TEST_F(SavedFileReaders, EachRefusedFileIsSaidOnceWithWhyAndAMissingOneIsNot) {
    const uid_t user = 65534; // an unprivileged user: the administrator reads a file of any mode
    const bool administrator = geteuid() == 0;
    for (const Reader& r : Readers())
        for (const KindCase& k : kKinds) {
            SCOPED_TRACE(std::string(r.what) + " (" + r.file + ", " + r.refusedThen + "), " + k.what);
            TearDown();
            SetUp();
            EmptyFolder(folder_.Path());
            const std::string path = HostPath(r.file);
            fs::create_directories(fs::path(path).parent_path());
            r.make();
            const std::vector<uint8_t> whole = ReadBytes(path);
            ASSERT_GT(whole.size(), r.shortAt);
            fs::remove(path);
            Reset();
            std::string reason, then = r.refusedThen;
            switch (k.kind) {
            case Kind::Missing:
                break;
            case Kind::Empty:
                WriteBytes(path, {});
                reason = "empty file", then = r.emptyThen;
                break;
            case Kind::Short:
                WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + long(r.shortAt)));
                reason = r.shortReason, then = r.shortThen;
                break;
            case Kind::Folder:
                fs::create_directory(path);
                reason = "Is a directory";
                break;
            case Kind::Pipe:
                ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
                reason = "a named pipe, not a regular file";
                break;
            case Kind::LinkToDevice:
                fs::create_symlink("/dev/zero", path);
                reason = "a device, not a regular file";
                break;
            case Kind::DanglingLink:
                fs::create_symlink(HostPath("gone/file"), path);
                reason = "a link to " + HostPath("gone/file") + ", which does not exist";
                break;
            case Kind::NoPermission:
                WriteBytes(path, whole);
                reason = "Permission denied";
                if (administrator) {
                    // The whole program folder is the user's, so only the file's own mode refuses.
                    ASSERT_EQ(chown(folder_.Path().c_str(), user, user), 0);
                    for (const auto& e : fs::recursive_directory_iterator(folder_.Path()))
                        ASSERT_EQ(lchown(e.path().c_str(), user, user), 0);
                }
                ASSERT_EQ(chmod(path.c_str(), 0), 0);
                break;
            }
            const bool partial = k.kind == Kind::Empty || k.kind == Kind::Short;
            const std::vector<std::string> said =
                k.kind == Kind::Missing
                    ? std::vector<std::string>{}
                    : std::vector<std::string>{"ReportProblem(cannot read " + std::string(r.what) + " from " +
                                               path + " (" + reason + "); " + then + ")"};
            plat::StartCallLog();
            const auto readAndCheck = [&] {
                const bool taken = r.read();
                if (!partial) {
                    EXPECT_FALSE(taken) << "taken as a missing file is";
                }
                EXPECT_EQ(ReportedProblems(), said);
            };
            if (k.kind != Kind::NoPermission || !administrator) {
                readAndCheck();
                continue;
            }
            std::fflush(nullptr);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The child's failures are its exit code.
                if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(2);
                readAndCheck();
                std::fflush(nullptr);
                _exit(testing::Test::HasFailure() ? 1 : 0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's own checks failed";
        }
}
