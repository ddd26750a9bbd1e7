/*
 * Builds ghost file names and brings ghost data from disk into shared tables. ScanGhostTimes reads
 * the header of each possible file into the presence, race and lap tables, then makes a second
 * pass over those tables to lower the bests in ProgressRecord. ReadGhostSamples works apart from
 * the scan, on bytes its caller already holds, and fills GhostSamples. The scan can lower a best
 * but not raise one, so the record needs its defaults or loaded values beforehand.
 */
#include "data/ghosts.h"

#include <string>

#include "core/errors.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "platform/os/files.h"

namespace {

constexpr const char* kDirections[2] = {"normal", "reverse"};
constexpr const char* kCourses[5] = {"island", "city", "factory", "ruin", "emerald"};
constexpr const char* kCharacterFiles[10] = {"Zarvo.gho",    "Pimlo.gho",  "Dobrenth.gho", "Ixa.gho",
                                             "Helvarth.gho", "MZarvo.gho", "DPimlo.gho",   "MDobre.gho",
                                             "MHelva.gho",   "SZarvo.gho"};

// A character's block is flat, one table of PROGRESS_COURSES entries after another: with five
// courses, table 2 and course 3 give word 13. The reference lets LowerBest write into the record;
// no index is checked here.
int32_t& CharacterBest(int character, int table, int course) {
    return ProgressRecord.CharacterRecords[character][PROGRESS_COURSES * table + course];
}

// Both sides are widened because one is unsigned: compared directly, a negative best would count
// as a huge number. A time that wins is below an int32_t value, so the cast back loses nothing.
void LowerBest(int32_t& best, uint32_t time) {
    if (static_cast<int64_t>(time) < static_cast<int64_t>(best)) best = static_cast<int32_t>(time);
}

// The two times of a ghost file. A file too short for its header and frame count, or shorter
// than the frames it counts, is no ghost: false, as for a missing file, with why in *why (left
// empty for a file that is not there).
bool ReadGhostTimes(const char* name, uint32_t& race, uint32_t& lap, std::string& why) {
    why.clear();
    plat::File f;
    if (!f.Open(name, "rb")) {
        if (!f.Missing()) why = f.Error();
        return false;
    }
    const long size = f.Size();
    uint8_t header[GHOSTHEADER_BYTES];
    const bool whole = size >= long{GHOSTHEADER_BYTES} && f.Read(header, sizeof header) == sizeof header;
    f.Close();
    if (!whole) {
        why = ShortFileReason(size > 0 ? static_cast<size_t>(size) : 0, GHOSTHEADER_BYTES);
        return false;
    }
    plat::ByteReader r(header, sizeof header);
    race = r.U32();
    lap = r.U32();
    // Two bytes a frame, so 100 frames need 12 + 200 = 212 bytes. The sum is 64 bits wide, as a
    // count near 0xFFFFFFFF would wrap in 32 bits and pass the size test.
    const uint64_t needed = uint64_t{GHOSTHEADER_BYTES} + 2 * uint64_t{r.U32()};
    if (needed <= static_cast<uint64_t>(size)) return true;
    why = ShortFileReason(static_cast<size_t>(size), static_cast<size_t>(needed));
    return false;
}

} // namespace

std::string GhostFileName(int direction, int course, int character) {
    // Checked before the tables are indexed. Course counts from 1, the others from 0, so (1, 3, 0)
    // gives ghost\reverse\factory\Zarvo.gho.
    if (direction < 0 || direction > 1 || course < 1 || course > 5 || character < 0 || character > 9)
        return {};
    return std::string("ghost\\") + kDirections[direction] + "\\" + kCourses[course - 1] + "\\" +
           kCharacterFiles[character];
}

void ReadGhostSamples(plat::ByteReader& r) {
    r.Skip(8); // the two times
    const uint32_t n = r.U32();
    // A count beyond the buffer, or beyond the words the file holds, is cut to what fits.
    uint32_t take = n < GHOSTSAMPLES_SIZE ? n : GHOSTSAMPLES_SIZE;
    // Remaining counts bytes, and an odd last byte is dropped: a count of 100 with 51 bytes left
    // takes 25 samples.
    if (take > r.Remaining() / 2) take = static_cast<uint32_t>(r.Remaining() / 2);
    for (uint32_t i = 0; i < take; ++i) GhostSamples[i] = r.U16();
    GhostSampleCount = static_cast<int32_t>(take);
}

void ScanGhostTimes() {
    plat::LogCall("ScanGhostTimes");
    std::string why;
    for (int d = 0; d < 2; ++d)
        for (int c = 0; c < 5; ++c)
            for (int k = 0; k < 10; ++k) {
                uint32_t race = 0, lap = 0;
                const std::string name = GhostFileName(d, c + 1, k);
                if (!ReadGhostTimes(name.c_str(), race, lap, why)) {
                    if (!why.empty())
                        ReportReadRefusal("the ghost", name.c_str(), why, "its times are not counted");
                    // This flag alone decides whether the second pass looks at the slot's times.
                    GhostPresent[d][c][k] = 0;
                    GhostRaceTime[d][c][k] = 0;
                    continue;
                }
                GhostRaceTime[d][c][k] = race;
                GhostBestLap[d][c][k] = lap;
                GhostPresent[d][c][k] = 1;
            }
    for (int d = 0; d < 2; ++d)
        for (int c = 0; c < 5; ++c)
            for (int k = 0; k < 10; ++k) {
                if (!GhostPresent[d][c][k]) continue;
                LowerBest(CharacterBest(k, d == 0 ? CHAR_TARACEBEST : CHAR_TA1RACEBEST, c),
                          GhostRaceTime[d][c][k]);
                LowerBest(CharacterBest(k, d == 0 ? CHAR_TALAPBEST : CHAR_TA1LAPBEST, c),
                          GhostBestLap[d][c][k]);
            }
}
