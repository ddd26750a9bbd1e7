/*
 * Tests racers against the course's items, applies what they touch and keeps the items' motion.
 * CheckTriggers passes the racers to RacerTriggers, which gets a code from FindTrigger and then
 * takes the item or runs the warp ride. TriggerObject carries the found object between those two,
 * so no other search may come between them. CourseObjects holds the shared phases: RacerTriggers
 * speeds a capsule up, EmitCourseParticles slows it again, StepCoursePhases advances the angles
 * and ShowItemPhases copies them into the VisObj records that the search reads.
 */
#include "race/objects.h"

#include "core/random.h"
#include "core/tpage_state.h"
#include "platform/calllog.h"
#include "race/balloons.h"
#include "race/fixed.h"
#include "race/net_game.h"
#include "race/particles.h"
#include "race/race_end.h"
#include "race/race_state.h"
#include "race/sound.h"
#include "raster/raster_state.h"

namespace {

constexpr int32_t R = 128; // every trigger radius

// A row is object, radius, flat flag and code, and the row with object -1 ends the list.
// FindTrigger returns the first row in reach, so order decides where two triggers overlap.
const TriggerEntry kIslandTriggers[] = {
    {601, R, 0, 1}, {500, R, 0, 2}, {503, R, 1, 4}, {606, R, 0, 5}, {607, R, 0, 5},
    {502, R, 0, 5}, {604, R, 0, 5}, {605, R, 0, 5}, {498, R, 0, 6}, {547, R, 0, 7},
    {543, R, 0, 7}, {541, R, 0, 7}, {542, R, 0, 7}, {545, R, 0, 7}, {549, R, 0, 7},
    {548, R, 0, 7}, {544, R, 0, 7}, {546, R, 0, 7}, {-1, 0, 0, 0},
};
const TriggerEntry kCityTriggers[] = {
    {992, R, 0, 1},  {991, R, 0, 2},  {707, R, 0, 3}, {899, R, 1, 4}, {1015, R, 0, 5}, {1014, R, 0, 5},
    {1013, R, 0, 5}, {1012, R, 0, 5}, {898, R, 0, 5}, {896, R, 0, 6}, {897, R, 0, 8},  {981, R, 0, 7},
    {982, R, 0, 7},  {983, R, 0, 7},  {984, R, 0, 7}, {985, R, 0, 7}, {986, R, 0, 7},  {987, R, 0, 7},
    {988, R, 0, 7},  {989, R, 0, 7},  {-1, 0, 0, 0},
};
const TriggerEntry kFactoryTriggers[] = {
    {778, R, 0, 1}, {979, R, 0, 2}, {980, R, 0, 3}, {780, R, 1, 4}, {779, R, 0, 5}, {981, R, 0, 5},
    {982, R, 0, 5}, {983, R, 0, 5}, {984, R, 0, 5}, {777, R, 0, 8}, {781, R, 0, 6}, {838, R, 0, 7},
    {839, R, 0, 7}, {840, R, 0, 7}, {841, R, 0, 7}, {842, R, 0, 7}, {843, R, 0, 7}, {844, R, 0, 7},
    {845, R, 0, 7}, {846, R, 0, 7}, {-1, 0, 0, 0},
};
const TriggerEntry kRuinTriggers[] = {
    {780, R, 0, 1}, {981, R, 0, 2}, {982, R, 0, 3}, {784, R, 1, 4}, {783, R, 0, 5}, {987, R, 0, 5},
    {988, R, 0, 5}, {989, R, 0, 5}, {990, R, 0, 5}, {807, R, 0, 6}, {808, R, 0, 8}, {972, R, 0, 7},
    {973, R, 0, 7}, {974, R, 0, 7}, {975, R, 0, 7}, {976, R, 0, 7}, {977, R, 0, 7}, {978, R, 0, 7},
    {979, R, 0, 7}, {980, R, 0, 7}, {-1, 0, 0, 0},
};
const TriggerEntry kEmeraldTriggers[] = {
    {830, R, 1, 4}, {879, R, 0, 7}, {880, R, 0, 7}, {881, R, 0, 7}, {882, R, 0, 7}, {883, R, 0, 7},
    {884, R, 0, 7}, {885, R, 0, 7}, {886, R, 0, 7}, {888, R, 0, 7}, {-1, 0, 0, 0},
};

// A radius of -1 marks a hidden object.
bool Shown(int32_t index) {
    const VisObjRecord* o = CourseObject(index);
    return o != nullptr && o->radius != -1;
}

int64_t Square(int64_t v) {
    return v * v;
}

// The racer's whole-unit position with its middle as the height.
struct UnitPosition {
    int32_t x, height, z;
};
UnitPosition MiddleOf(const Player& r) {
    return {r.x >> 12, RacerMiddleHeight(r), r.z >> 12};
}

// Turns whole units with the height upward into 8 fraction bits with y downward: height 10 becomes
// -2560. A later request for the same k overwrites the earlier one.
void RequestSparkle(int k, int32_t x, int32_t height, int32_t z) {
    SparkleRequests[k] = {x * 256, -height * 256, z * 256};
}

// Racer 0 has its own count, while the other human racers share one. The fifth token of a count
// plays its sound at once; the others leave theirs in the racer's pending sound.
void TakeToken(Player* r, const VisObjRecord& o, int32_t kind) {
    int32_t& count = kind == TRIGGER_PLAYER ? TokenCount : OtherTokenCount;
    count += 1;
    if (count == 5)
        PlaySfx(SFX_GOT_ALL, 0, 0, 0);
    else
        r->sound = 27;
    RequestSparkle(3, o.pivotX, o.pivotY, o.pivotZ);
    r->flash = 0x30001;
}

void TakeSpecial(Player* r, const VisObjRecord& o, int32_t code) {
    r->sound = 28;
    RequestSparkle(3, o.pivotX, o.pivotY + 50, o.pivotZ);
    r->flash = 0x30001;
    // Each special has its own bit, so taking one keeps the other.
    EmeraldFlags |= code == TRIGGER_SPECIAL1 ? 1 : 2;
}

// Each ring buys one path point, up to 50, and warping counts 3 per point. With 20 rings
// warpLength is 60 and no rings remain; with 70 it is 150 and 20 remain. The caller makes sure
// there is at least one ring.
void StartWarp(Player* r, int32_t kind) {
    r->warping = 3;
    if (kind != TRIGGER_COMPUTER) r->sound = 31;
    if (r->rings < 50) {
        r->warpLength = static_cast<int16_t>(3 * r->rings);
        r->rings = 0;
    } else {
        r->warpLength = 150;
        r->rings = static_cast<int16_t>(r->rings - 50);
    }
    r->flash = 0x30005;
}

// One frame of the warp ride along the course's warp path; the ride also ends where the path does.
void RideWarp(Player* r) {
    r->vx = r->vz = 0;
    r->jumpButton = -1;
    // A counter of 3 gives point 0 and 60 gives point 19, so a ride of length 60 lasts 20 frames.
    const int32_t point = r->warping / 3 - 1;
    if (WarpSplinePoints != nullptr && point >= 0 && point < WARPSPLINEPOINTCOUNT) {
        const TrackPoint& p = WarpSplinePoints[point];
        // Path points are steps added to the position, not places on the course: p.y is the step
        // in z, and p.z holds an angle.
        r->x += p.x * 4096;
        r->z += p.y * 4096;
        r->heading = WrapAngle(6143 - p.z);
        r->warping = static_cast<int16_t>(r->warping + 3);
    } else {
        // Past the end of the path, or without one, the counter jumps beyond warpLength so that
        // the exit below is taken in this same frame.
        r->warping = static_cast<int16_t>(r->warpLength + 3);
    }
    if (r->warpTrail < 15) r->warpTrail += 1;
    if (r->warpLength < r->warping) {
        r->vx = Sin(r->heading) * 8;
        r->vz = Cos(r->heading) * 8;
        r->warping = 0;
        // A ride too short to build up three trail steps leaves no fading trail.
        if (r->warpTrail < 3) r->warpTrail = 0;
    }
}

void LayTrail(Player* r, int32_t racer) {
    // During a ride n is the number of earlier positions to keep: the first frame leaves warping
    // at 6, which gives 0, and the next at 9, which gives 1. After the ride warpTrail takes over
    // and shrinks the trail.
    int32_t n = r->warping != 0 ? r->warping / 3 - 2 : r->warpTrail;
    if (n > TRAILPOINTS - 1) n = TRAILPOINTS - 1;
    if (n < 0) n = 0;
    r->trailCount = static_cast<int16_t>(n);
    TrailPoint* t = TrailPoints[racer];
    // Copies from the old end forward, so no point is overwritten before it has moved.
    for (int32_t i = n; i >= 1; --i) t[i] = t[i - 1];
    t[0] = {r->x >> 12, -r->y >> 12, r->z >> 12};
}

int32_t RacerIndex(const Player* r) {
    for (int32_t i = 0; i < PLAYERS; ++i)
        if (r == &Players[i]) return i;
    return 0;
}

} // namespace

