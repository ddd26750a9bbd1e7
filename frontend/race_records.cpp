/*
 * Turns a finished race into changes of ProgressRecord. UpdateRaceRecords first rebuilds LapTimes
 * and RaceTotals from the racers, then TablesOfRace picks the best-time tables for this kind of
 * race. CompareTimes runs over the course tables, then over the character tables, with the
 * grand-prix unlocks in between. AllUnlocked is worked out last, so it counts what this race has
 * just unlocked.
 */
#include "frontend/race_records.h"

#include "data/data_state.h"
#include "frontend/frontend_state.h"
#include "platform/calllog.h"
#include "race/race_state.h"

namespace {

// Which tables a race kind compares: lap and total tables of the course and of a character block;
// -1 where the kind has none.
struct RecordTables {
    int courseLap, courseTotal, characterLap, characterTotal;
    bool countsWins; // split-screen finishes add to the win counters
    bool allPlayers; // every human player, else player 0 only (course tables)
};

// Balloons and tag are chosen by SubMode alone, whatever the game mode. Each set of tables chosen
// here has both totals; just the lap tables can be -1. On false, t is left as it was.
bool TablesOfRace(RecordTables& t) {
    const bool multiplayer = GameMode == MODE_MULTIPLAYER;
    if (SubMode == SUB_RACE && (GameMode == MODE_GRANDPRIX || multiplayer || GameMode == MODE_HIDDENRACE)) {
        t = {COURSE_LAPBEST, COURSE_RACEBEST, CHAR_LAPBEST, CHAR_RACEBEST, multiplayer, true};
    } else if (SubMode == SUB_BALLOONS) {
        t = {-1, COURSE_BALLOONBEST, -1, CHAR_BALLOONBEST, multiplayer, true};
    } else if (SubMode == SUB_TAG) {
        t = {-1, COURSE_TAGBEST, -1, CHAR_TAGBEST, false, false};
    } else if (GameMode == MODE_TIMEATTACK && SubMode == SUB_FORWARD) {
        t = {COURSE_TALAPBEST, COURSE_TARACEBEST, CHAR_TALAPBEST, CHAR_TARACEBEST, false, false};
    } else if (GameMode == MODE_TIMEATTACK && SubMode == SUB_REVERSE) {
        t = {COURSE_TA1LAPBEST, COURSE_TA1RACEBEST, CHAR_TA1LAPBEST, CHAR_TA1RACEBEST, false, false};
    } else {
        return false; // the hidden-character introduction keeps no records
    }
    return true;
}

bool CharacterKnown(int32_t type) {
    return type >= 0 && type < PROGRESS_CHARACTERS;
}

// The tables lie one after another with PROGRESS_COURSES entries each, so course c of a table is
// at PROGRESS_COURSES * table + c. The type is not checked here; callers test CharacterKnown
// first.
int32_t* CharacterTable(int32_t type, int table, int c) {
    return &ProgressRecord.CharacterRecords[type][PROGRESS_COURSES * table + c];
}

void AddWin(int32_t& counter) {
    if (counter < PROGRESS_WINS_MAX) ++counter;
}

// The laps the player completed against a lap table, then the total when it finished.
template <class Check>
void CompareTimes(int i, int32_t laps, int32_t* lapRecord, int32_t* totalRecord, Check check) {
    // A player with 2 laps has laps 0 and 1 compared, even though the race was not finished; the
    // total needs exactly RACE_LAPS.
    if (lapRecord)
        for (int k = 0; k < RACE_LAPS; ++k)
            if (laps > k) check(i, &LapTimes[i][k], lapRecord);
    if (laps == RACE_LAPS) check(i, &RaceTotals[i], totalRecord);
}

// The grand-prix unlocks of player 0's first place on course c + 1.
void ApplyGrandPrixWin(int c) {
    const Player& first = Players[0];
    int32_t* status = ProgressRecord.CourseStatus;
    // The winner's mark and count are taken on the first win of a course only; winning it again
    // changes neither.
    if (status[c] != COURSESTATUS_WON) {
        status[c] = COURSESTATUS_WON;
        if (CharacterKnown(first.type)) {
            ProgressRecord.FirstWinner[first.type][c] = 1;
            ++ProgressRecord.FirstWinCount[first.type];
        }
    }
    constexpr int LAST = COURSE_EMERALD - 1;
    if (status[LAST] == COURSESTATUS_WON) ProgressRecord.CharacterStatus[4] = CHARSTATUS_SELECTABLE;
    bool othersWon = true;
    for (int k = 0; k < LAST; ++k) othersWon = othersWon && status[k] == COURSESTATUS_WON;
    // Opens the last course once the ones before it are won. The test for 0 keeps an already open
    // or won status from being set back.
    if (status[LAST] == 0 && othersWon) status[LAST] = COURSESTATUS_OPEN;
}

} // namespace

