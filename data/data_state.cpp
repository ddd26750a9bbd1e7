/*
 * Defines the storage for course, character and built-in model data, and handles allocating,
 * emptying and freeing the five course arrays. Each array has two pointers: the public one that
 * the rest of the program uses, and an owning one in Blocks that decides what is allocated and
 * deleted. AllocateCourseTables points the first at the second, FreeCourseTables clears both, and
 * ResetDataState allocates if needed and then zeroes the contents in place. The emerald and
 * balloon models are constant shapes in writable arrays, because drawing and page loading store
 * into them; a reset clears their page bytes and the balloon's drawn fields.
 */
#include "data/data_state.h"

#include <algorithm>
#include <new>

#include "core/start_values.h"

// constinit makes the compiler reject a start value that needs code at run time, so static
// initialisers in other source files can already use these objects, whatever order they run in.
constinit DataState dataState;
constinit DataRunState dataRunState;
constinit DataKeptState dataKeptState;

// Row is course - 1 and column is the EmeraldFlags bit, so the order within a pair matters: on
// course 2, bit 0 means emerald 2 and bit 1 means emerald 1. Each number 0..6 appears once in the
// table.
const int8_t CourseEmeralds[PROGRESS_COURSES][2] = {{0, -1}, {2, 1}, {5, 6}, {3, 4}, {-1, -1}};

namespace {

DataKeptState::CourseBlocks& Blocks = dataKeptState.Blocks;

// Allocates only while the block is null, so later calls keep the contents and ignore count. The
// table pointer is set every time, even after a failure, when it becomes null; a later call then
// tries again.
template <typename T> bool Claim(T*& table, T*& block, int count) {
    // The trailing () zeroes the new elements, and nothrow turns lack of memory into a null
    // pointer instead of an exception.
    if (!block) block = new (std::nothrow) T[count]();
    table = block;
    return block != nullptr;
}

// Skips a null block, because ResetDataState goes on to clear after an allocation that may have
// failed.
template <typename T> void Clear(T* block, int count) {
    if (block) std::fill(block, block + count, T{});
}

// Deletes through the owning pointer, whatever the table pointer holds. Nulling the block makes a
// second release harmless and lets a later Claim allocate afresh.
template <typename T> void Release(T*& table, T*& block) {
    delete[] block;
    block = nullptr;
    table = nullptr;
}

} // namespace

bool AllocateCourseTables() {
    bool ok = Claim(VisObj, Blocks.visObj, VISOBJ_CAPACITY);
    // Claim stands left of && so that it runs even when an earlier one failed; every table pointer
    // is therefore set, and the blocks that did succeed stay allocated.
    ok = Claim(TrackVertices, Blocks.vertices, TRACKVERTEX_CAPACITY) && ok;
    ok = Claim(TrackPolygons, Blocks.polygons, TRACKPOLYGON_CAPACITY) && ok;
    ok = Claim(TrackRings, Blocks.rings, TRACKRING_CAPACITY) && ok;
    ok = Claim(TrackPoints, Blocks.points, TRACKPOINT_CAPACITY) && ok;
    return ok;
}

// The point lists in dataRunState are runs of TrackPoints and are not cleared here, so they must
// not be read after this call until they are set again.
void FreeCourseTables() {
    Release(VisObj, Blocks.visObj);
    Release(TrackRings, Blocks.rings);
    Release(TrackPolygons, Blocks.polygons);
    Release(TrackVertices, Blocks.vertices);
    Release(TrackPoints, Blocks.points);
}

