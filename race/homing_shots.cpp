/*
 * Finds a target for a racer, fires a shot at it and steers that shot until it hits or its time
 * runs out. A shot is a HomingShots record paired with the particle that draws it, and the
 * record's frames count says whether it still steers. LaunchHomingShot fills a slot from the ring
 * of four, and UpdateHomingShots then works on the same slots. The lock-on marker borrows a
 * particle from that ring too. Particle positions have 8 fraction bits and racer positions 12,
 * hence the shifts by 4.
 */
#include "race/homing_shots.h"

#include "core/random.h"
#include "core/tpage_state.h"
#include "platform/calllog.h"
#include "race/fixed.h"
#include "race/object_state.h"
#include "race/objects.h"
#include "race/particles.h"
#include "race/race_state.h"
#include "raster/raster_state.h"

namespace {

// Clears the velocity but leaves the position alone, so callers set a launch speed after this call
// and must supply x, y and z themselves.
void SetEffectSprite(RacerParticle& p, int16_t life, int32_t frameEnd, int16_t frameStep, int16_t period,
                     int16_t size, uint8_t u, uint8_t v, int16_t cellSize) {
    p.vx = p.vy = p.vz = 0;
    p.gravity = 0;
    p.drawFlags = 0;
    p.life = life;
    p.frame = 0;
    p.frameEnd = frameEnd;
    p.frameStep = frameStep;
    p.framePeriod = p.frameTimer = period;
    p.size = size;
    p.u = u;
    p.v = v;
    p.cellSize = cellSize;
    p.page = static_cast<uint8_t>(TPageRoles[TPAGEROLE_EFFECTS]);
}

// The first racer among the candidates close to r and ahead of it, or null.
Player* FindShotTarget(const Player* r) {
    // In multiplayer only the first RACERCOUNT entries take part; the other modes look through the
    // whole table.
    const int32_t candidates =
        GameMode == MODE_MULTIPLAYER ? (RACERCOUNT < PLAYERS ? RACERCOUNT : PLAYERS) : PLAYERS;
    for (int32_t i = 0; i < candidates; ++i) {
        Player* t = RacerTable[i];
        if (t == r) continue;
        // The bearing of r seen from the target, from a point a little along r's heading.
        const int64_t dx = (r->x >> 12) - (t->x >> 12), dy = (r->y >> 12) - (t->y >> 12),
                      dz = (r->z >> 12) - (t->z >> 12);
        // Whole units, squared: 0x300000 is a reach of about 1773 units.
        if (dx * dx + dy * dy + dz * dz >= 0x300000) continue;
        // The sine terms move r's point back 256 units (16384 / 64) against its heading, which
        // lets a racer close beside r still fall inside the cone.
        const int32_t bearing = ArcTan2(dx + Sin(-r->heading) / 64, dz - Cos(-r->heading) / 64);
        // Adding 2048 reverses the bearing so that it runs toward the target. Straight ahead gives
        // 0, and the limits allow about 53 degrees to either side.
        const int32_t off = (bearing + 2048 - r->heading) & 4095;
        if (off < 600 || off > 3495) return t;
    }
    return nullptr;
}

// Moves one axis of the shot toward the goal: speeds up toward it, and halves its speed (taking
// half a step now) when the next step would pass it.
void SteerAxis(int32_t& pos, int32_t& vel, int32_t goal) {
    // From pos 0, vel 0 and goal 100, the speed becomes 128, which would overshoot, so it drops to
    // 64 and pos moves to 64. Without an overshoot only the speed changes here.
    if (pos < goal) {
        vel += 128;
        if (pos + vel > goal) {
            vel >>= 1;
            pos += vel;
        }
    } else {
        vel -= 128;
        if (pos + vel < goal) {
            vel >>= 1;
            pos += vel;
        }
    }
}

void LayTrailPuff(const RacerParticle& shot) {
    const int32_t jx = (NextRandomWord() & 31) - 16, jy = (NextRandomWord() & 31) - 16,
                  jz = (NextRandomWord() & 31) - 16;
    EmitEffectParticle(((shot.x >> 8) + jx) << 8, ((shot.y >> 8) + jy) << 8, ((shot.z >> 8) + jz) << 8, -32,
                       0x10, 10, 3, 32, 80);
}

} // namespace

