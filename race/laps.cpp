#include "race/laps.h"

#include "platform/calllog.h"

void CheckGates(Player*) {
    // Not yet built: the lap and checkpoint gates.
    plat::LogCall("CheckGates");
}

void UpdatePositions(int) {
    // Not yet built: the race positions.
    plat::LogCall("UpdatePositions");
}

void TickRaceCounters(int frames) {
    // Not yet built: the race counters. The frame counter and the countdown advance.
    plat::LogCall("TickRaceCounters");
    FrameCounter += frames;
    if (Countdown > 0) Countdown -= 1;
}
