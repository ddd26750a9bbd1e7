// CD music: tracks of the disc started by number; their ends are known from a table of lengths.
#pragma once
#include <cstdint>

constexpr int CD_TITLE = 2;
constexpr int CD_START = 3;
constexpr int CD_PODIUM = 4;
constexpr int CD_MENU = 5;
constexpr int CD_ENDING = 18;
constexpr int CD_EMERALD_MISS = 19;
constexpr int CD_EMERALD_WIN = 20;
constexpr int CD_RESULTS = 21;

// Milliseconds of tracks 0..21.
extern const int32_t CDTrackLengths[22];
// The course track of each course 1..5; entry 6 replaces course 5's when a player races as
// character 9.
extern const int32_t CourseTracks[7];

// Opens the CD device: its id, 0 when there is none.
uint16_t OpenCDDevice();
void CloseCDDevice();
// Plays from a track on, when CD music is on and the device is open.
void PlayCD(int track);
void StopCD();
void StopCDIfMusicOff();
// The track now playing by the length table: one more than the track started once it has ended.
int CurrentCDTrack();
// Chooses the tracks of the race about to start.
void ChooseRaceMusic();
// Once a race frame: the start jingle at the countdown, then the course track again and again.
void UpdateRaceMusic();
// Called by the podium set-up right after it starts its track; does nothing.
void EmptyCDHook();
