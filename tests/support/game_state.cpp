#include "tests/support/game_state.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/os/files.h"
#include "shell/shell_state.h"
#include "tests/support/golden.h"

namespace testing_support {

void ResetGameStateForTest() {
    ::ResetGameState();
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
