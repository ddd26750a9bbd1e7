/*
 * Runs the built program in fresh folders and checks its edges: a headless run leaves its numbered
 * frames and no other new file, and a start with no platform chosen fails with advice.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/harness.h"

using testing_support::ListFiles;
using testing_support::RunProgram;
using testing_support::TempFolder;

TEST(HeadlessRun, MaxFramesWritesThePngsAndNothingElse) {
    TempFolder folder, frames;
    testing_support::LinkProgramInto(folder.Path());
    // Listed after linking, so the program's own files are in both lists and only new ones show.
    std::vector<std::string> before = ListFiles(folder.Path());
    // The frames folder need not exist yet: it is made.
    const std::string into = frames / "new/frames";
    auto result =
        RunProgram(folder.Path(),
                   {{"ZARVOR_PLATFORM", "headless"}, {"ZARVOR_MAX_FRAMES", "3"}, {"ZARVOR_FRAMES", into}});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Numbering starts at 1 and the limit is inclusive: 3 gives frames 1 to 3.
    EXPECT_EQ(ListFiles(into),
              (std::vector<std::string>{"frame-000001.png", "frame-000002.png", "frame-000003.png"}));
    EXPECT_EQ(ListFiles(folder.Path()), before);
}

TEST(HeadlessRun, WithoutADisplayItSaysHowToRunHeadless) {
    TempFolder folder;
    testing_support::LinkProgramInto(folder.Path());
    auto result = RunProgram(folder.Path(), {}, 30);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("needs a display"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("ZARVOR_PLATFORM=headless"), std::string::npos) << result.output;
}
