// The built program run headless: it walks the stages of the game flow, and only the orderly exit
// writes the settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/os/files.h"
#include "platform/os/registry.h"
#include "tests/support/harness.h"

using testing_support::RunProgram;
using testing_support::TempFolder;

namespace {

// Both branches of AutoRunIn use this one path, so a value it plants and a value it reads back
// meet on the same key.
constexpr const char* kPolicyKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The autorun policy value in a run folder's registry (-1 when none); value >= 0 writes it first.
long AutoRunIn(const std::string& folder, long value = -1) {
    // The registry calls below act on the folder named here, so this must come before a key is
    // created or opened.
    plat::SetProgramFolder(folder);
    plat::RegKey key;
    long result = -1;
    if (value >= 0) {
        plat::RegCreateKey(plat::HKEY_CURRENT_USER, kPolicyKey, &key);
        // Only the low byte of value is kept and the other three are zero: 0x91 is stored as 91 00
        // 00 00, and anything above 0xFF would be cut.
        const uint8_t v[4] = {uint8_t(value), 0, 0, 0};
        plat::RegSetValueEx(key, "NoDriveTypeAutoRun", plat::REG_BINARY, v, 4);
        // The reader is another process started later, so the value is flushed before the key is
        // closed.
        plat::RegFlushKey(key);
        plat::RegCloseKey(key);
    } else if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, kPolicyKey, 0, plat::KEY_ALL_ACCESS, &key) == 0) {
        uint8_t v[4] = {};
        uint32_t size = 4;
        // Only the first byte is returned, which is why callers compare with 0x91 or 0xFF. A key
        // that opens but lacks the value leaves result at -1.
        if (plat::RegQueryValueEx(key, "NoDriveTypeAutoRun", nullptr, v, &size) == 0) result = v[0];
        plat::RegCloseKey(key);
    }
    // Puts the test process back on its working directory, so that later registry calls do not
    // land in a temporary folder.
    plat::SetProgramFolder(".");
    return result;
}

} // namespace

TEST(GameFlowRun, WalksTheStagesAndAFrameLimitSavesNothing) {
    TempFolder folder, out;
    testing_support::LinkProgramInto(folder.Path());
    // The planted 0x91 differs from the 0xFF expected at the end, so the last check can tell a
    // changed policy from an untouched one.
    AutoRunIn(folder.Path(), 0x91);
    {
        // Accept and back held together skip both logos and ask the title for its demo.
        std::ofstream script(folder / "input.txt");
        // Each line is a frame, a key and its new state, so both keys are held from frame 1 to
        // 140. The enclosing block closes the stream, which puts the script on disk before the
        // program starts.
        script << "1 SPACE down\n1 A down\n140 SPACE up\n140 A up\n";
    }
    auto result = RunProgram(folder.Path(), {{"ZARVOR_PLATFORM", "headless"},
                                             {"ZARVOR_MAX_FRAMES", "320"},
                                             {"ZARVOR_INPUT", folder / "input.txt"},
                                             {"ZARVOR_CALL_LOG", out / "calls.txt"}});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::vector<std::string> calls = ReadLines(out / "calls.txt");
    std::vector<std::string> screens;
    for (const std::string& c : calls)
        if (c.ends_with("Screen") || c == "LoadNextDemo") screens.push_back(c);
    // Logos, the title, then its attract demo loads and plays until the frame limit.
    ASSERT_GE(screens.size(), 4u);
    // The size check above keeps begin() + 4 inside the vector; whatever screens follow the first
    // four are left open.
    EXPECT_EQ(
        std::vector<std::string>(screens.begin(), screens.begin() + 4),
        (std::vector<std::string>{"KobuLogoScreen", "QuenwickLogoScreen", "TitleScreen", "LoadNextDemo"}));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "CheckRaceEnd"), calls.end());
    // At least four entries passed the filter, so calls is not empty and back() is valid.
    EXPECT_EQ(calls.back(), "ExitProcess(0)");
    EXPECT_FALSE(std::filesystem::exists(folder / "zarvor.inf"));
    EXPECT_EQ(AutoRunIn(folder.Path()), 0xFF); // a frame limit restores nothing either
}

