// Route files of any length for any course: short ones and ones whose routes leave the node
// table are refused; a loaded file's routes all lie in the node table.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/data_state.h"
#include "data/terrain.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Course = 1 + static_cast<int>(size % 5);
    const int result = LoadAIFromBytes(data, size);
    if (result != 0) return 0;
    if (size < RouteFileLength(Course)) std::abort();
    for (int r = 0; r < AIROUTETABLE_WORDS / 2; ++r) {
        int32_t entry[2];
        std::memcpy(entry, AIData + AIROUTETABLE_OFFSET + 8 * r, 8);
        if (entry[0] < 0 || (entry[0] > 0 && (entry[1] < 0 || entry[1] + entry[0] > 1024))) std::abort();
    }
    return 0;
}
