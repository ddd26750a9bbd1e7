#include "race/physics.h"

#include <utility>

#include "core/random.h"
#include "platform/bytes.h"
#include "race/fixed.h"
#include "race/race_state.h"
#include "race/sections.h"
#include "race/terrain.h"

namespace {

// Racers are kept this many world units from the origin at most, so that 20.12 positions and one
// frame's movement stay well inside 32 bits whatever the terrain header says.
constexpr int64_t WORLD_UNIT_LIMIT = 0x70000;

struct Vec2 {
    int64_t x, z;
};

// > 0 when p lies on the inner side of edge a->b; wide enough for any two racer positions.
inline __int128 Side(Vec2 a, Vec2 b, Vec2 p) {
    return static_cast<__int128>(p.x - a.x) * (b.z - a.z) - static_cast<__int128>(p.z - a.z) * (b.x - a.x);
}
inline Vec2 Fixed(const TerrainPoint& p) {
    return {int64_t{p.x} * 4096, int64_t{p.z} * 4096};
}

inline int64_t Dist2Units(int32_t x, int32_t z, int32_t cx, int32_t cz) {
    int64_t dx = (x >> 12) - int64_t{cx};
    int64_t dz = (z >> 12) - int64_t{cz};
    return dx * dx + dz * dz;
}

inline bool WallIndexValid(int32_t w) {
    return w >= 0 && w < TERRAINWALLCOUNT;
}
inline bool WallPointsValid(const WallRecord& w) {
    return w.firstPoint >= 0 && w.pointCount >= 2 && w.firstPoint + w.pointCount <= WALLPOINTCOUNT;
}
inline bool LayerBit(uint16_t mask, int32_t layer) {
    return layer >= 0 && layer < 16 && ((mask >> layer) & 1);
}
inline bool GateOpen(int32_t g) {
    return g < RINGGATECOUNT && GateWord(g, GATE_STATE) == 0;
}

void WorldBounds(int64_t& minX, int64_t& maxX, int64_t& minZ, int64_t& maxZ) {
    minX = minZ = -WORLD_UNIT_LIMIT;
    maxX = maxZ = WORLD_UNIT_LIMIT;
    if (!CollisionGridUsable) return;
    auto clampUnits = [](int64_t v) {
        return v < -WORLD_UNIT_LIMIT ? -WORLD_UNIT_LIMIT : v > WORLD_UNIT_LIMIT ? WORLD_UNIT_LIMIT : v;
    };
    minX = clampUnits(GridOriginX);
    maxX = clampUnits(int64_t{GridOriginX} + COLLISIONGRID * int64_t{GridCellWidth} - 1);
    minZ = clampUnits(GridOriginZ);
    maxZ = clampUnits(int64_t{GridOriginZ} + COLLISIONGRID * int64_t{GridCellDepth} - 1);
}

// Floors that a course hides while one of its ring gates stands open.
bool FloorHiddenByGate(int32_t f) {
    if (Course != COURSE_RUIN) return false;
    if (GateOpen(0) && f >= 393 && f <= 397) return true;
    if (GateOpen(1) && (f == 63 || f == 259 || (f >= 303 && f <= 305))) return true;
    return false;
}

// Circle and strip test of floor f at (x, z); h receives the height there.
bool FloorHolds(int32_t f, int32_t x, int32_t z, const FloorRecord& fl, int32_t& h) {
    if (Dist2Units(x, z, fl.centreX, fl.centreZ) >= fl.radius2) return false;
    if (!PointInFloor(x, z, f)) return false;
    h = FloorQuadHeight(x, z, f, LastFloorQuad);
    return true;
}

// Calls f(floor, height) for every floor of a layer up to highestLayer in the cell of (x, z) that
// holds the point.
template <typename F> void ForEachFloorAt(int32_t x, int32_t z, int32_t highestLayer, F&& f) {
    ForEachCellEntry(CellOf(x, z), [&](uint16_t e) {
        int32_t floor = e & CELLENTRY_INDEX;
        if ((e & CELLENTRY_WALL) || floor >= TERRAINFLOORCOUNT) return true;
        FloorRecord fl = ReadFloor(floor);
        int32_t h;
        if (fl.layer <= highestLayer && FloorHolds(floor, x, z, fl, h)) f(floor, h);
        return true;
    });
}

// The movement from p to c crosses segment a->b from its outside to its inside. The segment is
// lengthened by 1/4096 at each end, and p and c are moved 1/4096 of its length outward and inward,
// so that a racer grazing the line or an end point still counts.
bool SegmentCrossed(Vec2 p, Vec2 c, const TerrainPoint& ta, const TerrainPoint& tb) {
    int64_t ex = int64_t{tb.x} - ta.x, ez = int64_t{tb.z} - ta.z;
    Vec2 a = Fixed(ta), b = Fixed(tb);
    a = {a.x - ex, a.z - ez};
    b = {b.x + ex, b.z + ez};
    Vec2 pOut = {p.x - ez, p.z + ex};
    Vec2 cIn = {c.x + ez, c.z - ex};
    return Side(a, b, cIn) >= 0 && Side(b, a, pOut) >= 0 && Side(pOut, cIn, a) >= 0 &&
           Side(cIn, pOut, b) >= 0;
}

// Height (20.12) of the wall top at the racer's projection onto segment a->b.
int32_t WallTopAt(const Player* r, const TerrainPoint& a, const TerrainPoint& b) {
    int64_t ex = int64_t{b.x} - a.x, ez = int64_t{b.z} - a.z;
    int64_t len2 = ex * ex + ez * ez;
    int64_t top = int64_t{a.y} * 4096;
    if (len2 == 0) return static_cast<int32_t>(top);
    int64_t num = (r->x - int64_t{a.x} * 4096) * ex + (r->z - int64_t{a.z} * 4096) * ez;
    int64_t t = num / len2; // 4096ths of the segment
    if (t < 0) t = 0;
    if (t > 4096) t = 4096;
    return static_cast<int32_t>(top + (int64_t{b.y} - a.y) * t);
}

// The walls of the racer's cell that the step from (prevX, prevZ) to (x, z) crosses; f is called
// for every crossing (wall index, record, segment ends) and returns false to stop.
template <typename F> void ForEachWallCrossing(const Player* r, F&& f) {
    Vec2 p = {r->prevX, r->prevZ}, c = {r->x, r->z};
    ForEachCellEntry(CellOf(r->x, r->z), [&](uint16_t e) {
        if (!(e & CELLENTRY_WALL)) return true;
        int32_t w = e & CELLENTRY_INDEX;
        if (!WallIndexValid(w)) return true;
        WallRecord wr = ReadWall(w);
        if (!LayerBit(wr.mask, r->layer) || !WallPointsValid(wr)) return true;
        if (Dist2Units(r->x, r->z, wr.centreX, wr.centreZ) > wr.radius2) return true;
        TerrainPoint a = ReadWallPoint(wr.firstPoint);
        for (int32_t i = 1; i < wr.pointCount; ++i) {
            TerrainPoint b = ReadWallPoint(wr.firstPoint + i);
            if (SegmentCrossed(p, c, a, b)) return f(w, wr, a, b);
            a = b;
        }
        return true;
    });
}

void WallPush(Player* r, const TerrainPoint& a, const TerrainPoint& b, int32_t strength) {
    int32_t ang = AngleOf(int64_t{b.x} - a.x, int64_t{b.z} - a.z);
    int64_t c = Cos4(ang), s = Sin4(ang);
    int64_t mx = int64_t{r->x} - r->prevX, mz = int64_t{r->z} - r->prevZ;
    int64_t n = (mx * c - mz * s) / 4096; // into the wall
    int64_t t = (mx * s + mz * c) / 4096; // along it
    int64_t back = -(n > 1 ? n : 1) / 3;
    if (back > -0x3000) back = -0x3000;
    int64_t vx = (back * c + t * s) / 4096;
    int64_t vz = (-back * s + t * c) / 4096;
    if (strength != 0) {
        // Push out along the wall's outward normal; the product is formed wide, so long segments
        // push as hard as short ones.
        int64_t nx = int64_t{a.z} - b.z, nz = int64_t{b.x} - a.x;
        int64_t len = ISqrt64(nx * nx + nz * nz);
        if (len > 0) {
            vx += strength * nx * 4096 / len;
            vz += strength * nz * 4096 / len;
        }
        if (Course == COURSE_CITY) r->sound = static_cast<int16_t>(51 + (NextRandomWord() & 1));
    }
    r->vx = Clamp32(vx);
    r->vz = Clamp32(vz);
    r->x = Clamp32(int64_t{r->prevX} + r->vx);
    r->z = Clamp32(int64_t{r->prevZ} + r->vz);
}

void WallRecheck(Player* r) {
    bool crossed = false;
    ForEachWallCrossing(r, [&](int32_t, const WallRecord&, const TerrainPoint&, const TerrainPoint&) {
        crossed = true;
        return false;
    });
    if (crossed) {
        r->x = r->prevX;
        r->z = r->prevZ;
    }
}

void BreakWall(Player* r, int32_t w) {
    SetWallMask(w, 0x80);
    r->wallBounce = (Course == COURSE_CITY && r->x > 0) ? 2 : 1;
}

} // namespace

