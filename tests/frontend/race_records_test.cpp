// The records update after a race, one table of race endings: each case sets up the racers and
// names every word of the progress record it expects to change; the whole record is compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

#include "core/app_state.h"
#include "data/data_state.h"
#include "data/progress.h"
#include "frontend/frontend_state.h"
#include "frontend/race_records.h"
#include "race/race_state.h"
#include "shell/shell_state.h"

namespace {

// Lap times count in these ticks, so 3510 is 58.5 seconds.
constexpr int32_t SECOND = 60; // ticks

// One entry of Players before the update: type is the character number, which picks the
// character's block in the record. A total counts for the race tables only with all three laps
// driven.
struct Racer {
    int16_t type;
    int16_t laps;
    int16_t place;
    int32_t lap[3];
};

struct Case {
    const char* name;
    // The course counts from 1, while the record's course arrays count from 0. The number of
    // players may exceed 4 to test the cap.
    int32_t gameMode, subMode, course, players;
    std::vector<Racer> racers;
    std::function<void(ProgressRecordBlock&)> before; // the stored record before the race
    std::function<void(ProgressRecordBlock&)> after;  // what the race changes in it
    // Expected flags for each player. A short list such as {1} leaves the other entries 0.
    int32_t newCourse[4], newCharacter[4];
    int32_t podium, allUnlocked;
};

// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Character tables lie one after another with five courses each, so course 4 of table t is word 5
// * t + 3. The course must be 1 to 5, or the index falls into a neighbouring table.
int32_t& CharacterTable(ProgressRecordBlock& p, int character, int table, int course) {
    return p.CharacterRecords[character][5 * table + course - 1];
}

void Nothing(ProgressRecordBlock&) {}

// Words of the record that differ from the expected one, as "word n: got / want".
std::string Differences(const ProgressRecordBlock& got, const ProgressRecordBlock& want) {
    // Views the record as a flat array, which relies on it consisting of 32-bit words without
    // gaps. The word number in the message is then the position in the record.
    const int32_t* g = reinterpret_cast<const int32_t*>(&got);
    const int32_t* w = reinterpret_cast<const int32_t*>(&want);
    std::string out;
    for (int n = 0; n < PROGRESSRECORD_WORDS; ++n)
        if (g[n] != w[n])
            out += "word " + std::to_string(n) + ": " + std::to_string(g[n]) + " / " + std::to_string(w[n]) +
                   "\n";
    return out;
}

// The stored record starts from the defaults in each case, then before adjusts it. Laps of 4000
// ticks are slow enough to leave the default lap tables alone, which keeps cases about wins or
// unlocking free of record changes.
const Case CASES[] = {
    {"grand prix laps 62.0, 58.5, 59.0 s against 60 s",
     0,
     0,
     1,
     1,
     {{0, 3, 2, {62 * SECOND, 3510 | LAPRECORD_MARK, 59 * SECOND}}},
     Nothing,
     [](ProgressRecordBlock& p) {
         p.CourseRecords[COURSE_LAPBEST][0] = 3510;
         // 62 s is 3720 ticks and 59 s is 3540, giving 10770 in total. The second lap is stored
         // with LAPRECORD_MARK, which must be stripped before the lap is compared or added.
         p.CourseRecords[COURSE_RACEBEST][0] = 3720 + 3510 + 3540;
         CharacterTable(p, 0, CHAR_LAPBEST, 1) = 3510;
         CharacterTable(p, 0, CHAR_RACEBEST, 1) = 3720 + 3510 + 3540;
     },
     {1},
     {1},
     1,
     0},
    {"an equal total and slower laps change nothing",
     0,
     0,
     2,
     1,
     {{1, 3, 4, {4000, 4000, 4000}}},
     [](ProgressRecordBlock& p) {
         // The total driven is 3 * 4000 = 12000, the same as stored. Only a lower time is a
         // record, so both flags stay 0.
         p.CourseRecords[COURSE_RACEBEST][1] = 12000;
         CharacterTable(p, 1, CHAR_RACEBEST, 2) = 12000;
     },
     Nothing,
     {0},
     {0},
     0,
     0},
    {"time attack stopped after two laps touches only the lap tables",
     2,
     0,
     3,
     1,
     {{2, 2, 1, {3000, 3100, 0}}},
     Nothing,
     [](ProgressRecordBlock& p) {
         // The better of the two laps, 3000, is stored. The sum 6100 is not a race time, as the
         // third lap was not driven.
         p.CourseRecords[COURSE_TALAPBEST][2] = 3000;
         CharacterTable(p, 2, CHAR_TALAPBEST, 3) = 3000;
     },
     {1},
     {1},
     0,
     0},
    {"reverse time attack uses the reverse tables of both orders",
     2,
     1,
     1,
     1,
     {{3, 3, 1, {3000, 2900, 3100}}},
     Nothing,
     [](ProgressRecordBlock& p) {
         p.CourseRecords[COURSE_TA1LAPBEST][0] = 2900;
         // 3000 + 2900 + 3100 = 9000, stored beside the best lap of 2900 for the same course.
         p.CourseRecords[COURSE_TA1RACEBEST][0] = 9000;
         CharacterTable(p, 3, CHAR_TA1LAPBEST, 1) = 2900;
         CharacterTable(p, 3, CHAR_TA1RACEBEST, 1) = 9000;
     },
     {1},
     {1},
     0,
     0},
    {"split screen: the finisher's win counters, held at 99",
     1,
     0,
     2,
     2,
     {{0, 2, 2, {4000, 4000, 0}}, {3, 3, 1, {4000, 4000, 4000}}},
     [](ProgressRecordBlock& p) {
         // Player 1 is the only one with three laps. The player counter is already at 99 and
         // stays, while the character's goes from 98 to 99.
         p.MultiWins[1] = 99;
         p.CharacterRecords[3][CHARRECORD_WINCOUNT] = 98;
     },
     [](ProgressRecordBlock& p) { p.CharacterRecords[3][CHARRECORD_WINCOUNT] = 99; },
     {0, 0},
     {0, 0},
     0,
     0},
    {"split-screen balloon hunt: balloon tables and wins",
     1,
     3,
     4,
     2,
     {{5, 3, 1, {5000, 5000, 5000}}, {6, 3, 2, {6000, 6000, 7000}}},
     [](ProgressRecordBlock& p) { p.CharacterRecords[6][CHARRECORD_WINCOUNT] = 99; },
     [](ProgressRecordBlock& p) {
         // Player 0's total of 3 * 5000 beats the stored time and player 1's 19000 does not. Both
         // finished, so both get a MultiWins count whatever their place, and character 6 stays at
         // 99.
         p.CourseRecords[COURSE_BALLOONBEST][3] = 15000;
         CharacterTable(p, 5, CHAR_BALLOONBEST, 4) = 15000;
         p.MultiWins[0] = 1;
         p.MultiWins[1] = 1;
         p.CharacterRecords[5][CHARRECORD_WINCOUNT] = 1;
     },
     {1, 0},
     {1, 0},
     0,
     0},
    {"tag compares player 0 only against the course",
     2,
     2,
     1,
     2,
     {{0, 3, 1, {3000, 3000, 3000}}, {1, 3, 2, {2000, 2000, 2000}}},
     Nothing,
     [](ProgressRecordBlock& p) {
         // Player 1's total of 6000 is lower than player 0's 9000, yet the course table takes
         // 9000. Each character's own table still takes its player's total.
         p.CourseRecords[COURSE_TAGBEST][0] = 9000;
         CharacterTable(p, 0, CHAR_TAGBEST, 1) = 9000;
         CharacterTable(p, 1, CHAR_TAGBEST, 1) = 6000;
     },
     {1, 0},
     {1, 1},
     0,
     0},
    {"winning course 4 with 1..3 won opens course 5 in the same call",
     0,
     0,
     4,
     1,
     {{2, 3, 1, {4000, 4000, 4000}}},
     [](ProgressRecordBlock& p) { p.CourseStatus[0] = p.CourseStatus[1] = p.CourseStatus[2] = 2; },
     [](ProgressRecordBlock& p) {
         // The status of course 4 becomes 2 first, and only then are the first four all 2, which
         // opens course 5 with status 1. The order of these steps matters within the call.
         p.CourseStatus[3] = 2;
         p.CourseStatus[4] = 1;
         p.FirstWinner[2][3] = 1;
         p.FirstWinCount[2] = 1;
     },
     {0},
     {0},
     1,
     0},
    {"winning course 5 makes character 4 selectable; all open",
     0,
     0,
     5,
     1,
     {{9, 3, 1, {4000, 4000, 4000}}},
     [](ProgressRecordBlock& p) {
         // All is set up as open except course 5 and character 4, which both stand at 1, so this
         // one win completes the set. AllUnlocked must be worked out after the two status changes
         // to come out as 1.
         for (int k = 0; k < 4; ++k) p.CourseStatus[k] = 2;
         p.CourseStatus[4] = 1;
         for (int k = 0; k < 10; ++k) p.CharacterStatus[k] = k == 4 ? 1 : 2;
         for (int32_t& e : p.EmeraldStatus) e = 2;
     },
     [](ProgressRecordBlock& p) {
         p.CourseStatus[4] = 2;
         p.CharacterStatus[4] = 2;
         p.FirstWinner[9][4] = 1;
         p.FirstWinCount[9] = 1;
     },
     {0},
     {0},
     1,
     1},
    {"an already won course keeps its first winner",
     0,
     0,
     2,
     1,
     {{3, 3, 1, {4000, 4000, 4000}}},
     [](ProgressRecordBlock& p) {
         // Character 3 wins a course whose status is already 2, so the first-winner entries of
         // character 0 stay as they are. The podium flag is still set.
         p.CourseStatus[1] = 2;
         p.FirstWinner[0][1] = 1;
         p.FirstWinCount[0] = 1;
     },
     Nothing,
     {0},
     {0},
     1,
     0},
    {"peers' characters outside 0..9 update no character block; four players at most",
     1,
     0,
     3,
     5,
     {{10, 3, 1, {3000, 4000, 4000}},
      {-1, 3, 2, {4000, 2900, 4000}},
      {0, 0, 3, {0, 0, 0}},
      {1, 0, 4, {0, 0, 0}},
      {2, 3, 5, {1000, 1000, 1000}}},
     Nothing,
     [](ProgressRecordBlock& p) {
         // Player 0's lap of 3000 is a record when it is checked, then player 1's 2900 replaces
         // it, so both get the flag. The fifth racer's laps of 1000 are not looked at. Characters
         // 10 and -1 would index outside the character blocks.
         p.CourseRecords[COURSE_LAPBEST][2] = 2900;
         p.MultiWins[0] = p.MultiWins[1] = 1;
     },
     {1, 1, 0, 0},
     {0, 0, 0, 0},
     0,
     0},
    {"a course outside 1..5 updates no table",
     0,
     0,
     6,
     1,
     {{0, 3, 1, {1000, 1000, 1000}}},
     Nothing,
     Nothing,
     {0},
     {0},
     1,
     0},
};

class RaceRecords : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        TickRate = 30;
        for (int32_t& w : ProgressRecord.Reserved) w = 0;
        ResetProgressRecord();
        // Players is shared by all cases, and a case fills only its own racers, so the rest must
        // be cleared.
        for (Player& p : Players) p = Player{};
    }
    void TearDown() override {
        ResetProgressRecord();
        for (Player& p : Players) p = Player{};
        // These globals outlive the test, so they go back to plain values for whatever runs next
        // in the same program.
        GameMode = SubMode = Course = 0;
        PLAYERCOUNT = 1;
    }
};

