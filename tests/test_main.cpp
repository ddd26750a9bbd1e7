// The test program: every test starts from the game's reset state, whatever ran before it in the
// same process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/game_state.h"
#include "tests/support/state_hash.h"

namespace {

// A shuffled run says each pass's seed, also in brief output, so that a failing order can be run
// again with --gtest_random_seed. Passes are counted over the whole process.
class ShuffleSeedPrinter : public ::testing::EmptyTestEventListener {
    void OnTestIterationStart(const ::testing::UnitTest& unit, int) override {
        ++pass_;
        if (!GTEST_FLAG_GET(shuffle)) return;
        std::printf("Shuffled pass %d: --gtest_random_seed=%d\n", pass_, unit.random_seed());
        std::fflush(stdout);
    }
    int pass_ = 0;
};

// The full names of the tests the last run ran, as a filter that selects exactly them.
std::string TestsThatRan() {
    std::string names;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(t);
            if (!test.should_run()) continue;
            if (!names.empty()) names += ':';
            names += std::string(suite.name()) + "." + test.name();
        }
    }
    return names;
}

} // namespace

int main(int argc, char** argv) {
    // The globals as the process starts them, for the test that a reset puts every one back.
    testing_support::RecordStartState();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new ShuffleSeedPrinter);
    listeners.Append(new testing_support::GameStateReset);
    int result = RUN_ALL_TESTS();
    // ZARVOR_TEST_AGAIN=PATTERNS: the tests that ran run once more in the same process, in a new
    // order (the seed after the first pass's), leaving out those the patterns name (a filter's
    // form, ':' between patterns; empty: none). A test that leaves something behind for its own next
    // run, or for any test that ran before it, fails there.
    if (const char* again = std::getenv("ZARVOR_TEST_AGAIN")) {
        std::string ran = TestsThatRan();
        if (!ran.empty()) {
            GTEST_FLAG_SET(filter, ran + (*again ? std::string("-") + again : std::string()));
            GTEST_FLAG_SET(random_seed, ::testing::UnitTest::GetInstance()->random_seed());
            GTEST_FLAG_SET(repeat, 1);
            // The names already are this shard's tests.
            unsetenv("GTEST_TOTAL_SHARDS");
            unsetenv("GTEST_SHARD_INDEX");
            result |= RUN_ALL_TESTS();
        }
    }
    return result;
}
