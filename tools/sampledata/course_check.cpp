/*
 * Reads a course's finished terrain, route and track files back from their bytes and tests them
 * against each other and against the course's spec. The terrain parser yields the floors, walls
 * and cell lists that the point lookups search, and the checks use those lookups to ask whether
 * points from the route and track files stand on a floor. Problems gather as text in one list. The
 * checks run in stages, and the run stops early where later stages index by numbers that the
 * earlier ones have tested. Terrain heights grow downwards, while route and track heights grow
 * upwards, so lookups by height flip the sign.
 */
#include "tools/sampledata/course_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/bytes.h"
#include "tools/sampledata/course_build.h"

namespace sampledata {
namespace {

// Side of p against the edge a -> b, on 20.12 values in 64 bits; inside when >= 0.
int64_t Side(int64_t ax, int64_t az, int64_t bx, int64_t bz, int64_t px, int64_t pz) {
    // Terrain coordinates are 16-bit, so shifted up by 12 their differences stay below 2^28 and
    // each product below 2^56, which 64 bits hold.
    return (px - ax) * (bz - az) - (pz - az) * (bx - ax);
}

// Each segment's ends must lie on strictly opposite sides of the other segment. Segments that
// merely touch, or lie in one line, give a zero and do not count as crossing.
bool SegmentsCross(double ax, double az, double bx, double bz, double cx, double cz, double dx, double dz) {
    auto orient = [](double px, double pz, double qx, double qz, double rx, double rz) {
        return (qx - px) * (rz - pz) - (qz - pz) * (rx - px);
    };
    double o1 = orient(ax, az, bx, bz, cx, cz), o2 = orient(ax, az, bx, bz, dx, dz);
    double o3 = orient(cx, cz, dx, dz, ax, az), o4 = orient(cx, cz, dx, dz, bx, bz);
    return ((o1 > 0) != (o2 > 0)) && ((o3 > 0) != (o4 > 0)) && o1 != 0 && o2 != 0 && o3 != 0 && o4 != 0;
}

} // namespace

int ParsedTerrain::CellOf(int x, int z) const {
    if (cw <= 0 || cd <= 0) return -1;
    int col = (x - ox) / cw, row = (z - oz) / cd;
    // Integer division rounds towards zero, so a point just outside the low edge would still get
    // column or row 0. With ox -100, cw 50 and x -120, col is -20 / 50 = 0, and only the x < ox
    // test turns it away.
    if (x < ox || z < oz || col >= 32 || row >= 32) return -1;
    return col + 32 * row;
}

// Returns the raw entries, flags included: 0x8000 marks the last one, 0x4000 a wall, and the low
// 12 bits are the record number, so callers must mask them. A cell outside the grid gives an empty
// list, which lets callers pass on the -1 from CellOf.
std::vector<uint16_t> ParsedTerrain::CellEntries(int cell) const {
    std::vector<uint16_t> out;
    if (cell < 0 || cell >= static_cast<int>(cells.size())) return out;
    // Offsets are stored signed but mean 0 to 65535; without the cast, one above 32767 would turn
    // negative.
    size_t at = static_cast<uint16_t>(cells[cell]);
    // 0xFFFF in first place means an empty cell. It has the 0x8000 bit too, so it must be caught
    // before the loop, which would return it as an entry.
    if (at >= lists.size() || lists[at] == 0xFFFF) return out;
    for (; at < lists.size(); ++at) {
        out.push_back(lists[at]);
        if (lists[at] & 0x8000) break;
    }
    return out;
}

// A floor is a run of quads in which the 2-3 side of one leads on to the 0-1 side of the next. The
// ends of the run are tested first, then the quad is found by halving, then its two long sides are
// tested. The index f must be valid; quadOut may be null and is written only on success.
bool ParsedTerrain::PointInFloor(int x, int z, int f, int* quadOut) const {
    const Floor& fl = floors[f];
    auto v = [&](int q, int k) { return vertices[quads[fl.first + q].corner[k]]; };
    int64_t px = int64_t(x) << 12, pz = int64_t(z) << 12;
    auto inside = [&](int q, int a, int b) {
        auto A = v(q, a), B = v(q, b);
        return Side(int64_t(A[0]) << 12, int64_t(A[2]) << 12, int64_t(B[0]) << 12, int64_t(B[2]) << 12, px,
                    pz) >= 0;
    };
    if (!inside(0, 0, 1) || !inside(fl.count - 1, 2, 3)) return false;
    int lo = 0, hi = fl.count;
    // The point is always past the 0-1 edge of lo and short of that of hi, unless hi is still the
    // count. With 5 quads and the point in quad 2: m = 2 passes, so lo = 2; m = 3 fails, so hi =
    // 3, and lo = 2 is the answer.
    while (hi - lo > 1) {
        int m = lo + (hi - lo) / 2;
        if (inside(m, 0, 1))
            lo = m;
        else
            hi = m;
    }
    if (!inside(lo, 1, 2) || !inside(lo, 3, 0)) return false;
    if (quadOut) *quadOut = lo;
    return true;
}

// Takes x and z in 20.12 and returns the height in 20.12, in the terrain's downward sense. The
// quad is cut along its 0-2 diagonal; the row at z is cut with two edges of the chosen triangle,
// and the height is interpolated along x between the cuts. INT64_MIN means that no height could be
// found.
int64_t ParsedTerrain::FloorQuadHeight(int64_t x, int64_t z, int f, int q) const {
    const Quad& qd = quads[floors[f].first + q];
    struct P {
        int64_t x, y, z;
    };
    auto pt = [&](int k) {
        auto a = vertices[qd.corner[k]];
        return P{int64_t(a[0]) << 12, int64_t(a[1]) << 12, int64_t(a[2]) << 12};
    };
    P q0 = pt(0), q1 = pt(1), q2 = pt(2), q3 = pt(3);
    P tri[3];
    if (Side(q0.x, q0.z, q2.x, q2.z, x, z) >= 0)
        tri[0] = q0, tri[1] = q2, tri[2] = q3;
    else
        tri[0] = q0, tri[1] = q1, tri[2] = q2;
    // With the corners in order of z, the pivot can be chosen as the corner whose two edges both
    // meet the row at z.
    std::sort(tri, tri + 3, [](const P& a, const P& b) { return a.z < b.z; });
    P pivot, e1, e2;
    // The lowest corner serves while z is below the middle one, otherwise the highest. When the
    // middle and highest share a z, the highest would have a flat edge with no step in z, so the
    // lowest is kept.
    if (tri[1].z > z || tri[1].z == tri[2].z)
        pivot = tri[0], e1 = tri[1], e2 = tri[2];
    else
        pivot = tri[2], e1 = tri[0], e2 = tri[1];
    auto along = [&](const P& e, int64_t& outX, int64_t& outY) {
        // Brought to whole units, the step in z makes the quotients below 20.12 slopes per unit.
        // Dividing before multiplying loses a little: a rise of 10 over 3 units gives 40960 / 3 =
        // 13653, and after 2 units 27306, about 6.67.
        int64_t dz = (e.z - pivot.z) >> 12;
        if (dz == 0) return false;
        int64_t t = (z - pivot.z) >> 12;
        outX = pivot.x + (e.x - pivot.x) / dz * t;
        outY = pivot.y + (e.y - pivot.y) / dz * t;
        return true;
    };
    int64_t x1, y1, x2, y2;
    if (!along(e1, x1, y1) || !along(e2, x2, y2)) return INT64_MIN;
    if ((x1 >> 12) == (x2 >> 12)) return (y1 + y2) / 2;
    return y1 + (y2 - y1) * ((x - x1) >> 12) / ((x2 - x1) >> 12);
}

// Among the floors under the point whose layer is not above the given one, takes the smallest y,
// which is the highest floor because y grows downwards. quadOut must not be null and is left alone
// when no floor is found; the result is then -1 and yOut gets 0.
int ParsedTerrain::FloorAt(int x, int z, int layer, int* quadOut, int64_t* yOut) const {
    int best = -1;
    int64_t bestY = 0;
    for (uint16_t e : CellEntries(CellOf(x, z))) {
        if (e & 0x4000) continue;
        int f = e & 0xFFF;
        if (f >= static_cast<int>(floors.size()) || floors[f].layer > layer) continue;
        int64_t dx = x - floors[f].cx, dz = z - floors[f].cz;
        int q;
        // The circle test is cheap and comes first, so the quad search runs just for floors whose
        // circle holds the point. A point exactly on the circle counts as outside.
        if (dx * dx + dz * dz >= floors[f].radius2 || !PointInFloor(x, z, f, &q)) continue;
        int64_t y = FloorQuadHeight(int64_t(x) << 12, int64_t(z) << 12, f, q);
        if (y == INT64_MIN) continue;
        if (best < 0 || y < bestY) best = f, bestY = y, *quadOut = q;
    }
    if (yOut) *yOut = bestY;
    return best;
}

// Returns the first floor in the cell's list order whose height is within tol, not the closest
// one. This tells a road from a bridge above it, which FloorAt would prefer.
int ParsedTerrain::FloorNear(int x, int z, double height, double tol) const {
    for (uint16_t e : CellEntries(CellOf(x, z))) {
        if (e & 0x4000) continue;
        int f = e & 0xFFF, q;
        if (f >= static_cast<int>(floors.size())) continue;
        int64_t dx = x - floors[f].cx, dz = z - floors[f].cz;
        if (dx * dx + dz * dz >= floors[f].radius2 || !PointInFloor(x, z, f, &q)) continue;
        int64_t y = FloorQuadHeight(int64_t(x) << 12, int64_t(z) << 12, f, q);
        // The given height grows upwards, hence the minus: a y of -409600 is a height of 100.
        if (y != INT64_MIN && std::fabs(-y / 4096.0 - height) <= tol) return f;
    }
    return -1;
}

// The header is 23 words: section offsets in 0 to 9, record counts in 10 to 18, then the grid's
// origin and cell size. An early return leaves ok unset, so callers must test ok before using the
// records.
ParsedTerrain ParseTerrain(const std::vector<uint8_t>& bytes) {
    ParsedTerrain t;
    plat::ByteReader r(bytes);
    int32_t w[23];
    for (int32_t& v : w) v = r.I32();
    if (r.Short()) return t;
    auto at = [&](int sec, int count, int size) {
        // No section may start inside the 92 header bytes (23 words of 4). The end is worked out
        // in 64 bits so that a huge count cannot wrap round and pass.
        return w[sec] >= 92 && count >= 0 &&
               int64_t(w[sec]) + int64_t(count) * size <= int64_t(bytes.size()) && r.Seek(w[sec]);
    };
    if (!at(0, w[10], 6)) return t;
    // The braces matter: a braced list evaluates its reads from left to right, which the arguments
    // of an ordinary call do not promise.
    for (int i = 0; i < w[10]; ++i) t.vertices.push_back({r.I16(), r.I16(), r.I16()});
    if (!at(1, w[11], 14)) return t;
    for (int i = 0; i < w[11]; ++i) {
        ParsedTerrain::Quad q;
        for (int& c : q.corner) {
            int off = r.U16();
            // Corners are stored as byte offsets into the 6-byte vertices, so 18 means vertex 3.
            // Checking here lets later code index the vertices by corner without a test.
            if (off % 6 || off / 6 >= w[10]) return t;
            c = off / 6;
        }
        q.nx = r.I16(), q.ny = r.I16(), q.nz = r.I16();
        t.quads.push_back(q);
    }
    if (!at(2, w[12], 16)) return t;
    for (int i = 0; i < w[12]; ++i) {
        ParsedTerrain::Floor f;
        f.first = r.I16(), f.count = r.I16(), f.cx = r.I16(), f.cz = r.I16(), f.radius2 = r.I32();
        f.spring = r.I16(), f.layer = r.I16();
        // The run must lie inside the quad section and hold at least one quad, as PointInFloor
        // reads the first and last quads unasked.
        if (f.first < 0 || f.count < 1 || f.first + f.count > w[11]) return t;
        t.floors.push_back(f);
    }
    if (!at(3, w[13], 16)) return t;
    for (int i = 0; i < w[13]; ++i) {
        ParsedTerrain::Wall wl;
        wl.first = r.I16(), wl.count = r.U8();
        r.U8(), r.U8(), r.U8();
        wl.mask = r.U16(), wl.cx = r.I16(), wl.cz = r.I16(), wl.radius2 = r.I32();
        // A wall is a chain of points, so it needs two to have a segment. The points are read
        // later, but their count is already known from the header.
        if (wl.first < 0 || wl.count < 2 || wl.first + wl.count > w[14]) return t;
        t.walls.push_back(wl);
    }
    if (!at(4, w[14], 6)) return t;
    for (int i = 0; i < w[14]; ++i) t.wallPoints.push_back({r.I16(), r.I16(), r.I16()});
    if (!at(7, 1024, 2)) return t;
    for (int i = 0; i < 1024; ++i) t.cells.push_back(r.I16());
    if (!at(8, w[17], 2)) return t;
    for (int i = 0; i < w[17]; ++i) t.lists.push_back(r.U16());
    if (!at(9, w[18], 12)) return t;
    for (int i = 0; i < w[18]; ++i) t.gates.push_back({r.I16(), r.I16(), r.I16(), r.I16(), r.I16(), r.I16()});
    t.ox = w[19], t.oz = w[20], t.cw = w[21], t.cd = w[22];
    // Words 15 and 16 must be zero, as sections 5 and 6 are not read here.
    t.ok = !r.Short() && w[15] == 0 && w[16] == 0;
    return t;
}

// The route file is big-endian: 1024 nodes of 16 bytes, 64 pairs of count and first node, two maps
// of 3584 and 1024 bytes, and the branch table to the end. The exact length is tested first.
ParsedRoute ParseRoute(const std::vector<uint8_t>& bytes, int course) {
    ParsedRoute p;
    if (bytes.size() != RouteFileLength(course)) return p;
    plat::ByteReader r(bytes);
    std::vector<ParsedRoute::Node> all;
    for (int i = 0; i < 1024; ++i) {
        ParsedRoute::Node n;
        // Z is stored with the opposite sign to the terrain's and is flipped here, as ParseTrack
        // does too, so that all three files share one set of axes.
        n.lx = r.I16BE(), n.lz = -r.I16BE(), n.rx = r.I16BE(), n.rz = -r.I16BE();
        n.height = r.I16BE(), n.branch = r.I16BE(), n.link = r.I16BE();
        uint16_t last = r.U16BE();
        // The last word packs two bytes: 0x0305 gives linkNode 5 and jump 3.
        n.linkNode = last & 0xFF, n.jump = last >> 8;
        all.push_back(n);
    }
    for (int k = 0; k < 64; ++k) {
        int count = r.I32BE(), first = r.I32BE();
        if (count < 0 || first < 0 || first + count > 1024) return p;
        p.routes.emplace_back(all.begin() + first, all.begin() + first + count);
    }
    // 21504 is what comes before the branch table: 16384 bytes of nodes, 512 of pairs, 3584 and
    // 1024 of maps.
    p.stripMap.resize(3584), p.gridMap.resize(1024), p.branchTable.resize(bytes.size() - 21504);
    r.Read(p.stripMap.data(), 3584), r.Read(p.gridMap.data(), 1024),
        r.Read(p.branchTable.data(), p.branchTable.size());
    p.ok = !r.Short() && r.AtEnd();
    return p;
}

// Strips go into records first and objects after them, so a number below t.strips is a strip and
// the rest are objects. Flaws that do not stop the reading go to bad, if given, and do not clear
// ok.
ParsedTrack ParseTrack(const std::vector<uint8_t>& bytes, std::vector<std::string>* bad) {
    ParsedTrack t;
    plat::ByteReader r(bytes);
    auto fail = [&](const std::string& what) {
        if (bad) bad->push_back(what);
    };
    uint32_t masks = r.U32();
    r.Skip(size_t(masks) * 128);
    uint32_t strips = r.U32();
    if (strips > 1024) return t;
    t.strips = static_cast<int>(strips);
    for (uint32_t s = 0; s < strips && !r.Short(); ++s) {
        ParsedTrack::Record rec{};
        rec.strip = true;
        rec.x = r.I32(), rec.y = r.I32(), rec.z = -r.I32(), rec.radius = r.I32();
        uint32_t v = r.U32();
        r.Skip(size_t(v) * 12);
        uint32_t p = r.U32();
        // Each quad adds two vertices to the two that open the strip, so 3 quads need 8.
        if (v != 2 * p + 2)
            fail("strip " + std::to_string(s) + " has " + std::to_string(v) + " vertices for " +
                 std::to_string(p) + " quads");
        for (uint32_t q = 0; q < p; ++q) {
            t.maxPage = std::max(t.maxPage, r.I16() & 0xFF);
            r.Skip(10);
        }
        while (!r.Short()) {
            // Each ring record opens with a word other than -1; a -1 there closes the list.
            if (r.I32() == -1) break;
            int x = r.I32(), y = r.I32(), z = -r.I32();
            t.rings.push_back({x, y, z});
            ++rec.ringCount;
        }
        rec.vertices = int(v), rec.polygons = int(p);
        t.vertexCount += int(v), t.polygonCount += int(p);
        t.records.push_back(rec);
    }
    uint32_t objects = r.U32();
    if (objects > 1024) return t;
    for (uint32_t o = 0; o < objects && !r.Short(); ++o) {
        ParsedTrack::Record rec{};
        rec.x = r.I32(), rec.y = r.I32(), rec.z = -r.I32(), rec.radius = r.I32();
        rec.px = r.I32(), rec.py = r.I32(), rec.pz = -r.I32();
        r.Skip(6);
        uint32_t tris = r.U32();
        // Vertex numbers are collected because the object's vertex count comes after its polygons
        // in the file.
        std::vector<int> used;
        for (uint32_t k = 0; k < tris && !r.Short(); ++k) {
            for (int c = 0; c < 3; ++c) used.push_back(r.I16());
            r.Skip(6);
            t.maxPage = std::max(t.maxPage, r.I16() & 0xFF);
            r.Skip(2);
        }
        uint32_t quads = r.U32();
        for (uint32_t k = 0; k < quads && !r.Short(); ++k) {
            for (int c = 0; c < 4; ++c) used.push_back(r.I16());
            r.Skip(8);
            t.maxPage = std::max(t.maxPage, r.I16() & 0xFF);
            r.Skip(2);
        }
        uint32_t v = r.U32();
        r.Skip(size_t(v) * 10);
        for (int u : used)
            if (u < 0 || u >= int(v))
                fail("object " + std::to_string(o) + " uses vertex " + std::to_string(u));
        rec.polygons = int(tris + quads), rec.vertices = int(v);
        t.vertexCount += int(v), t.polygonCount += rec.polygons;
        t.records.push_back(rec);
    }
    for (int l = 0; l < 6; ++l) {
        uint32_t n = r.U32();
        if (n > 4096) return t;
        for (uint32_t k = 0; k < n; ++k) {
            int x = r.I32(), y = r.I32(), z = -r.I32();
            // List 2, the start box, is stored in 20.12 and brought to whole units like the other
            // lists; StartBoxSector shifts it up again.
            if (l == 2) x >>= 12, y >>= 12, z >>= 12;
            t.lists[l].push_back({x, y, z});
        }
    }
    uint32_t n = r.U32();
    if (n > 4096) return t;
    for (uint32_t k = 0; k < n; ++k) {
        int a = r.I16(), b = -r.I16(), c = r.I16();
        t.warp.push_back({a, b, c});
    }
    // Bytes left over after the last list also make the file unreadable, since they mean that some
    // count was wrong.
    t.ok = !r.Short() && r.AtEnd();
    return t;
}

// Sets one bit for each of three sides that the point is inside of: 4 for 3-0, 2 for 1-2 and 1 for
// 0-1. The 2-3 side is not tested, so the box is open there. Going from 7 to 6 means that just the
// 0-1 side was crossed. The box must have four points.
int StartBoxSector(const std::vector<std::array<int, 3>>& box, int x, int z) {
    auto s = [&](int a, int b) {
        return Side(int64_t(box[a][0]) << 12, int64_t(box[a][2]) << 12, int64_t(box[b][0]) << 12,
                    int64_t(box[b][2]) << 12, int64_t(x) << 12, int64_t(z) << 12) >= 0;
    };
    return 4 * s(3, 0) + 2 * s(1, 2) + s(0, 1);
}

// Returns one message per problem; an empty list means that the course passed.
std::vector<std::string> CheckCourseFiles(const CourseSpec& spec, const CourseFiles& files) {
    std::vector<std::string> bad;
    auto say = [&](const char* fmt, auto... args) {
        char buf[300];
        // Text without arguments is printed through "%s", so a percent sign in it would not be
        // taken as a format. Messages beyond 299 characters are cut.
        if constexpr (sizeof...(args) == 0)
            std::snprintf(buf, sizeof buf, "%s", fmt);
        else
            std::snprintf(buf, sizeof buf, fmt, args...);
        bad.push_back(spec.name + ": " + buf);
    };
    if (files.terrain.size() > 87040) say("terrain file of %zu bytes", files.terrain.size());
    ParsedTerrain t = ParseTerrain(files.terrain);
    ParsedRoute rt = ParseRoute(files.route, spec.course);
    ParsedTrack tr = ParseTrack(files.track, &bad);
    if (!t.ok || !rt.ok || !tr.ok) {
        say("unreadable files (terrain %d, route %d, track %d)", t.ok, rt.ok, tr.ok);
        return bad;
    }
    if (t.cw <= 0 || t.cd <= 0) say("cell size %d x %d", t.cw, t.cd);
    // The route's stripMap has 3584 bytes, one per floor quad. Staying within that keeps the
    // checkpoint loop further down inside the map.
    if (t.quads.size() > 3584) say("%zu floor quads", t.quads.size());

    // Cell lists end inside the list section and name existing records.
    for (int c = 0; c < 1024; ++c) {
        size_t at = static_cast<uint16_t>(t.cells[c]);
        if (at >= t.lists.size()) {
            say("cell %d starts past the lists", c);
            continue;
        }
        if (t.lists[at] == 0xFFFF) continue;
        for (;; ++at) {
            if (at >= t.lists.size()) {
                say("cell %d list runs off the end", c);
                break;
            }
            uint16_t e = t.lists[at];
            size_t n = (e & 0x4000) ? t.walls.size() : t.floors.size();
            if ((e & 0xFFF) >= n) say("cell %d names record %d", c, e & 0xFFF);
            if (e & 0x8000) break;
        }
    }
    // Every floor and every wall is listed in each cell its circle reaches into.
    auto listed = [&](int cell, uint16_t want) {
        for (uint16_t e : t.CellEntries(cell))
            if ((e & 0x4FFF) == want) return true;
        return false;
    };
    auto reaches = [&](int cell, int cx, int cz, int64_t r2) {
        // Cells run row by row, 32 to a row, so cell 35 is column 3 of row 1.
        double x0 = t.ox + (cell % 32) * double(t.cw), z0 = t.oz + (cell / 32) * double(t.cd);
        // Distance from the circle's centre to the nearest point of the cell, 0 along an axis
        // where the centre lies within it. For a cell from 0 to 100 and a centre at 130, dx is 30.
        double dx = std::max({x0 - cx, 0.0, cx - (x0 + t.cw)}),
               dz = std::max({z0 - cz, 0.0, cz - (z0 + t.cd)});
        return dx * dx + dz * dz <= double(r2);
    };
    for (int c = 0; c < 1024; ++c) {
        for (size_t f = 0; f < t.floors.size(); ++f)
            if (reaches(c, t.floors[f].cx, t.floors[f].cz, t.floors[f].radius2) && !listed(c, uint16_t(f)))
                say("floor %zu missing from cell %d", f, c);
        for (size_t w = 0; w < t.walls.size(); ++w)
            if (t.walls[w].radius2 > 0 && reaches(c, t.walls[w].cx, t.walls[w].cz, t.walls[w].radius2) &&
                !listed(c, uint16_t(w | 0x4000)))
                say("wall %zu missing from cell %d", w, c);
    }
    // Each floor quad holds a point inside it, at the quad's own height, facing up.
    for (size_t f = 0; f < t.floors.size(); ++f)
        for (int q = 0; q < t.floors[f].count; ++q) {
            const auto& qd = t.quads[t.floors[f].first + q];
            double x = 0, y = 0, z = 0;
            for (int c : qd.corner)
                x += t.vertices[c][0] / 4.0, y += t.vertices[c][1] / 4.0, z += t.vertices[c][2] / 4.0;
            // The mean of the corners is rounded to whole units, because the lookups take whole
            // units.
            int px = int(std::lround(x)), pz = int(std::lround(z)), got = -1;
            int64_t dx = px - t.floors[f].cx, dz = pz - t.floors[f].cz;
            if (dx * dx + dz * dz >= t.floors[f].radius2 || !t.PointInFloor(px, pz, int(f), &got) ||
                got != q) {
                say("floor %zu quad %d does not hold its middle (%d, %d)", f, q, px, pz);
                continue;
            }
            int64_t h = t.FloorQuadHeight(int64_t(px) << 12, int64_t(pz) << 12, int(f), q);
            // The exact height on the triangle the code picks for the point.
            auto P = [&](int k) { return t.vertices[qd.corner[k]]; };
            bool far = Side(int64_t(P(0)[0]) << 12, int64_t(P(0)[2]) << 12, int64_t(P(2)[0]) << 12,
                            int64_t(P(2)[2]) << 12, int64_t(px) << 12, int64_t(pz) << 12) >= 0;
            auto a = P(0), b = P(2), c = far ? P(3) : P(1);
            // Twice the signed area of the triangle in plan; l1 and l2 are the point's weights for
            // corners b and c, and a takes the rest. The limit of 2 units below leaves room for
            // the rounding in FloorQuadHeight.
            double det = double(b[0] - a[0]) * (c[2] - a[2]) - double(c[0] - a[0]) * (b[2] - a[2]);
            double l1 = (double(px - a[0]) * (c[2] - a[2]) - double(c[0] - a[0]) * (pz - a[2])) / det;
            double l2 = (double(b[0] - a[0]) * (pz - a[2]) - double(px - a[0]) * (b[2] - a[2])) / det;
            y = a[1] + l1 * (b[1] - a[1]) + l2 * (c[1] - a[1]);
            if (h == INT64_MIN || std::fabs(h / 4096.0 - y) > 2)
                say("floor %zu quad %d height %.1f, wants %.1f", f, q, h / 4096.0, y);
            // Y grows downwards, so a floor facing up has a negative normal y. It must be -3000 or
            // less: -2900 is reported.
            if (qd.ny >= 0 || qd.ny > -3000) say("floor %zu quad %d normal y %d", f, q, qd.ny);
            if (!listed(t.CellOf(px, pz), uint16_t(f))) say("floor %zu not in the cell of its quad %d", f, q);
        }

    const auto& positions = tr.lists[3];
    const auto& podium = tr.lists[4];
    const auto& box = tr.lists[2];
    int n = static_cast<int>(positions.size());
    if (n < 11 || n > 680) say("%d position points", n);
    if (podium.size() < 11) say("%zu podium points", podium.size());
    if (box.size() != 4) say("%zu start box points", box.size());
    if (tr.lists[1].size() < 360) say("%zu start spline points", tr.lists[1].size());
    if (tr.lists[5].empty()) say("no camera points");
    if (tr.warp.size() < 150) say("%zu warp spline points", tr.warp.size());
    if (tr.vertexCount > 50000 || tr.polygonCount > 25000 || tr.rings.size() > 1024) say("tables overrun");
    if (tr.maxPage > 31) say("page %d", tr.maxPage);
    size_t points = 0;
    for (const auto& l : tr.lists) points += l.size();
    if (points + tr.warp.size() > 4096) say("%zu track points", points);
    // The checks below index podium[7], the four box corners, the first 50 warp steps and the
    // stripMap without testing, so they must not run after a failed size check.
    if (!bad.empty()) return bad;

    // Start box: 7 just before the line, 6 just after, and around the lap the line is crossed
    // forwards exactly once and never backwards.
    {
        const auto& p0 = positions[0];
        const auto& p1 = positions[1];
        double dx = p1[0] - p0[0], dz = p1[2] - p0[2], len = std::hypot(dx, dz);
        dx /= len, dz /= len;
        int before =
            StartBoxSector(box, int(std::lround(p0[0] - 50 * dx)), int(std::lround(p0[2] - 50 * dz)));
        int after = StartBoxSector(box, int(std::lround(p0[0] + 50 * dx)), int(std::lround(p0[2] + 50 * dz)));
        if (before != 7 || after != 6) say("start box gives %d before and %d after the line", before, after);
        int forwards = 0, backwards = 0;
        for (int i = 0; i < n; ++i) {
            const auto& a = positions[i];
            const auto& b = positions[(i + 1) % n];
            // Each sample is moved 20 units along the start direction, so that point 0 is not
            // judged right on a line that passes through it. The modulo joins the last point to
            // the first, which closes the lap.
            int ca = StartBoxSector(box, a[0] + int(std::lround(20 * dx)), a[2] + int(std::lround(20 * dz)));
            int cb = StartBoxSector(box, b[0] + int(std::lround(20 * dx)), b[2] + int(std::lround(20 * dz)));
            forwards += ca == 7 && cb == 6, backwards += ca == 6 && cb == 7;
        }
        if (forwards != 1 || backwards != 0)
            say("line crossed %d times forwards, %d backwards in a lap", forwards, backwards);
    }
    // Everything a racer stands on lies on a floor at its height.
    auto onFloor = [&](const std::array<int, 3>& p, double tolerance, const char* what, int index) {
        if (t.FloorNear(p[0], p[2], p[1], tolerance) < 0)
            say("%s %d (%d, %d, %d) not on a floor", what, index, p[0], p[1], p[2]);
    };
    for (int i = 0; i < n; ++i) onFloor(positions[i], 3, "position point", i);
    for (size_t i = 0; i < podium.size(); ++i) onFloor(podium[i], 3, "podium point", int(i));
    for (int i = 0; i < n; ++i) {
        const auto& a = positions[i];
        const auto& b = positions[(i + 1) % n];
        if (std::hypot(a[0] - b[0], a[2] - b[2]) > 200)
            say("position points %d and %d far apart", i, (i + 1) % n);
    }
    // Route node pairs lie across the road: both ends on a floor and no wall of the node's layer
    // between them.
    auto wallBetween = [&](double ax, double az, double bx, double bz, int layer) {
        for (const auto& w : t.walls) {
            // Each bit of the mask stands for a layer: with 0x0005 the wall exists on layers 0 and
            // 2, and a node on layer 1 passes it.
            if (!(w.mask >> layer & 1)) continue;
            for (int k = 0; k + 1 < w.count; ++k) {
                const auto& p = t.wallPoints[w.first + k];
                const auto& q = t.wallPoints[w.first + k + 1];
                if (SegmentsCross(ax, az, bx, bz, p[0], p[2], q[0], q[2])) return true;
            }
        }
        return false;
    };
    if (rt.routes[0].empty()) say("route 0 is empty");
    for (size_t r = 0; r < rt.routes.size(); ++r)
        for (size_t k = 0; k < rt.routes[r].size(); ++k) {
            const auto& nd = rt.routes[r][k];
            // The node's height is the road's: find its floors at that height (under a bridge
            // the bridge is not the node's floor).
            double h = nd.height;
            // A node has one height for both ends and the middle, so 40 units of tolerance allow
            // for a road that tilts or slopes.
            int fl = t.FloorNear(nd.lx, nd.lz, h, 40), fr = t.FloorNear(nd.rx, nd.rz, h, 40);
            int mid = t.FloorNear((nd.lx + nd.rx) / 2, (nd.lz + nd.rz) / 2, h, 40);
            if (fl < 0 || fr < 0 || mid < 0) {
                say("route %zu node %zu ends off the road (%d %d %d; %d %d h %d)", r, k, fl, mid, fr, nd.lx,
                    nd.lz, nd.height);
                continue;
            }
            if (wallBetween(nd.lx, nd.lz, nd.rx, nd.rz, t.floors[mid].layer))
                say("route %zu node %zu crosses a wall", r, k);
            // Links and branches count routes from 1, with 0 for none: link 3 with linkNode 5
            // means node 5 of routes[2].
            if (nd.link &&
                (nd.link - 1 >= int(rt.routes.size()) || nd.linkNode >= int(rt.routes[nd.link - 1].size())))
                say("route %zu node %zu links nowhere", r, k);
            if (nd.branch && (nd.branch - 1 >= int(rt.routes.size()) || rt.routes[nd.branch - 1].empty()))
                say("route %zu node %zu branches nowhere", r, k);
        }
    const CourseItems& items = ItemsOf(spec.course);
    auto nearGrid = [&](int node, const char* what) {
        if (node >= int(rt.routes[0].size())) {
            say("%s node %d past route 0", what, node);
            return;
        }
        const auto& nd = rt.routes[0][node];
        const auto& g = podium[7];
        // Measured in plan from the middle of the node pair, so a difference in height does not
        // count.
        double d = std::hypot((nd.lx + nd.rx) / 2.0 - g[0], (nd.lz + nd.rz) / 2.0 - g[2]);
        if (d > 250) say("%s node %d lies %.0f from the grid", what, node, d);
    };
    if (items.startNode >= 0) nearGrid(items.startNode, "start");
    if (items.tagNode >= 0 && items.tagNode >= int(rt.routes[0].size())) say("tag start node past route 0");
    for (int i = 0; i < int(t.quads.size()); ++i)
        if ((rt.stripMap[i] >> 4) != 5) say("floor quad %d has no checkpoint", i);

    // Fixed object numbers exist as objects with the polygons the code touches; items are shown
    // and stand on the road.
    int records = static_cast<int>(tr.records.size());
    if (records < spec.minObjectCount) say("%d records, %d needed", records, spec.minObjectCount);
    std::vector<int> fixed = items.movable;
    for (auto [index, count] : items.polygonCounts) {
        fixed.push_back(index);
        if (index < records && tr.records[index].polygons < count)
            say("object %d has %d polygons, %d needed", index, tr.records[index].polygons, count);
    }
    for (int i : items.tokens) fixed.push_back(i);
    for (int i : items.capsules) fixed.push_back(i);
    for (int i : items.specials) fixed.push_back(i);
    // Left at their default of -1, these two lie below the strip count and are reported by the
    // next loop.
    fixed.push_back(items.warp), fixed.push_back(items.landmark);
    for (int i : fixed)
        if (i < tr.strips || i >= records) say("fixed number %d is not an object", i);
    // From here on the item numbers index the records directly, so no bad number may get past this
    // point.
    if (!bad.empty()) return bad;
    std::vector<int> drive = items.tokens;
    drive.insert(drive.end(), items.capsules.begin(), items.capsules.end());
    drive.insert(drive.end(), items.specials.begin(), items.specials.end());
    drive.push_back(items.warp);
    for (int i : drive) {
        const auto& o = tr.records[i];
        if (o.radius <= 0) say("item %d is hidden", i);
        // Accepts a floor from 101 units below the item to 1 above it: with py 150, floor heights
        // from 49 to 151.
        if (t.FloorNear(o.px, o.pz, o.py - 50, 51) < 0) say("item %d is not over the road", i);
    }
    // The warp ride follows the road.
    {
        const auto& w = tr.records[items.warp];
        double x = w.px, z = w.pz;
        for (int k = 0; k < 50; ++k) {
            const auto& p = tr.warp[k];
            // The steps are relative, so the ride is followed by adding them up from the warp
            // object's position.
            x += p[0], z += p[1];
            // Stored angles are turned into headings with 4096 to the turn, 0 along +z and 1024
            // along +x. A stored 1023 gives 5120, which wraps to 1024. The second modulo keeps
            // negative values in range.
            int heading = ((6143 - p[2]) % 4096 + 4096) % 4096;
            int want = int(std::lround(std::atan2(p[0], p[1]) * 4096 / (2 * kPi)));
            // Wraps the difference into -2048 to 2047, so headings on either side of 0 compare as
            // close: 4090 against 2 gives 4088, then 2040 - 2048 = -8, which still passes.
            if (std::abs(((heading - want) % 4096 + 6144) % 4096 - 2048) > 8)
                say("warp step %d heads %d", k, heading);
            int q;
            int64_t y;
            // Layer 15 lets in floors of that layer and below. Height is not compared, so a floor
            // anywhere above or below the step is enough.
            if (t.FloorAt(int(std::lround(x)), int(std::lround(z)), 15, &q, &y) < 0)
                say("warp step %d leaves the road", k);
        }
    }
    // Every fixed world position is within the code's reach of the road surface.
    for (const FixedPlace& p : spec.places) {
        double best = 1e18;
        for (const auto& a : positions) {
            // Sideways and vertical distance are combined: 30 aside and 40 above makes 50. Flat
            // places ignore height. The distance goes to the nearest position point, not to the
            // line between points, and must be less than the reach.
            double h = std::hypot(a[0] - p.x, a[2] - p.z), v = p.flat ? 0 : a[1] - p.height;
            best = std::min(best, std::hypot(h, v));
        }
        if (best >= p.reach) say("%s is %.0f from the road", p.what.c_str(), best);
    }
    return bad;
}

} // namespace sampledata
