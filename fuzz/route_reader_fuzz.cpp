// Route files of any length for any course: short ones are refused, whole ones fill AIData.
#include <cstdint>
#include <cstdlib>

#include "data/data_state.h"
#include "data/terrain.h"
#include "race/race_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Course = 1 + static_cast<int>(size % 5);
    const int result = LoadAIFromBytes(data, size);
    if ((result == 0) != (size >= RouteFileLength(Course))) std::abort();
    return 0;
}