TEST(GameFlowRun, StartOnTheTitleOpensTheModeMenu) {
    TempFolder folder, out;
    testing_support::LinkProgramInto(folder.Path());
    {
        // The logos pass by themselves; Enter on the title is start.
        std::ofstream script(folder / "input.txt");
        // Enter goes down at 420 and up at 424, which leaves 96 frames for the menu before the
        // limit of 520.
        script << "420 RETURN down\n424 RETURN up\n";
    }
    auto result = RunProgram(folder.Path(), {{"ZARVOR_PLATFORM", "headless"},
                                             {"ZARVOR_MAX_FRAMES", "520"},
                                             {"ZARVOR_INPUT", folder / "input.txt"},
                                             {"ZARVOR_FRAMES", out / "frames"},
                                             {"ZARVOR_CALL_LOG", out / "calls.txt"}});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::vector<std::string> screens;
    for (const std::string& c : ReadLines(out / "calls.txt"))
        if (c.ends_with("Screen") || c == "LoadNextDemo") screens.push_back(c);
    // The whole list is compared, so a demo starting on the title or a screen after the menu fails
    // the test.
    EXPECT_EQ(screens, (std::vector<std::string>{"KobuLogoScreen", "QuenwickLogoScreen", "TitleScreen",
                                                 "ModeSelectScreen"}));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(out / "frames") / "frame-000520.png"));
}

TEST(GameFlowRun, ClosingTheWindowWritesTheSettingsAndRestoresAutorun) {
    TempFolder folder;
    testing_support::LinkProgramInto(folder.Path());
    AutoRunIn(folder.Path(), 0x91);
    {
        std::ofstream script(folder / "input.txt");
        // No frame limit is set for either run, so this close at frame 40 is what has to end them.
        script << "# the player closes the window on the first logo\n40 close\n";
    }
    auto result =
        RunProgram(folder.Path(), {{"ZARVOR_PLATFORM", "headless"}, {"ZARVOR_INPUT", folder / "input.txt"}});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::vector<uint8_t> settings = testing_support::ReadBytes(folder / "zarvor.inf");
    // An assertion rather than an expectation, because byte 15 * 4 = 60 is indexed below.
    ASSERT_EQ(settings.size(), 160u);
    // A first start on this (fast) machine chose the farthest draw distance.
    EXPECT_EQ(settings[15 * 4], 4);
    EXPECT_EQ(AutoRunIn(folder.Path()), 0x91);

    // The next start finds the file and keeps its choices.
    settings[15 * 4] = 1;
    // The 1 differs from the 4 a first start picks, so a program that chose afresh would write 4
    // back and fail the comparison.
    testing_support::WriteBytes(folder / "zarvor.inf", settings);
    result =
        RunProgram(folder.Path(), {{"ZARVOR_PLATFORM", "headless"}, {"ZARVOR_INPUT", folder / "input.txt"}});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(testing_support::ReadBytes(folder / "zarvor.inf"), settings);
}

TEST(GameFlowRun, AltF4EndsThroughTheOrderlyExit) {
    TempFolder folder;
    testing_support::LinkProgramInto(folder.Path());
    {
        std::ofstream script(folder / "input.txt");
        // Alt goes down one frame before F4, so it is already held when F4 arrives.
        script << "# Alt+F4 on the first logo\n40 LMENU down\n41 F4 down\n";
    }
    auto result = RunProgram(folder.Path(), {{"ZARVOR_PLATFORM", "headless"},
                                             {"ZARVOR_INPUT", folder / "input.txt"},
                                             {"ZARVOR_CALL_LOG", folder / "calls.txt"}});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(testing_support::ReadBytes(folder / "zarvor.inf").size(), 160u);
    // The orderly exit leaves a second file besides the settings, with a fixed size of its own.
    EXPECT_EQ(testing_support::ReadBytes(folder / "joystick.inf").size(), 1128u);
    std::ifstream log(folder / "calls.txt");
    std::string line;
    bool quit = false;
    while (std::getline(log, line)) quit = quit || line == "QuitZarvoR";
    EXPECT_TRUE(quit);
}
