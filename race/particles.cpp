/*
 * Spawns the short-lived sprites thrown up by racers, pick-ups and the track, lays footprints on
 * the floor, and ages the sprites frame by frame. An emitter takes a ring slot, gives it its look
 * with SetStrip and its path with SetMotion; together the two write the whole slot, so nothing of
 * its previous sprite remains. Racer emitters and track glitter share one slot cursor, which moves
 * on without checking whether a slot is still live, so a busy ring cuts older sprites short. Racer
 * positions arrive as 20.12 and become 24.8 with y still downward, while footprints and track
 * points have their height upward.
 */
#include "race/particles.h"

#include <cmath>

#include "core/random.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/tpage_state.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "race/fixed.h"
#include "race/nearest.h"
#include "race/race_state.h"
#include "race/terrain.h"
#include "raster/raster_state.h"

namespace {

constexpr int32_t UNIT = 256; // one world unit in particle coordinates

// Footprint half-width, half-length and side offset per character, world units.
struct FootShape {
    int32_t w, l, s;
};
// Indexed by the racer's type. A negative side offset swaps the sides of the two feet, and 0 puts
// both on the racer's middle line.
constexpr FootShape FootprintShape[CHARACTERS] = {
    {10, 16, 11}, {8, 13, -9}, {12, 18, 11}, {8, 12, 32},  {8, 12, 0},
    {8, 12, 0},   {8, 12, 0},  {8, 12, 0},   {8, 20, -21}, {10, 16, 11},
};

// The range is lopsided: n - 8 to n + 7. The two wider versions below likewise reach one unit less
// on the upper side.
int32_t J16(int32_t n) {
    return (NextRandomWord() & 15) - 8 + n;
}
int32_t J32(int32_t n) {
    return (NextRandomWord() & 31) - 16 + n;
}
int32_t J64(int32_t n) {
    return (NextRandomWord() & 63) - 32 + n;
}

int32_t Abs(int32_t v) {
    return v < 0 ? -v : v;
}

uint8_t PageOfRole(int role) {
    return static_cast<uint8_t>(TPageRoles[role]);
}

// One animation strip of the effects pages: cells of 16 texels, 16 apart.
void SetStrip(RacerParticle& p, int16_t life, int32_t frameEnd, int16_t period, int16_t size, uint8_t u,
              uint8_t v, uint16_t flags, int role) {
    // With life 10, period 3 and a 64-texel strip, frame becomes 16, 32 and 48 on updates 3, 6 and
    // 9, and the slot is free after the 10th.
    p.life = life;
    p.frame = 0;
    // Must be a multiple of frameStep, because UpdateRacerParticles wraps the strip on equality
    // and would otherwise run past its end.
    p.frameEnd = frameEnd;
    // Must be at least 1: the timer is decremented before it is compared with 0.
    p.framePeriod = p.frameTimer = period;
    p.frameStep = 16;
    p.cellSize = 16;
    p.size = size;
    p.u = u;
    p.v = v;
    p.drawFlags = flags;
    p.page = PageOfRole(role);
}

void SetMotion(RacerParticle& p, int32_t x, int32_t y, int32_t z, int32_t vx, int32_t vy, int32_t vz,
               int32_t gravity) {
    p.x = x;
    p.y = y;
    p.z = z;
    p.vx = vx;
    p.vy = vy;
    p.vz = vz;
    p.gravity = gravity;
}

// A puff of dust, rain spray or snow, by the weather; on the second effects page.
RacerParticle& Puff() {
    RacerParticle& p = NextRacerParticle();
    uint8_t v = 128;
    uint16_t flags = 0x10;
    // The emerald course ignores the weather. Weather 1 also makes the puff opaque, while weather
    // 2 changes the strip row and stays half translucent.
    if (Course != COURSE_EMERALD && Weather == 1) v = 144, flags = 0;
    if (Course != COURSE_EMERALD && Weather == 2) v = 160;
    SetStrip(p, 10, 64, 3, 10, 192, v, flags, 33);
    return p;
}

RacerParticle& Glitter() {
    RacerParticle& p = NextRacerParticle();
    SetStrip(p, 10, 64, 3, 9, 0, 96, 0x20, 32);
    return p;
}

// A burst of a sparkle request: glitters indexed by i, standing still, living 3 * (i / 3) frames.
template <typename Place> void Burst(int first, int step, int last, int32_t gravity, Place place) {
    // Since the life is built from i / 3, first must be at least 3 or the glitter would be born
    // dead.
    for (int i = first; i <= last; i += step) {
        int32_t x, y, z;
        place(x, y, z);
        RacerParticle& p = Glitter();
        SetMotion(p, x, y, z, 0, 0, 0, gravity);
        // Replaces the timing set by Glitter. i = 8 gives period 2 and life 6, i = 38 gives 12 and
        // 36, so the glitters of one burst go out one after another.
        p.framePeriod = p.frameTimer = static_cast<int16_t>(i / 3);
        p.life = static_cast<int16_t>(3 * (i / 3));
    }
}

void EmitSparkles() {
    // The order decides which slots and which random numbers each burst receives.
    static constexpr int ORDER[SPARKLEREQUESTS] = {3, 0, 1, 2};
    for (int k : ORDER) {
        SparkleRequest& q = SparkleRequests[k];
        if (q.x == 0) continue;
        const int32_t SX = q.x >> 8, SY = q.y >> 8, SZ = q.z >> 8;
        switch (k) {
        case 3: // balloon or token
            // Sixteen glitters, i = 8, 10 .. 38, spread up to 32 units from the spot along each
            // axis.
            Burst(8, 2, 38, 0, [&](int32_t& x, int32_t& y, int32_t& z) {
                x = J64(SX) * UNIT;
                y = J64(SY) * UNIT;
                z = J64(SZ) * UNIT;
            });
            break;
        case 0: // ring touched
        case 1: // flying ring delivered
            // Six glitters for a touched ring, four for a delivered one.
            Burst(8, 2, k == 0 ? 18 : 14, 0, [&](int32_t& x, int32_t& y, int32_t& z) {
                x = J16(SX) * UNIT;
                y = J16(SY) * UNIT;
                z = J16(SZ) * UNIT;
            });
            break;
        default: // ring come back: the glitters rise
            Burst(8, 3, 17, -64, [&](int32_t& x, int32_t& y, int32_t& z) {
                x = J32(SX) * UNIT;
                // Since y grows downward, the glitters start 12 units (0xC00 / 256) below the
                // spot, and the negative gravity then lifts them through it.
                y = SY * UNIT + 0xC00;
                z = J32(SZ) * UNIT;
            });
            break;
        }
        // Marks the request as served; without this the burst would repeat on the next call.
        q.x = 0;
    }
}

// Three particles thrown up around (X, Y, Z): spin-dash sparks and water splashes share the throw;
// spread is the mask of the random part of the velocity.
template <typename Make>
void Throw(int32_t X, int32_t Y, int32_t Z, int32_t spread, int32_t bx, int32_t bz, Make make) {
    // spread must be a power of two less one. 511 gives a sideways part of -256..255, about one
    // world unit a frame either way, before bx and bz are added.
    const int32_t half = (spread + 1) / 2;
    for (int k = 0; k < 3; ++k) {
        // The random draws go into variables one by one, which fixes their order; as call
        // arguments C++ would leave it open.
        int32_t x = J32(X) * UNIT, z = J32(Z) * UNIT;
        int32_t vx = (NextRandomWord() & spread) - half + bx;
        // Upward speed is 0x580 plus up to spread. Gravity takes back 128 a frame, so a puff with
        // its life of 10 vanishes while still rising, whereas a splash living 17 frames can start
        // to fall.
        int32_t vy = -(NextRandomWord() & spread) - 0x580;
        int32_t vz = (NextRandomWord() & spread) - half + bz;
        RacerParticle& p = make();
        SetMotion(p, x, Y * UNIT, z, vx, vy, vz, 128);
    }
}

// The ground normal under the racer: its strip row in a track section, else its own.
void GroundNormal(const Player& r, int32_t& nx, int32_t& ny, int32_t& nz) {
    // The racer's own normal is the fallback for every early return below.
    nx = r.normalX, ny = r.normalY, nz = r.normalZ;
    if (!r.stripMode || r.stripSection < 0 || r.stripSection >= TRACKSECTIONCOUNT) return;
    const SectionRecord s = ReadSection(r.stripSection);
    const int32_t row = s.firstRow + r.stripRow;
    // stripRow counts from the section's first row, so it is checked against the section before
    // the row is read.
    if (!SectionUsable(s) || r.stripRow < 0 || row >= s.firstRow + s.rows) return;
    const StripRow strip = ReadStripRow(row);
    nx = strip.normalX, ny = strip.normalY, nz = strip.normalZ;
}

// Angle of (a, b) in 4096ths of a turn through the floating-point arctangent, truncated, & 4095.
int32_t FloatAngle(double a, double b) {
    // The mask brings negative angles into 0..4095: -1000 becomes 3096.
    return static_cast<int32_t>(std::atan2(a, b) * 4096 * 0.15915494327375637) & 4095;
}

} // namespace