// The courses stand in the same order as in CourseItems.
const TriggerEntry* const TriggerLists[5] = {kIslandTriggers, kCityTriggers, kFactoryTriggers, kRuinTriggers,
                                             kEmeraldTriggers};

// These object numbers repeat those of the trigger lists, so change both together; otherwise the
// object that turns is not the one that can be taken. A -1 marks an item the course lacks, for
// which CourseObject returns null.
const CourseItemTable CourseItems[5] = {
    {{601, 500, -1},
     503,
     {606, 607, 502, 604, 605},
     {498, -1},
     {0, -1},
     {547, 543, 541, 542, 545, 549, 548, 544, 546}},
    {{992, 991, 707},
     899,
     {1015, 1014, 1013, 1012, 898},
     {896, 897},
     {2, 1},
     {981, 982, 983, 984, 985, 986, 987, 988, 989}},
    {{778, 979, 980},
     780,
     {779, 981, 982, 983, 984},
     {781, 777},
     {5, 6},
     {838, 839, 840, 841, 842, 843, 844, 845, 846}},
    {{780, 981, 982},
     784,
     {783, 987, 988, 989, 990},
     {807, 808},
     {3, 4},
     {972, 973, 974, 975, 976, 977, 978, 979, 980}},
    {{-1, -1, -1},
     830,
     {-1, -1, -1, -1, -1},
     {-1, -1},
     {-1, -1},
     {879, 880, 881, 882, 883, 884, 885, 886, 888}},
};

