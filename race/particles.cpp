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

void PlaceFootprint(int, int) {
    // Not yet built: placing a footprint.
}

RacerParticle& NextRacerParticle() {
    int32_t& next = RaceCounters[PARTICLESLOT];
    if (next < 0 || next >= RACERPARTICLE_WRAP) next = 0;
    RacerParticle& p = RacerParticles[next];
    next += 1;
    if (next >= RACERPARTICLE_WRAP) next = 0;
    return p;
}

void UpdateRacerParticles() {
    plat::LogCall("UpdateRacerParticles");
    for (RacerParticle& p : RacerParticles) {
        if (p.life <= 0) continue;
        p.life -= 1;
        p.x += p.vx;
        p.vy += p.gravity;
        p.y += p.vy;
        p.z += p.vz;
        p.frameTimer -= 1;
        if (p.frameTimer == 0) {
            p.frameTimer = p.framePeriod;
            p.frame += p.frameStep;
            if (p.frame == p.frameEnd) p.frame = 0;
        }
    }
}

void FreeRacerParticles() {
    for (Footprint& f : Footprints) f.life = 0;
    for (RacerParticle& p : RacerParticles) p.life = 0;
}
