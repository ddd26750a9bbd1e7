// The built program run headless into its attract demo with data files that are not files: a pipe
// or a folder in place of a sound, a course and a picture. Each is refused at once like a missing
// file, the run reaches the race in its usual time and writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tests/support/harness.h"

namespace fs = std::filesystem;
using testing_support::RunProgram;
using testing_support::TempFolder;

namespace {

// Makes every linked folder on the way to rel a folder of the run's own (its entries linked), so
// that rel can be replaced without touching the sample tree; then removes rel.
fs::path OwnPath(const std::string& folder, const std::string& rel) {
    fs::path cur = folder;
    const fs::path relPath = rel;
    for (auto it = relPath.begin(); it != relPath.end(); ++it) {
        cur /= *it;
        if (std::next(it) == relPath.end()) break;
        if (!fs::is_symlink(cur)) continue;
        const fs::path target = fs::read_symlink(cur);
        fs::remove(cur);
        fs::create_directory(cur);
        for (const auto& e : fs::directory_iterator(target))
            fs::create_symlink(e.path(), cur / e.path().filename());
    }
    fs::remove(cur);
    return cur;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(StartUpBadInput, PipesAndFoldersInPlaceOfDataFilesAreRefusedAtOnce) {
    const char* const replaced[] = {"sound/sfx/jump.wav", "island/island_e.bin", "bin/titles/titles.raw"};
    for (bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "pipes" : "folders");
        TempFolder folder, out;
        testing_support::LinkProgramInto(folder.Path());
        for (const char* rel : replaced) {
            const fs::path p = OwnPath(folder.Path(), rel);
            if (pipe)
                ASSERT_EQ(mkfifo(p.c_str(), 0600), 0) << p;
            else
                ASSERT_TRUE(fs::create_directory(p)) << p;
        }
        {
            // Accept and back held together skip both logos and ask the title for its demo.
            std::ofstream script(folder / "input.txt");
            script << "1 SPACE down\n1 A down\n140 SPACE up\n140 A up\n";
        }
        const std::vector<std::string> before = testing_support::ListFiles(folder.Path());
        // A pipe once held the open until a writer came: the time-out is the failure (generous, for
        // sanitizer builds on a loaded machine; a run takes about a second).
        auto result = RunProgram(folder.Path(),
                                 {{"ZARVOR_PLATFORM", "headless"},
                                  {"ZARVOR_MAX_FRAMES", "320"},
                                  {"ZARVOR_INPUT", folder / "input.txt"},
                                  {"ZARVOR_CALL_LOG", out / "calls.txt"}},
                                 120);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const std::vector<std::string> calls = ReadLines(out / "calls.txt");
        for (const char* game :
             {"sound\\sfx\\jump.wav rb", "island\\island_e.bin rb", "bin\\titles\\titles.raw rb"})
            EXPECT_TRUE(Has(calls, std::string("OpenFile(") + game + ")")) << game;
        // The course refused is an empty course, as a missing one is, and the demo still races.
        EXPECT_TRUE(Has(calls, "LoadTrack3(island\\island_e.bin)->TRACKRINGCOUNT=0"));
        EXPECT_TRUE(Has(calls, "CheckRaceEnd"));
        EXPECT_EQ(calls.back(), "ExitProcess(0)");
        EXPECT_EQ(testing_support::ListFiles(folder.Path()), before);
    }
}
