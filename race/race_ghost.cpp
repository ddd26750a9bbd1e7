/*
 * Loads and saves racer 0's ghost in a file named from SubMode, Course and the character. Both
 * directions share one layout: total time, best lap and sample count as 32-bit words, then one
 * 16-bit word a sample. GhostSamples and GhostSampleCount hold the samples in memory, and
 * GhostLoaded tells whether the last load found a file.
 */
#include "race/race_ghost.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "data/data_state.h"
#include "data/ghosts.h"
#include "platform/bytes.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "race/racer_state.h"

int LoadGhost() {
    plat::LogCall("LoadGhost");
    const std::string name = GhostFileName(SubMode, Course, Players[0].type);
    std::vector<uint8_t> bytes;
    std::string refused;
    // The size limit is the header plus a full sample buffer. A failed read that gives no reason
    // is not reported.
    if (name.empty() ||
        !plat::ReadWholeFile(name.c_str(), bytes, GHOSTHEADER_BYTES + 2 * GHOSTSAMPLES_SIZE, &refused)) {
        if (!refused.empty()) ReportReadRefusal("the ghost", name.c_str(), refused, "the race has no ghost");
        GhostLoaded = 0;
        return 0;
    }
    plat::ByteReader r(bytes);
    ReadGhostSamples(r);
    GhostLoaded = 1;
    // A ghost shorter than it says runs the frames it has; the player is told it was cut.
    size_t counted = 0;
    // The stated count is read again, past the two times, to compare it with the file's size. With
    // 1000 samples the file needs the header plus 2000 bytes; a file too short for the header
    // keeps count 0 and still fails the test below.
    if (bytes.size() >= GHOSTHEADER_BYTES) {
        plat::ByteReader header(bytes);
        header.Skip(8);
        counted = std::min<size_t>(header.U32(), GHOSTSAMPLES_SIZE);
    }
    const size_t needed = GHOSTHEADER_BYTES + 2 * counted;
    if (bytes.size() < needed) {
        const std::string cut = bytes.size() < GHOSTHEADER_BYTES
                                    ? std::string("the ghost has no frames")
                                    : "the ghost has only the first " + std::to_string(GhostSampleCount) +
                                          " of its " + std::to_string(counted) + " frames";
        ReportReadRefusal("the ghost", name.c_str(), ShortFileReason(bytes.size(), needed), cut.c_str());
    }
    return 0;
}

int SaveGhost(bool* written) {
    plat::LogCall("SaveGhost");
    uint32_t total = 0, best = 0;
    for (int lap = 0; lap < 3; ++lap) {
        // The low 24 bits hold the time; the record mark above them must not enter the sums.
        const uint32_t t = static_cast<uint32_t>(Players[0].lapTimes[lap]) & 0xFFFFFF;
        total += t;
        if (lap == 0 || t < best) best = t;
    }
    // Set before the first return, so an empty name also reports false.
    if (written) *written = false;
    const std::string name = GhostFileName(SubMode, Course, Players[0].type);
    if (name.empty()) return 0;
    // Never more words than the buffer holds.
    const int32_t count = GhostSampleCount < 0                   ? 0
                          : GhostSampleCount > GHOSTSAMPLES_SIZE ? GHOSTSAMPLES_SIZE
                                                                 : GhostSampleCount;
    plat::ByteWriter w;
    w.U32(total);
    w.U32(best);
    w.U32(static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) w.U16(GhostSamples[i]);
    // A file that cannot be created gives 0; otherwise the close result, EOF when the write failed.
    // Either failure leaves the ghost of the file as it was, and is reported.
    plat::File f;
    const bool opened = f.Open(name.c_str(), "wb");
    if (opened) f.Write(w.Bytes().data(), w.Size());
    const int closed = opened ? f.Close() : 0;
    // The close result alone is not enough: it is also 0 when the file was never opened.
    const bool ok = opened && closed == 0;
    if (!ok) ReportWriteFailure("the ghost", name.c_str(), f.Error(), "the race is not kept as the ghost");
    if (written) *written = ok;
    return closed;
}
