// The state every test starts from: each subsystem put back through its own reset function, the one
// the game itself uses, so a test sees nothing another test left behind in the same process.
#pragma once
#include <gtest/gtest.h>

namespace testing_support {

// Closes the devices a test left open the way the game closes them, then puts back the shell's start
// values, the front end's program-start values, the race state every race set-up starts from, and
// the course tables on their own blocks (taken back from wherever a test left them); the program
// folder is an empty scratch folder of the test output.
void ResetGameState();

// Resets the game state before every test of the process; the test program installs it once.
class GameStateReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ResetGameState(); }
};

} // namespace testing_support
