// CD music: the device, the track playing and the race music state.
#pragma once
#include <cstdint>

constexpr int CDTRACK_COUNT = 22; // tracks 0..21 of the track-length table
extern uint16_t MciDeviceId;
extern int32_t CDAudioAvailable;
extern int32_t CDTrack;     // track last started, advanced as the table says it ended
extern int32_t CDStartTime; // clock of the last successful start
extern int32_t CDPlaying;
extern int32_t RaceTrack;
extern int32_t RaceMusicState; // 0 wait for the countdown, 1 jingle, 2 start the track, 3 playing
