/*
 * Turns a course's centre line into its three files: track geometry, terrain for collisions, and
 * route. BuildCourse runs BuildTrack, BuildTerrain and BuildRoute in that order, and the route
 * needs the finished terrain bytes because it reads the cell grid from their header. All three
 * walk the same ring of samples and place things with At, so road, walls, lanes and objects line
 * up. Object numbers come from the fixed CourseItems table. WriteCourses runs one thread for each
 * wanted course, then reports problems and writes in course order.
 */
#include "tools/sampledata/course_build.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>

#include "platform/bytes.h"
#include "tools/sampledata/course_check.h"
#include "tools/sampledata/course_trackfile.h"

namespace sampledata {
namespace {

// Both ends are included: Range(498, 500) gives 498, 499, 500. It is empty when a is above b.
std::vector<int> Range(int a, int b) {
    std::vector<int> v;
    for (int i = a; i <= b; ++i) v.push_back(i);
    return v;
}
std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

// The numbers are object indices that count the track's strips as well, so BuildTrack subtracts
// the strip count before it uses them. The warp's entry of 72 polygons in each course must match
// the 3 bands of 24 quads that AddWarpHoop makes.
std::vector<CourseItems> MakeItems() {
    std::vector<CourseItems> all(5);
    CourseItems& island = all[0];
    island.tokens = {606, 607, 502, 604, 605};
    island.capsules = {601, 500};
    island.specials = {498};
    island.warp = 503;
    island.landmark = 596;
    island.polygonCounts = {{503, 72}, {426, 55}};
    island.movable = Join({Range(498, 500), {502, 503}, Range(541, 549), {600, 601}, Range(604, 607)});
    CourseItems& city = all[1];
    city.tokens = {1015, 1014, 1013, 1012, 898};
    city.capsules = {992, 991, 707};
    city.specials = {896, 897};
    city.warp = 899;
    city.landmark = 1006;
    city.polygonCounts = {{899, 72}, {696, 122}};
    city.movable = Join({{707, 892}, Range(896, 899), Range(981, 989), {991, 992, 1005}, Range(1012, 1015)});
    city.gateCount = 3;
    city.startNode = 166;
    CourseItems& factory = all[2];
    factory.tokens = {779, 981, 982, 983, 984};
    factory.capsules = {778, 979, 980};
    factory.specials = {781, 777};
    factory.warp = 780;
    factory.landmark = 946;
    factory.polygonCounts = {{780, 72}, {783, 105}, {788, 29}, {789, 37}};
    factory.movable = Join({Range(777, 781), Range(838, 846), Range(880, 925), Range(979, 984)});
    factory.gateCount = 3;
    CourseItems& ruin = all[3];
    ruin.tokens = {783, 987, 988, 989, 990};
    ruin.capsules = {780, 981, 982};
    ruin.specials = {807, 808};
    ruin.warp = 784;
    ruin.landmark = 864;
    ruin.polygonCounts = {{784, 72}, {797, 1}, {1006, 1}};
    ruin.movable =
        Join({{780, 783, 784, 786, 789, 807, 808}, Range(972, 982), Range(987, 991), Range(993, 997)});
    CourseItems& emerald = all[4];
    emerald.warp = 830;
    emerald.landmark = 848;
    emerald.polygonCounts = {{830, 72}};
    emerald.movable = {830};
    emerald.startNode = 168;
    emerald.tagNode = 165;
    return all;
}

// Texture page of the course's objects (the same picture, island03, on every course).
int ObjectsPage(int course) {
    return std::array<int, 5>{5, 4, 7, 9, 6}[course - 1];
}

struct V2 {
    double x, z;
};
// The travel direction turned a quarter to the right: heading along +z (0, 1) gives (1, 0), which
// is +x. A positive lateral in At is therefore right of the centre line and a negative one left.
V2 Right(const Sample& s) {
    return {s.dz, -s.dx};
}
V2 At(const Sample& s, double lateral) {
    V2 r = Right(s);
    return {s.x + r.x * lateral, s.z + r.z * lateral};
}
int R(double v) {
    return static_cast<int>(std::lround(v));
}
// 4096 steps to the turn, 0 along +z and 1024 along +x. The double modulo brings negative angles
// into 0..4095: heading along -x gives -1024 and so 3072.
int HeadingOf(double dx, double dz) {
    int h = R(std::atan2(dx, dz) * 4096.0 / (2 * kPi));
    return ((h % 4096) + 4096) % 4096;
}

// Which samples lie under a bridge (another part of the road passes above them).
std::vector<char> UnderFlags(const CentreLine& line) {
    const auto& s = line.samples;
    int n = static_cast<int>(s.size());
    std::vector<char> under(n, 0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Only samples marked upper count as a bridge, and only if they are at least the
            // clearance higher, so a neighbouring stretch at a similar height does not flag the
            // road.
            if (!s[j].upper || s[j].height < s[i].height + kBridgeClearance) continue;
            if (std::hypot(s[i].x - s[j].x, s[i].z - s[j].z) < 2 * kRoadHalfWidth + 200) {
                // Ten samples before and after are flagged too, wrapping round the ring, so the
                // marked stretch reaches beyond the crossing itself. Adding n keeps the index from
                // going negative, which needs n to be at least 10.
                for (int k = -10; k <= 10; ++k) under[(i + k + n) % n] = 1;
                break;
            }
        }
    return under;
}

// ---------------------------------------------------------------------------------------------
// Terrain file

struct Wall {
    std::vector<std::array<int, 3>> points; // x, y (top, racer axis), z
    int mask;
};

// Builds the road surface, its walls and a 32 by 32 lookup grid, then packs them as ten sections
// behind a 92-byte header. Heights are negated throughout, as y points down here. Coordinates are
// written as 16-bit values, so the course must fit into that range.
std::vector<uint8_t> BuildTerrain(const CourseSpec& spec, const CentreLine& line, int gateCount) {
    const auto& s = line.samples;
    int n = static_cast<int>(s.size());
    std::vector<char> under = UnderFlags(line);
    auto layerOf = [&](int i) { return spec.layer + (s[i].upper ? 1 : 0); };
    // Walls on a bridge and walls beneath one get a single layer bit each, so they stay apart
    // although they cross in plan. With layer 2 the bridge has mask 8 and the road below it 4.
    // Everywhere else the mask covers all 16 layers. The upper test must come first, as a bridge
    // sample could be flagged as under another one.
    auto maskOf = [&](int i) {
        if (s[i].upper) return 1 << (spec.layer + 1);
        if (under[i]) return 1 << spec.layer;
        return 0xFFFF;
    };

    // Vertices: the right and the left edge of every sample.
    std::vector<std::array<int, 3>> verts;
    // Fixes the numbering used by the quads: sample i has its right edge at vertex 2i and its left
    // edge at 2i + 1.
    for (const Sample& a : s) {
        V2 r = At(a, a.rightWidth), l = At(a, -a.leftWidth);
        verts.push_back({R(r.x), -R(a.height), R(r.z)});
        verts.push_back({R(l.x), -R(a.height), R(l.z)});
    }
    // Quads: near right, near left, far left, far right, in racing direction.
    struct Quad {
        int c[4];
        int nx, ny, nz;
    };
    std::vector<Quad> quads;
    for (int i = 0; i < n; ++i) {
        // The last quad leads back to sample 0, so there are as many quads as samples and quad i
        // starts at sample i.
        int j = (i + 1) % n;
        Quad q{{2 * i, 2 * i + 1, 2 * j + 1, 2 * j}, 0, 0, 0};
        // Upward normal from the diagonals (terrain axes: y down, so "up" is negative y).
        auto P = [&](int k) { return verts[q.c[k]]; };
        // The y differences are negated to calculate with y up. On a flat road along +z, 200 wide
        // and 100 long, the diagonals are (-200, 0, 100) and (-200, 0, -100). Their cross product
        // has y = -40000, which the flip below turns upward, and the stored normal is (0, -4096,
        // 0).
        double ax = P(2)[0] - P(0)[0], ay = -(P(2)[1] - P(0)[1]), az = P(2)[2] - P(0)[2];
        double bx = P(1)[0] - P(3)[0], by = -(P(1)[1] - P(3)[1]), bz = P(1)[2] - P(3)[2];
        double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
        if (ny < 0) nx = -nx, ny = -ny, nz = -nz;
        double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        q.nx = R(nx / len * 4096), q.ny = -R(ny / len * 4096), q.nz = R(nz / len * 4096);
        quads.push_back(q);
    }
    // Floors: runs of up to 12 quads on one layer.
    struct Floor {
        int first, count, cx, cz;
        int64_t radius2;
        int layer;
    };
    std::vector<Floor> floors;
    for (int i = 0; i < n;) {
        int k = i;
        // A floor's quads must keep turning the same way by little (its near edges are searched
        // by halving), so a floor ends after 12 quads, at a change of layer or after 45 degrees.
        auto turned = [&](int a, int b) {
            return std::fabs(
                std::atan2(s[a].dx * s[b].dz - s[a].dz * s[b].dx, s[a].dx * s[b].dx + s[a].dz * s[b].dz));
        };
        while (k < n && k - i < 12 && layerOf(k) == layerOf(i) && turned(i, (k + 1) % n) < kPi / 4) ++k;
        // A single quad that already turns 45 degrees still gets a floor of its own; without this
        // the outer loop would not advance.
        if (k == i) ++k;
        Floor f{i, k - i, 0, 0, 0, layerOf(i)};
        double lx = 1e9, hx = -1e9, lz = 1e9, hz = -1e9;
        for (int q = i; q < k; ++q)
            for (int c : quads[q].c) {
                lx = std::min(lx, double(verts[c][0])), hx = std::max(hx, double(verts[c][0]));
                lz = std::min(lz, double(verts[c][2])), hz = std::max(hz, double(verts[c][2]));
            }
        // The circle is centred on the bounding box, not on the mean of the corners, and its
        // radius is then measured to the farthest corner.
        f.cx = R((lx + hx) / 2), f.cz = R((lz + hz) / 2);
        double rr = 0;
        for (int q = i; q < k; ++q)
            for (int c : quads[q].c) rr = std::max(rr, std::hypot(verts[c][0] - f.cx, verts[c][2] - f.cz));
        // The extra 8 units absorb the rounding of the centre and the truncation to an integer.
        // The square is written as 32 bits later, so the radius must stay at or below 46340.
        f.radius2 = int64_t(rr + 8) * int64_t(rr + 8);
        floors.push_back(f);
        i = k;
    }
    // Walls along both edges, one-sided toward the road: the right edge runs with the racing
    // direction, the left edge against it. Runs of up to 12 segments with one layer mask.
    std::vector<Wall> walls;
    // Cuts one edge into runs. The inner loop takes at least one segment, since sample i matches
    // its own mask, so no guard like the one for floors is needed.
    auto addEdge = [&](bool right) {
        for (int i = 0; i < n;) {
            int k = i;
            while (k < n && k - i < 12 && maskOf(k) == maskOf(i)) ++k;
            Wall w{{}, maskOf(i)};
            // Runs up to and including k: a wall of 12 segments has 13 points and shares its last
            // point with the next wall, which leaves no gap. The last wall wraps to sample 0.
            for (int q = i; q <= k; ++q) {
                const Sample& a = s[q % n];
                V2 p = At(a, right ? a.rightWidth : -a.leftWidth);
                w.points.push_back({R(p.x), -R(a.height + spec.wallHeight), R(p.z)});
            }
            // The order of the points decides which side is solid, so the left edge has to be
            // reversed to face the road.
            if (!right) std::reverse(w.points.begin(), w.points.end());
            walls.push_back(w);
            i = k;
        }
    };
    addEdge(true);
    addEdge(false);
    // Ring gates of the scenery code: closed gates on a wall that touches nothing and is in no cell.
    int dummyWall = static_cast<int>(walls.size());
    walls.push_back({{{R(s[0].x), 0, R(s[0].z)}, {R(s[0].x) + 1, 0, R(s[0].z)}}, 0});

    struct WallRec {
        int first, count, mask, cx, cz;
        int64_t radius2;
    };
    std::vector<std::array<int, 3>> wallPoints;
    std::vector<WallRec> wallRecs;
    for (size_t w = 0; w < walls.size(); ++w) {
        WallRec rec{static_cast<int>(wallPoints.size()),
                    static_cast<int>(walls[w].points.size()),
                    walls[w].mask,
                    0,
                    0,
                    0};
        double lx = 1e9, hx = -1e9, lz = 1e9, hz = -1e9;
        for (const auto& p : walls[w].points) {
            wallPoints.push_back(p);
            lx = std::min(lx, double(p[0])), hx = std::max(hx, double(p[0]));
            lz = std::min(lz, double(p[2])), hz = std::max(hz, double(p[2]));
        }
        rec.cx = R((lx + hx) / 2), rec.cz = R((lz + hz) / 2);
        double rr = 0;
        for (const auto& p : walls[w].points) rr = std::max(rr, std::hypot(p[0] - rec.cx, p[2] - rec.cz));
        // Racers are tested while inside the circle: leave room for one that is pressing on it.
        rec.radius2 = int(w) == dummyWall ? 0 : int64_t(rr + 200) * int64_t(rr + 200);
        wallRecs.push_back(rec);
    }

    // Grid over the course and every fixed place, with a margin.
    double lx = 1e9, hx = -1e9, lz = 1e9, hz = -1e9;
    for (const auto& v : verts)
        lx = std::min(lx, double(v[0])), hx = std::max(hx, double(v[0])), lz = std::min(lz, double(v[2])),
        hz = std::max(hz, double(v[2]));
    for (const FixedPlace& p : spec.places)
        lx = std::min(lx, p.x), hx = std::max(hx, p.x), lz = std::min(lz, p.z), hz = std::max(hz, p.z);
    lx -= 1000, hx += 1000, lz -= 1000, hz += 1000;
    // The smallest multiple of 64 with which 32 square cells span the longer side. An extent of
    // 20000 gives 625 per cell, rounded up to 640, and 32 cells then cover 20480.
    int cell = static_cast<int>(std::ceil(std::max(hx - lx, hz - lz) / 32.0 / 64.0)) * 64;
    // Sixteen cells to each side of the middle, so the spare width is shared evenly.
    int ox = R((lx + hx) / 2) - 16 * cell, oz = R((lz + hz) / 2) - 16 * cell;

    // Cell lists: every floor and wall whose circle reaches into the cell.
    auto touches = [&](int col, int row, int cx, int cz, int64_t r2) {
        double x0 = ox + col * double(cell), z0 = oz + row * double(cell);
        double dx = std::max({x0 - cx, 0.0, cx - (x0 + cell)}),
               dz = std::max({z0 - cz, 0.0, cz - (z0 + cell)});
        return dx * dx + dz * dz <= double(r2);
    };
    std::vector<uint16_t> lists = {0xFFFF}; // entry 0: the shared empty list
    // Cells start at 0 and so refer to the shared empty list unless they are given one of their
    // own.
    std::vector<int16_t> cells(1024, 0);
    for (int row = 0; row < 32; ++row)
        for (int col = 0; col < 32; ++col) {
            std::vector<uint16_t> entries;
            for (size_t f = 0; f < floors.size(); ++f)
                if (touches(col, row, floors[f].cx, floors[f].cz, floors[f].radius2))
                    entries.push_back(uint16_t(f));
            for (size_t w = 0; w < wallRecs.size(); ++w)
                if (wallRecs[w].radius2 > 0 &&
                    touches(col, row, wallRecs[w].cx, wallRecs[w].cz, wallRecs[w].radius2))
                    entries.push_back(uint16_t(w | 0x4000));
            if (entries.empty()) continue;
            entries.back() |= 0x8000;
            // The index of the list's first entry, taken before the list is appended. It is stored
            // as a signed 16-bit value, so the lists together must stay below 32768 entries.
            cells[col + 32 * row] = static_cast<int16_t>(lists.size());
            lists.insert(lists.end(), entries.begin(), entries.end());
        }

    // Sections in file order, each on a 4-byte boundary.
    std::vector<plat::ByteWriter> sec(10);
    for (const auto& v : verts)
        sec[0].I16(int16_t(v[0])), sec[0].I16(int16_t(v[1])), sec[0].I16(int16_t(v[2]));
    for (const Quad& q : quads) {
        // A corner is stored as a byte offset into the vertex section, 6 bytes to a vertex: vertex
        // 10 is written as 60. In 16 bits this reaches vertex 10922.
        for (int c : q.c) sec[1].U16(uint16_t(c * 6));
        sec[1].I16(int16_t(q.nx)), sec[1].I16(int16_t(q.ny)), sec[1].I16(int16_t(q.nz));
    }
    for (const Floor& f : floors) {
        sec[2].I16(int16_t(f.first)), sec[2].I16(int16_t(f.count)), sec[2].I16(int16_t(f.cx)),
            sec[2].I16(int16_t(f.cz));
        sec[2].I32(int32_t(f.radius2)), sec[2].I16(0), sec[2].I16(int16_t(f.layer));
    }
    for (const WallRec& w : wallRecs) {
        sec[3].I16(int16_t(w.first)), sec[3].U8(uint8_t(w.count)), sec[3].U8(0), sec[3].U8(0), sec[3].U8(0);
        sec[3].U16(uint16_t(w.mask)), sec[3].I16(int16_t(w.cx)), sec[3].I16(int16_t(w.cz)),
            sec[3].I32(int32_t(w.radius2));
    }
    for (const auto& p : wallPoints)
        sec[4].I16(int16_t(p[0])), sec[4].I16(int16_t(p[1])), sec[4].I16(int16_t(p[2]));
    for (int16_t c : cells) sec[7].I16(c);
    for (uint16_t e : lists) sec[8].U16(e);
    for (int g = 0; g < gateCount; ++g) {
        sec[9].I16(int16_t(dummyWall)), sec[9].I16(-1), sec[9].I16(0), sec[9].I16(0), sec[9].I16(1);
        sec[9].I16(g == 0 ? 20 : 50);
    }
    int counts[7] = {int(verts.size()),
                     int(quads.size()),
                     int(floors.size()),
                     int(wallRecs.size()),
                     int(wallPoints.size()),
                     0,
                     0};
    plat::ByteWriter out;
    std::vector<int32_t> offsets(10);
    // The header holds 10 offsets, 7 counts, the list length, the gate count and 4 grid values: 23
    // words of 4 bytes, 92 in all. A new header field has to be added here too.
    size_t at = 92;
    for (int k = 0; k < 10; ++k) {
        offsets[k] = static_cast<int32_t>(at);
        at += sec[k].Size();
        // Rounds up to the next multiple of 4, so 93 becomes 96. The padding in the write loop
        // below has to follow the same rule or the offsets would point beside their sections.
        at = (at + 3) & ~size_t(3);
    }
    for (int32_t o : offsets) out.I32(o);
    for (int c : counts) out.I32(c);
    out.I32(static_cast<int32_t>(lists.size()));
    out.I32(gateCount);
    out.I32(ox), out.I32(oz), out.I32(cell), out.I32(cell);
    for (int k = 0; k < 10; ++k) {
        out.Write(sec[k].Bytes().data(), sec[k].Size());
        while (out.Size() & 3) out.U8(0);
    }
    return out.Bytes();
}

// ---------------------------------------------------------------------------------------------
// Route file

struct Node {
    V2 left, right;
    int height = 0, branch = 0, link = 0, linkNode = 0, jump = 0;
};

} // namespace

// 21504 is the fixed part that BuildRoute writes: 16384 bytes of nodes, 512 of route table, 3584
// of strip commands and 1024 of cell commands. The rest is the branch table, whose size depends on
// the course, so course 1 has 22304 bytes.
size_t RouteFileLength(int course) {
    return 21504 + (course == 1 ? 800 : course == 5 ? 160 : 640);
}

namespace {

// Route node k of route 0 stands at sample (k - offset) mod n.
int RouteOffset(const CourseItems& items, const CentreLine& line) {
    int n = static_cast<int>(line.samples.size());
    // The sample about 150 units before the start line. The final modulo matters when that
    // distance rounds to no sample at all, where n itself would be out of range.
    int grid = (n - static_cast<int>(std::lround(150.0 / line.step))) % n;
    // Chosen so that startNode falls on that sample. With 300 samples 100 units apart it is sample
    // 298; node 166 then needs the offset 168, since (298 + 168) mod 300 is 166. A negative
    // startNode means no shift.
    return items.startNode >= 0 ? ((items.startNode - grid) % n + n) % n : 0;
}

// Writes nodes, route table, strip commands, cell commands and branch table one after the other,
// each with a fixed length. The values are big-endian, unlike those of the terrain.
std::vector<uint8_t> BuildRoute(const CourseSpec& spec, const CentreLine& line,
                                const std::vector<uint8_t>& terrain, const CourseItems& items) {
    const auto& s = line.samples;
    int n = static_cast<int>(s.size());
    int offset = RouteOffset(items, line);
    std::vector<Node> main(n);
    for (int i = 0; i < n; ++i) {
        // Nodes are rotated against the samples by the offset. Each index taken from a sample
        // below needs the same shift, including the branch and link nodes of the side route.
        Node& nd = main[(i + offset) % n];
        nd.left = At(s[i], -s[i].LaneLeft());
        nd.right = At(s[i], s[i].LaneRight());
        nd.height = R(s[i].height);
    }
    std::vector<Node> side;
    if (spec.side.first >= 0) {
        // The side route keeps to the right half of the road and comes back onto route 0.
        for (int i = spec.side.first; i <= spec.side.last; ++i) {
            Node nd;
            nd.left = At(s[i], 20);
            nd.right = At(s[i], s[i].LaneRight());
            nd.height = R(s[i].height);
            side.push_back(nd);
        }
        // The branch is set on the node just before the side route begins, and the side route's
        // last node links to the main node just after it, so neither end doubles a node.
        main[(spec.side.first - 1 + offset) % n].branch = 2;
        side.back().link = 1;
        side.back().linkNode = (spec.side.last + 1 + offset) % n;
    }
    plat::ByteWriter w;
    auto node = [&](const Node& nd) {
        w.I16BE(int16_t(R(nd.left.x))), w.I16BE(int16_t(-R(nd.left.z)));
        w.I16BE(int16_t(R(nd.right.x))), w.I16BE(int16_t(-R(nd.right.z)));
        w.I16BE(int16_t(nd.height)), w.I16BE(int16_t(nd.branch)), w.I16BE(int16_t(nd.link));
        // Read back as one swapped 16-bit value: the link node lands in the first byte in memory.
        w.U16BE(uint16_t(nd.jump << 8 | nd.linkNode));
    };
    for (const Node& nd : main) node(nd);
    for (const Node& nd : side) node(nd);
    // Nodes take 16 bytes, so both routes together may have at most 1024 of them before the table
    // behind would move.
    w.Fill(0, 16384 - w.Size());
    w.I32BE(n), w.I32BE(0);
    int routes = 1;
    // A table entry is the node count followed by the first node. The side route's nodes were
    // written after the main ones, so it starts at n. Unused entries up to 64 stay 0.
    if (!side.empty()) w.I32BE(int32_t(side.size())), w.I32BE(n), ++routes;
    for (int r = routes; r < 64; ++r) w.I32BE(0), w.I32BE(0);

    // Command bytes: a checkpoint on every road quad and in every cell the road crosses.
    plat::ByteReader t(terrain);
    // Skips the 10 offsets, 7 counts and 2 further counts of the terrain header to reach the grid
    // origin and cell size. This has to follow any change of that header.
    t.Seek(19 * 4);
    int ox = t.I32(), oz = t.I32(), cw = t.I32(), cd = t.I32();
    std::vector<uint8_t> strip(3584, 0), grid(1024, 0);
    for (int i = 0; i < n && i < 3584; ++i) strip[i] = 0x50;
    for (const Sample& a : s)
        for (double lat : {-a.leftWidth, 0.0, a.rightWidth}) {
            V2 p = At(a, lat);
            // The terrain grid leaves a margin of 1000 around the road, so the differences are
            // positive and the division rounds down as needed.
            int col = (R(p.x) - ox) / cw, row = (R(p.z) - oz) / cd;
            if (col >= 0 && col < 32 && row >= 0 && row < 32) grid[col + 32 * row] = 0x50;
        }
    w.Write(strip.data(), strip.size());
    w.Write(grid.data(), grid.size());
    size_t branchBytes = RouteFileLength(spec.course) - 21504;
    std::vector<uint8_t> branch(branchBytes, 0);
    if (!side.empty())
        for (int c = 0; c < 16; ++c) {
            // Block 0 has 16 records of 5 bytes, 80 in all, which fits even the shortest table of
            // 160. Without a side route the table stays zero.
            uint8_t* rec = &branch[c * 5]; // block 0: the branch to route 1
            rec[0] = 40, rec[1] = 60, rec[2] = 50, rec[3] = 20, rec[4] = 0;
        }
    w.Write(branch.data(), branch.size());
    return w.Bytes();
}

// ---------------------------------------------------------------------------------------------
// Course geometry file

TrackVertex Vtx(V2 p, double h, const std::array<int, 3>& c, int shade) {
    return {R(p.x), R(h), R(p.z), c[0] + shade, c[1] + shade, c[2] + shade};
}

// A flat panel object of `count` quads in rows of 8, facing across the road, for the scenery
// objects whose polygon numbers the code rewrites.
void AddPanelGrid(TrackObject& o, int count, int page, std::array<int, 3> colour) {
    for (int q = 0; q < count; ++q) {
        int col = q % 8, row = q / 8;
        int base = static_cast<int>(o.vertices.size());
        double x0 = -200 + col * 50, h0 = 20 + row * 50;
        for (int k = 0; k < 4; ++k) {
            double x = x0 + (k == 1 || k == 2 ? 46 : 0), h = h0 + (k >= 2 ? 46 : 0);
            o.vertices.push_back(
                {R(x), R(h), 0, colour[0] + (q % 3) * 6, colour[1], colour[2] + (q % 5) * 4});
        }
        int u0 = 32 * (q % 4), v0 = 224;
        ObjectPolygon p;
        p.corner = {base, base + 1, base + 2, base + 3};
        p.look = {page,
                  {uint8_t(u0), uint8_t(u0 + 31), uint8_t(u0 + 31), uint8_t(u0)},
                  {uint8_t(v0 + 31), uint8_t(v0 + 31), uint8_t(v0), uint8_t(v0)},
                  0x02};
        o.quads.push_back(p);
    }
}

// The warp: a standing hoop of 24 segments, 3 quads deep (72 quads; quad 71 is its light).
void AddWarpHoop(TrackObject& o, int page) {
    const int seg = 24;
    for (int ring = 0; ring < 4; ++ring)
        for (int k = 0; k < seg; ++k) {
            double a = 2 * kPi * k / seg, rad = ring % 2 ? 170 : 130, depth = ring < 2 ? -20 : 20;
            // The four rings have radii 150, 170, 130 and 150, the first two at depth -20 and the
            // others at 20. Joined in turn they form three bands of the hoop.
            if (ring == 0 || ring == 3) rad = 150;
            o.vertices.push_back({R(std::cos(a) * rad), R(160 + std::sin(a) * rad), R(depth), 120, 120, 140});
        }
    for (int band = 0; band < 3; ++band)
        for (int k = 0; k < seg; ++k) {
            // The modulo joins segment 23 back to segment 0 of the same ring; without it the band
            // would slip into the next ring.
            int a = band * seg + k, b = band * seg + (k + 1) % seg;
            ObjectPolygon p;
            p.corner = {a, b, b + seg, a + seg};
            p.look = {page, {96, 127, 127, 96}, {128, 128, 159, 159}, 0x02};
            o.quads.push_back(p);
        }
}

// Road quads between two centre-line samples (about 100 units apart): pieces of about 25 units.
constexpr int kRoadPieces = 4;

// Builds strips first, since the object numbering depends on how many there are, then objects and
// at last the point lists. Each group of 16 samples adds a road, a right wall and a left wall
// strip, in this order.
TrackFile BuildTrack(const CourseSpec& spec, const CentreLine& line, const CourseItems& items) {
    const auto& s = line.samples;
    int n = static_cast<int>(s.size());
    TrackFile tf;
    // Road and wall strips of 16 quads.
    for (int i0 = 0; i0 < n; i0 += 16) {
        int i1 = std::min(n, i0 + 16);
        TrackStrip road, rightWall, leftWall;
        // Includes the sample at i1, which closes the strip and is also the start of the next one.
        // In the last group it wraps to sample 0.
        for (int i = i0; i <= i1; ++i) {
            const Sample& a = s[i % n];
            int shade = (i % 2) ? 2 : -2;
            V2 l = At(a, -a.leftWidth), r = At(a, a.rightWidth);
            // The road between two samples in kRoadPieces short quads: a polygon reaching behind the
            // camera is left out whole, so only a short piece under the chase camera may go.
            const Sample& b = s[(i + 1) % n];
            V2 lb = At(b, -b.leftWidth), rb = At(b, b.rightWidth);
            // The closing sample adds one pair only. A full strip thus has 16 * 4 + 1 = 65 pairs
            // for its 64 road quads.
            for (int k = 0; k < (i < i1 ? kRoadPieces : 1); ++k) {
                const double f = double(k) / kRoadPieces;
                auto mix = [f](V2 p, V2 q) { return V2{p.x + (q.x - p.x) * f, p.z + (q.z - p.z) * f}; };
                const double h = a.height + (b.height - a.height) * f;
                // Blends the shade toward the opposite value of the next sample: from 2 it goes 2,
                // 1, 0, -1, and the next sample continues with -2.
                const int sh = shade + (-2 * shade) * k / kRoadPieces;
                road.pairs.push_back(Vtx(mix(l, lb), h, spec.roadColour, sh - 3));
                road.pairs.push_back(Vtx(mix(r, rb), h, spec.roadColour, sh + 3));
            }
            rightWall.pairs.push_back(Vtx(r, a.height, spec.wallColour, -16));
            rightWall.pairs.push_back(Vtx(r, a.height + spec.wallHeight, spec.wallColour, 12));
            leftWall.pairs.push_back(Vtx(l, a.height, spec.wallColour, -16));
            leftWall.pairs.push_back(Vtx(l, a.height + spec.wallHeight, spec.wallColour, 12));
        }
        for (int i = i0; i < i1; ++i) {
            for (int k = 0; k < kRoadPieces; ++k) {
                // The texture repeats after four samples: each takes 64 rows, split into pieces of
                // 16. The last piece covers rows 240 to 255, so the values just fit into a byte.
                uint8_t v0 = uint8_t(64 * (i % 4) + 64 * k / kRoadPieces),
                        v1 = uint8_t(v0 + 64 / kRoadPieces - 1);
                road.quads.push_back({0, {0, 255, 255, 0}, {v0, v0, v1, v1}, 0x02});
            }
            uint8_t u0 = uint8_t(64 * (i % 4)), u1 = uint8_t(u0 + 63);
            rightWall.quads.push_back({1, {u0, u0, u1, u1}, {63, 0, 0, 63}, 0x02});
            leftWall.quads.push_back({1, {u0, u0, u1, u1}, {63, 0, 0, 63}, 0x02});
            // Rings: a line of five every 800 units, weaving across the lanes.
            int every = std::max(1, static_cast<int>(800 / line.step));
            if (i % every == every / 2 && i > 8 && i < n - 8) {
                double lat = ((i / every) % 3 - 1) * 120.0;
                for (int k = 0; k < 5; ++k) {
                    double f = k / 5.0;
                    const Sample& a = s[i];
                    const Sample& b = s[(i + 1) % n];
                    Sample m = a;
                    m.x = a.x + (b.x - a.x) * f, m.z = a.z + (b.z - a.z) * f;
                    V2 p = At(m, lat);
                    road.rings.push_back({R(p.x), R(a.height + (b.height - a.height) * f + 30), R(p.z)});
                }
            }
        }
        tf.strips.push_back(road);
        tf.strips.push_back(rightWall);
        tf.strips.push_back(leftWall);
    }
    // Objects: hidden fillers up to the count the code addresses, then the real ones.
    int strips = static_cast<int>(tf.strips.size());
    // Strips and objects together make up minObjectCount, so the strips must not be more than
    // that, and an index passed to obj must lie from the strip count up to minObjectCount - 1.
    tf.objects.assign(spec.minObjectCount - strips, TrackObject{});
    auto obj = [&](int index) -> TrackObject& { return tf.objects[index - strips]; };
    int page = ObjectsPage(spec.course);
    // Call this after the object has its vertices, since the bounding sphere is taken from them. A
    // movable object passes its local vertices with the pivot as offset. A fixed one is shifted to
    // its place, measured without offset and shifted back. Either way the vertices end up relative
    // to the pivot.
    auto place = [&](int index, int sample, double lateral, double lift, bool movable) {
        TrackObject& o = obj(index);
        const Sample& a = s[((sample % n) + n) % n];
        V2 p = At(a, lateral);
        o.pivot = {R(p.x), R(a.height + lift), R(p.z)};
        std::array<int, 3> off = movable ? o.pivot : std::array<int, 3>{0, 0, 0};
        if (!movable)
            for (TrackVertex& v : o.vertices) v.x += o.pivot[0], v.h += o.pivot[1], v.z += o.pivot[2];
        BoundSphere(o.vertices, o.centre, o.radius, off);
        if (!movable)
            for (TrackVertex& v : o.vertices) v.x -= o.pivot[0], v.h -= o.pivot[1], v.z -= o.pivot[2];
        o.angles[1] = HeadingOf(a.dx, a.dz);
    };
    auto isMovable = [&](int index) {
        return std::find(items.movable.begin(), items.movable.end(), index) != items.movable.end();
    };
    // Fixed-count scenery panels beside the road (outside the left wall).
    int k = 0;
    for (auto [index, count] : items.polygonCounts) {
        // The warp is listed for its polygon count only and gets its own geometry below. Skipping
        // it before k is raised leaves no empty place in the row of panels.
        if (index == items.warp) continue;
        AddPanelGrid(obj(index), count, page, {100, 96, 92});
        place(index, n / 7 * (k + 1) + 3, -(s[(n / 7 * (k + 1) + 3) % n].leftWidth + 250), 0,
              isMovable(index));
        ++k;
    }
    for (size_t t = 0; t < items.tokens.size(); ++t) {
        AddBox(obj(items.tokens[t]), 0, 0, 0, 16, 16, 4, page, 0, 128, 32, {140, 120, 40});
        // Tokens stand at the odd tenths of the course, on alternating sides: with 300 samples at
        // 30, 90, 150, 210 and 270.
        place(items.tokens[t], n * (2 * int(t) + 1) / 10, t % 2 ? 100 : -100, 40, true);
    }
    for (size_t c = 0; c < items.capsules.size(); ++c) {
        AddBox(obj(items.capsules[c]), 0, 0, 0, 24, 24, 24, page, 32, 128, 32, {110, 110, 130});
        // At two, six and ten tenths of the course. For a third capsule the sample equals n, which
        // place wraps to sample 0.
        place(items.capsules[c], n * (2 + 4 * int(c)) / 10, 0, 40, true);
    }
    for (size_t e = 0; e < items.specials.size(); ++e) {
        AddBox(obj(items.specials[e]), 0, 0, 0, 20, 30, 20, page, 64, 128, 32, {80, 140, 90});
        place(items.specials[e], n * (9 + 8 * int(e)) / 20, e ? -120 : 120, 60, true);
    }
    int warpSample = n * 35 / 100;
    AddWarpHoop(obj(items.warp), page);
    place(items.warp, warpSample, 0, 0, true);
    // The landmark: a tall tower beside the finish line, shown small on the results screen.
    {
        TrackObject& o = obj(items.landmark);
        AddBox(o, 0, 400, 0, 120, 400, 120, page, 0, 224, 32, {104, 100, 96});
        AddBox(o, 0, 900, 0, 200, 100, 200, page, 32, 224, 32, {120, 108, 96});
        place(items.landmark, 3, -(s[3].leftWidth + 500), 0, isMovable(items.landmark));
    }

    // Point lists.
    auto pointAt = [&](int sample, double lateral, double lift) {
        const Sample& a = s[((sample % n) + n) % n];
        V2 p = At(a, lateral);
        return TrackPoint{R(p.x), R(a.height + lift), R(p.z)};
    };
    // The same 180 points are stored twice. They are offsets that shrink from (-600, 500, -900) to
    // 0; dividing by 179 makes the last one exactly 0.
    for (int half = 0; half < 2; ++half)
        for (int k2 = 0; k2 < 180; ++k2) {
            double f = 1.0 - k2 / 179.0; // the fly-in ends on the chase place
            tf.startSpline.push_back({R(-600 * f), R(500 * f), R(-900 * f)});
        }
    {
        const Sample& a = s[0];
        V2 back = {a.x - a.dx * 400, a.z - a.dz * 400};
        // The copy keeps direction and height and changes only the position, so the box is a level
        // rectangle, 800 across and 400 deep, ending at the start line.
        Sample b = a;
        b.x = back.x, b.z = back.z;
        V2 p0 = At(a, -400), p1 = At(a, 400), p2 = At(b, 400), p3 = At(b, -400);
        for (V2 p : {p0, p1, p2, p3}) tf.startBox.push_back({R(p.x), R(a.height), R(p.z)});
    }
    for (int i = 0; i < n; ++i) tf.positions.push_back(pointAt(i, 0, 0));
    int after = static_cast<int>(std::lround(300.0 / line.step));
    int behind = static_cast<int>(std::lround(150.0 / line.step));
    // Eleven places in a fixed order: five about 300 units past the line from the middle outward,
    // five about 150 before it from left to right, and one about 150 past it.
    for (double lat : {0.0, -110.0, 110.0, -220.0, 220.0}) tf.podium.push_back(pointAt(after, lat, 0));
    for (double lat : {-200.0, -100.0, 0.0, 100.0, 200.0}) tf.podium.push_back(pointAt(n - behind, lat, 0));
    tf.podium.push_back(pointAt(behind, 0, 0));
    for (int c = 0; c < 16; ++c) {
        int i = n * c / 16 + 5;
        const Sample& a = s[i % n];
        tf.cameras.push_back(pointAt(i, c % 2 ? a.rightWidth + 500 : -(a.leftWidth + 500), 250));
    }
    // Warp ride: 150 steps of about 60 units along the centre line from the warp on.
    {
        double step = 60, s0 = s[warpSample].s;
        // Turns a distance along the road into a point between two samples. This relies on samples
        // lying line.step apart; the fmod lets the ride pass the start line.
        auto posAt = [&](double arc) {
            double f = std::fmod(arc, line.length) / line.step;
            int i = static_cast<int>(f);
            double w = f - i;
            const Sample& a = s[i % n];
            const Sample& b = s[(i + 1) % n];
            return V2{a.x + (b.x - a.x) * w, a.z + (b.z - a.z) * w};
        };
        V2 at = posAt(s0);
        double fx = at.x, fz = at.z; // rounded path, so the sum of the steps follows the road
        for (int k2 = 0; k2 < 150; ++k2) {
            V2 next = posAt(s0 + step * (k2 + 1));
            // Each step is measured from the rounded position, so rounding errors do not add up.
            // True steps of 60.4 are stored as 60, 61, 60.
            int a = R(next.x - fx), b = R(next.z - fz);
            fx += a, fz += b;
            int heading = HeadingOf(a, b);
            // The stored angle runs against the heading: 0 gives 2047 and 1024 gives 1023. The
            // modulo keeps it in 0..4095.
            tf.warpSpline.push_back({a, b, ((6143 - heading) % 4096 + 4096) % 4096});
        }
    }
    return tf;
}

} // namespace

// Built on the first call and shared afterwards. Initialisation of a local static is thread-safe,
// which matters because the course threads call this at the same time. The course number must be 1
// to 5.
const CourseItems& ItemsOf(int course) {
    static const std::vector<CourseItems> items = MakeItems();
    return items[course - 1];
}

CourseFiles BuildCourse(const CourseSpec& spec, const CentreLine& line) {
    const CourseItems& items = ItemsOf(spec.course);
    CourseFiles f;
    f.track = BuildTrack(spec, line, items).Bytes();
    f.terrain = BuildTerrain(spec, line, items.gateCount);
    f.route = BuildRoute(spec, line, f.terrain, items);
    return f;
}

bool WriteCourses(SampleTree& tree, CentreLines& lines) {
    // The courses are independent: each is built and checked on a thread of its own, then all are
    // written in course order.
    struct Built {
        bool wanted = false;
        CourseFiles files;
        std::vector<std::string> bad;
    };
    const std::vector<CourseSpec>& specs = CourseSpecs();
    // Sized before any thread starts and not resized later, because each worker keeps a reference
    // to its own element.
    std::vector<Built> built(specs.size());
    std::vector<std::thread> workers;
    for (size_t k = 0; k < specs.size(); ++k) {
        const CourseSpec& spec = specs[k];
        // One wanted path is enough to build the whole course, since the three files are made and
        // checked together.
        if (!tree.Wanted(spec.trackPath) && !tree.Wanted(spec.terrainPath) && !tree.Wanted(spec.routePath))
            continue;
        built[k].wanted = true;
        workers.emplace_back([&spec, &lines, &b = built[k]] {
            // The workers share lines, so Of may be called from several threads at once.
            const CentreLine& line = lines.Of(spec.course);
            b.files = BuildCourse(spec, line);
            b.bad = CheckCentreLine(spec, line);
            for (const std::string& problem : CheckCourseFiles(spec, b.files)) b.bad.push_back(problem);
        });
    }
    // The results may be read only after this point.
    for (std::thread& w : workers) w.join();
    bool ok = true;
    for (size_t k = 0; k < specs.size(); ++k) {
        if (!built[k].wanted) continue;
        for (const std::string& b : built[k].bad) std::fprintf(stderr, "sampledata: %s\n", b.c_str());
        // A problem makes the result false but does not skip the writes below or the courses that
        // follow.
        ok = ok && built[k].bad.empty();
        tree.WriteFile(specs[k].trackPath, built[k].files.track);
        tree.WriteFile(specs[k].terrainPath, built[k].files.terrain);
        tree.WriteFile(specs[k].routePath, built[k].files.route);
    }
    return ok;
}

} // namespace sampledata
