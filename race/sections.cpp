/*
 * Moves racers bound to a track section, where position and velocity are kept as across (stripU,
 * stripVU) and along (stripV, stripVV) values in 4096ths of a unit. EnterTrackSection matches a
 * floor number to a section row and binds the racer, and EnterStripCoords projects the world state
 * onto that row. StepTrackSection then advances the strip state and has StripToWorld write the
 * world position back, until the racer passes either end and gets a world velocity again.
 * ComputerStripMove changes heading and strip velocity, StripAlign the body's tilt.
 */
#include "race/sections.h"

#include "race/fixed.h"
#include "race/race_state.h"
#include "race/terrain.h"

namespace {

// The range check comes before the read, so callers may pass an unchecked section number; sec can
// be relied on only when the result is true.
bool ReadUsableSection(int32_t s, SectionRecord& sec) {
    if (s < 0 || s >= TRACKSECTIONCOUNT) return false;
    sec = ReadSection(s);
    return SectionUsable(sec);
}

// Row of the section under stripV: the last row past the end, the first before the start.
int32_t RowAt(const SectionRecord& sec, int32_t v) {
    if (v < 0) return 0;
    int32_t row = v / SectionRowLength(sec);
    // StepTrackSection still counts v equal to the full length as inside, where the division can
    // give sec.rows, one past the last row.
    return row >= sec.rows ? sec.rows - 1 : row;
}

struct Point2 {
    int64_t x, z;
};

// Signed distance (units) of p from the line a->b, measured along the line's direction turned a
// quarter turn clockwise.
int64_t DistanceFromLine(Point2 a, Point2 b, Point2 p) {
    // Rotating p - a by the line's angle leaves the sideways part. Sine-table values are scaled by
    // 16384, hence the division.
    int32_t t = AngleOf(b.x - a.x, b.z - a.z);
    return ((p.x - a.x) * Cos(t) - (p.z - a.z) * Sin(t)) / 16384;
}

} // namespace

void StripToRacerFrame(const Player* r, int32_t a, int64_t& side, int64_t& forward) {
    int64_t u = r->stripVU, v = r->stripVV;
    side = (u * Cos(-a) + v * Sin(-a)) / 16384;
    forward = (-u * Sin(-a) + v * Cos(-a)) / 16384;
}
// Exact inverse rotation of StripToRacerFrame, so both must be given the same angle a or the
// velocity changes direction.
void RacerFrameToStrip(Player* r, int32_t a, int64_t side, int64_t forward) {
    r->stripVU = Clamp32((side * Cos(a) + forward * Sin(a)) / 16384);
    r->stripVV = Clamp32((-side * Sin(a) + forward * Cos(a)) / 16384);
}

int32_t EnterTrackSection(Player* r, int32_t floor, int32_t height) {
    if (height > r->y) return 0;
    for (int32_t s = 0; s < TRACKSECTIONCOUNT; ++s) {
        SectionRecord sec;
        if (!ReadUsableSection(s, sec) || sec.floors < 1) continue;
        int32_t row = -1;
        // Forward floors count up from the first row: with forwardStart 100, floor 103 is row 3.
        // Reverse floors are anchored at the last row: with reverseEnd 200 and 10 rows, floor 198
        // is row 7. The forward range wins if both match.
        if (floor >= sec.forwardStart && floor <= sec.forwardStart + sec.floors - 1)
            row = floor - sec.forwardStart;
        else if (floor >= sec.reverseEnd - sec.floors + 1 && floor <= sec.reverseEnd)
            row = sec.rows - 1 - (sec.reverseEnd - floor);
        if (row < 0 || row >= sec.rows) continue;
        r->stripRow = row;
        r->stripMode = 1;
        r->motionState = 0;
        r->onGround = 1;
        r->onFloor = 1;
        r->y = height;
        r->stripSection = static_cast<int16_t>(s);
        // Must follow the writes to stripRow and stripSection, which it reads to pick the quad to
        // project onto.
        EnterStripCoords(r);
        return 1;
    }
    return 0;
}

