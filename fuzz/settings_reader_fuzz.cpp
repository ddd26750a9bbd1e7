// The settings file: any bytes at all must load into ranges the game can use.
#include <cstdint>
#include <cstdlib>

#include "core/settings.h"
#include "core/settings_state.h"
#include "fuzz/fuzz_target.h"
#include "shell/shell_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DefaultGameSettings();
    ReadGameSettings(data, size);
    const GameSettingsBlock& s = GameSettings;
    if (s.ViewSize < 0 || s.ViewSize > 4 || s.DrawDistance < 0 || s.DrawDistance > 4 || s.SfxVolume < 0 ||
        s.SfxVolume > 8 || (s.SoftBpp != 8 && s.SoftBpp != 16))
        std::abort();
    bool ended = false;
    for (int32_t g : s.PlayerNameGlyphs)
        if (g == -1) ended = true;
    if (!ended) std::abort();
    return 0;
}
