// CD music: the device, the track playing and the race music state.
#pragma once
#include <cstdint>

constexpr int CDTRACK_COUNT = 22; // tracks 0..21 of the track-length table

// From process start, put back by a reset once the device is closed.
struct CDState {
    uint16_t MciDeviceId = 0;
    int32_t CDAudioAvailable = 0;
    int32_t CDTrack = 0;     // track last started, advanced as the table says it ended
    int32_t CDStartTime = 0; // clock of the last successful start
    int32_t CDPlaying = 0;
    int32_t RaceTrack = 0;
    int32_t RaceMusicState = 0; // 0 wait for the countdown, 1 jingle, 2 start the track, 3 playing
};
extern CDState cdState;

inline constexpr auto& MciDeviceId = cdState.MciDeviceId;
inline constexpr auto& CDAudioAvailable = cdState.CDAudioAvailable;
inline constexpr auto& CDTrack = cdState.CDTrack;
inline constexpr auto& CDStartTime = cdState.CDStartTime;
inline constexpr auto& CDPlaying = cdState.CDPlaying;
inline constexpr auto& RaceTrack = cdState.RaceTrack;
inline constexpr auto& RaceMusicState = cdState.RaceMusicState;
