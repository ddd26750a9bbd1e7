// Sixteen-byte identifiers of devices, device kinds and object interfaces, compared by value.
#pragma once
#include <cstdint>
#include <cstring>

namespace plat {

struct DeviceGuid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    friend bool operator==(const DeviceGuid& a, const DeviceGuid& b) {
        return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
               std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
    }
};
static_assert(sizeof(DeviceGuid) == 16);

} // namespace plat
