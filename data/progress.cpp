#include "data/progress.h"

#include "core/app_state.h"
#include "data/data_state.h"
#include "platform/calllog.h"

namespace {
// The default of each best-time table in TickRate units, in the order of the course tables and of
// each character block: race totals three minutes, laps one, balloon hunt and tag five (times are
// in 1/60 s).
int32_t TableDefault(int table, const int (&factors)[8]) {
    return factors[table] * TickRate;
}
constexpr int kCourseTableFactors[8] = {360, 120, 360, 360, 120, 120, 600, 600};
constexpr int kCharacterTableFactors[8] = {360, 120, 360, 120, 360, 120, 600, 600};

// Visits every word of the record in stored order.
template <class Record, class Visit> void ForEachProgressWord(Record& p, Visit visit) {
    visit(p.MirrorUnlocked);
    for (auto& w : p.CourseStatus) visit(w);
    for (auto& w : p.CharacterStatus) visit(w);
    for (auto& w : p.EmeraldStatus) visit(w);
    for (auto& table : p.CourseRecords)
        for (auto& w : table) visit(w);
    for (auto& w : p.Reserved) visit(w);
    for (auto& w : p.MultiWins) visit(w);
    for (auto& row : p.FirstWinner)
        for (auto& w : row) visit(w);
    for (auto& w : p.FirstWinCount) visit(w);
    for (auto& block : p.CharacterRecords)
        for (auto& w : block) visit(w);
    visit(p.RaceCount);
}

} // namespace

void WriteProgressRecord(const ProgressRecordBlock& record, plat::ByteWriter& w) {
    ForEachProgressWord(record, [&](const int32_t& word) { w.I32(word); });
}

bool ReadProgressRecord(plat::ByteReader& r, ProgressRecordBlock& record) {
    if (r.Remaining() < size_t(PROGRESSRECORD_BYTES)) return false;
    ForEachProgressWord(record, [&](int32_t& word) { word = r.I32(); });
    return true;
}

void ResetProgressRecord() {
    plat::LogCall("ResetProgressRecord");
    ProgressRecordBlock& p = ProgressRecord;
    p.MirrorUnlocked = 0;
    const int32_t courses[5] = {1, 1, 1, 1, 0};
    for (int c = 0; c < 5; ++c) p.CourseStatus[c] = courses[c];
    const int32_t characters[10] = {2, 2, 2, 2, 1, 0, 0, 0, 0, 0};
    for (int k = 0; k < 10; ++k) p.CharacterStatus[k] = characters[k];
    for (int32_t& e : p.EmeraldStatus) e = 0;
    for (int t = 0; t < 8; ++t)
        for (int c = 0; c < 5; ++c) p.CourseRecords[t][c] = TableDefault(t, kCourseTableFactors);
    // The reserved words keep what was loaded.
    for (int32_t& w : p.MultiWins) w = 0;
    for (auto& row : p.FirstWinner)
        for (int32_t& w : row) w = 0;
    for (int32_t& w : p.FirstWinCount) w = 0;
    for (auto& block : p.CharacterRecords) {
        for (int t = 0; t < 8; ++t)
            for (int c = 0; c < 5; ++c) block[5 * t + c] = TableDefault(t, kCharacterTableFactors);
        block[CHARRECORD_WINCOUNT] = 0;
    }
    p.RaceCount = 0;
}
