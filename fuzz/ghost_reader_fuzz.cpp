// Ghost files: any bytes give a sample count within the ghost buffer.
#include <cstdint>
#include <cstdlib>

#include "data/data_state.h"
#include "data/ghosts.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::ByteReader r(data, size);
    ReadGhostSamples(r);
    if (GhostSampleCount < 0 || GhostSampleCount > GHOSTSAMPLES_SIZE) std::abort();
    return 0;
}
