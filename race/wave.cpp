#include "race/wave.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/files.h"

namespace {

constexpr uint32_t FourCC(const char (&s)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}
constexpr uint32_t kRiff = FourCC("RIFF");
constexpr uint32_t kWave = FourCC("WAVE");
constexpr uint32_t kFmt = FourCC("fmt ");
constexpr uint32_t kData = FourCC("data");

// The bytes a chunk takes after its header: its size rounded up to an even count.
size_t PaddedSize(const WaveChunk& c) {
    return static_cast<size_t>(c.size) + (c.size & 1);
}

// Reads the chunk header at the current position.
bool ReadChunkHeader(plat::ByteReader& in, WaveChunk& c) {
    if (in.Remaining() < 8) return false;
    c.id = in.U32();
    c.size = in.U32();
    c.formType = 0;
    c.dataOffset = in.Tell();
    return true;
}

// Walks the chunks from the current position up to end and stops inside the first with that id.
// Every other chunk is skipped with its padding; a header that does not fit is the end.
uint32_t FindChunk(plat::ByteReader& in, uint32_t id, size_t end, WaveChunk& found) {
    while (in.Tell() + 8 <= end) {
        WaveChunk c;
        if (!ReadChunkHeader(in, c)) break;
        if (c.id == id) {
            found = c;
            return WAVE_OK;
        }
        if (PaddedSize(c) > end - c.dataOffset) break;
        in.Seek(c.dataOffset + PaddedSize(c));
    }
    return WAVE_ERR_CHUNKNOTFOUND;
}

// The end of the RIFF form's contents, never past the end of the file.
size_t FormEnd(const WaveFileReader& r) {
    size_t stated = r.riff.dataOffset + r.riff.size;
    return stated < r.riff.dataOffset || stated > r.in.Size() ? r.in.Size() : stated;
}

void ClearResults(uint32_t* size, plat::WaveFormat** format, uint8_t** data) {
    if (size) *size = 0;
    if (format) *format = nullptr;
    if (data) *data = nullptr;
}

} // namespace

void FreeWaveBlock(void* block) {
    std::free(block);
}

uint32_t OpenWaveFile(WaveFileReader& r, plat::WaveFormat** format) {
    *format = nullptr;
    r.in.Seek(0);
    if (!ReadChunkHeader(r.in, r.riff)) return WAVE_ERR_CHUNKNOTFOUND;
    if (r.riff.id != kRiff || r.in.Remaining() < 4) return WAVE_ERR_FORMAT;
    r.riff.formType = r.in.U32();
    if (r.riff.formType != kWave) return WAVE_ERR_FORMAT;

    if (uint32_t e = FindChunk(r.in, kFmt, FormEnd(r), r.chunk)) return e;
    if (r.chunk.size < 16) return WAVE_ERR_FORMAT;
    uint8_t head[16];
    if (r.in.Read(head, 16) < 16) return WAVE_ERR_READ;
    plat::ByteReader h(head, sizeof head);
    const uint16_t tag = h.U16();
    uint16_t cbSize = 0;
    if (tag != plat::WAVE_FORMAT_PCM) {
        if (r.chunk.size < 18 || r.in.Remaining() < 2) return WAVE_ERR_READ;
        cbSize = r.in.U16();
        // The extra bytes belong to this chunk; a count past its end is a broken format.
        if (cbSize > r.chunk.size - 18 || cbSize > r.in.Remaining()) return WAVE_ERR_FORMAT;
    }
    auto* block = static_cast<uint8_t*>(std::calloc(1, sizeof(plat::WaveFormat) + cbSize));
    if (!block) return WAVE_ERR_MEMORY;
    auto* f = reinterpret_cast<plat::WaveFormat*>(block);
    f->formatTag = tag;
    f->channels = h.U16();
    f->samplesPerSec = h.U32();
    f->avgBytesPerSec = h.U32();
    f->blockAlign = h.U16();
    f->bitsPerSample = h.U16();
    f->cbSize = cbSize;
    r.in.Read(block + sizeof(plat::WaveFormat), cbSize);
    *format = f;
    // Ascend out of "fmt ": past its contents and padding.
    size_t after = r.chunk.dataOffset + PaddedSize(r.chunk);
    r.in.Seek(after < r.in.Size() ? after : r.in.Size());
    return WAVE_OK;
}

uint32_t FindWaveData(WaveFileReader& r) {
    r.in.Seek(r.riff.dataOffset + 4);
    if (uint32_t e = FindChunk(r.in, kData, FormEnd(r), r.chunk)) return e;
    r.dataLeft = r.chunk.size;
    return WAVE_OK;
}

uint32_t ReadWaveData(WaveFileReader& r, uint32_t bytes, uint8_t* dst, uint32_t* copied) {
    *copied = 0;
    uint32_t n = bytes < r.dataLeft ? bytes : static_cast<uint32_t>(r.dataLeft);
    size_t got = r.in.Read(dst, n);
    r.dataLeft -= got;
    *copied = static_cast<uint32_t>(got);
    // The file ended inside the data chunk.
    return got < n ? WAVE_ERR_CORRUPT : WAVE_OK;
}

uint32_t LoadWaveBytes(const uint8_t* bytes, size_t length, uint32_t* size, plat::WaveFormat** format,
                       uint8_t** data) {
    ClearResults(size, format, data);
    WaveFileReader r;
    r.in = plat::ByteReader(bytes, length);
    plat::WaveFormat* f = nullptr;
    uint32_t e = OpenWaveFile(r, &f);
    if (e == WAVE_OK) e = FindWaveData(r);
    // The data chunk must lie inside the file: its size is never allocated on trust, and an empty
    // one holds nothing to play.
    if (e == WAVE_OK && (r.chunk.size == 0 || r.chunk.size > r.in.Remaining())) e = WAVE_ERR_CORRUPT;
    uint8_t* samples = nullptr;
    if (e == WAVE_OK) {
        samples = static_cast<uint8_t*>(std::malloc(r.chunk.size));
        if (!samples) e = WAVE_ERR_MEMORY;
    }
    uint32_t copied = 0;
    if (e == WAVE_OK) e = ReadWaveData(r, r.chunk.size, samples, &copied);
    if (e != WAVE_OK) {
        FreeWaveBlock(f);
        FreeWaveBlock(samples);
        return e;
    }
    if (size) *size = copied;
    if (format)
        *format = f;
    else
        FreeWaveBlock(f);
    if (data)
        *data = samples;
    else
        FreeWaveBlock(samples);
    return WAVE_OK;
}

uint32_t LoadWaveFile(const char* path, uint32_t* size, uint8_t** /*samples*/, plat::WaveFormat** format,
                      uint8_t** data) {
    ClearResults(size, format, data);
    std::vector<uint8_t> bytes;
    // Far longer than any sound effect: a larger file (or a device) is not read whole.
    if (!path || !plat::ReadWholeFile(path, bytes, WAVEFILE_MAX_BYTES + 1)) return WAVE_ERR_OPEN;
    if (bytes.size() > WAVEFILE_MAX_BYTES) return WAVE_ERR_READ;
    return LoadWaveBytes(bytes.data(), bytes.size(), size, format, data);
}