const CourseItemTable* CurrentCourseItems() {
    return CourseKnown() ? &CourseItems[Course - 1] : nullptr;
}

// Checks the index against both the course's object count and the array's capacity; callers pass
// table entries of -1 and rely on the null.
VisObjRecord* CourseObject(int32_t index) {
    if (VisObj == nullptr || index < 0 || index >= TRACKOBJECTCOUNT || index >= VISOBJ_CAPACITY)
        return nullptr;
    return &VisObj[index];
}

// k counts within the object, so the sum is checked again against the whole polygon table.
ScenePolygon* ObjectPolygon(int32_t index, int32_t k) {
    const VisObjRecord* o = CourseObject(index);
    if (o == nullptr || TrackPolygons == nullptr || k < 0 || k >= o->polygonCount) return nullptr;
    const int32_t p = o->firstPolygon + k;
    if (p >= TRACKPOLYGONCOUNT || p >= TRACKPOLYGON_CAPACITY) return nullptr;
    return &TrackPolygons[p];
}

void HideObject(int32_t index) {
    if (VisObjRecord* o = CourseObject(index)) o->radius = -1;
}

int32_t RacerMiddleHeight(const Player& r) {
    // A model number out of range counts as offset 0. With y at -40960 and an offset of 5 the
    // result is 15.
    const int32_t offset =
        r.model >= 0 && r.model < MODEL_CAPACITY ? CharacterModels[r.model].heightOffset : 0;
    // The offset is in whole units: it is added to the whole-unit height, not to the 20.12 value.
    return offset + ((-r.y) >> 12);
}

RacerParticle& EmitEffectParticle(int32_t x, int32_t y, int32_t z, int32_t gravity, uint16_t drawFlags,
                                  int16_t life, int16_t framePeriod, int16_t size, uint8_t v) {
    RacerParticle& p = NextRacerParticle();
    // The slot may hold an older particle, so fields not set below start at zero. The caller can
    // set more through the returned reference.
    p = {};
    p.x = x, p.y = y, p.z = z;
    p.gravity = gravity;
    p.drawFlags = drawFlags;
    p.life = life;
    p.frameEnd = 64;
    p.framePeriod = p.frameTimer = framePeriod;
    p.size = size;
    p.frameStep = 16;
    p.cellSize = 16;
    p.v = v;
    p.page = static_cast<uint8_t>(TPageRoles[TPAGEROLE_EFFECTS]);
    return p;
}