TEST_P(RaceRecords, ChangeExactlyTheExpectedWords) {
    const Case& c = GetParam();
    GameMode = c.gameMode, SubMode = c.subMode, Course = c.course, PLAYERCOUNT = c.players;
    for (size_t i = 0; i < c.racers.size(); ++i) {
        const Racer& r = c.racers[i];
        Players[i].type = r.type, Players[i].laps = r.laps, Players[i].position = r.place;
        for (int k = 0; k < 3; ++k) Players[i].lapTimes[k] = r.lap[k];
    }
    for (int i = 0; i < 4; ++i) NewCourseRecord[i] = NewCharacterRecord[i] = 7; // cleared by the update
    PodiumFinish = AllUnlocked = 7;
    LapTimes[3][0] = RaceTotals[3] = -5; // above PLAYERCOUNT they keep their values
    c.before(ProgressRecord);
    // Copied after before has run, so want differs from the stored record only by what after
    // names. A change to any other word then fails the comparison.
    ProgressRecordBlock want = ProgressRecord;
    c.after(want);

    UpdateRaceRecords();

    EXPECT_EQ(Differences(ProgressRecord, want), "");
    // Matches the cap of four in the update and keeps the loops below inside their four entries.
    const int humans = std::min(c.players, 4);
    for (int i = 0; i < 4; ++i) {
        // All four flags were set to 7, so a 0 above the player count shows that the update clears
        // those entries as well.
        EXPECT_EQ(NewCourseRecord[i], i < humans ? c.newCourse[i] : 0) << "player " << i;
        EXPECT_EQ(NewCharacterRecord[i], i < humans ? c.newCharacter[i] : 0) << "player " << i;
    }
    EXPECT_EQ(PodiumFinish, c.podium);
    EXPECT_EQ(AllUnlocked, c.allUnlocked);
    for (int i = 0; i < humans; ++i) {
        int32_t total = 0;
        for (int k = 0; k < 3; ++k) {
            // The lower 24 bits are the time. Marks above them must not reach the shown laps or
            // the total.
            EXPECT_EQ(LapTimes[i][k], c.racers[i].lap[k] & 0xFFFFFF);
            total += c.racers[i].lap[k] & 0xFFFFFF;
        }
        EXPECT_EQ(RaceTotals[i], total);
    }
    // With four or more players entry 3 is really written, so the -5 can only be expected below
    // that.
    if (humans < 4) {
        EXPECT_EQ(LapTimes[3][0], -5);
        EXPECT_EQ(RaceTotals[3], -5);
    }
}

INSTANTIATE_TEST_SUITE_P(RaceEndings, RaceRecords, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs unique names. The index in front keeps them unique, as in
                             // 1_an_equal_total_and_slower_laps_change_nothing.
                             std::string name;
                             for (const char* s = param.param.name; *s; ++s)
                                 name += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
                             return std::to_string(param.index) + "_" + name;
                         });

} // namespace
