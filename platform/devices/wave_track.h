// The header of a RIFF WAVE file that is streamed rather than loaded (the CD audio tracks): where
// its PCM samples start, how many there are and their format. The file is outside input: chunks
// are walked with every size checked against the file, and a data chunk that claims more than the
// file holds is cut at the end of the file.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

struct WaveTrackInfo {
    uint16_t channels = 0;   // 1 or 2
    uint16_t bits = 0;       // 8 or 16
    uint16_t blockAlign = 0; // bytes per frame
    uint32_t rate = 0;       // frames per second
    uint64_t dataOffset = 0; // byte offset of the first frame
    uint64_t frames = 0;     // whole frames present in the file
};

// Reads up to n bytes at offset into dst and returns how many were there.
using ReadAtFunction = size_t (*)(void* context, uint64_t offset, void* dst, size_t n);

// False when the file is not a PCM RIFF WAVE file of 8 or 16 bits, mono or stereo, at 1000 to
// 200000 frames per second.
bool ReadWaveTrackHeader(uint64_t fileSize, ReadAtFunction readAt, void* context, WaveTrackInfo& info);

} // namespace plat
