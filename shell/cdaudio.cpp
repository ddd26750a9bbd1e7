#include "shell/cdaudio.h"

#include "platform/calllog.h"

uint16_t OpenCDDevice() {
    // Not yet built: the CD device. There is none.
    plat::LogCall("OpenCDDevice");
    return 0;
}

void CloseCDDevice() {
    // Not yet built: closing the CD device.
    plat::LogCall("CloseCDDevice");
}

void StopCD() {
    // Not yet built: stopping the CD.
    plat::LogCall("StopCD");
}

void ChooseRaceMusic() {
    // Not yet built: the race music.
    plat::LogCall("ChooseRaceMusic");
}
