// Sound effects (RIFF WAVE, 16-bit mono PCM at 22050 Hz, the rate the game plays them at), the
// replay voices, and the CD tracks 02..21 (8-bit mono at 8000 Hz, each exactly as long as the
// game's own table of track lengths says).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "tools/sampledata/tree.h"

namespace sampledata {

inline constexpr int kSfxRate = 22050, kCdRate = 8000;
// Milliseconds of tracks 0..21 in the game's table.
inline constexpr std::array<int, 22> kCdTrackLengths{
    0,      0,      43210,  6993,   10170,  55580,  305305, 283904, 270474, 237737, 295113,
    241929, 240949, 164269, 208959, 210448, 202700, 210360, 238142, 3921,   6451,   5910};

// A RIFF WAVE file of mono PCM samples (8-bit samples are unsigned, 16-bit signed).
std::vector<uint8_t> WaveFile(const std::vector<int16_t>& samples, int rate, int bits);

void WriteSounds(SampleTree& tree);
void WriteCdTracks(SampleTree& tree);

} // namespace sampledata
