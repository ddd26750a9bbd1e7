#include "race/particles.h"

#include "platform/calllog.h"

void EmitTrackParticles() {
    // Not yet built: the track glitter.
    plat::LogCall("EmitTrackParticles");
}

void EmitRacerParticles(Player*, int) {
    // Not yet built: the racer particles.
    plat::LogCall("EmitRacerParticles");
}

void EmitFootprints() {
    // Not yet built: the footprints.
    plat::LogCall("EmitFootprints");
}

void FreeRacerParticles() {
    // Not yet built: the footprints and racer particles.
}
