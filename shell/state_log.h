// A test setting's record of a race: one line per race frame with the frame number, the pad of
// every slot and a hash of every racer's simulated state, so that two machines of one network race
// can be compared frame by frame.
#pragma once
#include <cstdint>

// The hash of the racers' simulated fields.
uint64_t RacerStateHash();
// Appends this frame's line to the file the run setting names; nothing without it.
void LogRaceFrameState();
