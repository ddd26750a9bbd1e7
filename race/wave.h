// Reading RIFF WAVE files: the format record and the sample bytes of one sound effect.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"
#include "platform/os/sound.h"

// Result codes of LoadWaveFile; chunk walks may also fail with the file layer's own codes.
constexpr uint32_t WAVE_OK = 0;
// Sound effect files are read whole; none may exceed this.
constexpr size_t WAVEFILE_MAX_BYTES = size_t{16} << 20;
constexpr uint32_t WAVE_ERR_OPEN = 0xE100;
constexpr uint32_t WAVE_ERR_FORMAT = 0xE101;
constexpr uint32_t WAVE_ERR_READ = 0xE102;
constexpr uint32_t WAVE_ERR_CORRUPT = 0xE103;
constexpr uint32_t WAVE_ERR_MEMORY = 0xE000;
constexpr uint32_t WAVE_ERR_CHUNKNOTFOUND = 265; // a chunk header is missing or lies past its parent

// A chunk found by a descent: its id, size, data offset and (RIFF only) form type.
struct WaveChunk {
    uint32_t id = 0;
    uint32_t size = 0;
    uint32_t formType = 0;
    size_t dataOffset = 0;
};

// One open wave file: its bytes and the chunks found so far.
struct WaveFileReader {
    plat::ByteReader in;
    WaveChunk riff;
    WaveChunk chunk;     // the chunk last descended into
    size_t dataLeft = 0; // bytes of the data chunk not yet copied
};

// Reads a wave file. On success size is the number of sample bytes, format points at a block of
// 18 + cbSize bytes and data at the samples; the caller frees both with FreeWaveBlock. On failure
// both are null and size 0. The samples argument is not written.
uint32_t LoadWaveFile(const char* path, uint32_t* size, uint8_t** samples, plat::WaveFormat** format,
                      uint8_t** data);
// The same over bytes already in memory.
uint32_t LoadWaveBytes(const uint8_t* bytes, size_t length, uint32_t* size, plat::WaveFormat** format,
                       uint8_t** data);
void FreeWaveBlock(void* block);

// The steps: check the RIFF form and read the format; position on the data chunk; copy samples.
uint32_t OpenWaveFile(WaveFileReader& reader, plat::WaveFormat** format);
uint32_t FindWaveData(WaveFileReader& reader);
uint32_t ReadWaveData(WaveFileReader& reader, uint32_t bytes, uint8_t* dst, uint32_t* copied);
