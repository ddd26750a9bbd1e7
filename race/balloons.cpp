/*
 * Sets out the balloons of a course, shuffles their colours and hands them to racers that come
 * close enough. Local races use PlaceBalloons with random slots, while network races decode
 * GameInfo.itemOrder, whose entries pack a place and a colour, in PlaceNetItems. Both paths fill
 * the same Balloons array and lay a ground quad for each slot they stand; PickUpItems then retires
 * a slot by setting active to -1.
 */
#include "race/balloons.h"

#include <cmath>
#include <utility>

#include "core/random.h"
#include "race/fixed.h"
#include "race/net_game.h"
#include "race/particle_state.h"
#include "race/physics.h"
#include "race/race_state.h"
#include "race/terrain.h"

namespace {

// A balloon index 0..16 from the C library generator.
int32_t RandomBalloon() {
    // Stays within 0..16 only while Rand() returns 0 to 32775, as 17 * 1928 is 32776.
    return Rand() / 1928;
}

// Two different random balloon indices.
std::pair<int32_t, int32_t> RandomPair() {
    const int32_t a = RandomBalloon();
    int32_t b = RandomBalloon();
    while (b == a) b = RandomBalloon();
    return {a, b};
}

void StandBalloon(int32_t slot, int32_t place) {
    BalloonRecord& b = Balloons[slot];
    const int16_t* p = BalloonTable[Course][place];
    b.x = p[0], b.height = p[1], b.z = p[2];
    b.quad = &BalloonQuads[slot];
    // The floor is looked up from 50 units above the balloon's place; the quad itself lies at the
    // floor height found.
    MakeItemQuad(b.x, b.height + 50, b.z, b.quad, 35);
}

void ColourBalloon(int32_t slot, int32_t colour) {
    // Row 0 is read as red, green and blue, unlike the course row that StandBalloon reads as
    // positions.
    const int16_t* c = BalloonTable[0][colour];
    Balloons[slot].red = c[0], Balloons[slot].green = c[1], Balloons[slot].blue = c[2];
}

// The angle of (a, b) in 4096ths of a turn, truncated toward zero, wrapped to 0..4095.
int32_t FloatAngle(double a, double b) {
    return WrapAngle(static_cast<int32_t>(std::atan2(a, b) * 4096.0 / (2.0 * M_PI)));
}

} // namespace

void PlaceBalloons() {
    if (!CourseKnown()) return;
    for (int32_t i = 0; i < BALLOONS; ++i) {
        StandBalloon(i, i);
        Balloons[i].active = -1;
    }
    if (SubMode != SUB_BALLOONS) return;
    // Four balloons each and one more, so somebody must reach five: three racers get 13. When all
    // slots are needed the random draw is skipped, which also keeps the search for a free slot
    // from running forever.
    const int32_t n = 4 * RACERCOUNT + 1;
    if (n >= BALLOONS) {
        for (BalloonRecord& b : Balloons) b.active = BALLOON_STANDING;
        return;
    }
    for (int32_t k = 0; k < n; ++k) {
        int32_t i = RandomBalloon();
        while (Balloons[i].active != -1) i = RandomBalloon();
        Balloons[i].active = BALLOON_STANDING;
    }
}

void ShuffleItemColours() {
    for (int32_t i = 0; i < BALLOONS; ++i) ColourBalloon(i, i);
    for (int k = 0; k < 32; ++k) {
        auto [a, b] = RandomPair();
        std::swap(Balloons[a].red, Balloons[b].red);
        std::swap(Balloons[a].green, Balloons[b].green);
        std::swap(Balloons[a].blue, Balloons[b].blue);
    }
}

void ShuffleNetItemOrder() {
    uint16_t* order = GameInfo.itemOrder;
    // Puts i in both bytes, so 5 gives 0x0505. The two rounds then swap the high bytes (colour)
    // and the low bytes (place) separately, leaving each a permutation.
    for (int i = 0; i < BALLOONS; ++i) order[i] = static_cast<uint16_t>(i * 257);
    for (int k = 0; k < 32; ++k) {
        auto [a, b] = RandomPair();
        const uint16_t ha = order[a] & 0xFF00, hb = order[b] & 0xFF00;
        order[a] = static_cast<uint16_t>((order[a] & 0xFF) | hb);
        order[b] = static_cast<uint16_t>((order[b] & 0xFF) | ha);
    }
    for (int k = 0; k < 32; ++k) {
        auto [a, b] = RandomPair();
        const uint16_t la = order[a] & 0xFF, lb = order[b] & 0xFF;
        order[a] = static_cast<uint16_t>((order[a] & 0xFF00) | lb);
        order[b] = static_cast<uint16_t>((order[b] & 0xFF00) | la);
    }
}

