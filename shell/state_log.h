// A test setting's record of a race: one line per race frame with the frame number, the pad of
// every slot, a hash of every racer's simulated state and one of the racers' places, so that two machines of
// one network race can be compared frame by frame.
#pragma once
#include <cstdint>

// The hash of the racers' simulated fields.
uint64_t RacerStateHash();
// The hash of where the racers are and how they are turned: what a machine that takes the racers'
// states from the host shows, whose own lap timers still tick.
uint64_t RacerPlaceHash();
// Appends this frame's line to the file the run setting names; nothing without it.
void LogRaceFrameState();
