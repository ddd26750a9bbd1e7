// The state every test starts from: each subsystem put back through its own reset function, the one
// the game itself uses, so a test sees nothing another test left behind in the same process.
#pragma once
#include <gtest/gtest.h>

namespace testing_support {

// The game's own ResetGameState; the program folder is an empty scratch folder of this process in
// the test output.
void ResetGameStateForTest();
// Removes this process's scratch folder.
void RemoveScratchFolder();

// Resets the game state before every test of the process; the test program installs it once.
class GameStateReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ResetGameStateForTest(); }
    void OnTestProgramEnd(const ::testing::UnitTest&) override { RemoveScratchFolder(); }
};

} // namespace testing_support
