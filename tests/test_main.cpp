// The test program: every test starts from the game's reset state, whatever ran before it in the
// same process.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/game_state.h"
#include "tests/support/state_hash.h"

namespace {

// A shuffled run says each pass's seed, also in brief output, so that a failing order can be run
// again with --gtest_random_seed.
class ShuffleSeedPrinter : public ::testing::EmptyTestEventListener {
    void OnTestIterationStart(const ::testing::UnitTest& unit, int iteration) override {
        if (!GTEST_FLAG_GET(shuffle)) return;
        std::printf("Shuffled pass %d: --gtest_random_seed=%d\n", iteration + 1, unit.random_seed());
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv) {
    // The globals as the process starts them, for the test that a reset puts every one back.
    testing_support::RecordStartState();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new ShuffleSeedPrinter);
    listeners.Append(new testing_support::GameStateReset);
    return RUN_ALL_TESTS();
}