void InitCollisionPointers() {
    plat::ByteReader header(TerrainData, TERRAINDATA_SIZE);
    int32_t w[23];
    for (int32_t& v : w) v = header.I32();

    // A section must lie wholly inside TerrainData; one that does not is left empty.
    auto section = [&](int index, int64_t count, int64_t bytes, int32_t& offset, int32_t& outCount) {
        int64_t off = w[index];
        if (off < 0 || count < 0 || off + count * bytes > TERRAINDATA_SIZE) {
            offset = 0;
            outCount = 0;
            return false;
        }
        offset = static_cast<int32_t>(off);
        outCount = static_cast<int32_t>(count);
        return true;
    };
    section(0, w[10], TERRAINVERTEX_BYTES, TerrainVertices, TERRAINVERTEXCOUNT);
    section(1, w[11], TERRAINQUAD_BYTES, TerrainTriangles, TERRAINQUADCOUNT);
    section(2, w[12], TERRAINFLOOR_BYTES, TerrainFloors, TERRAINFLOORCOUNT);
    section(3, w[13], TERRAINWALL_BYTES, TerrainWalls, TERRAINWALLCOUNT);
    section(4, w[14], WALLPOINT_BYTES, WallPoints, WALLPOINTCOUNT);
    section(5, w[15], TRACKSECTION_BYTES, TrackSections, TRACKSECTIONCOUNT);
    section(6, w[16], TRACKSTRIP_BYTES, TrackStrip, TRACKSTRIPCOUNT);
    int32_t cellCount = 0;
    bool cells = section(7, COLLISIONCELLS, 2, CollisionCells, cellCount);
    section(8, w[17], 2, CollisionLists, COLLISIONLISTCOUNT);
    section(9, w[18], RINGGATE_BYTES, RingGates, RINGGATECOUNT);

    GridOriginX = w[19];
    GridOriginZ = w[20];
    GridCellWidth = w[21];
    GridCellDepth = w[22];
    // Without a cell table or a cell size (a missing or broken terrain) every cell is empty.
    CollisionGridUsable = cells && GridCellWidth > 0 && GridCellDepth > 0;
    if (!CollisionGridUsable) {
        GridCellWidth = 1;
        GridCellDepth = 1;
    }
}

