// What the README tells a player holds for the program as built: the keys of its table are the
// default key maps, and its example run shows the logos, the title and the first attract demo at
// the frames it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "data/data_state.h"
#include "frontend/input.h"
#include "platform/calllog.h"
#include "platform/os/headless/headless.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"
#include "tests/support/program_fixture.h"

namespace {

std::string ReadReadme() {
    std::ifstream in(testing_support::SourceDir() + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, by);) {
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        parts.push_back(part);
    }
    return parts;
}

// The README's keys table: each row's label begins with what the key-map entries of the row do, in
// key-map order; each set's cell names its keys in the same order, separated by commas.
TEST(Readme, TheKeysTableIsTheDefaultKeyMaps) {
    struct Row {
        const char* label;
        std::vector<int> entries; // key-map entries: start, left, right, up, down, jump, accelerate, ...
    } rows[] = {
        {"start, pause", {0}}, {"steer left, right", {1, 2}},      {"up, down", {3, 4}}, {"jump", {5}},
        {"accelerate", {6}},   {"sharp turn left, right", {7, 8}}, {"camera", {9}},
    };
    const std::map<std::string, int32_t> keyCodes = {
        {"Enter", 0x1C},    {"Tab", 0x0F},      {"Left", 0xCB},     {"Right", 0xCD},    {"Up", 0xC8},
        {"Down", 0xD0},     {"Space", 0x39},    {"A", 0x1E},        {"Z", 0x2C},        {"X", 0x2D},
        {"N", 0x31},        {"M", 0x32},        {"1", 0x02},        {"2", 0x03},        {"keypad 0", 0x52},
        {"keypad 1", 0x4F}, {"keypad 2", 0x50}, {"keypad 3", 0x51}, {"keypad 5", 0x4C}, {"keypad +", 0x4E},
    };
    DefaultKeys();
    const std::string readme = ReadReadme();
    std::vector<std::string> found;
    std::stringstream lines(readme);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("| ")) continue;
        std::vector<std::string> cells = Split(line.substr(1, line.size() - 2), '|');
        if (cells.size() != 3) continue;
        for (const Row& row : rows) {
            if (!cells[0].starts_with(row.label)) continue;
            SCOPED_TRACE(line);
            found.push_back(row.label);
            for (int set = 0; set < 2; ++set) {
                std::vector<std::string> keys = Split(cells[1 + set], ',');
                ASSERT_EQ(keys.size(), row.entries.size());
                for (size_t k = 0; k < keys.size(); ++k) {
                    auto code = keyCodes.find(keys[k]);
                    ASSERT_NE(code, keyCodes.end()) << "no scan code known for \"" << keys[k] << "\"";
                    EXPECT_EQ(code->second, KeyMaps[set][row.entries[k]])
                        << "set " << set + 1 << " key \"" << keys[k] << "\"";
                }
            }
        }
    }
    EXPECT_EQ(found.size(), std::size(rows)) << "the keys table lost a row";
}

// The headless backend, noting the first frame the title presents and the first frame of the first
// attract demo, and closing the window at that frame.
class FrameNotingBackend : public plat::headless::HeadlessBackend {
  public:
    void FramePresented(uint64_t count) override {
        HeadlessBackend::FramePresented(count);
        if (!titleFrame) {
            const std::vector<std::string> log = plat::CallLog();
            if (std::find(log.begin(), log.end(), "TitleScreen") != log.end()) titleFrame = count;
        }
        if (!demoFrame && PlaybackKind == PLAYBACK_DEMO && LevelLoaded) {
            demoFrame = count;
            RequestClose();
        }
        if (count > kFrameLimit) RequestClose();
    }
    uint64_t titleFrame = 0, demoFrame = 0;
    static constexpr uint64_t kFrameLimit = 4000;
};

class ReadmeExampleRun : public testing_support::ProgramTest {};

TEST_F(ReadmeExampleRun, ShowsTheLogosTheTitleAndTheFirstDemoAtTheFramesItNames) {
    const std::string readme = ReadReadme();
    std::smatch m;
    const std::regex sentence(
        R"(writes the logos \(frames 1 to (\d+)\), the title, and from frame (\d+) on)");
    const std::string flat = std::regex_replace(readme, std::regex("\\s+"), " ");
    ASSERT_TRUE(std::regex_search(flat, m, sentence)) << "the README's example run sentence changed";
    const uint64_t logosEnd = std::stoull(m[1]), demoStart = std::stoull(m[2]);

    auto backend = std::make_unique<FrameNotingBackend>();
    FrameNotingBackend* noted = backend.get();
    plat::InstallBackend(std::move(backend));
    testing_support::LinkProgramInto(folder_.Path());
    RunWinMain();
    EXPECT_EQ(noted->titleFrame, logosEnd + 1) << "the title's first frame";
    EXPECT_EQ(noted->demoFrame, demoStart) << "the first attract demo's first frame";
}

} // namespace
