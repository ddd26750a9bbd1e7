// The header of a CD audio track file: any bytes at all give either no track or a track whose
// samples lie inside the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_target.h"
#include "platform/devices/wave_track.h"

namespace {
struct Input {
    const uint8_t* data;
    size_t size;
};
size_t ReadInput(void* ctx, uint64_t offset, void* dst, size_t n) {
    const Input& in = *static_cast<Input*>(ctx);
    if (offset >= in.size) return 0;
    size_t got = in.size - offset < n ? static_cast<size_t>(in.size - offset) : n;
    std::memcpy(dst, in.data + offset, got);
    return got;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    plat::WaveTrackInfo info;
    if (!plat::ReadWaveTrackHeader(size, ReadInput, &in, info)) return 0;
    if (info.blockAlign == 0 || info.dataOffset > size ||
        info.frames * info.blockAlign > size - info.dataOffset)
        std::abort();
    if ((info.channels != 1 && info.channels != 2) || (info.bits != 8 && info.bits != 16) || info.rate < 1000)
        std::abort();
    return 0;
}
