// The key-binding file: any bytes leave every key code a keyboard scan code.
#include <cstdint>
#include <cstdlib>

#include "data/keys.h"
#include "frontend/input.h"
#include "fuzz/fuzz_target.h"
#include "shell/shell_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DefaultKeys();
    plat::ByteReader r(data, size);
    ReadKeyMaps(r);
    for (const auto& set : KeyMaps)
        for (int32_t code : set)
            if (code < 0 || code > 255) std::abort();
    return 0;
}
