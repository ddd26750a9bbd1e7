// In-process tests of the game's sound: a fresh headless platform with the sample data tree, the
// shell's state and the default settings, and the game window a sound device opens on. After each
// test the sound device is closed and the window destroyed, as the game closes them.
#pragma once
#include "tests/support/harness.h"

namespace testing_support {

class SoundTest : public HeadlessTest {
  protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace testing_support