// The emerald: vertices 0..5 the table (y 8, radius 9), 6..11 the girdle (y 0, radius 16), 12 the
// point (y -22), each ring going round from +x towards +z. Colours are 8.13 light levels: the
// table brightest, the point darkest, all leaning to green.
namespace {
constexpr SceneVertex EmeraldVertex(int32_t x, int32_t y, int32_t z, int32_t r, int32_t g, int32_t b) {
    SceneVertex v{};
    v.x = x, v.y = y, v.z = z;
    // A level becomes 8.13 with half a step added: 150 gives 150 * 8192 + 4096 = 1232896. Even 255
    // gives 2093056, still below LIGHT13_MAX.
    v.r = r * 8192 + 4096, v.g = g * 8192 + 4096, v.b = b * 8192 + 4096;
    return v;
}
// Every face maps the same 16 x 16 texel cell of the character page B (u, v 96 .. just under 112).
constexpr ScenePolygon EmeraldFace(uint16_t a, uint16_t b, uint16_t c, uint16_t d, bool quad) {
    ScenePolygon p{};
    // One less than 112 << 16 keeps the whole-texel part at 111, so the cell covers texels 96..111
    // and never touches its neighbour.
    const int32_t lo = 96 << 16, hi = (112 << 16) - 1;
    const int32_t uv[4][2] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
    for (int k = 0; k < 4; ++k) p.texCoords[k][0] = uv[k][0], p.texCoords[k][1] = uv[k][1];
    // A triangle passes its third corner twice, so the fourth texture coordinate has to repeat the
    // third as well.
    if (!quad) p.texCoords[3][0] = uv[2][0], p.texCoords[3][1] = uv[2][1];
    p.corners[0] = a, p.corners[1] = b, p.corners[2] = c, p.corners[3] = d;
    p.animRow = -1;
    p.flags = quad ? 1 : 0;
    return p;
}
} // namespace

// Table vertex k sits above girdle vertex k + 6, and the crown quads rely on it: quad k joins k, k
// + 1, k + 7, k + 6, as in 1, 2, 8, 7, and the last wraps to 5, 0, 6, 11.
SceneVertex EmeraldModelVertices[EMERALDMODEL_VERTICES] = {
    EmeraldVertex(9, 8, 0, 72, 150, 96),    EmeraldVertex(5, 8, 8, 72, 150, 96),
    EmeraldVertex(-5, 8, 8, 72, 150, 96),   EmeraldVertex(-9, 8, 0, 72, 150, 96),
    EmeraldVertex(-5, 8, -8, 72, 150, 96),  EmeraldVertex(5, 8, -8, 72, 150, 96),
    EmeraldVertex(16, 0, 0, 48, 128, 72),   EmeraldVertex(8, 0, 14, 48, 128, 72),
    EmeraldVertex(-8, 0, 14, 48, 128, 72),  EmeraldVertex(-16, 0, 0, 48, 128, 72),
    EmeraldVertex(-8, 0, -14, 48, 128, 72), EmeraldVertex(8, 0, -14, 48, 128, 72),
    EmeraldVertex(0, -22, 0, 24, 80, 48),
};

// Corners go round so that (b - a) x (c - a) points out of the gem, as in the other built-in
// models: two quads for the table, six crown quads, six point triangles.
ScenePolygon EmeraldModelPolygons[EMERALDMODEL_POLYGONS] = {
    EmeraldFace(3, 2, 1, 0, true),      EmeraldFace(0, 5, 4, 3, true),     EmeraldFace(0, 1, 7, 6, true),
    EmeraldFace(1, 2, 8, 7, true),      EmeraldFace(2, 3, 9, 8, true),     EmeraldFace(3, 4, 10, 9, true),
    EmeraldFace(4, 5, 11, 10, true),    EmeraldFace(5, 0, 6, 11, true),    EmeraldFace(6, 7, 12, 12, false),
    EmeraldFace(7, 8, 12, 12, false),   EmeraldFace(8, 9, 12, 12, false),  EmeraldFace(9, 10, 12, 12, false),
    EmeraldFace(10, 11, 12, 12, false), EmeraldFace(11, 6, 12, 12, false),
};