void EnterStripCoords(Player* r) {
    SectionRecord sec;
    if (!ReadUsableSection(r->stripSection, sec)) return;
    if (r->stripRow < 0 || r->stripRow >= sec.rows) r->stripRow = r->stripRow < 0 ? 0 : sec.rows - 1;
    StripRow row = ReadStripRow(sec.firstRow + r->stripRow);
    auto mid = [&](int i, int j) {
        return Point2{(int64_t{row.p[i].x} + row.p[j].x) / 2, (int64_t{row.p[i].z} + row.p[j].z) / 2};
    };
    // p[0]-p[1] is the edge at across 0 and p[3]-p[2] the opposite one, so m01 and m23 are the
    // side middles, m30 the row's start and m12 its end.
    Point2 m01 = mid(0, 1), m12 = mid(1, 2), m23 = mid(2, 3), m30 = mid(3, 0);
    auto length = [](Point2 a, Point2 b) {
        int64_t l = ISqrt64((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
        return l < 1 ? int64_t{1} : l;
    };
    int64_t width = length(m01, m23), len = length(m12, m30);
    Point2 p = {r->x >> 12, r->z >> 12};
    int64_t along = DistanceFromLine(m23, m01, p);
    int64_t across = DistanceFromLine(m30, m12, p);
    auto fraction = [](int64_t d, int64_t size) {
        // Distances are measured from the quad's centre lines, so half the size is added first:
        // 100 units right of centre on a width of 400 gives 300 * 4096 / 400 = 3072. Points
        // outside the quad are clamped to its edge.
        int64_t f = (d + size / 2) * 4096 / size;
        return static_cast<int32_t>(f < 0 ? 0 : f > 4096 ? 4096 : f);
    };
    SetStripPosition(r, r->stripSection, fraction(across, width), fraction(along, len));
    int32_t h = sec.heading;
    r->stripVU = Clamp32((int64_t{r->vx} * Cos(h) - int64_t{r->vz} * Sin(h)) / 16384);
    r->stripVV = Clamp32((int64_t{r->vx} * Sin(h) + int64_t{r->vz} * Cos(h)) / 16384);
    r->stripBank = 0;
}

void SetStripPosition(Player* r, int32_t section, int32_t across, int32_t along) {
    SectionRecord sec;
    if (!ReadUsableSection(section, sec)) return;
    int64_t rowLen = SectionRowLength(sec);
    // The along fraction covers one row, so stripRow must be set beforehand; a fraction of 4096
    // lands on the start of the next row.
    r->stripV = Clamp32(int64_t{r->stripRow} * rowLen + int64_t{along} * rowLen / 4096);
    r->stripU = Clamp32(int64_t{across} * sec.width);
}

void StripToWorld(Player* r, int32_t section) {
    SectionRecord sec;
    if (!ReadUsableSection(section, sec)) return;
    int32_t rowLen = SectionRowLength(sec);
    int32_t row, rem;
    if (r->stripV < 0) {
        // Released before the start: place it at the start of the first row.
        row = 0;
        rem = 0;
    } else {
        row = r->stripV / rowLen;
        if (row >= sec.rows) {
            row = sec.rows - 1;
            // One short of a full row keeps a racer past the end just inside the last quad.
            rem = rowLen - 1;
        } else {
            rem = r->stripV % rowLen;
        }
    }
    r->stripRow = row;
    int64_t fv = int64_t{rem} * 4096 / rowLen;
    int64_t fu = int64_t{r->stripU} * 4096 / (int64_t{sec.width} * 4096);
    StripRow sr = ReadStripRow(sec.firstRow + row);
    auto lerp = [](int64_t a, int64_t b, int64_t t) { return a + (b - a) * t / 4096; };
    // Interpolates along both side edges at fv, then across between those two points at fu. Strip
    // coordinates stay unclamped; only stripRow and the world position are written.
    int64_t ax = lerp(sr.p[0].x, sr.p[1].x, fv), ay = lerp(sr.p[0].y, sr.p[1].y, fv),
            az = lerp(sr.p[0].z, sr.p[1].z, fv);
    int64_t bx = lerp(sr.p[3].x, sr.p[2].x, fv), by = lerp(sr.p[3].y, sr.p[2].y, fv),
            bz = lerp(sr.p[3].z, sr.p[2].z, fv);
    r->x = Clamp32(lerp(ax, bx, fu) * 4096);
    r->y = Clamp32(lerp(ay, by, fu) * 4096);
    r->z = Clamp32(lerp(az, bz, fu) * 4096);
}

void StepTrackSection(Player* r) {
    SectionRecord sec;
    if (!ReadUsableSection(r->stripSection, sec)) {
        r->stripMode = 0;
        r->stripBank = 0;
        return;
    }
    int64_t u = int64_t{r->stripU} + r->stripVU;
    int64_t v = int64_t{r->stripV} + r->stripVV;
    int64_t vv = r->stripVV, vu = r->stripVU;

    // A slow racer meets the section's middle as a summit and rolls back from it.
    int32_t index = static_cast<int32_t>(r - Players);
    bool rollsBack =
        index == 0 || (index == 1 && (MultiplayerRace || (GameMode == MODE_TIMEATTACK && SubMode < SUB_TAG)));
    if (rollsBack && (vv < 0 ? -vv : vv) < 0x10000) {
        int64_t len = sec.length;
        int64_t lo = 0, target = len * 2048, base = 6000;
        // The ruin has two summits, at a quarter and three quarters of the length, so a slow racer
        // between them rolls into the middle, where the base push is also weaker.
        if (Course == COURSE_RUIN) {
            if (v < len * 2048) {
                target = len * 1024;
            } else {
                lo = len * 2048;
                target = len * 3072;
            }
            if (len * 1536 < v && v < len * 2560) base = 1024;
        }
        int64_t gap = target - v < 0 ? v - target : target - v;
        // f is 4096 at the summit and 0 a full span away, so with base 6000 the push grows from
        // 6000 to 6000 + 16384 = 22384. It points away from the summit and alters the velocity,
        // not the v already computed for this step.
        int64_t f = 4096 - gap * 4096 / (target - lo);
        int64_t push = base + f * f / 1024;
        vv = v < target ? vv - push : vv + push;
    }

    int64_t width = int64_t{sec.width} * 4096;
    if (u < 0) {
        u = 0;
        // Half the speed is returned plus a fixed kick, so even a slow touch leaves the side:
        // -0x8000 becomes 0x4000 + 0x3000 = 0x7000.
        vu = (-vu >> 1) + 0x3000;
    } else if (u > width) {
        u = width;
        vu = (-vu >> 1) - 0x3000;
    }
    r->stripU = Clamp32(u);
    r->stripV = Clamp32(v);
    r->stripVU = Clamp32(vu);
    r->stripVV = Clamp32(vv);

    int32_t h = sec.heading;
    if (v < 0 || v > int64_t{sec.length} * 4096) {
        // Inverse of the rotation in EnterStripCoords, using the velocity after the push and side
        // bounce.
        r->vx = Clamp32((int64_t{r->stripVU} * Cos(h) + int64_t{r->stripVV} * Sin(h)) / 16384);
        r->vz = Clamp32((-int64_t{r->stripVU} * Sin(h) + int64_t{r->stripVV} * Cos(h)) / 16384);
        r->stripMode = 0;
        r->stripBank = 0;
    } else {
        r->stripBank = ReadStripRow(sec.firstRow + RowAt(sec, r->stripV)).bank;
    }
    // Also runs on the releasing step, placing the racer at the end it ran past.
    StripToWorld(r, r->stripSection);
}

void StripAlign(Player* r) {
    SectionRecord sec;
    if (!ReadUsableSection(r->stripSection, sec)) return;
    int32_t row = r->stripRow < 0 ? 0 : r->stripRow >= sec.rows ? sec.rows - 1 : r->stripRow;
    StripRow sr = ReadStripRow(sec.firstRow + row);
    int64_t nx = sr.normalX, ny = sr.normalY, nz = sr.normalZ;
    int32_t p = ArcTan2(nz, -ny);
    // q is the length of the normal's y-z part, undoing the pitch first so that roll is measured
    // in the pitched frame. A flat row, with normalX and normalZ 0 and normalY negative, gives no
    // pitch or roll.
    int64_t q = (Cos4(-p) * -ny - Sin4(-p) * nz) / 4096;
    int32_t rollTarget = WrapAngle(-ArcTan2(nx, q));
    // Each call closes half of the remaining difference, so the body eases over row joints instead
    // of snapping.
    auto halfway = [](int32_t cur, int32_t target) { return WrapAngle(cur + AngleDelta(target, cur) / 2); };
    r->pitch = halfway(r->pitch, WrapAngle(p));
    r->roll = halfway(r->roll, rollTarget);
    r->stripBank = halfway(r->stripBank, WrapAngle(sr.bank));
}

void ComputerStripMove(Player* r) {
    r->prevX = r->x;
    r->prevY = r->y;
    r->prevZ = r->z;
    SectionRecord sec;
    if (!ReadUsableSection(r->stripSection, sec)) return;
    int32_t h = sec.heading;
    int32_t target = h;
    if (SubMode == SUB_TAG && r->aiReverse) target += 2048; // fleeing in tag
    // stripU is in 4096ths, so width * 1024 is a quarter of the width. In the outer quarters the
    // target is bent by 64 to steer inward.
    int64_t quarter = int64_t{sec.width} * 1024;
    if (r->stripU < quarter)
        target += 64;
    else if (r->stripU > int64_t{sec.width} * 4096 - quarter)
        target -= 64;
    r->heading = TurnToward(r->heading, target, 48);

    int32_t a = r->heading - h;
    int64_t side, forward;
    StripToRacerFrame(r, a, side, forward);
    // While moving forward the gain is 10000 less 3584 of drag, 6416 a call. Above 0x60000 a
    // further 0x6000 is removed, so the speed settles around that limit.
    forward += 10000;
    side = TowardZero(side, 3584);
    forward = TowardZero(forward, 3584);
    if (forward > 0x60000)
        forward -= 0x6000;
    else if (forward < -0x18000)
        forward += 0x6000;
    RacerFrameToStrip(r, a, side, forward);
}
