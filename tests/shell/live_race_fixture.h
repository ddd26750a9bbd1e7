// A live one-player grand-prix race on the island past its countdown, no fade running, with the
// game window and the keyboard open on the headless backend. The race-end stand-in ends a race once
// FrameCounter reaches 15.
#pragma once
#include <initializer_list>

#include "tests/support/harness.h"

class LiveRaceTest : public testing_support::HeadlessTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Exactly these keys are down.
    void Keys(std::initializer_list<uint8_t> down);
};
