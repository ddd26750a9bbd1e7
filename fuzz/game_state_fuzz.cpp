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
#include "platform/files.h"
#include "shell/shell_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        std::error_code ec;
        const auto dir = std::filesystem::temp_directory_path(ec) / "zarvor-game-state-fuzz";
        std::filesystem::create_directories(dir, ec);
        return dir.string();
    }();
    plat::SetProgramFolder(folder);
    if (!plat::WriteWholeFile("zarvor.inf", data, size)) return 0;
    DefaultGameSettings();
    if (LoadGameState() != 1) std::abort();
    const GameSettingsBlock& s = GameSettings;
    if (s.ViewSize < 0 || s.ViewSize > 4 || s.DrawDistance < 0 || s.DrawDistance > 4 || s.SfxVolume < 0 ||
        s.SfxVolume > 8 || (s.SoftBpp != 8 && s.SoftBpp != 16))
        std::abort();
    return 0;
}
