/*
 * Finds the PCM samples of a RIFF WAVE file by walking its chunks through the caller's read
 * callback, fetching only headers and never the samples. Fields are gathered as they turn up and
 * judged after the walk, so info may be partly filled when the result is false.
 */
#include "platform/devices/wave_track.h"

#include <cstring>

#include "platform/bytes.h"

namespace plat {

bool ReadWaveTrackHeader(uint64_t fileSize, ReadAtFunction readAt, void* context, WaveTrackInfo& info) {
    info = WaveTrackInfo{};
    uint8_t head[12];
    if (fileSize < 12 || readAt(context, 0, head, 12) != 12) return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;

    bool haveFormat = false, haveData = false;
    uint16_t tag = 0;
    uint64_t dataBytes = 0;
    // Writers that stream often leave the RIFF size wrong, so the chunks are walked to the file's end.
    uint64_t pos = 12;
    while (pos + 8 <= fileSize && !(haveFormat && haveData)) {
        uint8_t chunk[8];
        if (readAt(context, pos, chunk, 8) != 8) return false;
        ByteReader c(chunk, 8);
        char id[4];
        c.Read(id, 4);
        uint64_t size = c.U32();
        uint64_t body = pos + 8;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            if (size < 16 || readAt(context, body, fmt, 16) != 16) return false;
            ByteReader f(fmt, 16);
            tag = f.U16();
            info.channels = f.U16();
            info.rate = f.U32();
            f.U32(); // average bytes per second: not needed to play
            info.blockAlign = f.U16();
            info.bits = f.U16();
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            info.dataOffset = body;
            // The loop condition leaves room for the chunk header, so body never exceeds fileSize
            // and the subtraction cannot wrap. With body 44 in a 1044-byte file, a claimed 5000
            // becomes 1000.
            dataBytes = size < fileSize - body ? size : fileSize - body;
            haveData = true;
        }
        pos = body + size + (size & 1); // chunks are padded to an even size
    }
    if (!haveFormat || !haveData || tag != 1) return false;
    if ((info.channels != 1 && info.channels != 2) || (info.bits != 8 && info.bits != 16)) return false;
    // Matching blockAlign to the format also keeps zero out of the division below.
    if (info.rate < 1000 || info.rate > 200000 || info.blockAlign != info.channels * info.bits / 8)
        return false;
    // Rounds down: 1003 bytes at 4 per frame give 250 frames.
    info.frames = dataBytes / info.blockAlign;
    return true;
}

} // namespace plat