void StepRacerPhysics(Player* r) {
    CheckRingGates(r);
    if (r->stripMode) {
        StepTrackSection(r);
        if (r->stripMode) {
            StripAlign(r);
            r->floorY = r->y;
        } else {
            r->floorY = FloorBelow(r->x, r->z, 7);
            GroundClamp(r);
        }
    } else {
        if (r->aiNoWalls <= 0) WallCollide(r);
        FindFloor(r);
        if (!r->stripMode) {
            FloorContact(r);
            if (!r->warping) SlopeStep(r);
            GroundClamp(r);
            SlopeAlign(r);
        }
    }
    if (r->effectTimer) --r->effectTimer;
}

int32_t FindFloor(Player* r) {
    r->onFloor = 0;
    int32_t best = 0, bestLayer = 0;

    int64_t minX, maxX, minZ, maxZ;
    WorldBounds(minX, maxX, minZ, maxZ);
    int64_t ux = r->x >> 12, uz = r->z >> 12;
    if (ux < minX || ux > maxX) {
        r->x = static_cast<int32_t>((ux < minX ? minX : maxX) * 4096);
        r->vx = 0;
    }
    if (uz < minZ || uz > maxZ) {
        r->z = static_cast<int32_t>((uz < minZ ? minZ : maxZ) * 4096);
        r->vz = 0;
    }

    bool bound = false;
    ForEachCellEntry(CellOf(r->x, r->z), [&](uint16_t e) {
        if (e & CELLENTRY_WALL) return true;
        int32_t f = e & CELLENTRY_INDEX;
        if (f >= TERRAINFLOORCOUNT || FloorHiddenByGate(f)) return true;
        FloorRecord fl = ReadFloor(f);
        int32_t h;
        if (!FloorHolds(f, r->x, r->z, fl, h)) return true;
        if (EnterTrackSection(r, f, h)) {
            bound = true;
            return false;
        }
        if (fl.layer > r->layer) {
            int64_t above = int64_t{r->y} - h; // how far the floor is above the racer
            if (r->motionState != 0 && r->vy < 0 && h < r->y && above < 0x80000) {
                r->vy = 0; // head bump from below
                return true;
            }
            if (Course == COURSE_CITY && f >= 501 && f <= 504) return true;
            if (above >= 0x40000) return true;
        }
        r->onFloor = 1;
        if (h <= best) {
            best = h;
            bestLayer = fl.layer;
            r->floorIndex = LastFloor;
            r->floorQuad = LastFloorQuad;
        }
        return true;
    });
    if (bound) return r->layer;

    r->floorY = best;
    r->stripMode = 0;
    if (bestLayer < r->layer) {
        // It left a higher floor.
        if (r->onGround) r->vy = r->lastDy;
        r->onGround = 0;
        if (r->motionState == 0) r->motionState = 1;
    }
    if (best <= r->y) r->onGround = 1;
    if (r->onGround) {
        r->motionState = 0;
        r->layer = bestLayer;
    }
    return bestLayer;
}