// A specialTimer of -1 means locked on. Firing turns it into a 90-frame wait; otherwise the marker
// is drawn and the timer returns to 0, so the lock is sought afresh on the next call.
void LaunchHomingShot(Player* r, int32_t fire) {
    int32_t variant = r->type == 4 ? 0 : 1;
    // Two players with the same character would otherwise put their markers in the same slot.
    if (GameMode == MODE_MULTIPLAYER && r == RacerTable[1] && r->type == RacerTable[0]->type) variant ^= 1;

    Player* target = nullptr;
    if (r->rings >= 10 && r->specialTimer == 0) {
        target = FindShotTarget(r);
        if (target != nullptr) r->specialTimer = -1;
    }
    if (fire && r->specialTimer == -1) {
        const int32_t s = HomingShotNext & 3;
        r->specialTimer = 90;
        r->rings = static_cast<int16_t>(r->rings - 10);
        RacerParticle& p = RacerParticles[HOMINGSHOT_FIRSTSLOT + s];
        // The record and its particle both get 450 frames, so steering and picture end together.
        HomingShots[s] = {450, target, &p};
        SetEffectSprite(p, 450, 256, 64, 2, 16, 0, 112, 32);
        if (r->type == 8) {
            p.x = (r->x >> 4) - Cos(r->heading - 2500);
            p.y = (r->y >> 4) - 0x4600;
            p.z = (r->z >> 4) + Sin(r->heading - 2500);
            if (r->animSequence == 2) r->playedSequence = -1;
        } else {
            p.x = r->x >> 4;
            p.y = (r->y >> 4) - 0x1E00;
            p.z = r->z >> 4;
        }
        // The full sine, 16384, is 64 units a step at 8 fraction bits.
        p.vx = Sin(r->heading);
        p.vz = Cos(r->heading);
        HomingShotNext = (s + 1) & 3;
        r->sound = 14;
    }
    if (r->specialTimer == -1) {
        // The two cycles are both 0 once in 96 racing ticks, which spaces out the lock-on sound.
        if (RaceCounters[CYCLE32] == 0 && RaceCounters[CYCLE3] == 0) r->sound = 47;
        const int32_t s = (HomingShotNext + variant) & 3;
        // Stops any shot record in this slot, or UpdateHomingShots would go on steering the
        // particle that now shows the marker.
        HomingShots[s].frames = 0;
        RacerParticle& p = RacerParticles[HOMINGSHOT_FIRSTSLOT + s];
        SetEffectSprite(p, 2, 4, 4, 16, 32, 64, 80, 16);
        if (target != nullptr) {
            p.x = target->x >> 4;
            p.y = (target->y >> 4) - 0x2800;
            p.z = target->z >> 4;
        }
        r->specialTimer = 0;
        r->shotCharge += 1;
    } else {
        r->shotCharge = 0;
    }
    if (r->specialTimer > 0) r->specialTimer -= 1;
}

void UpdateHomingShots() {
    plat::LogCall("UpdateHomingShots");
    for (HomingShotRecord& s : HomingShots) {
        if (s.frames <= 0) continue;
        s.frames -= 1;
        RacerParticle* p = s.particle;
        const Player* t = s.target;
        if (p == nullptr || t == nullptr) {
            s.frames = 0;
            continue;
        }
        SteerAxis(p->x, p->vx, t->x >> 4);
        // The shot steers for a point 64 units above the target's position, while the hit test
        // below measures from 30 units above it.
        SteerAxis(p->y, p->vy, (t->y >> 4) - 0x4000);
        SteerAxis(p->z, p->vz, t->z >> 4);
        LayTrailPuff(*p);
        const int64_t dx = (p->x >> 8) - (t->x >> 12), dy = (p->y >> 8) - ((t->y >> 12) - 30),
                      dz = (p->z >> 8) - (t->z >> 12);
        // A hit needs a distance below about 111 units, the root of 0x3000.
        if (dx * dx + dy * dy + dz * dz >= 0x3000) continue;
        Player* hit = s.target;
        hit->vy = -0x18000;
        // Times 16 turns the shot's 8 fraction bits into the racer's 12, so the target is thrown
        // along the shot's path.
        hit->vx = p->vx * 16;
        hit->vz = p->vz * 16;
        hit->motionState = 1;
        hit->onGround = 0;
        hit->sound = 15;
        hit->animSequence = 5;
        hit->flash = 0x30003;
        s.frames = 0;
        p->life = 0;
    }
}

void FreeHomingShots() {
    for (HomingShotRecord& s : HomingShots) s = {};
    HomingShotNext = 0;
}
