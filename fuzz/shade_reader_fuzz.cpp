// Shade files: a table is taken exactly when it covers the whole model, and is written only
// into the model's own block of GouraudTables.
#include <cstdint>
#include <cstdlib>

#include "data/characters.h"
#include "data/data_state.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // The first bytes place a model of up to the whole vertex table.
    CharacterModel& m = CharacterModels[data[0] % MODEL_CAPACITY];
    const int vertices = (data[1] | data[2] << 8) % (MODELVERTEX_CAPACITY + 1);
    m.vertexCount = vertices;
    m.firstVertex = data[3] % (MODELVERTEX_CAPACITY - vertices + 1);
    const bool taken = LoadModelGouraudFromBytes(data + 4, size - 4, data[0] % MODEL_CAPACITY);
    if (taken != (size - 4 >= size_t(vertices) * 32 * 3)) std::abort();
    m = {};
    return 0;
}