void ResetCoursePhases(int32_t warpBaseHeight) {
    CourseObjectBlock& c = CourseObjects;
    // The base height is kept apart from the object's pivot, so the bob in ShowItemPhases never
    // adds up.
    c.WarpBaseHeight = warpBaseHeight;
    for (int k = 0; k < 3; ++k) {
        c.CapsulePhase[k] = 0;
        c.CapsuleSpin[k] = 64;
    }
    c.TokenAngle = c.SpecialAngle = c.WarpPhase = 0;
}

void StepCoursePhases() {
    CourseObjectBlock& c = CourseObjects;
    for (int k = 0; k < 3; ++k) c.CapsulePhase[k] = WrapAngle(c.CapsulePhase[k] + c.CapsuleSpin[k]);
    c.TokenAngle = WrapAngle(c.TokenAngle + 96);
    c.SpecialAngle = WrapAngle(c.SpecialAngle + 128);
    // Runs over 8192 steps, twice the sine table's index range, so that ShowItemPhases can bob the
    // warp every 32 frames and sway it every 64.
    c.WarpPhase = (c.WarpPhase + 128) & 8191;
}

void EmitCourseParticles(int32_t capsule1, int32_t capsule2, int32_t capsule3) {
    const int32_t capsules[3] = {capsule1, capsule2, capsule3};
    for (int k = 0; k < 3; ++k) {
        int32_t& spin = CourseObjects.CapsuleSpin[k];
        if (spin <= 64) continue;
        // A hit sets the spin to 256, so at 2 per call it is back at 64 after 96 calls, each
        // emitting one particle if the object exists.
        spin -= 2;
        const VisObjRecord* o = CourseObject(capsules[k]);
        if (o == nullptr) continue;
        // Drawn in separate initializers because the order in which function arguments are
        // evaluated is not fixed, and the random words must land on the same axes. The offsets
        // come to -63..64 across and -15..16 in height.
        const int32_t w1 = NextRandomWord(), w2 = NextRandomWord(), w3 = NextRandomWord();
        EmitEffectParticle((o->pivotX + (w1 & 127) - 63) * 256, -(o->pivotY + (w2 & 31) - 15) * 256,
                           (o->pivotZ + (w3 & 127) - 63) * 256, 0, 0x20, 31, 8, 9, 96);
    }
}

int32_t FindTrigger(const TriggerEntry* list, int32_t x, int32_t height, int32_t z) {
    if (list == nullptr) return 0;
    for (const TriggerEntry* e = list; e->object != -1; ++e) {
        if (!Shown(e->object)) continue;
        const VisObjRecord& o = VisObj[e->object];
        // Squares are taken in 64 bits so that far-apart positions cannot overflow. With 90 units
        // in both x and z the sum is 16200, under 128 squared (16384), so it hits; a height
        // difference of 20 adds 400 and misses, unless the row is flat.
        int64_t d = Square(int64_t{x} - o.pivotX) + Square(int64_t{z} - o.pivotZ);
        if (!e->flat) d += Square(int64_t{height} - o.pivotY);
        if (d < Square(e->radius)) {
            // Written only on a hit. After a result of 0 it still names an older object, so test
            // the code first.
            TriggerObject = e->object;
            return e->code;
        }
    }
    return 0;
}

