#include "shell/raceloop.h"

#include "platform/calllog.h"
#include "shell/frames.h"

int RunRaceFrameLoop() {
    // Not yet built: the race frame loop. Black frames stand in for the race, which then ends.
    plat::LogCall("RunRaceFrameLoop");
    ShowBlankFrames(15);
    return RACELOOP_END;
}