void FloorContact(Player* r) {
    int16_t nx = 0, ny = -4096, nz = 0;
    if (r->onFloor == 1 && r->floorIndex >= 0 && r->floorIndex < TERRAINFLOORCOUNT) {
        FloorRecord fl = ReadFloor(r->floorIndex);
        int32_t q = fl.firstQuad + r->floorQuad;
        if (fl.firstQuad >= 0 && r->floorQuad >= 0 && r->floorQuad < fl.quadCount && q < TERRAINQUADCOUNT)
            ReadQuadNormal(q, nx, ny, nz);
    }
    if (r->motionState == 0) {
        if (r->y >= r->floorY) {
            r->onGround = 1;
        } else if (ny < -4080 && r->normalY < -4080 && int64_t{r->floorY} - r->y > 0x19000) {
            // Walked off a ledge onto a level floor far below.
            r->motionState = 1;
            r->vy = 0;
            r->onGround = 0;
        } else if ((nx != r->normalX || ny != r->normalY || nz != r->normalZ) && (nx != 0 || nz != 0)) {
            // The new floor's fall line against the old normal: a crest steeper than about 15
            // degrees throws the racer off the ground.
            int32_t a = AngleOf(nx, nz);
            int64_t wx = -int64_t{ny} * Sin4(a) / 4096;
            int64_t wy = ISqrt64(int64_t{nx} * nx + int64_t{nz} * nz);
            int64_t wz = -int64_t{ny} * Cos4(a) / 4096;
            int64_t d = (r->normalX * wx + r->normalY * wy + r->normalZ * wz) / 4096;
            if (d <= -1060) {
                r->onGround = 0;
                r->motionState = 1;
            } else {
                r->onGround = 1;
            }
        } else {
            r->onGround = 1;
        }
    }
    r->normalX = nx;
    r->normalY = ny;
    r->normalZ = nz;
}