void RacerTriggers(const TriggerEntry* list, Player* r, int32_t kind) {
    const UnitPosition at = MiddleOf(*r);
    const int32_t code = FindTrigger(list, at.x, at.height, at.z);

    if (kind != TRIGGER_COMPUTER && code != 0 && Shown(TriggerObject)) {
        VisObjRecord& o = VisObj[TriggerObject];
        if (code == TRIGGER_TOKEN) {
            // Hidden at once, so a racer tested later in the same frame cannot take it too.
            o.radius = -1;
            TakeToken(r, o, kind);
        } else if (code == TRIGGER_SPECIAL1 || code == TRIGGER_SPECIAL2) {
            o.radius = -1;
            TakeSpecial(r, o, code);
        }
    }
    // A capsule on the grid is taken only from the countdown point where the random cursors
    // restart: a live countdown is longer than a playback's, and prizes taken before that point
    // would leave the race in another state there, so a recording would not replay as raced.
    if (r->capsuleTimer == 0 && Countdown <= COUNTDOWN_RESTART && code >= TRIGGER_CAPSULE1 &&
        code <= TRIGGER_CAPSULE3) {
        // A nonzero timer keeps this racer from taking another capsule. The capsule itself stays
        // shown, so other racers can still use it.
        r->capsuleTimer = 90;
        CourseObjects.CapsuleSpin[code - 1] = 256;
        if (kind != TRIGGER_COMPUTER) r->sound = 26;
        r->flash = 0x30001;
    }
    // The warp needs a ring to pay with and a racer on the ground who is not already riding.
    // StartWarp sets warping, so the first ride step follows in this same call.
    if (r->warping == 0 && r->rings > 0 && r->onGround && !(Course == COURSE_FACTORY && r->layer != 0) &&
        code == TRIGGER_WARP)
        StartWarp(r, kind);

    if (r->warping != 0) {
        RideWarp(r);
    } else if (r->warpTrail > 0) {
        // The trail fades by three points a frame: 15, 12, 9, 6, 3, 0.
        r->warpTrail = static_cast<int16_t>(r->warpTrail > 3 ? r->warpTrail - 3 : 0);
    }
    if (r->warping != 0 || r->warpTrail != 0) LayTrail(r, RacerIndex(r));
}

void CheckTriggers(const TriggerEntry* list) {
    // Racer 0 goes first and so wins an item that two racers reach in the same frame. Modes
    // without a branch below test nobody else.
    RacerTriggers(list, RacerTable[0], TRIGGER_PLAYER);
    if (VIEWCOUNT > 1 || NetworkGame) {
        for (int32_t i = 1; i < RACERCOUNT && i < PLAYERS; ++i)
            RacerTriggers(list, RacerTable[i], TRIGGER_OTHERPLAYER);
    } else if (GameMode == MODE_GRANDPRIX) {
        for (int32_t i = 1; i < PLAYERS; ++i) RacerTriggers(list, RacerTable[i], TRIGGER_COMPUTER);
    } else if (GameMode == MODE_HIDDENINTRO || GameMode == MODE_HIDDENRACE) {
        RacerTriggers(list, RacerTable[1], TRIGGER_COMPUTER);
    }
    if (SubMode == SUB_BALLOONS) PickUpItems();
}

void UpdateWarpLight(int32_t warp) {
    ScenePolygon* p = ObjectPolygon(warp, 71);
    if (p == nullptr) return;
    // Shows one of two 32-texel bands, changing every 8 frames. The bottom stops 1/65536 texel
    // short so that it stays inside its band: at frame 20 it runs from 0 to 2097151.
    const int32_t top = (FrameCounter % 16 < 8 ? 0 : 32) * 65536, bottom = top + 32 * 65536 - 1;
    p->texCoords[0][1] = p->texCoords[1][1] = top;
    p->texCoords[2][1] = p->texCoords[3][1] = bottom;
}

void ShowItemPhases(int32_t course) {
    if (course < 1 || course > 5) return;
    const CourseItemTable& items = CourseItems[course - 1];
    const CourseObjectBlock& c = CourseObjects;
    // Course 5 has only the warp out of these items.
    if (course != 5) {
        for (int k = 0; k < 3; ++k)
            if (VisObjRecord* o = CourseObject(items.capsules[k]))
                o->angleY = static_cast<int16_t>(c.CapsulePhase[k]);
        for (int32_t t : items.tokens)
            if (VisObjRecord* o = CourseObject(t)) o->angleY = static_cast<int16_t>(c.TokenAngle);
        for (int32_t s : items.specials)
            if (VisObjRecord* o = CourseObject(s)) o->angleY = static_cast<int16_t>(c.SpecialAngle);
    }
    if (VisObjRecord* w = CourseObject(items.warp)) {
        w->pivotY = c.WarpBaseHeight + (SinTable[c.WarpPhase & 4095] >> 10);
        // Halving the 13-bit phase keeps the index within 0..4095; WrapAngle brings the negative
        // half of the sway back into the angle range.
        w->angleY = static_cast<int16_t>(WrapAngle(SinTable[c.WarpPhase / 2] >> 6));
    }
}
