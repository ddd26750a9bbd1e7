/*
 * Hands out the track's rings by testing racers against a box around each ring. A racer without a
 * shield gets the ring at once, while a shielded one launches a flying ring that homes in and pays
 * out on arrival. A ring's state is its countdown until it can be taken again. An effect keeps its
 * target as an index into RacerTable, so that order has to hold while rings are in flight.
 */
#include "race/pickups.h"

#include "core/app_state.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "race/object_state.h"
#include "race/objects.h"
#include "race/race_state.h"

namespace {

void RequestRingSparkle(int k, const TrackRing& ring) {
    SparkleRequests[k] = {ring.x * 256, -ring.y * 256, ring.z * 256};
}

// One axis of a flying ring toward its goal; true when it started within 32 units of it.
bool PullAxis(int32_t& pos, int32_t& vel, int32_t goal) {
    // The distance is taken before the move, so the result describes the start of the frame. Speed
    // changes by 2 units (512 in 24.8) per call, and halving it on crossing the goal damps the
    // swing instead of letting the ring oscillate at full speed.
    const int64_t d = int64_t{pos} - goal;
    if (d > 0) {
        vel -= 512;
        pos += vel;
        if (pos < goal) vel >>= 1;
    } else {
        vel += 512;
        pos += vel;
        if (pos >= goal) vel >>= 1;
    }
    return d > -8192 && d < 8192;
}

} // namespace

void StartPickupEffect(int32_t x, int32_t y, int32_t z, int32_t vx, int32_t vy, int32_t vz, int32_t target,
                       int32_t anyShield) {
    int32_t& slot = RaceCounters[PICKUPSLOT];
    // When every slot is busy the new effect overwrites the one at the counter, so starting an
    // effect cannot fail.
    if (slot < 0 || slot >= PICKUPEFFECTS) slot = 0;
    PickupEffects[slot] = {x, y, z, vx, vy, vz, 300, target, anyShield};
    slot = (slot + 1) % PICKUPEFFECTS;
}

void CheckPickups() {
    plat::LogCall("CheckPickups");
    struct At {
        int32_t x, height, z;
    } at[PLAYERS];
    const int32_t racers = RACERCOUNT < PLAYERS ? RACERCOUNT : PLAYERS;
    for (int32_t i = 0; i < racers; ++i)
        at[i] = {RacerTable[i]->x >> 12, RacerMiddleHeight(*RacerTable[i]), RacerTable[i]->z >> 12};

    const int32_t rings = TrackRings == nullptr                 ? 0
                          : TRACKRINGCOUNT < TRACKRING_CAPACITY ? TRACKRINGCOUNT
                                                                : TRACKRING_CAPACITY;
    for (int32_t k = 0; k < rings; ++k) {
        TrackRing& ring = TrackRings[k];
        if (ring.state != 0) {
            ring.state -= 1;
            if (ring.state == 0) RequestRingSparkle(2, ring);
            continue;
        }
        for (int32_t i = 0; i < racers; ++i) {
            Player& r = *RacerTable[i];
            const int32_t dx = ring.x - at[i].x, dh = ring.y - at[i].height, dz = ring.z - at[i].z;
            // A shielded racer is tested only against the wide box, and the first racer in table
            // order that fits takes the ring. Boxes are half-open: dx = -500 counts, dx = 500 does
            // not.
            if (r.shield > 0) {
                if (dx < -500 || dx >= 500 || dh < -500 || dh >= 500 || dz < -500 || dz >= 500) continue;
                ring.state = 3 * TickRate;
                StartPickupEffect(ring.x * 256, -ring.y * 256, ring.z * 256, 0, 0, 0, i, 0);
                break;
            }
            if (dx < -50 || dx >= 50 || dh < -100 || dh >= 100 || dz < -50 || dz >= 50) continue;
            r.flash = 0x30001;
            r.rings += 1;
            RequestRingSparkle(0, ring);
            ring.state = 90;
            r.sound = 29;
            break;
        }
    }
    for (Player& r : Players)
        if (r.shield > 0) r.shield -= 1;
}

void UpdatePickupEffects() {
    plat::LogCall("UpdatePickupEffects");
    for (PickupEffectRecord& e : PickupEffects) {
        if (e.life <= 0) continue;
        e.life -= 1;
        if (e.target < 0 || e.target >= PLAYERS) {
            e.life = 0;
            continue;
        }
        Player& r = *RacerTable[e.target];
        // Shield 1 already loses the ring, unless anyShield is set.
        if (!e.anyShield && r.shield < 2) {
            e.life = 0; // the invincibility ran out: the ring is lost
            continue;
        }
        const bool cx = PullAxis(e.x, e.vx, r.x >> 4);
        // Y points down, so subtracting 0x3000 aims 48 units above the racer's origin.
        const bool cy = PullAxis(e.y, e.vy, (r.y >> 4) - 0x3000);
        const bool cz = PullAxis(e.z, e.vz, r.z >> 4);
        // All three axes must be close in the same frame.
        if (!(cx && cy && cz)) continue;
        e.life = 0;
        // In a multiplayer race the ring pays by place: fourth gets 4, the leader 1.
        r.rings = static_cast<int16_t>(
            r.rings + (GameMode == MODE_MULTIPLAYER && SubMode == SUB_RACE ? r.position : 1));
        SparkleRequests[1] = {e.x, e.y, e.z};
        r.sound = 29;
        r.flash = 0x30001;
    }
}

void FreePickupEffects() {
    // Zero life is enough to free a record, since the update skips it.
    for (PickupEffectRecord& e : PickupEffects) e.life = 0;
    for (SparkleRequest& s : SparkleRequests) s = {};
}