void SlopeStep(Player* r) {
    if (!r->onGround || r->wallHit) return;
    // In 1/64 units, so that the squares stay small.
    int64_t dx = (int64_t{r->x} - r->prevX) / 64;
    int64_t dy = (int64_t{r->floorY} - r->prevY) / 64;
    int64_t dz = (int64_t{r->z} - r->prevZ) / 64;
    int64_t flat = ISqrt64(dx * dx + dz * dz);
    int64_t full = ISqrt64(dx * dx + dy * dy + dz * dz);
    // A step with no horizontal part (landing straight down) has nothing to shorten; scaling it
    // to zero would hold the racer at its height before the landing.
    if (flat == 0 || full == 0) return;
    r->x = Clamp32(r->prevX + dx * flat / full * 64);
    // A rise or drop of under 1/64 unit is taken whole: shortened to nothing it would leave a
    // racer that came down a slope hanging up to 63/4096 above a flat floor for good, where the
    // finish lines that count only racers at ground height never see it.
    if (dy != 0) r->floorY = Clamp32(r->prevY + dy * flat / full * 64);
    r->z = Clamp32(r->prevZ + dz * flat / full * 64);
}

void GroundClamp(Player* r) {
    if (r->onGround) {
        r->vy = 0;
        r->y = r->floorY;
    }
    if (r->y > 0) r->y = 0;
}

void SlopeAlign(Player* r) {
    int32_t pitchTarget = 0, rollTarget = 0;
    if (r->onGround) {
        int32_t f = r->forwardSpeed >> 12;
        f = f < 0 ? 0 : f > 40 ? 40 : f;
        // The faster the racer, the more it follows the floor.
        int64_t n0 = r->normalX, n1 = int64_t{r->normalY} * (48 - f) / 8, n2 = r->normalZ;
        int64_t len = ISqrt64(n0 * n0 + n1 * n1 + n2 * n2);
        if (len == 0) {
            n1 = -4096;
        } else {
            n0 = n0 * 4096 / len;
            n1 = n1 * 4096 / len;
            n2 = n2 * 4096 / len;
        }
        int32_t h = r->heading;
        int64_t side = (n0 * Cos4(h) - n2 * Sin4(h)) / 4096;
        int64_t fwd = (n0 * Sin4(h) + n2 * Cos4(h)) / 4096;
        int64_t up = -n1;
        r->slopeTurn = static_cast<int16_t>(((ArcTan2(side, up) + 16) * f * f) >> 15);

        int32_t lean = r->steer * f / 64;
        int64_t side2 = (side * Cos4(lean) - up * Sin4(lean)) / 4096;
        int64_t up2 = (side * Sin4(lean) + up * Cos4(lean)) / 4096;
        int64_t tx = (side2 * Cos4(h) + fwd * Sin4(h)) / 4096;
        int64_t tz = (-side2 * Sin4(h) + fwd * Cos4(h)) / 4096;
        int64_t ty = -up2;
        int32_t p = ArcTan2(tz, ty);
        pitchTarget = WrapAngle(2048 - p);
        int64_t q = (ty * Cos4(-p) - tz * Sin4(-p)) / 4096;
        rollTarget = WrapAngle(4096 - ArcTan2(tx, q));
    }
    r->pitch = TurnToward(r->pitch, pitchTarget, 32);
    r->roll = TurnToward(r->roll, rollTarget, 32);
}

