#include "race/race_end.h"

#include "platform/calllog.h"

void CheckRaceEnd() {
    // Not yet built: the race end rules. Nothing races yet, so a race ends after 15 frames.
    plat::LogCall("CheckRaceEnd");
    if (RaceEndCode == 0 && FrameCounter >= 15) RaceEndCode = 2;
}
