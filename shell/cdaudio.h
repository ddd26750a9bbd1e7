// CD music.
#pragma once
#include <cstdint>

// Opens the CD device: its id, 0 when there is none.
uint16_t OpenCDDevice();
void CloseCDDevice();
void StopCD();
// Chooses the tracks of the race about to start.
void ChooseRaceMusic();
