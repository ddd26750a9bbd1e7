// Identifiers of input and sound devices and of device interfaces: the platform's one Guid
// (display.h), built here from its usual four fields.
#pragma once
#include <cstdint>

#include "platform/devices/display.h"

namespace plat {

// data1, data2 and data3 are stored little-endian, data4 as it stands.
inline Guid MakeGuid(uint32_t data1, uint16_t data2, uint16_t data3, const uint8_t (&data4)[8]) {
    Guid g;
    for (int i = 0; i < 4; ++i) g.bytes[i] = static_cast<uint8_t>(data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) g.bytes[4 + i] = static_cast<uint8_t>(data2 >> (8 * i));
    for (int i = 0; i < 2; ++i) g.bytes[6 + i] = static_cast<uint8_t>(data3 >> (8 * i));
    for (int i = 0; i < 8; ++i) g.bytes[8 + i] = data4[i];
    return g;
}

} // namespace plat
