// Terrain files through the loader: nothing past TerrainData is written, bytes past a short file
// read as zero, and the collision pointers that follow stay inside the buffer.
#include <cstdint>
#include <cstdlib>

#include "data/data_state.h"
#include "data/terrain.h"
#include "fuzz/fuzz_target.h"
#include "race/physics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (LoadTerrainFromBytes(data, size) != 0) {
        if (size <= TERRAINDATA_SIZE) std::abort();
        return 0;
    }
    for (size_t i = size; i < TERRAINDATA_SIZE; ++i)
        if (TerrainData[i] != 0) std::abort();
    InitCollisionPointers();
    return 0;
}
