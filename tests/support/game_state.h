// The state every test starts from: each subsystem put back through its own reset function, the one
// the game itself uses, so a test sees nothing another test left behind in the same process.
#pragma once
#include <gtest/gtest.h>

namespace testing_support {

// Closes the devices a test left open the way the game closes them, frees the texture pages and
// palette tables, then puts every subsystem's state back to its start values (low-level tables,
// shell and settings, front end, race, data with the course tables on their own blocks, raster,
// scene, network); the program folder is an empty scratch folder of this process in the test output.
void ResetGameState();
// Removes this process's scratch folder.
void RemoveScratchFolder();

// Resets the game state before every test of the process; the test program installs it once.
class GameStateReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ResetGameState(); }
    void OnTestProgramEnd(const ::testing::UnitTest&) override { RemoveScratchFolder(); }
};

} // namespace testing_support