void WallCollide(Player* r) {
    r->wallBounce = 0;
    bool hit = false;
    int32_t meanY = static_cast<int32_t>((int64_t{r->y} + r->prevY) / 2);
    ForEachWallCrossing(
        r, [&](int32_t w, const WallRecord& wr, const TerrainPoint& a, const TerrainPoint& b) {
            // A racer passing over a low wall clears it.
            if (wr.heightLimited && meanY < WallTopAt(r, a, b)) return true;
            hit = true;
            r->flash = 0x30002;
            r->wallHit = 1;
            bool timeAttack = GameMode == MODE_TIMEATTACK && SubMode < SUB_TAG;
            if (!wr.breakable || (!timeAttack && r->forwardSpeed <= 0x18000 && r->motionState == 0)) {
                WallPush(r, a, b, wr.strength);
                WallRecheck(r);
            } else if (timeAttack) {
                if (r == &Players[0]) BreakWall(r, w);
            } else {
                BreakWall(r, w);
                r->vx = r->vx * 3 / 4;
                r->vz = r->vz * 3 / 4;
            }
            return false;
        });
    if (!hit) r->wallHit = 0;
}

void CheckRingGates(Player* r) {
    auto holds = [&](int32_t w, bool strict) {
        if (!WallIndexValid(w)) return false;
        WallRecord wr = ReadWall(w);
        if (!LayerBit(wr.mask, r->layer)) return false;
        int64_t d2 = Dist2Units(r->x, r->z, wr.centreX, wr.centreZ);
        return strict ? d2 < wr.radius2 : d2 <= wr.radius2;
    };
    for (int32_t g = 0; g < RINGGATECOUNT; ++g) {
        if (GateWord(g, GATE_STATE) != 1) continue;
        int32_t cost = GateWord(g, GATE_COST);
        if (cost > r->rings) continue;
        int32_t wallB = GateWord(g, GATE_WALLB);
        if (holds(GateWord(g, GATE_WALLA), true) || (wallB != -1 && holds(wallB, false))) {
            OpenRingGate(g);
            r->rings = static_cast<int16_t>(r->rings - cost);
            return;
        }
    }
}

void OpenRingGate(int32_t gate) {
    if (gate < 0 || gate >= RINGGATECOUNT) return;
    SetGateWord(gate, GATE_STATE, 0);
    // The spare masks hold the layers that still collide once the door is open.
    auto swapMask = [&](int32_t w, int field) {
        if (!WallIndexValid(w)) return;
        uint16_t wallMask = WallMask(w);
        SetWallMask(w, static_cast<uint16_t>(GateWord(gate, field)));
        SetGateWord(gate, field, wallMask);
    };
    swapMask(GateWord(gate, GATE_WALLA), GATE_SPAREA);
    int32_t wallB = GateWord(gate, GATE_WALLB);
    if (wallB != -1) swapMask(wallB, GATE_SPAREB);
}

int32_t PointInFloor(int32_t x, int32_t z, int32_t floor) {
    if (floor < 0 || floor >= TERRAINFLOORCOUNT) return 0;
    FloorRecord fl = ReadFloor(floor);
    if (fl.quadCount < 1 || fl.firstQuad < 0 || fl.firstQuad + fl.quadCount > TERRAINQUADCOUNT) return 0;
    Vec2 p = {x, z};
    auto inside = [&](int32_t quad, int ka, int kb, bool& ok) {
        TerrainPoint a, b;
        if (!ReadQuadCorner(fl.firstQuad + quad, ka, a) || !ReadQuadCorner(fl.firstQuad + quad, kb, b)) {
            ok = false;
            return false;
        }
        return Side(Fixed(a), Fixed(b), p) >= 0;
    };
    bool ok = true;
    if (!inside(0, 0, 1, ok) || !inside(fl.quadCount - 1, 2, 3, ok)) return 0;
    int32_t lo = 0, hi = fl.quadCount;
    while (hi - lo > 1) {
        int32_t m = lo + (hi - lo) / 2;
        if (inside(m, 0, 1, ok))
            lo = m;
        else
            hi = m;
    }
    if (!inside(lo, 1, 2, ok) || !inside(lo, 3, 0, ok) || !ok) return 0;
    LastFloor = floor;
    LastFloorQuad = lo;
    LastFloorLayer = fl.layer;
    return 1;
}

