/*
 * Parses a course file into the shared object, vertex, polygon, ring and point arrays, and
 * afterwards settles which objects stay fixed. The file is read front to back in one pass: a
 * skipped block of masks, the strips, the objects, then the point lists. Each strip or object is
 * appended at the running TRACK counts, which move on only once its contents are stored, so its
 * first indices are the counts before it. A bad record ends the load and sets those counts back to
 * zero. UpdateObjectVertices belongs after a load and runs once for it, because it adds the pivots
 * in place.
 */
#include "data/track.h"

#include <algorithm>
#include <vector>

#include "core/debug.h"
#include "core/random.h"
#include "core/tpage_state.h"
#include "data/data_state.h"
#include "platform/bytes.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"

namespace {

// Course 5 paints every vertex in fresh random colours.
void SetVertexColours(SceneVertex& v, int32_t r, int32_t g, int32_t b) {
    // Callers read the file's colours even on this course, where they are discarded, so that the
    // reader stays in step with the file.
    if (Course == 5) {
        r = Rand() * 64 + 32;
        g = Rand() * 64 + 32;
        b = Rand() * 64 + 32;
        v.r = r, v.g = g, v.b = b;
        return;
    }
    v.r = TrackColourLevel(r);
    v.g = TrackColourLevel(g);
    v.b = TrackColourLevel(b);
}

// The range is the same on both sides of zero, so a coordinate that passes is still in range after
// the z axis is negated.
bool InWorld(int64_t c) {
    return c > -WORLD_COORD_LIMIT && c < WORLD_COORD_LIMIT;
}

// A coordinate in whole world units, negated for the z axis (the file's z runs the other way).
bool ReadCoord(plat::ByteReader& in, int32_t& out, bool negate = false) {
    const int32_t c = in.I32();
    if (!InWorld(c)) return false;
    out = negate ? -c : c;
    return true;
}

// A failure may stop before z is read and leave the reader in mid-record, so callers must give up
// the file rather than read on.
bool ReadPosition(plat::ByteReader& in, int32_t& x, int32_t& y, int32_t& z) {
    const bool ok = ReadCoord(in, x);
    return ReadCoord(in, y) && ReadCoord(in, z, true) && ok;
}

void ReadUV(plat::ByteReader& in, int32_t uv[2]) {
    uv[0] = TrackTexelCoord(in.U8());
    uv[1] = TrackTexelCoord(in.U8());
}

// A polygon's page byte must name one of the software pages, which every course page is.
bool ReadPage(plat::ByteReader& in, uint8_t& page) {
    page = static_cast<uint8_t>(in.I16() & 0xFF);
    return page < SOFTTPAGE_COUNT;
}

bool ReadStrip(plat::ByteReader& in, VisObjRecord& o) {
    if (!ReadPosition(in, o.x, o.y, o.z)) return false;
    o.radius = static_cast<int16_t>(in.I32());
    o.type = VISOBJ_STRIP;
    o.firstVertex = static_cast<uint16_t>(TRACKVERTEXCOUNT);
    o.firstPolygon = static_cast<uint16_t>(TRACKPOLYGONCOUNT);
    o.firstRing = static_cast<uint16_t>(TRACKRINGCOUNT);

    const uint32_t v = in.U32();
    // Comparing with the room left, instead of adding v to the count, keeps a huge v from wrapping
    // round and passing.
    if (in.Short() || v > static_cast<uint32_t>(TRACKVERTEX_CAPACITY - TRACKVERTEXCOUNT)) return false;
    for (uint32_t i = 0; i < v; ++i) {
        SceneVertex& sv = TrackVertices[TRACKVERTEXCOUNT + i];
        sv.x = o.x + in.I16();
        sv.y = o.y + in.I16();
        // Strip vertices are stored in world space. The strip's z is already negated, so the
        // offset is subtracted: a file z of 1000 with an offset of 20 gives -1000 - 20 = -1020.
        sv.z = o.z - in.I16();
        int32_t r = in.I16(), g = in.I16(), b = in.I16();
        SetVertexColours(sv, r, g, b);
    }
    const uint32_t p = in.U32();
    if (in.Short() || p > static_cast<uint32_t>(TRACKPOLYGON_CAPACITY - TRACKPOLYGONCOUNT)) return false;
    // A ladder of P quads needs 2P + 2 vertices of its own.
    if (p > 0 && uint64_t{v} < 2 * uint64_t{p} + 2) return false;
    const int base = TRACKVERTEXCOUNT;
    for (uint32_t q = 0; q < p; ++q) {
        ScenePolygon& poly = TrackPolygons[TRACKPOLYGONCOUNT + q];
        if (!ReadPage(in, poly.tpage)) return false;
        for (int k : {0, 3, 2, 1}) ReadUV(in, poly.texCoords[k]);
        // Bit 0 is set for quads and clear for the triangles in ReadObject. The file's value moves
        // up one bit to make room: 3 becomes 7 here and 6 there.
        poly.flags = static_cast<uint16_t>(in.I16() * 2 + 1);
        poly.animRow = -1;
        // Neighbouring quads share two vertices: with base 100, quad 0 takes 100, 101, 103, 102
        // and quad 1 takes 102, 103, 105, 104. The last two are swapped so that the corners run
        // round the edge instead of crossing.
        const int c = base + 2 * static_cast<int>(q);
        poly.corners[0] = static_cast<uint16_t>(c);
        poly.corners[1] = static_cast<uint16_t>(c + 1);
        poly.corners[2] = static_cast<uint16_t>(c + 3);
        poly.corners[3] = static_cast<uint16_t>(c + 2);
    }
    uint32_t rings = 0;
    for (;;) {
        // A marker stands before each ring. Any value but -1 announces one more position and is
        // not kept.
        const int32_t marker = in.I32();
        if (in.Short()) return false; // a ring list must end with its marker
        if (marker == -1) break;
        if (TRACKRINGCOUNT + rings >= static_cast<uint32_t>(TRACKRING_CAPACITY)) return false;
        TrackRing& ring = TrackRings[TRACKRINGCOUNT + rings++];
        if (!ReadPosition(in, ring.x, ring.y, ring.z)) return false;
    }
    o.vertexCount = static_cast<uint16_t>(v);
    o.polygonCount = static_cast<uint16_t>(p);
    o.ringCount = static_cast<uint16_t>(rings);
    TRACKVERTEXCOUNT += static_cast<int32_t>(v);
    TRACKPOLYGONCOUNT += static_cast<int32_t>(p);
    TRACKRINGCOUNT += static_cast<int32_t>(rings);
    return !in.Short();
}

// Reads one of the object's vertex numbers; the highest is checked against the vertex count,
// which follows the polygons.
uint16_t ReadCorner(plat::ByteReader& in, int& highest, bool& ok) {
    // A negative number is noted in ok and clamped to 0, so parsing goes on and ReadObject refuses
    // the object later. The result is an index into the whole vertex array, where this object's
    // vertices will start at TRACKVERTEXCOUNT.
    const int n = in.I16();
    if (n < 0) ok = false;
    highest = std::max(highest, n);
    return static_cast<uint16_t>(TRACKVERTEXCOUNT + std::max(n, 0));
}

bool ReadObject(plat::ByteReader& in, VisObjRecord& o) {
    if (!ReadPosition(in, o.x, o.y, o.z)) return false;
    o.radius = static_cast<int16_t>(in.I32());
    if (!ReadPosition(in, o.pivotX, o.pivotY, o.pivotZ)) return false;
    o.angleX = in.I16();
    o.angleY = in.I16();
    o.angleZ = in.I16();
    o.type = VISOBJ_STATIC;
    o.firstVertex = static_cast<uint16_t>(TRACKVERTEXCOUNT);
    o.firstPolygon = static_cast<uint16_t>(TRACKPOLYGONCOUNT);

    bool ok = true;
    int highest = -1;
    uint32_t polys = 0;
    const uint32_t t = in.U32();
    if (in.Short() || t > static_cast<uint32_t>(TRACKPOLYGON_CAPACITY - TRACKPOLYGONCOUNT)) return false;
    for (uint32_t i = 0; i < t; ++i) {
        ScenePolygon& poly = TrackPolygons[TRACKPOLYGONCOUNT + polys++];
        uint16_t a = ReadCorner(in, highest, ok), b = ReadCorner(in, highest, ok),
                 c = ReadCorner(in, highest, ok);
        // A triangle is stored as a quad whose last two corners coincide: file corners 4, 5, 6
        // become 6, 5, 4, 4, each plus the object's first vertex. Negating z mirrors the object,
        // and reversing the corners keeps its faces turned the same way. The texture coordinates
        // below follow the same order.
        poly.corners[0] = c, poly.corners[1] = b, poly.corners[2] = a, poly.corners[3] = a;
        int32_t uv[3][2];
        for (auto& p : uv) ReadUV(in, p);
        for (int k = 0; k < 2; ++k) {
            poly.texCoords[0][k] = uv[2][k];
            poly.texCoords[1][k] = uv[1][k];
            poly.texCoords[2][k] = uv[0][k];
            poly.texCoords[3][k] = uv[0][k];
        }
        if (!ReadPage(in, poly.tpage)) return false;
        poly.flags = static_cast<uint16_t>(in.I16() * 2);
        poly.animRow = -1;
    }
    const uint32_t q = in.U32();
    if (in.Short() || q > static_cast<uint32_t>(TRACKPOLYGON_CAPACITY - TRACKPOLYGONCOUNT) - polys)
        return false;
    for (uint32_t i = 0; i < q; ++i) {
        ScenePolygon& poly = TrackPolygons[TRACKPOLYGONCOUNT + polys++];
        for (int k = 3; k >= 0; --k) poly.corners[k] = ReadCorner(in, highest, ok);
        for (int k = 3; k >= 0; --k) ReadUV(in, poly.texCoords[k]);
        if (!ReadPage(in, poly.tpage)) return false;
        poly.flags = static_cast<uint16_t>(in.I16() * 2 + 1);
        poly.animRow = -1;
    }
    const uint32_t v = in.U32();
    if (in.Short() || !ok || v > static_cast<uint32_t>(TRACKVERTEX_CAPACITY - TRACKVERTEXCOUNT)) return false;
    // With 8 vertices the highest corner number allowed is 7. An object without polygons leaves
    // highest at -1 and passes.
    if (highest >= 0 && static_cast<uint32_t>(highest) >= v) return false; // a corner outside the object
    for (uint32_t i = 0; i < v; ++i) {
        SceneVertex& sv = TrackVertices[TRACKVERTEXCOUNT + i];
        // Unlike a strip's vertices, these stay relative to the object's pivot until
        // UpdateObjectVertices adds it.
        sv.x = in.I16();
        sv.y = in.I16();
        sv.z = -in.I16();
        int32_t r = in.U8(), g = in.U8(), b = in.U8();
        in.U8();
        SetVertexColours(sv, r, g, b);
    }
    o.vertexCount = static_cast<uint16_t>(v);
    o.polygonCount = static_cast<uint16_t>(polys);
    TRACKVERTEXCOUNT += static_cast<int32_t>(v);
    TRACKPOLYGONCOUNT += static_cast<int32_t>(polys);
    return !in.Short();
}

struct PointList {
    TrackPoint** list;
    int32_t* count;
};
// The rows are in the order of the lists in the file. kWarpList and kStartBoxList are row numbers
// in this table and must change with it.
const PointList kPointLists[TRACKPOINTLIST_COUNT] = {
    {&VisPoints, &trackvisnum},
    {&StartSplinePoints, &STARTSPLINEPOINTCOUNT},
    {&StartBoxPoints, &STARTBOXPOINTCOUNT},
    {&PositionPoints, &positionnum},
    {&PodiumPoints, &PODIUMPOINTCOUNT},
    {&CamPosPoints, &camposnum},
    {&WarpSplinePoints, &WARPSPLINEPOINTCOUNT},
};

constexpr int kWarpList = 6;
constexpr int kStartBoxList = 2;

// The point lists are checked whole before any is stored, so that an unusable block leaves the
// lists of the previous course as they were.
bool PointListsFit(plat::ByteReader in) {
    uint64_t total = 0;
    for (int l = 0; l < TRACKPOINTLIST_COUNT; ++l) {
        const uint32_t n = in.U32();
        total += n;
        // Testing the total before the points are read also bounds n, so that 3 * n below cannot
        // overflow.
        if (in.Short() || total > TRACKPOINT_CAPACITY) return false;
        if (l == kWarpList) {
            in.Skip(size_t{n} * 6); // 16-bit offsets fit any world position
        } else {
            // The start box holds 20.12 positions, the other lists whole world units.
            const int64_t scale = l == kStartBoxList ? 4096 : 1;
            for (uint32_t i = 0; i < 3 * n; ++i)
                if (!InWorld(in.I32() / scale)) return false;
        }
        if (in.Short()) return false;
    }
    return true;
}

// Nothing is checked here, so PointListsFit must have passed first. The lists lie end to end in
// TrackPoints: with 3 and 5 points in the first two, the third starts at index 8.
void ReadPointLists(plat::ByteReader& in) {
    int used = 0;
    for (int l = 0; l < TRACKPOINTLIST_COUNT; ++l) {
        const int n = static_cast<int>(in.U32());
        TrackPoint* first = TrackPoints + used;
        for (int i = 0; i < n; ++i) {
            TrackPoint& p = first[i];
            if (l == kWarpList) {
                p.x = in.I16();
                p.y = -in.I16();
                p.z = in.I16();
                continue;
            }
            p.x = in.I32();
            p.y = in.I32();
            p.z = -in.I32();
            // The shift drops the 12 fraction bits, so 40960 becomes 10. It rounds down and comes
            // after the negation: a file z of 6144, which is 1.5, ends as -2.
            if (l == kStartBoxList) p.x >>= 12, p.y >>= 12, p.z >>= 12;
        }
        *kPointLists[l].list = first;
        *kPointLists[l].count = n;
        used += n;
    }
}

bool ReadTrack(plat::ByteReader& in) {
    const uint32_t masks = in.U32();
    // This value is temporary: ReadPointLists replaces it with the length of the first point list.
    trackvisnum = static_cast<int32_t>(masks);
    if (in.Short() || uint64_t{masks} * VISMASK_BYTES > in.Remaining()) return false;
    in.Skip(size_t{masks} * VISMASK_BYTES);

    const uint32_t strips = in.U32();
    if (in.Short() || strips > static_cast<uint32_t>(VISOBJ_CAPACITY)) return false;
    TRACKOBJECTCOUNT = static_cast<int32_t>(strips);
    for (uint32_t s = 0; s < strips; ++s)
        if (!ReadStrip(in, VisObj[s])) return false;

    const uint32_t objects = in.U32();
    // Strips and objects share one array, strips first: after 100 strips, object 0 is entry 100.
    // The movable ranges further down use this joint numbering.
    if (in.Short() || objects > static_cast<uint32_t>(VISOBJ_CAPACITY) - strips) return false;
    TRACKOBJECTCOUNT += static_cast<int32_t>(objects);
    for (uint32_t o = 0; o < objects; ++o)
        if (!ReadObject(in, VisObj[strips + o])) return false;

    if (!PointListsFit(in)) return false;
    ReadPointLists(in);
    return !in.Short();
}

void ClearTrackCounts() {
    TRACKOBJECTCOUNT = 0;
    TRACKVERTEXCOUNT = 0;
    TRACKPOLYGONCOUNT = 0;
    TRACKRINGCOUNT = 0;
}

} // namespace

