// The key-binding file: any bytes leave every key set one the key page could have made, every key
// bindable and none twice.
#include <cstdint>
#include <cstdlib>

#include "data/keys.h"
#include "frontend/input.h"
#include "fuzz/fuzz_target.h"
#include "platform/os/window.h"
#include "shell/shell_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Refused inputs are what the run is made of: the game's line for each stays out of the output.
    plat::SilenceProblemReports(true);
    DefaultKeys();
    plat::ByteReader r(data, size);
    ReadKeyMaps(r);
    for (const auto& set : KeyMaps)
        for (int e = 0; e < KEYMAP_KEYS; ++e)
            if (!KeyFreeFor(set, e, set[e])) std::abort();
    return 0;
}
