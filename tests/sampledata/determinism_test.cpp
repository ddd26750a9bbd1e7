// The generator writes the same bytes every run, and a filtered run writes exactly the files it
// asks for, each identical to its copy in the full tree. The demo maker likewise records the same
// demos every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "platform/fnv.h"
#include "tests/support/harness.h"
#include "tools/sampledata/generate.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

uint64_t HashFile(const std::string& hostPath) {
    std::vector<uint8_t> bytes = testing_support::ReadBytes(hostPath);
    return plat::FnvBytes(plat::FNV_OFFSET_BASIS, bytes.data(), bytes.size()) ^ bytes.size();
}

// Hash of every file under a folder, by relative path.
std::map<std::string, uint64_t> HashTree(const std::string& folder) {
    std::map<std::string, uint64_t> hashes;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            hashes[fs::relative(entry.path(), folder).string()] = HashFile(entry.path().string());
    return hashes;
}

std::map<std::string, uint64_t> Generate(const std::string& folder, std::vector<std::string> only = {}) {
    sampledata::SampleTree tree(folder);
    tree.SetFilter(std::move(only));
    sampledata::WriteSampleTree(tree);
    EXPECT_FALSE(tree.Failed()) << (tree.Errors().empty() ? "a write failed" : tree.Errors().front());
    return HashTree(folder);
}

TEST(SampleDataDeterminism, TwoRunsWriteIdenticalBytes) {
    TempFolder first, second;
    std::map<std::string, uint64_t> a = Generate(first.Path()), b = Generate(second.Path());
    ASSERT_GT(a.size(), 200u);
    EXPECT_EQ(a, b);
    // The build's own tree was written by the same generator.
    for (const auto& [path, hash] : a) {
        std::string built = testing_support::BuildDir() + "/" + path;
        ASSERT_TRUE(fs::exists(built)) << path << " is missing from the build tree";
        EXPECT_EQ(HashFile(built), hash) << path;
    }
}

TEST(SampleDataDeterminism, AFilteredRunWritesOnlyItsFilesWithTheSameBytes) {
    TempFolder part;
    // Prefixes match whole game paths case-insensitively, with either slash.
    std::map<std::string, uint64_t> some =
        Generate(part.Path(), {"GENERAL\\icon01", "sound/sfx/ring", "ruin\\snow"});
    // The full tree is the build's own, which the same generator wrote (as the test above checks):
    // its files under those prefixes, in the top folders its manifest names.
    std::map<std::string, uint64_t> expected;
    const std::string built = testing_support::BuildDir();
    const std::vector<uint8_t> manifest = testing_support::ReadBytes(built + "/sampledata.manifest");
    std::istringstream folders(std::string(manifest.begin(), manifest.end()));
    for (std::string folder; std::getline(folders, folder);) {
        if (folder.empty()) continue;
        for (const auto& entry : fs::recursive_directory_iterator(built + "/" + folder)) {
            if (!entry.is_regular_file()) continue;
            const std::string path = fs::relative(entry.path(), built).string();
            std::string lower = path;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower.rfind("general/icon01", 0) == 0 || lower.rfind("sound/sfx/ring", 0) == 0 ||
                lower.rfind("ruin/snow", 0) == 0)
                expected[path] = HashFile(entry.path().string());
        }
    }
    ASSERT_EQ(expected.size(), 1u + 1 + 5);
    EXPECT_EQ(some, expected);
}

// The demo maker on a program folder made of links to the built tree: the demo files it writes,
// by name.
std::map<std::string, uint64_t> RecordDemos(const TempFolder& folder) {
    testing_support::LinkProgramInto(folder.Path());
    const std::string command =
        testing_support::ChildShellCommand(testing_support::BuildDir() + "/tools/zarvor_demo_maker") +
        " --out '" + folder.Path() + "' > '" + folder.Path() + "/demos.out' 2>&1";
    if (std::system(command.c_str()) != 0) {
        const std::vector<uint8_t> out = testing_support::ReadBytes(folder / "demos.out");
        ADD_FAILURE() << "the demo maker failed:\n" << std::string(out.begin(), out.end());
    }
    std::map<std::string, uint64_t> hashes;
    for (const auto& entry : fs::directory_iterator(folder / "bin/demos")) {
        EXPECT_FALSE(entry.is_symlink()) << entry.path() << " was not written";
        hashes[entry.path().filename().string()] = HashFile(entry.path().string());
    }
    return hashes;
}

// The build recorded the tree's demos once; a second run must write the same files.
TEST(SampleDataDeterminism, TheDemoMakerRecordsTheSameDemosEveryRun) {
    TempFolder again;
    const std::map<std::string, uint64_t> recorded = RecordDemos(again);
    EXPECT_EQ(recorded.size(), 9u);
    for (const auto& [name, hash] : recorded)
        EXPECT_EQ(HashFile(testing_support::BuildDir() + "/bin/demos/" + name), hash) << name;
}

} // namespace
