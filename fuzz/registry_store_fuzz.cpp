// The registry store file: any bytes load into keys and values without reading past the file.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_target.h"
#include "platform/os/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::LoadRegistryStoreBytes(data, size);
    return 0;
}