int LoadTrack3FromBytes(const uint8_t* data, size_t size) {
    ClearTrackCounts();
    if (!VisObj || !TrackVertices || !TrackPolygons || !TrackRings || !TrackPoints) return -1;
    plat::ByteReader in(data, size);
    // ReadTrack overwrites trackvisnum early, while VisPoints still refers to the previous list.
    // Putting the old count back after a failure keeps the two in step.
    const int32_t visnum = trackvisnum;
    if (ReadTrack(in)) return 0;
    // An unusable file leaves the course empty, as a missing one does.
    ClearTrackCounts();
    trackvisnum = visnum;
    return -1;
}

int LoadTrack3(const char* name) {
    plat::LogCall("LoadTrack3");
    std::vector<uint8_t> bytes;
    int result = -1;
    // A file larger than any course (a device, a runaway file) is refused unread past the cap.
    if (plat::ReadWholeFile(name, bytes, COURSEFILE_MAX_BYTES + 1) && bytes.size() <= COURSEFILE_MAX_BYTES)
        result = LoadTrack3FromBytes(bytes.data(), bytes.size());
    else
        ClearTrackCounts();
    DebugPrintf("\nLoadTrack3(%s)->TRACKRINGCOUNT=%i\n", name, TRACKRINGCOUNT);
    return result;
}

