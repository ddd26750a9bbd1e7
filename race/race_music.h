// The music of a race: its course track chosen at set-up, the start jingle at the countdown.
#pragma once
#include <cstdint>

// The course track of each course 1..5; entry 6 replaces course 5's when a player races as
// character 9.
extern const int32_t CourseTracks[7];
// Chooses the tracks of the race about to start.
void ChooseRaceMusic();
// Once a race frame: the start jingle at the countdown, then the course track again and again.
void UpdateRaceMusic();