RacerParticle& NextRacerParticle() {
    int32_t& next = RaceCounters[PARTICLESLOT];
    // EmitTrackParticles can leave the cursor at 60..63, so it is checked before use as well as
    // after the step.
    if (next < 0 || next >= RACERPARTICLE_WRAP) next = 0;
    RacerParticle& p = RacerParticles[next];
    next += 1;
    if (next >= RACERPARTICLE_WRAP) next = 0;
    return p;
}

void EmitRacerParticles(Player* r, int withSparkles) {
    plat::LogCall("EmitRacerParticles");
    const int32_t X = r->x >> 12, Y = r->y >> 12, Z = r->z >> 12;

    if (r->specialAnim == 3) {
        // Charging: dust kicked out on both sides.
        if (r->onGround == 1)
            for (int k = 0; k < 4; ++k) {
                // The two angles lie 424 either side of heading - 1024, about 37 degrees, so even
                // and odd puffs start on opposite sides.
                const int32_t t = r->heading - ((k & 1) ? 1448 : 600);
                int32_t x = J16(X) * UNIT - Cos(t), z = J16(Z) * UNIT + Sin(t);
                // Going from 20.12 to 24.8 is a shift of 4, so a shift of 6 hands on a quarter of
                // the racer's speed; the skid dust below, with 5, gets half.
                SetMotion(Puff(), x, Y * UNIT - 0xC00, z, r->vx >> 6, 0, r->vz >> 6, -32);
            }
    } else if (r->animSequence != 2 && r->onGround == 1 && r->waterState == 0 && r->type != 4 &&
               (Abs(r->forwardSpeed) < Abs(r->sideSpeed) || r->forwardSpeed < 0 || r->skid > 4 ||
                r->specialFlag != 0)) {
        // Dust of a skid, a slide or a reverse.
        for (int k = 0; k < 3; ++k) {
            int32_t x = J16(X) * UNIT, z = J16(Z) * UNIT;
            SetMotion(Puff(), x, Y * UNIT - 0x300, z, r->vx >> 5, 0, r->vz >> 5, -32);
        }
        // The skid sound needs at least 4 units a frame (0x4000 in 20.12) and gives way to a sound
        // already set, as -1 marks the field free.
        if ((Abs(r->forwardSpeed) >= 0x4000 || Abs(r->sideSpeed) >= 0x4000) && RaceCounters[CYCLE8] == 0 &&
            r->sound == -1)
            r->sound = r->type <= 2 ? 32 : 16;
    }

    if (r->dashCharge > 2) {
        // Spin-dash sparks thrown back against the heading.
        const int32_t t = (r->heading - 1024) & 4095;
        // A higher charge means a smaller divisor and a harder throw: charge 3 divides by 7,
        // charge 9 by 1. Charge 10 would divide by zero, hence the tests below.
        const int32_t q = 10 - (r->dashCharge & 0x7F);
        const int32_t bx = q != 0 ? -(Cos(t) / q) : 0, bz = q != 0 ? Sin(t) / q : 0;
        Throw(X, Y, Z, 511, bx, bz, []() -> RacerParticle& { return Puff(); });
    }

    if ((r->sinkDepth > 0 && r->sinkDepth < 0x60000) || (r->waterState != 0 && r->shield < 0) ||
        r->specialAnim == 2) {
        int32_t bx = 0, bz = 0;
        if (r->specialAnim == 2 && r->type >= 0 && r->type <= 4) {
            const int32_t t = (r->heading - 1024) & 4095;
            // The shift of 4 keeps the racer's full speed, so the splash travels along with it
            // apart from the added kick.
            bx = (r->vx >> 4) - (Cos(t) >> 3);
            bz = (r->vz >> 4) + (Sin(t) >> 3);
        }
        Throw(X, Y, Z, 1023, bx, bz, []() -> RacerParticle& {
            RacerParticle& p = NextRacerParticle();
            // Six cells at period 3 would wrap on update 18; a life of 17 ends the splash on its
            // last cell.
            SetStrip(p, 17, 96, 3, 8, 0, 224, 0, 32);
            return p;
        });
    }

    // Full depth is matched exactly, the same value at which the sinking splash above stops.
    if (RaceCounters[CYCLE6] == 0 && r->sinkDepth == 0x60000) {
        // A bubble from a racer fully under water.
        if ((NextRandomWord() & 1) == 0) r->sound = 20;
        int32_t x = J32(X) * UNIT, z = J32(Z) * UNIT;
        RacerParticle& p = NextRacerParticle();
        SetMotion(p, x, Y * UNIT, z, 0, 0, 0, 0);
        // With period 28 and life 31 the bubble keeps its first cell almost to the end and changes
        // cell once.
        SetStrip(p, 31, 64, 28, 12, 0, 208, 0x10, 32);
    }

    if (r->speedUpTimer != 0 && r->sinkDepth == 0)
        for (int k = 0; k < 3; ++k) {
            int32_t x = J32(X) * UNIT, z = J32(Z) * UNIT;
            SetMotion(Glitter(), x, Y * UNIT - 0xC00, z, r->vx >> 6, 0, r->vz >> 6, -32);
        }

    if (r->type == 9 && r->sinkDepth == 0) {
        // The glitter around the super form; on the podium it rises higher.
        const int32_t h = (PodiumCounter > 47 && GameMode == MODE_GRANDPRIX && r->position < 5) ? 70 : 10;
        for (int k = 0; k < 2; ++k) {
            int32_t x = J64(X) * UNIT;
            // The random part is 0 to 93 units in steps of 3, so glitter starts 10 to 103 units
            // above the racer's position, or 70 to 163 on the podium.
            int32_t y = (Y - h - 3 * (NextRandomWord() & 31)) * UNIT;
            int32_t z = J64(Z) * UNIT;
            SetMotion(Glitter(), x, y, z, r->vx >> 6, 0, r->vz >> 6, -32);
        }
    }

    // The requests are shared by all racers: the first call with this flag serves and clears them,
    // and later ones find nothing until new ones are set.
    if (withSparkles) EmitSparkles();
}