namespace {

// Both ends are included, so {498, 500} covers three entries of VisObj.
struct IndexRange {
    int16_t first, last;
};
// Objects the scenery code moves, by course.
const IndexRange kMovable1[] = {{498, 500}, {502, 503}, {541, 549}, {600, 601}, {604, 607}};
const IndexRange kMovable2[] = {{707, 707}, {892, 892},   {896, 899},  {981, 989},
                                {991, 992}, {1005, 1005}, {1012, 1015}};
const IndexRange kMovable3[] = {{777, 781}, {838, 846}, {880, 925}, {979, 984}};
const IndexRange kMovable4[] = {{780, 780}, {783, 784}, {786, 786}, {789, 789},
                                {807, 808}, {972, 982}, {987, 991}, {993, 997}};
const IndexRange kMovable5[] = {{830, 830}};

struct MovableList {
    const IndexRange* ranges;
    int count;
};
// Row Course - 1 serves a course. The counts are written by hand, so a range added to a table
// above needs its count raised here.
const MovableList kMovable[5] = {
    {kMovable1, 5}, {kMovable2, 7}, {kMovable3, 4}, {kMovable4, 8}, {kMovable5, 1},
};

bool IsMovable(int index) {
    if (Course < 1 || Course > 5) return false;
    const MovableList& m = kMovable[Course - 1];
    for (int i = 0; i < m.count; ++i)
        if (index >= m.ranges[i].first && index <= m.ranges[i].last) return true;
    return false;
}

} // namespace

void UpdateObjectVertices() {
    plat::LogCall("UpdateObjectVertices");
    DebugPrintf("UpdateObjectVertices\n");
    const int count = std::min(TRACKOBJECTCOUNT, VISOBJ_CAPACITY);
    for (int i = 0; i < count; ++i) {
        VisObjRecord& o = VisObj[i];
        if (o.type == 0) continue;
        // A movable object's vertices stay relative to its pivot; adding the pivot would fix them
        // at one place in the world.
        if (IsMovable(i)) {
            o.type = VISOBJ_MOVABLE;
            continue;
        }
        o.type = VISOBJ_STATIC;
        // The mask keeps the angle within 0 to 4095 when the subtraction goes below zero: 100 -
        // 512 = -412 becomes 3684.
        if (Course == 4 && (i == 797 || i == 1006)) o.angleY = static_cast<int16_t>((o.angleY - 512) & 4095);
        const int end = std::min<int>(o.firstVertex + o.vertexCount, TRACKVERTEX_CAPACITY);
        for (int v = o.firstVertex; v < end; ++v) {
            TrackVertices[v].x += o.pivotX;
            TrackVertices[v].y += o.pivotY;
            TrackVertices[v].z += o.pivotZ;
        }
    }
}