int32_t FloorQuadHeight(int32_t x, int32_t z, int32_t floor, int32_t quad) {
    if (floor < 0 || floor >= TERRAINFLOORCOUNT) return 0;
    FloorRecord fl = ReadFloor(floor);
    int32_t q = fl.firstQuad + quad;
    if (fl.firstQuad < 0 || quad < 0 || quad >= fl.quadCount || q >= TERRAINQUADCOUNT) return 0;
    TerrainPoint c[4];
    for (int k = 0; k < 4; ++k)
        if (!ReadQuadCorner(q, k, c[k])) return 0;

    // Split along q0->q2.
    TerrainPoint t[3];
    if (Side(Fixed(c[0]), Fixed(c[2]), {x, z}) >= 0) {
        t[0] = c[0], t[1] = c[2], t[2] = c[3];
    } else {
        t[0] = c[0], t[1] = c[1], t[2] = c[2];
    }
    // Sort by z, ascending, keeping the corner order among equal z.
    for (int i = 1; i < 3; ++i)
        for (int j = i; j > 0 && t[j].z < t[j - 1].z; --j) std::swap(t[j], t[j - 1]);

    const TerrainPoint* pivot;
    const TerrainPoint* ends[2];
    if (int64_t{t[1].z} * 4096 > z || t[1].z == t[2].z) {
        pivot = &t[0], ends[0] = &t[1], ends[1] = &t[2];
    } else {
        pivot = &t[2], ends[0] = &t[0], ends[1] = &t[1];
    }
    // x and y of each edge at the point's z; an edge with no z span gives its pivot corner.
    int64_t ex[2], ey[2];
    int64_t dz = int64_t{z} - int64_t{pivot->z} * 4096;
    for (int i = 0; i < 2; ++i) {
        int64_t span = int64_t{ends[i]->z} - pivot->z;
        ex[i] = int64_t{pivot->x} * 4096;
        ey[i] = int64_t{pivot->y} * 4096;
        if (span != 0) {
            int64_t slopeX = (int64_t{ends[i]->x} - pivot->x) * 4096 / span;
            int64_t slopeY = (int64_t{ends[i]->y} - pivot->y) * 4096 / span;
            ex[i] = Clamp32(ex[i] + slopeX * dz / 4096);
            ey[i] = Clamp32(ey[i] + slopeY * dz / 4096);
        }
    }
    if ((ex[0] >> 12) == (ex[1] >> 12)) return static_cast<int32_t>((ey[0] + ey[1]) / 2);
    return Clamp32(ey[0] + MulDiv(ey[1] - ey[0], int64_t{x} - ex[0], ex[1] - ex[0]));
}

int32_t FloorBelow(int32_t x, int32_t z, int32_t highestLayer) {
    bool found = false;
    int32_t best = 0;
    ForEachFloorAt(x, z, highestLayer, [&](int32_t, int32_t h) {
        if (!found || h < best) best = h;
        found = true;
    });
    return best;
}

int32_t FloorHeightAt(int32_t x, int32_t y, int32_t z) {
    bool found = false;
    int32_t best = 0;
    ForEachFloorAt(x, z, INT32_MAX, [&](int32_t f, int32_t h) {
        if (y < h && h < 0 && (!found || h < best)) {
            best = h;
            found = true;
            FloorHitIndex = f;
            FloorHitQuad = LastFloorQuad;
        }
    });
    return best;
}

int32_t CameraFloorAt(const int32_t point[3], int32_t highestLayer) {
    int64_t ux = -int64_t{point[0]}, uz = -int64_t{point[2]};
    if (ux < -WORLD_UNIT_LIMIT || ux > WORLD_UNIT_LIMIT || uz < -WORLD_UNIT_LIMIT || uz > WORLD_UNIT_LIMIT)
        return 0;
    if (CellOfUnits(static_cast<int32_t>(ux), static_cast<int32_t>(uz)) < 0) return 0;
    return FloorBelow(static_cast<int32_t>(ux * 4096), static_cast<int32_t>(uz * 4096), highestLayer);
}