void EmitTrackParticles() {
    plat::LogCall("EmitTrackParticles");
    // A course without a centre line has nowhere to scatter the glitter.
    if (PositionPoints == nullptr || positionnum <= 0) return;
    const Player& r = Players[0];
    // y is negated because the centre line stores its heights upward.
    const int32_t p = FindNearest3D(PositionPoints, r.x >> 12, (-r.y) >> 12, r.z >> 12, positionnum);
    for (int n = 0; n < 3; ++n) {
        const int32_t d = Rand() / 1024;
        int32_t k = SubMode == SUB_FORWARD ? p + d : p - d;
        // A short centre line wraps more than once.
        k %= positionnum;
        // The C++ remainder keeps the sign of k: with 100 points, -7 stays -7 and becomes 93 here.
        if (k < 0) k += positionnum;
        const TrackPoint& P = PositionPoints[k];
        int32_t x = P.x * UNIT + Rand() / 2 - 0x2000;
        int32_t y = -P.y * UNIT + Rand() / 2 - 0x2000;
        int32_t z = P.z * UNIT + Rand() / 2 - 0x2000;
        int32_t& next = RaceCounters[PARTICLESLOT];
        // This emitter runs through all 64 slots, unlike NextRacerParticle, which turns back at
        // 60.
        if (next < 0 || next >= RACERPARTICLES) next = 0;
        RacerParticle& q = RacerParticles[next];
        SetMotion(q, x, y, z, 0, 0, 0, 0);
        SetStrip(q, 10, 64, 3, 24, RenderMode == RENDER_SOFT ? 0 : 64, 96, 0x20, 32);
        next += 1;
        if (next >= RACERPARTICLES) next = 0;
    }
}

