#include "data/progress.h"

#include "data/data_state.h"
#include "platform/calllog.h"
#include "shell/shell_state.h"

namespace {
// The default of each best-time table, in the order of the course tables and of each character
// block: race totals three minutes, laps one, balloon hunt and tag five.
int32_t TableDefault(int table, const int (&minutes)[8]) {
    return minutes[table] * 60 * TickRate;
}
constexpr int kCourseTableMinutes[8] = {3, 1, 3, 3, 1, 1, 5, 5};    // TA race, TA1 race, TA lap, TA1 lap
constexpr int kCharacterTableMinutes[8] = {3, 1, 3, 1, 3, 1, 5, 5}; // TA race, TA lap, TA1 race, TA1 lap
} // namespace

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
        for (int c = 0; c < 5; ++c) p.CourseRecords[t][c] = TableDefault(t, kCourseTableMinutes);
    // The reserved words keep what was loaded.
    for (int32_t& w : p.MultiWins) w = 0;
    for (auto& row : p.FirstWinner)
        for (int32_t& w : row) w = 0;
    for (int32_t& w : p.FirstWinCount) w = 0;
    for (auto& block : p.CharacterRecords) {
        for (int t = 0; t < 8; ++t)
            for (int c = 0; c < 5; ++c) block[5 * t + c] = TableDefault(t, kCharacterTableMinutes);
        block[40] = 0; // WinCount
    }
    p.RaceCount = 0;
}
