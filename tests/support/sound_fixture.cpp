/*
 * Sets up on top of the headless base and takes down in reverse, closing the sound device while
 * the window it opened on still exists.
 */
#include "tests/support/sound_fixture.h"

#include "core/app_state.h"
#include "core/settings.h"
#include "platform/os/window.h"
#include "race/sound.h"
#include "shell/shell_state.h"

namespace testing_support {

void SoundTest::SetUp() {
    HeadlessTest::SetUp();
    LinkProgramInto(folder_.Path());
    ResetShellState();
    DefaultGameSettings();
    GameWindow = plat::CreateGameWindow("BackBuffer", "BackBuffer");
}

void SoundTest::TearDown() {
    CloseDirectSound();
    plat::DestroyGameWindow(GameWindow);
    GameWindow = nullptr;
    HeadlessTest::TearDown();
}

} // namespace testing_support
