/*
 * Supplies race tests with ground to drive on, racers to drive and a way to compare results.
 * Terrain is either collected piece by piece in vectors and serialised into the game's binary
 * layout, or read from course files; both ways end in the same install step, which fills the
 * global TerrainData. A test usually resets the race globals, installs terrain, places racers,
 * steps frames and hashes the racers. Pieces refer to each other by index in the order they were
 * added, so adding order is part of the result.
 */
#include "tests/support/race_harness.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/random.h"
#include "core/settings_state.h"
#include "core/tables.h"
#include "data/data_state.h"
#include "data/terrain.h"
#include "data/track.h"
#include "platform/bytes.h"
#include "platform/fnv.h"
#include "race/collision_state.h"
#include "race/fixed.h"
#include "race/laps.h"
#include "race/movement.h"
#include "race/physics.h"
#include "race/race_state.h"
#include "race/racer.h"
#include "shell/shell_state.h"

namespace testing_support {

TerrainBuilder::TerrainBuilder(int32_t ox, int32_t oz, int32_t cw, int32_t cd)
    : originX(ox), originZ(oz), cellWidth(cw), cellDepth(cd) {}

namespace {

// Centre and squared radius (with a margin) of the circle around a set of points.
void Circle(const std::vector<TerrainBuilder::Point>& pts, int16_t& cx, int16_t& cz, int32_t& r2) {
    // Needs at least one point, because the bounds start from the first. The centre is the middle
    // of the bounding box, and height plays no part.
    int32_t minX = pts[0].x, maxX = pts[0].x, minZ = pts[0].z, maxZ = pts[0].z;
    for (const auto& p : pts) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    cx = static_cast<int16_t>((minX + maxX) / 2);
    cz = static_cast<int16_t>((minZ + maxZ) / 2);
    int64_t best = 0;
    for (const auto& p : pts)
        best = std::max<int64_t>(best, int64_t(p.x - cx) * (p.x - cx) + int64_t(p.z - cz) * (p.z - cz));
    // The root is widened by 3 before squaring again, which covers rounding in the root and the
    // centre. Corners at (0, 0) and (300, 400) give centre (150, 200), distance 250, and a stored
    // value of 253 * 253 = 64009.
    int64_t r = ISqrt64(best) + 3;
    r2 = static_cast<int32_t>(r * r);
}

// Upward unit normal (4096 = 1.0, y negative) of the quad a, b, c, d.
void QuadNormal(const TerrainBuilder::Point& a, const TerrainBuilder::Point& b,
                const TerrainBuilder::Point& c, const TerrainBuilder::Point& d, int16_t& nx, int16_t& ny,
                int16_t& nz) {
    // The normal is the cross product of the two diagonals, a to c and b to d, so all four corners
    // count even when the quad is not quite flat.
    double ux = c.x - a.x, uy = c.y - a.y, uz = c.z - a.z;
    double vx = d.x - b.x, vy = d.y - b.y, vz = d.z - b.z;
    double x = uy * vz - uz * vy, y = uz * vx - ux * vz, z = ux * vy - uy * vx;
    // Up is negative y, so a normal pointing down is turned round whatever the winding. A level
    // 100 by 100 quad gives y = 20000 or -20000, and both end as ny = -4096.
    if (y > 0) x = -x, y = -y, z = -z;
    double len = std::sqrt(x * x + y * y + z * z);
    if (len == 0) { // a quad folded flat: call it level
        nx = nz = 0;
        ny = -4096;
        return;
    }
    nx = static_cast<int16_t>(x / len * 4096);
    ny = static_cast<int16_t>(y / len * 4096);
    nz = static_cast<int16_t>(z / len * 4096);
}

} // namespace

// Left and right run along the floor in step and need the same length, at least two points each;
// every neighbouring pair of points makes one quad. Returns the new floor's index.
int TerrainBuilder::AddFloor(const std::vector<Point>& left, const std::vector<Point>& right, int16_t layer,
                             int16_t spring) {
    Floor f{};
    // Taken before any quad is added, so the floor owns the unbroken run of quads that follows.
    f.firstQuad = static_cast<int16_t>(quads.size());
    f.quadCount = static_cast<int16_t>(left.size() - 1);
    f.spring = spring;
    f.layer = layer;
    std::vector<Point> all;
    for (size_t i = 0; i + 1 < left.size(); ++i) {
        // Corners go round the quad with its inside on the right of every edge: near edge from the
        // right-hand point to the left-hand one, far edge back.
        Point c[4] = {right[i], left[i], left[i + 1], right[i + 1]};
        Quad q{};
        for (int k = 0; k < 4; ++k) {
            // Each quad gets four vertices of its own, even where it meets its neighbour. Corners
            // hold vertex indices here; Bytes turns them into byte offsets.
            q.corner[k] = static_cast<uint16_t>(vertices.size());
            vertices.push_back(c[k]);
            all.push_back(c[k]);
        }
        QuadNormal(c[0], c[1], c[2], c[3], q.nx, q.ny, q.nz);
        quads.push_back(q);
    }
    Circle(all, f.centreX, f.centreZ, f.radius2);
    floors.push_back(f);
    return static_cast<int>(floors.size() - 1);
}

int TerrainBuilder::AddFlatFloor(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t y0, int32_t y1,
                                 int16_t layer, int n, int16_t spring) {
    std::vector<Point> left, right;
    // The n quads need n + 1 cross lines, hence the <=. n is a divisor and must be at least 1.
    for (int i = 0; i <= n; ++i) {
        // Multiplying before dividing makes the last line land exactly on z1: from 0 to 100 with n
        // = 3 the lines are 0, 33, 66 and 100.
        int32_t z = z0 + (z1 - z0) * i / n;
        int32_t y = y0 + (y1 - y0) * i / n;
        left.push_back({x0, y, z});
        right.push_back({x1, y, z});
    }
    return AddFloor(left, right, layer, spring);
}

int TerrainBuilder::AddWall(const std::vector<Point>& points, uint16_t mask, uint8_t strength,
                            uint8_t breakable, uint8_t heightLimited) {
    Wall w{};
    // The wall's points are appended as one run starting here. At least one point is needed for
    // the circle, and the 8-bit count holds at most 255.
    w.firstPoint = static_cast<int16_t>(wallPoints.size());
    w.pointCount = static_cast<uint8_t>(points.size());
    w.strength = strength;
    w.breakable = breakable;
    w.heightLimited = heightLimited;
    w.mask = mask;
    Circle(points, w.centreX, w.centreZ, w.radius2);
    wallPoints.insert(wallPoints.end(), points.begin(), points.end());
    walls.push_back(w);
    return static_cast<int>(walls.size() - 1);
}

int TerrainBuilder::AddGate(int16_t wallA, int16_t wallB, uint16_t spareA, uint16_t spareB, int16_t cost) {
    // The spare values keep their bit pattern through the signed cast: 0xFFFF is held as -1 and
    // written out again as 0xFFFF.
    gates.push_back({wallA, wallB, static_cast<int16_t>(spareA), static_cast<int16_t>(spareB), 1, cost});
    return static_cast<int>(gates.size() - 1);
}

int TerrainBuilder::AddStraightSection(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t y, int rows,
                                       int16_t layer, int16_t bank) {
    // Both starts are read before the loop adds anything. Each pass adds one floor and one strip,
    // so row i of the section matches floor firstFloor + i and strip firstRow + i.
    int16_t firstRow = static_cast<int16_t>(strips.size());
    int16_t firstFloor = static_cast<int16_t>(floors.size());
    for (int i = 0; i < rows; ++i) {
        // The end of one row is computed exactly like the start of the next, so rounding leaves no
        // gap: 0 to 100 in 3 rows gives 0-33, 33-66 and 66-100.
        int32_t za = z0 + (z1 - z0) * i / rows, zb = z0 + (z1 - z0) * (i + 1) / rows;
        AddFlatFloor(x0, za, x1, zb, y, y, layer);
        // P0, P1 on the across-0 side, P3, P2 on the other; the normal points up.
        strips.push_back({static_cast<int16_t>(x0), static_cast<int16_t>(y), static_cast<int16_t>(za),
                          static_cast<int16_t>(x0), static_cast<int16_t>(y), static_cast<int16_t>(zb),
                          static_cast<int16_t>(x1), static_cast<int16_t>(y), static_cast<int16_t>(zb),
                          static_cast<int16_t>(x1), static_cast<int16_t>(y), static_cast<int16_t>(za), 0,
                          -4096, 0, 0, bank});
    }
    // The reverse floor range is placed below every floor index, so it never matches.
    sections.push_back({firstRow, static_cast<int16_t>(rows), firstFloor, -1, 0, 0, 0,
                        static_cast<int16_t>(z1 - z0), static_cast<int16_t>(x1 - x0),
                        static_cast<int16_t>(rows), 0});
    return static_cast<int>(sections.size() - 1);
}

// Works out the grid's cell lists first, then writes the tables one after another while noting
// where each starts, and finally fills in the header. The builder itself is unchanged, so pieces
// can be added and the image made again.
std::vector<uint8_t> TerrainBuilder::Bytes() const {
    // Cell lists from the circles of the floors and walls that reach each cell.
    std::vector<uint16_t> lists;
    std::vector<int16_t> cellStart(COLLISIONCELLS);
    // Measures from the circle's centre to the nearest point of the cell, zero along an axis where
    // the centre lies within the cell's span. For a cell spanning 0 to 100 both ways and a centre
    // at (130, 50), dx is 30 and dz 0, so the cell is reached when r2 is at least 900.
    auto reaches = [&](int col, int row, int32_t cx, int32_t cz, int32_t r2) {
        int64_t x0 = originX + int64_t{col} * cellWidth, x1 = x0 + cellWidth;
        int64_t z0 = originZ + int64_t{row} * cellDepth, z1 = z0 + cellDepth;
        int64_t dx = cx < x0 ? x0 - cx : cx > x1 ? cx - x1 : 0;
        int64_t dz = cz < z0 ? z0 - cz : cz > z1 ? cz - z1 : 0;
        return dx * dx + dz * dz <= r2;
    };
    for (int row = 0; row < COLLISIONGRID; ++row) {
        for (int col = 0; col < COLLISIONGRID; ++col) {
            std::vector<uint16_t> entries;
            for (size_t f = 0; f < floors.size(); ++f)
                if (reaches(col, row, floors[f].centreX, floors[f].centreZ, floors[f].radius2))
                    entries.push_back(static_cast<uint16_t>(f));
            // Walls follow floors in the same list and are told apart by the 0x4000 bit, so
            // indices of both kinds must stay below 0x4000.
            for (size_t w = 0; w < walls.size(); ++w)
                if (reaches(col, row, walls[w].centreX, walls[w].centreZ, walls[w].radius2))
                    entries.push_back(static_cast<uint16_t>(0x4000 | w));
            // Holds an index into the shared list, not a byte offset. It is stored as a signed
            // 16-bit number, so starts must stay below 32768.
            cellStart[col + COLLISIONGRID * row] = static_cast<int16_t>(lists.size());
            if (entries.empty()) {
                // An empty cell still gets one entry, so its start never runs into the next cell's
                // list.
                lists.push_back(0xFFFF);
            } else {
                // The top bit marks a list's last entry, as no length is stored. Floor 2 and wall
                // 1 become 0x0002, 0xC001.
                entries.back() |= 0x8000;
                lists.insert(lists.end(), entries.begin(), entries.end());
            }
        }
    }

    int32_t offsets[10];
    // Pads with zero bytes to a multiple of 4, so that the table after it starts on a 4-byte
    // boundary.
    auto align = [&](plat::ByteWriter& w) {
        while (w.Size() % 4) w.U8(0);
    };
    plat::ByteWriter s;
    // Reserves the header's room, since its offsets are known only after the tables are written.
    // Offsets therefore count from the start of the image.
    for (int i = 0; i < TERRAINHEADER_BYTES; ++i) s.U8(0);
    offsets[0] = static_cast<int32_t>(s.Size());
    for (const auto& v : vertices)
        s.I16(static_cast<int16_t>(v.x)), s.I16(static_cast<int16_t>(v.y)), s.I16(static_cast<int16_t>(v.z));
    align(s);
    offsets[1] = static_cast<int32_t>(s.Size());
    for (const auto& q : quads) {
        // Corners are stored as byte offsets into the vertex table: with the six bytes written per
        // vertex above, vertex 3 becomes 18. The product has to fit in 16 bits, which limits the
        // number of vertices.
        for (uint16_t c : q.corner) s.U16(static_cast<uint16_t>(c * TERRAINVERTEX_BYTES));
        s.I16(q.nx), s.I16(q.ny), s.I16(q.nz);
    }
    align(s);
    offsets[2] = static_cast<int32_t>(s.Size());
    for (const auto& f : floors)
        s.I16(f.firstQuad), s.I16(f.quadCount), s.I16(f.centreX), s.I16(f.centreZ), s.I32(f.radius2),
            s.I16(f.spring), s.I16(f.layer);
    // No padding is needed before this table or the next: a floor record and a wall record are 16
    // bytes each.
    offsets[3] = static_cast<int32_t>(s.Size());
    for (const auto& w : walls) {
        s.I16(w.firstPoint), s.U8(w.pointCount), s.U8(w.strength), s.U8(w.breakable), s.U8(w.heightLimited);
        s.U16(w.mask), s.I16(w.centreX), s.I16(w.centreZ), s.I32(w.radius2);
    }
    offsets[4] = static_cast<int32_t>(s.Size());
    for (const auto& p : wallPoints)
        s.I16(static_cast<int16_t>(p.x)), s.I16(static_cast<int16_t>(p.y)), s.I16(static_cast<int16_t>(p.z));
    align(s);
    offsets[5] = static_cast<int32_t>(s.Size());
    for (const auto& r : sections)
        for (int16_t v : r) s.I16(v);
    align(s);
    offsets[6] = static_cast<int32_t>(s.Size());
    for (const auto& r : strips)
        for (int16_t v : r) s.I16(v);
    align(s);
    offsets[7] = static_cast<int32_t>(s.Size());
    for (int16_t c : cellStart) s.I16(c);
    offsets[8] = static_cast<int32_t>(s.Size());
    for (uint16_t e : lists) s.U16(e);
    align(s);
    offsets[9] = static_cast<int32_t>(s.Size());
    for (const auto& g : gates)
        for (int16_t v : g) s.I16(v);

    std::vector<uint8_t> bytes = s.Bytes();
    // Ten table offsets, nine element counts, then the grid's origin and cell size: 23 numbers, 92
    // bytes. The order has to agree with what reads the header, and the reserved room must be no
    // smaller.
    int32_t header[23] = {offsets[0],
                          offsets[1],
                          offsets[2],
                          offsets[3],
                          offsets[4],
                          offsets[5],
                          offsets[6],
                          offsets[7],
                          offsets[8],
                          offsets[9],
                          static_cast<int32_t>(vertices.size()),
                          static_cast<int32_t>(quads.size()),
                          static_cast<int32_t>(floors.size()),
                          static_cast<int32_t>(walls.size()),
                          static_cast<int32_t>(wallPoints.size()),
                          static_cast<int32_t>(sections.size()),
                          static_cast<int32_t>(strips.size()),
                          static_cast<int32_t>(lists.size()),
                          static_cast<int32_t>(gates.size()),
                          originX,
                          originZ,
                          cellWidth,
                          cellDepth};
    // Writes each number lowest byte first, whatever the host's byte order. The unsigned cast
    // gives a negative origin its two's complement bytes: -2 becomes FE FF FF FF.
    for (int i = 0; i < 23; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<uint8_t>(static_cast<uint32_t>(header[i]) >> (8 * b));
    return bytes;
}

void InstallTerrainBytes(const std::vector<uint8_t>& bytes) {
    // Clearing first keeps the tail of a longer, earlier terrain from showing behind a shorter
    // one. An image larger than the buffer is cut to fit.
    std::memset(TerrainData, 0, sizeof TerrainData);
    if (!bytes.empty()) std::memcpy(TerrainData, bytes.data(), std::min(bytes.size(), sizeof TerrainData));
    // Runs after the copy, so it finds the new terrain in place.
    InitCollisionPointers();
}

void TerrainBuilder::Install() const {
    InstallTerrainBytes(Bytes());
}

bool LoadTerrainFile(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    // A file that cannot be opened leaves the installed terrain as it was.
    if (!in) return false;
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    InstallTerrainBytes(bytes);
    return true;
}

namespace {
bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// One row per course, numbered from 1, with the track, terrain and route files in that order,
// relative to the given folder.
const char* const CourseFiles[5][3] = {{"island/island_e.bin", "bin/extras/island.ter", "ai/aistuffi.bin"},
                                       {"city/city_b.bin", "bin/extras/city.ter", "ai/aistuffc.bin"},
                                       {"factory/factry_e.bin", "bin/extras/factory.ter", "ai/aistufff.bin"},
                                       {"ruin/ruin_d.bin", "bin/extras/ruin.ter", "ai/aistuffr.bin"},
                                       {"emerald/emrald_b.bin", "bin/extras/emerald.ter", "ai/aistuffe.bin"}};
} // namespace

bool LoadGeneratedCourse(const std::string& folder, int course) {
    // The index is checked before the table is touched, so a course outside 1 to 5 borrows row 0
    // for a moment and is refused on the next line.
    const char* const* files = CourseFiles[course >= 1 && course <= 5 ? course - 1 : 0];
    if (course < 1 || course > 5) return false;
    AllocateCourseTables();
    const std::string dir = folder + "/";
    std::vector<uint8_t> track, terrain, route;
    // All three files are read before any is parsed, so a missing one leaves Course and the
    // installed terrain alone.
    if (!ReadHostFile(dir + files[0], track) || !ReadHostFile(dir + files[1], terrain) ||
        !ReadHostFile(dir + files[2], route))
        return false;
    // Set before the loaders run, and it stays set if one of them fails. The terrain goes in last,
    // after both loaders have returned 0.
    Course = course;
    if (LoadTrack3FromBytes(track.data(), track.size()) != 0) return false;
    if (LoadAIFromBytes(route.data(), route.size()) != 0) return false;
    InstallTerrainBytes(terrain);
    return true;
}

void ResetRaceForTest() {
    InitSineTables();
    InitRandomTables();
    // Both random cursors go back to the start, so a test does not depend on how many numbers
    // earlier ones drew.
    RandomWordCursor = RandomTable;
    RandomByteCursor = 0;
    GameSettings = GameSettingsBlock{};
    GameMode = MODE_GRANDPRIX;
    SubMode = SUB_RACE;
    Course = COURSE_ISLAND;
    PlaybackKind = PLAYBACK_LIVE;
    RACERCOUNT = 1;
    PLAYERCOUNT = 1;
    VIEWCOUNT = 1;
    MultiplayerRace = 0;
    Weather = 0;
    Countdown = 0;
    SpringSoundDelay = 0;
    ShieldBouncePhase = 0;
    ShieldBounceSpeed = 0;
    OldPrevX = OldPrevZ = 0;
    std::fill(std::begin(RaceCounters), std::end(RaceCounters), 0);
    // Clears every slot, so racers must be placed after this call, not before it.
    for (Player& p : Players) p = Player{};
}

Player& PlaceRacer(int i, int character, int32_t x, int32_t y, int32_t z, int32_t heading, int32_t layer) {
    Player& p = Players[i];
    // Takes whole units and stores fixed point with 4096 as 1.0: x = 100 becomes 409600.
    // Coordinates must stay within about 524287 either way to fit 32 bits. Heading and layer are
    // stored unscaled.
    p.x = x * 4096;
    p.y = y * 4096;
    p.z = z * 4096;
    p.pitch = p.roll = 0;
    p.heading = heading;
    p.layer = layer;
    p.position = static_cast<int16_t>(i + 1);
    // Comes after the pose, layer and position are filled in, so the reset works on a racer
    // already in its place.
    ResetRacer(&p, character);
    return p;
}

void StepHumanRacers(const uint16_t* pads) {
    // pads needs one entry per human player. Every racer takes its input before any physics runs,
    // so the two loops cannot be merged without changing the order in which racers affect each
    // other.
    for (int i = 0; i < PLAYERCOUNT; ++i) MovePlayerRacer(&Players[i], pads[i]);
    for (int i = 0; i < PLAYERCOUNT; ++i) StepRacerPhysics(&Players[i]);
    // The race loop's own end of the frame: the random cursors, the spring sound delay, the
    // countdown and the cycle counters the movement reads.
    TickRaceCounters(TICK_RACING);
}

uint64_t HashCombine(uint64_t h, uint64_t v) {
    return plat::FnvWord(h, v);
}

uint64_t HashRacer(const Player& p) {
    // Each field is widened to 64 bits with its sign, so a value hashes alike whatever the width
    // of its field. The order counts: adding, removing or moving an entry changes the hashes, and
    // expected values recorded earlier no longer match.
    const int64_t fields[] = {p.x,
                              p.y,
                              p.z,
                              p.pitch,
                              p.heading,
                              p.roll,
                              p.rings,
                              p.prevX,
                              p.prevY,
                              p.prevZ,
                              p.vx,
                              p.vy,
                              p.vz,
                              p.floorY,
                              p.waterState,
                              p.effectTimer,
                              p.forwardSpeed,
                              p.sideSpeed,
                              p.sinkDepth,
                              p.skid,
                              p.driftDir,
                              p.displayHeading,
                              p.onGround,
                              p.jumpButton,
                              p.jumping,
                              p.specialTimer,
                              p.specialFlag,
                              p.shield,
                              p.dashCharge,
                              p.speedUpTimer,
                              p.stripSection,
                              p.motionState,
                              p.animSequence,
                              p.stripMode,
                              p.layer,
                              p.floorIndex,
                              p.floorQuad,
                              p.onFloor,
                              p.normalX,
                              p.normalY,
                              p.normalZ,
                              p.wallHit,
                              p.stripRow,
                              p.stripU,
                              p.stripV,
                              p.stripBank,
                              p.stripVU,
                              p.stripVV,
                              p.steer,
                              p.wallBounce,
                              p.slopeTurn,
                              p.lastDy,
                              p.sound,
                              p.type,
                              p.specialAnim,
                              p.flash};
    uint64_t h = plat::FNV_OFFSET_BASIS;
    // Each result feeds the next step, so equal values in different fields still give different
    // hashes in general, and one differing field carries through to the end.
    for (int64_t f : fields) h = HashCombine(h, static_cast<uint64_t>(f));
    return h;
}

} // namespace testing_support
