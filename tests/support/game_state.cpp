#include "tests/support/game_state.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/core_state.h"
#include "data/data_state.h"
#include "frontend/frontend_state.h"
#include "net/net_state.h"
#include "platform/files.h"
#include "race/race_state.h"
#include "race/race_setup.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"
#include "scene/scene_state.h"
#include "race/cdaudio.h"
#include "core/input_devices.h"
#include "shell/shell_state.h"
#include "race/sound.h"
#include "tests/support/golden.h"

namespace testing_support {

void ResetGameState() {
    // What the previous test left open (the CD device, the sound device and its effects, the input
    // devices) is closed as the game closes it, while the backend it was opened on is still there.
    if (MciDeviceId) CloseCDDevice();
    CloseDirectSound();
    CloseDirectInput();
    FreeSoftTPages();
    FreePaletteTables();
    ResetCoreState();
    ResetShellState();
    ResetFrontEndState();
    ResetRaceProgramState();
    ResetRaceState();
    ResetDataState();
    ResetRasterState();
    ResetSceneState();
    ResetNetState();
    // Game files a test writes without a folder of its own (settings, saves, ghosts, demos) land in
    // an empty folder of the test output, never in the program's data tree beside the build.
    // One folder per test process, since ctest runs several at once.
    const std::filesystem::path scratch = TestOutputDir() + "/program-" + std::to_string(::getpid());
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    plat::SetProgramFolder(scratch.string());
}

void RemoveScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(TestOutputDir() + "/program-" + std::to_string(::getpid()), ignored);
}

} // namespace testing_support