void PlaceNetItems() {
    for (BalloonRecord& b : Balloons) b.active = -1;
    if (!CourseKnown()) return;
    // The order comes from the host: a place or colour outside the table leaves its slot unused.
    const int32_t players = PLAYERCOUNT < 1 ? 1 : PLAYERCOUNT > 4 ? 4 : PLAYERCOUNT;
    for (int32_t j = 0; j <= 4 * players && j < BALLOONS; ++j) {
        const uint16_t w = GameInfo.itemOrder[j];
        const int32_t place = w & 0xFF, colour = w >> 8;
        if (place >= BALLOONS || colour >= BALLOONS) continue;
        StandBalloon(j, place);
        ColourBalloon(j, colour);
        Balloons[j].active = BALLOON_STANDING;
    }
}

void PickUpItems() {
    for (int32_t i = 0; i < BALLOONS; ++i) {
        BalloonRecord& b = Balloons[i];
        if (b.active == -1) continue;
        bool taken = false;
        for (int32_t r = 0; r < RACERCOUNT && r < PLAYERS; ++r) {
            Player& p = *RacerTable[r];
            // Racer positions carry 12 fraction bits and a y of opposite sign to height. The
            // squares are taken in 64 bits to avoid overflow, and reach is under 128 units, as 128
            // squared is 16384.
            const int64_t dx = (p.x >> 12) - b.x, dy = (-p.y >> 12) - b.height, dz = (p.z >> 12) - b.z;
            if (dx * dx + dy * dy + dz * dz >= 16384) continue;
            // A racer holds five balloons at most; the race ends when one has five.
            if (p.balloons >= 0 && p.balloons < COLLECTEDBALLOONS) {
                CollectedBalloons[r][p.balloons] = i;
                p.balloons += 1;
            }
            SparkleRequests[3] = {b.x * 256, -b.height * 256, b.z * 256};
            p.flash = 0x30001;
            p.sound = 22;
            taken = true;
        }
        // Cleared after the racers are checked, so two racers in reach at once are both credited.
        if (taken) b.active = -1;
    }
}

void MakeItemQuad(int32_t x, int32_t height, int32_t z, ItemQuad* quad, int32_t d) {
    if (quad == nullptr) return;
    const int32_t y = FloorHeightAt(Clamp32(int64_t{x} * 4096), Clamp32(-int64_t{height} * 4096),
                                    Clamp32(int64_t{z} * 4096));
    const int32_t e = (-y) >> 12;
    // This level normal is kept when no usable floor quad was hit; otherwise the quad's y is
    // negated, because heights here grow upward.
    int32_t nx = 0, ny = 4096, nz = 0;
    if (y != 0 && FloorHitIndex >= 0 && FloorHitIndex < TERRAINFLOORCOUNT) {
        const int32_t q = ReadFloor(FloorHitIndex).firstQuad + FloorHitQuad;
        if (q >= 0 && q < TERRAINQUADCOUNT) {
            int16_t fx, fy, fz;
            ReadQuadNormal(q, fx, fy, fz);
            nx = fx, ny = -fy, nz = fz;
        }
    }
    // r is the tilt about the x axis and w the remaining lean towards x; 4095 minus an angle
    // serves as its negative, 1/4096 of a turn off.
    const int32_t r = FloatAngle(nz, ny);
    const int32_t t =
        static_cast<int32_t>((int64_t{ny} * Cos12(4095 - r) - int64_t{Sin12(4095 - r)} * nz) / 4096);
    const int32_t w = FloatAngle(nx, t);
    const int32_t W = 4095 - w;
    const int64_t a[3] = {Cos12(W), (int64_t{Cos12(r)} * Sin12(W)) >> 12,
                          (int64_t{Sin12(r)} * Sin12(W)) >> 12};
    const int64_t b[3] = {0, -Sin12(r), Cos12(r)};
    // a and b are the square's two edge directions in the ground plane, scaled by 4096. On level
    // ground the corners run (-d, +d), (+d, +d), (+d, -d), (-d, -d) in x and z, up to rounding.
    const int32_t sigma[4] = {-1, 1, 1, -1}, tau[4] = {1, 1, -1, -1};
    const int32_t origin[3] = {x, e, z};
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c)
            quad->corner[k][c] =
                origin[c] + static_cast<int32_t>((sigma[k] * d * a[c] + tau[k] * d * b[c]) / 4096);
}
