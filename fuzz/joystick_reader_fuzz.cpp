// The joystick maps file: any bytes leave every record's name terminated and its button count
// within the map.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frontend/input.h"
#include "fuzz/fuzz_target.h"
#include "shell/shell_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DefaultPadTypes();
    plat::ByteReader r(data, size);
    ReadPadTypes(r);
    for (const PadType& t : PadTypes) {
        if (std::memchr(t.name, 0, PADTYPE_NAME) == nullptr) std::abort();
        if (t.nbuttons > PADTYPE_BUTTONS) std::abort();
        plat::JoystickState s;
        for (uint8_t& b : s.rgbButtons) b = 0x80;
        JoystickPadWord(s, t);
    }
    return 0;
}
