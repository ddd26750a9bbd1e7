// A live one-player grand-prix race on the island past its countdown, no fade running, with the
// game window, the software display device and the keyboard open on the headless backend. The race-end
// stand-in ends a race once FrameCounter reaches 15.
#pragma once
#include <initializer_list>

#include "tests/support/device_fixture.h"

class LiveRaceTest : public device_testing::DeviceTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Exactly these keys are down.
    void Keys(std::initializer_list<uint8_t> down);
};
