// Small WAVE files and sound buffers for the sound and CD audio tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/os/sound.h"

namespace wave_fixtures {

// A PCM WAVE file of constant samples: every frame holds left (and right when stereo). 8-bit samples
// are written as they are stored (unsigned, 128 = silence).
inline std::vector<uint8_t> ConstantWave(int channels, int bits, uint32_t rate, uint32_t frames, int left,
                                         int right = 0) {
    plat::ByteWriter w;
    uint32_t block = static_cast<uint32_t>(channels * bits / 8);
    uint32_t data = block * frames;
    w.Write("RIFF", 4);
    w.U32(36 + data);
    w.Write("WAVEfmt ", 8);
    w.U32(16);
    w.U16(1);
    w.U16(static_cast<uint16_t>(channels));
    w.U32(rate);
    w.U32(rate * block);
    w.U16(static_cast<uint16_t>(block));
    w.U16(static_cast<uint16_t>(bits));
    w.Write("data", 4);
    w.U32(data);
    for (uint32_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            int v = c == 0 ? left : right;
            if (bits == 8)
                w.U8(static_cast<uint8_t>(v));
            else
                w.I16(static_cast<int16_t>(v));
        }
    return w.Bytes();
}

inline plat::WaveFormat Pcm(int channels, int bits, uint32_t rate) {
    plat::WaveFormat f;
    f.formatTag = plat::WAVE_FORMAT_PCM;
    f.channels = static_cast<uint16_t>(channels);
    f.samplesPerSec = rate;
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    f.bitsPerSample = static_cast<uint16_t>(bits);
    return f;
}

constexpr uint32_t kAllControls =
    plat::SOUND_BUFFER_CTRLFREQUENCY | plat::SOUND_BUFFER_CTRLPAN | plat::SOUND_BUFFER_CTRLVOLUME;

inline plat::SoundBufferDesc Desc(const plat::WaveFormat& format, uint32_t bytes,
                                  uint32_t flags = kAllControls) {
    plat::SoundBufferDesc d;
    d.size = plat::SOUND_BUFFER_DESC_SIZE;
    d.flags = flags;
    d.bufferBytes = bytes;
    d.format = &format;
    return d;
}

} // namespace wave_fixtures
