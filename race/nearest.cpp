/*
 * Two linear scans find the point closest to a position, both comparing squared distances in
 * wrapping 32-bit arithmetic, and a separate pass hands waiting racer sounds to PlaySfx. The scans
 * keep no state; the pass empties the sound field of the racers it visits.
 */
#include "race/nearest.h"

#include "race/net_game.h"
#include "race/race_state.h"
#include "race/sound.h"

namespace {

// The square as the game's unsigned 32-bit product: only the low 32 bits count.
uint32_t Square(int64_t d) {
    // Converting before the multiplication makes an overflow wrap, where a signed product would be
    // undefined.
    uint64_t u = static_cast<uint64_t>(d);
    return static_cast<uint32_t>(u * u);
}

} // namespace

int32_t FindNearest2D(const int16_t* nodes, int32_t x, int32_t z, int32_t count) {
    int32_t best = -1;
    uint32_t bestD = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int16_t* n = nodes + i * ROUTENODE_WORDS;
        // Word 1 holds -z, so adding z gives the difference.
        uint32_t d = Square(int64_t{n[0]} - x) + Square(int64_t{n[1]} + z);
        if (best < 0 || d <= bestD) best = i, bestD = d;
    }
    return best;
}

int32_t FindNearest3D(const TrackPoint* points, int32_t x, int32_t y, int32_t z, int32_t count) {
    int32_t best = 0;
    uint32_t bestD = 0;
    for (int32_t i = 0; i < count; ++i) {
        const TrackPoint& p = points[i];
        uint32_t d = Square(int64_t{p.x} - x) + Square(int64_t{p.y} - y) + Square(int64_t{p.z} - z);
        if (i == 0 || d < bestD) best = i, bestD = d;
    }
    return best;
}

void PlayPendingSounds() {
    for (int32_t i = 0; i < PLAYERCOUNT && i < PLAYERS; ++i) {
        if (NetworkGame && i != NetPlayerSlot) continue;
        Player& r = Players[i];
        bool dropped =
            (r.sound == 3 || r.sound == 4) && r.type == 1 && (r.animSequence == 12 || r.animSequence == 13);
        // A dropped sound is still cleared below, so it cannot play late.
        if (r.sound != -1 && !dropped) PlaySfx(r.sound, 0, 0, 0);
        r.sound = -1;
    }
}
