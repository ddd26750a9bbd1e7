// A fixture whose test bodies run several cases, each from a fresh set-up.
#pragma once
#include <gtest/gtest.h>

namespace testing_support {

// Restart() undoes the fixture's set-up and sets it up again, through the most derived fixture's
// TearDown and SetUp. Calling SetUp again without the TearDown would let a fixture record the
// test's own values as the ones to put back, or allocate over what the first set-up holds.
class RestartableTest : public ::testing::Test {
  protected:
    void Restart() {
        TearDown();
        SetUp();
    }
};

} // namespace testing_support