// An equal time is no record. The record changes at once, so players are compared in turn: with
// 5000 stored, 4900 followed by 4950 marks the first player only, while 4950 followed by 4900
// marks both.
int CheckCourseRecord(int player, const int32_t* time, int32_t* record) {
    if (*time >= *record) return 0;
    *record = *time;
    NewCourseRecord[player] = 1;
    return 1;
}

int CheckCharacterRecord(int player, const int32_t* time, int32_t* record) {
    if (*time >= *record) return 0;
    *record = *time;
    NewCharacterRecord[player] = 1;
    return 1;
}

void UpdateRaceRecords() {
    plat::LogCall("UpdateRaceRecords");
    for (int i = 0; i < PROGRESS_HUMANS; ++i) NewCourseRecord[i] = NewCharacterRecord[i] = 0;
    PodiumFinish = 0;

    // After a network race the counts come from peers: never more players than the tables hold.
    const int humans = PLAYERCOUNT < 0 ? 0 : PLAYERCOUNT > PROGRESS_HUMANS ? PROGRESS_HUMANS : PLAYERCOUNT;
    for (int i = 0; i < humans; ++i) {
        RaceTotals[i] = 0;
        for (int k = 0; k < RACE_LAPS; ++k) {
            // The bits outside LAPTIME_MASK are removed before the sum, so they reach neither the
            // total nor a record.
            LapTimes[i][k] = Players[i].lapTimes[k] & LAPTIME_MASK;
            RaceTotals[i] += LapTimes[i][k];
        }
    }

    const bool courseKnown = CourseKnown();
    const int c = Course - 1;
    RecordTables t{};
    const bool keeps = courseKnown && TablesOfRace(t);

    if (keeps) {
        // c is a valid index only when the course is known, which keeps includes; the pointers are
        // therefore formed inside this block.
        int32_t* courseLap = t.courseLap >= 0 ? &ProgressRecord.CourseRecords[t.courseLap][c] : nullptr;
        int32_t* courseTotal = &ProgressRecord.CourseRecords[t.courseTotal][c];
        for (int i = 0; i < (t.allPlayers ? humans : (humans > 0 ? 1 : 0)); ++i) {
            const Player& p = Players[i];
            CompareTimes(i, p.laps, courseLap, courseTotal, CheckCourseRecord);
            if (t.countsWins && p.laps == RACE_LAPS) {
                AddWin(ProgressRecord.MultiWins[i]);
                if (CharacterKnown(p.type))
                    AddWin(ProgressRecord.CharacterRecords[p.type][CHARRECORD_WINCOUNT]);
            }
        }
    }

    if (GameMode == MODE_GRANDPRIX) {
        if (Players[0].position <= 3) PodiumFinish = 1;
        // Comes before the AllUnlocked test below, which reads the character statuses this can
        // change.
        if (Players[0].position == 1 && courseKnown) ApplyGrandPrixWin(c);
    }

    if (keeps) {
        // Character tables are compared for all the human players, also where the course tables
        // took player 0 alone.
        for (int i = 0; i < humans; ++i) {
            const Player& p = Players[i];
            if (!CharacterKnown(p.type)) continue; // a peer's character outside the table
            int32_t* lap = t.characterLap >= 0 ? CharacterTable(p.type, t.characterLap, c) : nullptr;
            CompareTimes(i, p.laps, lap, CharacterTable(p.type, t.characterTotal, c), CheckCharacterRecord);
        }
    }

    AllUnlocked = 0;
    if (GameMode == MODE_GRANDPRIX) {
        bool all = true;
        for (int32_t s : ProgressRecord.CharacterStatus) all = all && s == CHARSTATUS_SELECTABLE;
        for (int32_t e : ProgressRecord.EmeraldStatus) all = all && e == EMERALD_OWNED;
        AllUnlocked = all ? 1 : 0;
    }
}
