// The records update after a race: the human players' lap times against the best-time tables of
// the course and of each player's character, the split-screen win counters and the grand-prix
// unlocks. It changes the progress record in memory only.
#pragma once
#include <cstdint>

// When *time is below *record, stores it there, marks the player's new course record and returns 1.
int CheckCourseRecord(int player, const int32_t* time, int32_t* record);
// The same for a record of the player's character.
int CheckCharacterRecord(int player, const int32_t* time, int32_t* record);
// Fills LapTimes and RaceTotals from the racers and updates the progress record from them.
void UpdateRaceRecords();
