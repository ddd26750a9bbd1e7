// An installed program folder is read-only: what the game writes goes to the player's data folder,
// which its reads look in first, with the shipped file as the fallback. A build tree keeps
// everything in its own folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/files.h"
#include "platform/run_config.h"
#include "tests/support/harness.h"

using testing_support::ListFiles;
using testing_support::ReadBytes;
using testing_support::ScopedRunConfig;
using testing_support::TempFolder;
using testing_support::WriteBytes;

namespace {

using Bytes = std::vector<uint8_t>;

// A shipped tree in the fixture's program folder (settings, keys, the save and ghost folders) and
// a data home of its own; the mark is written by the tests that run installed.
class InstallPaths : public testing_support::HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        WriteBytes(HostPath("zarvor.inf"), {1});
        WriteBytes(HostPath("keys.bin"), {2});
        WriteBytes(HostPath("Bin/Demos/island.dem"), {3});
        std::filesystem::create_directories(HostPath("save"));
        std::filesystem::create_directories(HostPath("ghost/normal/island"));
    }
    void Install() {
        WriteBytes(HostPath(plat::kInstalledMark), {});
        plat::SetProgramFolder(folder_.Path());
    }
    std::string Data(const std::string& rel) const { return home_ / ("zarvor/" + rel); }

    TempFolder home_;
    ScopedRunConfig config_{[this](plat::RunConfig& c) { c.dataHome = home_.Path(); }};
};

bool Write(const char* gamePath, const Bytes& bytes) {
    return plat::WriteWholeFile(gamePath, bytes.data(), bytes.size());
}

Bytes Read(const char* gamePath) {
    Bytes bytes;
    plat::ReadWholeFile(gamePath, bytes);
    return bytes;
}

} // namespace

TEST_F(InstallPaths, BuildTreeKeepsEverythingInTheProgramFolder) {
    EXPECT_FALSE(plat::ProgramInstalled());
    EXPECT_EQ(plat::DataFolder(), folder_.Path());
    EXPECT_EQ(plat::MapWritePath("zarvor.inf"), plat::MapGamePath("zarvor.inf"));
    ASSERT_TRUE(Write("zarvor.inf", {9}));
    ASSERT_TRUE(Write("save\\slot1.sav", {8}));
    EXPECT_EQ(ReadBytes(HostPath("zarvor.inf")), Bytes{9});
    EXPECT_EQ(ReadBytes(HostPath("save/slot1.sav")), Bytes{8});
    EXPECT_FALSE(std::filesystem::exists(home_ / "zarvor"));
}

TEST_F(InstallPaths, InstalledWritesGoToTheDataFolderMadeOnFirstUse) {
    Install();
    EXPECT_TRUE(plat::ProgramInstalled());
    EXPECT_EQ(plat::DataFolder(), home_ / "zarvor");
    EXPECT_FALSE(std::filesystem::exists(home_ / "zarvor"));
    const std::vector<std::string> shipped = ListFiles(folder_.Path());

    // Settings, a save slot, a ghost three folders down, a grab and a demo with the tree's own case:
    // each lands in the data folder, whose folders are made as the shipped tree has them.
    const struct {
        const char* gamePath;
        const char* dataRel;
    } writes[] = {
        {"zarvor.inf", "zarvor.inf"},
        {"save\\slot1.sav", "save/slot1.sav"},
        {"ghost\\normal\\island\\zarvo.gst", "ghost/normal/island/zarvo.gst"},
        {"grab1.raw", "grab1.raw"},
        {"bin\\demos\\island.dem", "bin/demos/island.dem"},
    };
    uint8_t mark = 10;
    for (const auto& w : writes) {
        SCOPED_TRACE(w.gamePath);
        EXPECT_EQ(plat::MapWritePath(w.gamePath), Data(w.dataRel));
        ASSERT_TRUE(Write(w.gamePath, {mark}));
        EXPECT_EQ(ReadBytes(Data(w.dataRel)), Bytes{mark});
        ++mark;
    }
    EXPECT_TRUE(plat::MakeFolder("save"));
    EXPECT_TRUE(std::filesystem::is_directory(Data("save")));

    // A folder that the shipped tree lacks is not made: the write fails as from a build tree.
    EXPECT_FALSE(Write("nofolder\\x.bin", {1}));
    EXPECT_FALSE(std::filesystem::exists(Data("nofolder")));
    // Nothing was written or removed in the program folder.
    EXPECT_EQ(ListFiles(folder_.Path()), shipped);
    EXPECT_EQ(ReadBytes(HostPath("zarvor.inf")), Bytes{1});
}