void EmitFootprints() {
    plat::LogCall("EmitFootprints");
    const bool ghostRace = GameMode == MODE_TIMEATTACK && SubMode < SUB_TAG && GameSettings.GhostOn == 1;
    for (int i = 0; i < RACERCOUNT && i < PLAYERS; ++i) {
        if (ghostRace && i >= 1) break; // the ghost leaves none
        const Player& r = Players[i];
        // Without the animStepped test, a frame word that stays current would leave a print on
        // every call.
        if (r.onGround == 0 || r.waterState != 0 || r.warping != 0 || r.warpTrail != 0 || r.type >= 10 ||
            r.animStepped == 0 || r.frameList == nullptr)
            continue;
        if (r.type == 1 && r.animSequence == 12) continue;
        // The word is signed, so values with the top bit set are negative and leave no print;
        // 0x1000..0x1FFF means foot 2, 0x2000 and above foot 1.
        const int16_t v = *r.frameList;
        if (v >= 0x2000)
            PlaceFootprint(i, 1);
        else if (v >= 0x1000)
            PlaceFootprint(i, 2);
    }
}

void PlaceFootprint(int racer, int foot) {
    if (racer < 0 || racer >= PLAYERS) return;
    Player& r = Players[racer];
    if (r.type < 0 || r.type >= CHARACTERS) return;

    int32_t nx, ny, nz;
    GroundNormal(r, nx, ny, nz);
    const int32_t nyUp = -ny;
    // The floor's tilt is split into two turns: a about the x axis, then b from what remains. q is
    // the length of the normal's y-z part, found by turning that part upright.
    const int32_t a = FloatAngle(nz, nyUp);
    const int32_t A = 4095 - a;
    const int64_t q = ((int64_t{Cos(A) >> 2} * nyUp) - (int64_t{Sin(A) >> 2} * nz)) / 4096;
    const int32_t b = FloatAngle(nx, static_cast<double>(q));
    const int32_t B = 4095 - b;
    const int32_t T = (r.heading + r.stripBank) & 4095;

    // The shift by 2 brings the sines to a scale where 4096 is one, which the shifts by 12 and the
    // divisions by 4096 below rely on.
    const int64_t sT = Sin(T) >> 2, cT = Cos(T) >> 2, sB = Sin(B) >> 2, cB = Cos(B) >> 2;
    const int64_t sa = Sin(a) >> 2, ca = Cos(a) >> 2;
    const int64_t m00 = (cT * cB) >> 12, m10 = (sT * cB) >> 12;
    const int64_t p = (cT * sB) >> 12, qq = (sT * sB) >> 12;
    const int64_t m01 = (p * ca + sT * sa) >> 12, m02 = (p * sa - sT * ca) >> 12;
    const int64_t m11 = (qq * ca - cT * sa) >> 12, m12 = (qq * sa + cT * ca) >> 12;

    const FootShape& shape = FootprintShape[r.type];
    // Type 0 has half-width 10 and offset 11, so foot 2 covers 1..21 across and foot 1 covers
    // -21..-1.
    const int32_t s = foot == 1 ? -shape.s : shape.s;
    const int32_t d = s - shape.w, e = s + shape.w, l = shape.l;
    const int32_t X = r.x >> 12, Z = r.z >> 12, floorUnits = r.floorY >> 12;
    int32_t index = r.footprintIndex;
    if (index < 0 || index >= FOOTPRINTS_PER_RACER) index = 0;
    const int k = racer * FOOTPRINTS_PER_RACER + index;
    // The corners run round the outline, front edge first; v points along the heading.
    const int32_t local[4][2] = {{d, l}, {e, l}, {e, -l}, {d, -l}};
    for (int c = 0; c < 4; ++c) {
        const int64_t u = local[c][0], v = local[c][1];
        // The corners take their height from floorY, so the print lies on the floor whatever the
        // racer's own height.
        FootprintCorners[k][c] = {static_cast<int32_t>(X + (u * m00 + v * m10) / 4096),
                                  static_cast<int32_t>((u * m01 + v * m11) / 4096 - floorUnits),
                                  static_cast<int32_t>(Z + (u * m02 + v * m12) / 4096)};
    }
    Footprints[k] = {r.x >> 12, (-r.y) >> 12, r.z >> 12, 100};
    // Once a racer's 16 places are used, its next print replaces its oldest.
    r.footprintIndex = index + 1 >= FOOTPRINTS_PER_RACER ? 0 : index + 1;
}

void UpdateRacerParticles() {
    plat::LogCall("UpdateRacerParticles");
    for (RacerParticle& p : RacerParticles) {
        if (p.life <= 0) continue;
        p.life -= 1;
        p.x += p.vx;
        // Gravity acts before the move: a vy of -1408 with gravity 128 moves the sprite by -1280
        // in its first frame.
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
    // Clearing life is enough to free a place. The slot cursor and the racers' footprint indices
    // keep their values and carry on from there.
    for (Footprint& f : Footprints) f.life = 0;
    for (RacerParticle& p : RacerParticles) p.life = 0;
}