// The balloon's vertices and faces: every face maps the cell u 128 .. just under 136, v 192 .. just
// under 200 with no texture animation.
namespace {
// Leaves everything but the position zero. ResetDataState uses it again to wipe what drawing
// wrote.
constexpr SceneVertex BalloonVertex(int32_t x, int32_t y, int32_t z) {
    SceneVertex v{};
    v.x = x, v.y = y, v.z = z;
    return v;
}
constexpr ScenePolygon BalloonFace(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t flags) {
    ScenePolygon p{};
    const int32_t u0 = 0x800000, u1 = 0x87FFFF, v0 = 0xC00000, v1 = 0xC7FFFF;
    // Runs along v first, unlike the emerald's cell, which runs along u first.
    const int32_t uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
    for (int k = 0; k < 4; ++k) p.texCoords[k][0] = uv[k][0], p.texCoords[k][1] = uv[k][1];
    p.corners[0] = a, p.corners[1] = b, p.corners[2] = c, p.corners[3] = d;
    p.animRow = -1;
    // Stored as given, so the caller must set bit 0 for a quad; the table passes 1, or 3 to set
    // bit 1 too.
    p.flags = flags;
    return p;
}
} // namespace

// The balloon: the envelope (vertices 0..35) and the knot below it (36..51), world units, y up.
SceneVertex BalloonModelVertices[BALLOONMODEL_VERTICES] = {
    BalloonVertex(-1, -36, -1),  BalloonVertex(-9, -24, -15), BalloonVertex(-18, -24, 0),
    BalloonVertex(-1, -36, 0),   BalloonVertex(34, -4, 0),    BalloonVertex(17, -4, 30),
    BalloonVertex(19, 18, 33),   BalloonVertex(38, 18, 0),    BalloonVertex(18, -24, 0),
    BalloonVertex(9, -24, 16),   BalloonVertex(14, 36, 24),   BalloonVertex(27, 36, 0),
    BalloonVertex(1, 45, 1),     BalloonVertex(-14, 36, 24),  BalloonVertex(-1, 45, 1),
    BalloonVertex(-9, -24, 16),  BalloonVertex(-1, -36, 1),   BalloonVertex(-17, -4, 30),
    BalloonVertex(-19, 18, 33),  BalloonVertex(1, 45, 0),     BalloonVertex(1, -36, 1),
    BalloonVertex(-35, -4, 0),   BalloonVertex(-38, 18, 0),   BalloonVertex(-27, 36, 0),
    BalloonVertex(1, 45, -1),    BalloonVertex(14, 36, -24),  BalloonVertex(1, -36, 0),
    BalloonVertex(-17, -4, -30), BalloonVertex(-19, 18, -33), BalloonVertex(-14, 36, -24),
    BalloonVertex(-1, 45, -1),   BalloonVertex(9, -24, -15),  BalloonVertex(1, -36, -1),
    BalloonVertex(17, -4, -30),  BalloonVertex(19, 18, -33),  BalloonVertex(-1, 45, 0),
    BalloonVertex(-1, -36, 0),   BalloonVertex(1, -36, 0),    BalloonVertex(5, -44, 0),
    BalloonVertex(-5, -44, 0),   BalloonVertex(0, -36, -1),   BalloonVertex(0, -36, 2),
    BalloonVertex(0, -44, 5),    BalloonVertex(0, -44, -5),   BalloonVertex(0, -44, -5),
    BalloonVertex(0, -44, 5),    BalloonVertex(0, -36, 2),    BalloonVertex(0, -36, -1),
    BalloonVertex(-5, -44, 0),   BalloonVertex(5, -44, 0),    BalloonVertex(1, -36, 0),
    BalloonVertex(-1, -36, 0),
};
// The last four faces are the knot: two crossed sheets, each listed twice with opposite winding so
// that it has a face on both sides. Each side has its own vertices, and so its own shades.
ScenePolygon BalloonModelPolygons[BALLOONMODEL_POLYGONS] = {
    BalloonFace(3, 2, 1, 0, 3),     BalloonFace(7, 6, 5, 4, 1),     BalloonFace(9, 8, 4, 5, 1),
    BalloonFace(11, 10, 6, 7, 1),   BalloonFace(14, 13, 10, 12, 1), BalloonFace(16, 15, 2, 3, 3),
    BalloonFace(6, 18, 17, 5, 1),   BalloonFace(15, 9, 5, 17, 1),   BalloonFace(10, 13, 18, 6, 1),
    BalloonFace(12, 10, 11, 19, 3), BalloonFace(20, 9, 15, 16, 1),  BalloonFace(18, 22, 21, 17, 1),
    BalloonFace(2, 15, 17, 21, 1),  BalloonFace(13, 23, 22, 18, 1), BalloonFace(19, 11, 25, 24, 3),
    BalloonFace(26, 8, 9, 20, 3),   BalloonFace(22, 28, 27, 21, 1), BalloonFace(1, 2, 21, 27, 1),
    BalloonFace(23, 29, 28, 22, 1), BalloonFace(24, 25, 29, 30, 1), BalloonFace(32, 31, 8, 26, 3),
    BalloonFace(28, 34, 33, 27, 1), BalloonFace(31, 1, 27, 33, 1),  BalloonFace(29, 25, 34, 28, 1),
    BalloonFace(30, 29, 23, 35, 3), BalloonFace(0, 1, 31, 32, 1),   BalloonFace(34, 7, 4, 33, 1),
    BalloonFace(8, 31, 33, 4, 1),   BalloonFace(25, 11, 7, 34, 1),  BalloonFace(35, 23, 13, 14, 3),
    BalloonFace(39, 38, 37, 36, 1), BalloonFace(43, 42, 41, 40, 1), BalloonFace(47, 46, 45, 44, 1),
    BalloonFace(51, 50, 49, 48, 1),
};
// Runs parallel to BalloonModelVertices, so both must be reordered together. Vertices 36 and 51
// share a position but have shades 1567572 and 953684, one for each side of the knot. A channel of
// 200 on vertex 0 gives 200 * 146432 / 256 = 114400, about level 14.
const int32_t BalloonModelShades[BALLOONMODEL_VERTICES] = {
    146432,  191488,  551936,  416768,  895488,  1484969, 1950548, 1426772, 596992,  782848,  2008745,
    1905492, 2068820, 1950548, 2031273, 638292,  520020,  886100,  1680212, 2053801, 535040,  886100,
    1432404, 1882964, 1973076, 1792852, 506880,  294740,  1439913, 1973076, 1905492, 287232,  309760,
    281600,  1239040, 1963689, 1567572, 1567572, 1552553, 1545044, 1111380, 1111380, 1111380, 1088852,
    1291604, 1336660, 1314132, 1314132, 931156,  931156,  953684,  953684,
};

void ResetDataState() {
    // dataKeptState is left out on purpose: resetting it would lose the only pointers to the
    // allocated blocks.
    ResetToStart(dataState, dataRunState);
    // Must come before the clearing: it creates missing blocks and points the tables back at their
    // own.
    AllocateCourseTables();
    Clear(Blocks.visObj, VISOBJ_CAPACITY);
    Clear(Blocks.vertices, TRACKVERTEX_CAPACITY);
    Clear(Blocks.polygons, TRACKPOLYGON_CAPACITY);
    Clear(Blocks.rings, TRACKRING_CAPACITY);
    Clear(Blocks.points, TRACKPOINT_CAPACITY);
    // The built-in models get their page when the character pages load.
    for (ScenePolygon& p : EmeraldModelPolygons) p.tpage = 0;
    for (ScenePolygon& p : BalloonModelPolygons) p.tpage = 0;
    // The balloon's drawing writes its view-space and screen fields; its shape stays.
    for (SceneVertex& v : BalloonModelVertices) v = BalloonVertex(v.x, v.y, v.z);
}