TEST_F(InstallPaths, InstalledReadsTheDataFolderFirstAndTheShippedFileAfter) {
    Install();
    WriteBytes(Data("Save/Slot1.SAV"), {5});
    WriteBytes(Data("keys.bin"), {6});

    EXPECT_EQ(Read("keys.bin"), Bytes{6});               // the player's own
    EXPECT_EQ(Read("zarvor.inf"), Bytes{1});             // shipped only
    EXPECT_EQ(Read("save\\slot1.sav"), Bytes{5});        // any case, in the data folder too
    EXPECT_EQ(Read("BIN\\DEMOS\\ISLAND.DEM"), Bytes{3}); // and in the shipped tree
    EXPECT_TRUE(plat::FileExists("save\\slot1.sav"));
    EXPECT_TRUE(plat::FileExists("bin\\demos\\island.dem"));
    EXPECT_FALSE(plat::FileExists("save\\slot2.sav"));

    // A write followed by a read sees the new file; the shipped one stays as it was.
    ASSERT_TRUE(Write("zarvor.inf", {7}));
    EXPECT_EQ(Read("zarvor.inf"), Bytes{7});
    EXPECT_EQ(ReadBytes(HostPath("zarvor.inf")), Bytes{1});

    WriteBytes(HostPath("save/shipped.sav"), {4});
    EXPECT_EQ(plat::ListFolder("save"), (std::vector<std::string>{"Slot1.SAV", "shipped.sav"}));
    EXPECT_TRUE(plat::RemoveFile("save\\slot1.sav"));
    EXPECT_FALSE(plat::RemoveFile("save\\shipped.sav")); // the shipped tree is never changed
    EXPECT_EQ(plat::ListFolder("save"), std::vector<std::string>{"shipped.sav"});
}

TEST_F(InstallPaths, InstalledWithoutAHomeWritesStayInTheProgramFolder) {
    ScopedRunConfig noHome([](plat::RunConfig& c) { c.dataHome.clear(); });
    Install();
    EXPECT_TRUE(plat::ProgramInstalled());
    EXPECT_EQ(plat::DataFolder(), folder_.Path());
    EXPECT_EQ(plat::MapWritePath("zarvor.inf"), HostPath("zarvor.inf"));
}

TEST_F(InstallPaths, InstalledMarkNamesTheDataTree) {
    // A program folder of its own beside the fixture's tree, whose mark names that tree.
    TempFolder programs;
    const std::filesystem::path program = programs / "lib/zarvor";
    const std::string relative = std::filesystem::relative(folder_.Path(), program).string();
    const struct {
        std::string mark;
        std::string tree;
    } cases[] = {
        {"data=" + relative + "\nThis folder is an installed copy.\n", folder_.Path()},
        {"An installed copy.\r\ndata=" + folder_.Path() + "  \r\n", folder_.Path()},
        {"An installed copy, its tree beside it.\n", program.string()},
        {"data=\n", program.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mark);
        WriteBytes((program / plat::kInstalledMark).string(), Bytes(c.mark.begin(), c.mark.end()));
        plat::SetProgramFolder(program.string());
        EXPECT_TRUE(plat::ProgramInstalled());
        EXPECT_EQ(std::filesystem::path(plat::ProgramFolder()),
                  std::filesystem::path(c.tree).lexically_normal());
        EXPECT_EQ(plat::DataFolder(), home_ / "zarvor");
        EXPECT_EQ(Read("keys.bin"), c.tree == folder_.Path() ? Bytes{2} : Bytes{});
    }
}

namespace {

// Sets (or with null unsets) one variable for the scope, and puts back what was there.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* was = std::getenv(name);
        had_ = was != nullptr;
        if (had_) old_ = was;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

} // namespace

TEST(InstallDataHome, FollowsTheDesktopBaseDirectoryRules) {
    const struct {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/tmp/data", "/home/p", "/tmp/data"},
        {nullptr, "/home/p", "/home/p/.local/share"},
        {"", "/home/p/", "/home/p/.local/share"},
        {"relative/data", "/home/p", "/home/p/.local/share"}, // only an absolute path counts
        {nullptr, "/", "/.local/share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "unset") + " " + c.home);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(plat::ReadRunConfig().dataHome, c.expected);
    }
    // Without HOME the user database's home folder stands in.
    ScopedEnv xdg("XDG_DATA_HOME", nullptr), home("HOME", nullptr);
    const std::string found = plat::ReadRunConfig().dataHome;
    EXPECT_TRUE(found.empty() || (found[0] == '/' && found.ends_with("/.local/share"))) << found;
}
