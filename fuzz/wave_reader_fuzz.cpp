// The sound effects' wave reader: any bytes at all give either an error with no blocks, or a
// format block and samples that lie inside the file.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_target.h"
#include "race/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t bytes = 0;
    plat::WaveFormat* format = nullptr;
    uint8_t* samples = nullptr;
    const uint32_t result = LoadWaveBytes(data, size, &bytes, &format, &samples);
    if (result != WAVE_OK) {
        if (format || samples || bytes) std::abort();
        return 0;
    }
    if (!format || !samples || bytes == 0 || bytes > size) std::abort();
    // Touch every byte handed back, so a sanitizer sees any overrun.
    unsigned sum = format->cbSize;
    const uint8_t* extra = reinterpret_cast<const uint8_t*>(format) + sizeof(plat::WaveFormat);
    for (uint16_t i = 0; i < format->cbSize; ++i) sum += extra[i];
    for (uint32_t i = 0; i < bytes; ++i) sum += samples[i];
    FreeWaveBlock(format);
    FreeWaveBlock(samples);
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
