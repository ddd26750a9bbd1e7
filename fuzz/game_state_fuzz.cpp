// The settings file as start-up reads it, through the file layer: whatever its length and bytes,
// every setting lands in a range the game can use.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/settings.h"
#include "core/settings_state.h"
#include "fuzz/fuzz_target.h"
#include "platform/os/files.h"
#include "platform/os/window.h"
#include "shell/shell_state.h"

namespace {

// The program folder of this process alone, made once and removed at exit: concurrent runs share
// nothing, and nothing of a run is left on the disk.
std::string ProcessFolder() {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "zarvor-game-state-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    static std::string made;
    made = pattern;
    std::atexit([] {
        std::error_code rm;
        std::filesystem::remove_all(made, rm);
    });
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Most inputs are short settings files: the game's line for each stays out of the output.
    plat::SilenceProblemReports(true);
    static const std::string folder = ProcessFolder();
    plat::SetProgramFolder(folder);
    // The input is the settings file, held in memory: read as the disk's bytes would be, with no
    // write to the disk per run.
    plat::SetMemoryFileView("zarvor.inf", data, size);
    DefaultGameSettings();
    const int loaded = LoadGameState();
    plat::ClearMemoryFiles();
    if (loaded != 1) std::abort();
    const GameSettingsBlock& s = GameSettings;
    if (s.ViewSize < 0 || s.ViewSize > 4 || s.DrawDistance < 0 || s.DrawDistance > 4 || s.SfxVolume < 0 ||
        s.SfxVolume > 8 || (s.SoftBpp != 8 && s.SoftBpp != 16))
        std::abort();
    return 0;
}
