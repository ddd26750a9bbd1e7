// The test program: every test starts from the game's reset state, whatever ran before it in the
// same process.
#include <gtest/gtest.h>

#include "tests/support/game_state.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new testing_support::GameStateReset);
    return RUN_ALL_TESTS();
}
