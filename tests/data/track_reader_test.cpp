// The course geometry reader: round trips of every generated course and scene, the decoding
// rules on small hand-made files, and malformed files that must leave an empty course.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/random.h"
#include "data/data_state.h"
#include "data/track.h"
#include "platform/bytes.h"
#include "platform/os/files.h"
#include "tests/support/course_tables.h"
#include "tests/support/harness.h"

namespace {

using testing_support::AllocateTrackTables;
using testing_support::BuildDir;

// Tests the course reader by turning files into the shared track tables and checking those tables.
// Generated courses are loaded and written back by SerialiseTables, whose bytes must equal the
// file. For exact decoding rules and for damage, TrackBytes assembles small files field by field,
// and SmallCourse gives one valid example that later tests alter or cut short. The tables must be
// allocated and Course chosen before a load, and UpdateObjectVertices is a separate step after it.
int32_t Level(int32_t colour) {
    // Inverts the reader's level x 8192 + 4096. Level 96 is stored as 790528, and (790528 - 4096)
    // / 8192 gives 96 again.
    return (colour - 4096) / 8192;
}
uint8_t Byte(int32_t coord) {
    // An even byte b is stored as b << 16 and an odd one with the low 16 bits set as well, so the
    // shift recovers both: 0x20000 gives 2 and 0x3FFFF gives 3.
    return static_cast<uint8_t>(coord >> 16);
}

// Writes the loaded tables back in the file's layout (no masks, quads only), so that a load of a
// generated file can be compared with its bytes.
std::vector<uint8_t> SerialiseTables() {
    plat::ByteWriter w;
    w.U32(0);
    // Strips come before objects in VisObj and have type 0, so the first record of another type
    // marks where the file's second section starts.
    int strips = 0;
    while (strips < TRACKOBJECTCOUNT && VisObj[strips].type == 0) ++strips;
    w.U32(strips);
    for (int s = 0; s < strips; ++s) {
        const VisObjRecord& o = VisObj[s];
        // The reader negates z, so each z is negated again on the way out.
        w.I32(o.x), w.I32(o.y), w.I32(-o.z), w.I32(o.radius);
        w.U32(o.vertexCount);
        for (int i = 0; i < o.vertexCount; ++i) {
            const SceneVertex& v = TrackVertices[o.firstVertex + i];
            // Strip vertices are stored in world space but written as offsets from the centre. The
            // z offset is reversed: with centre -30 and vertex -32 the file holds 2.
            w.I16(int16_t(v.x - o.x)), w.I16(int16_t(v.y - o.y)), w.I16(int16_t(o.z - v.z));
            w.I16(int16_t(Level(v.r))), w.I16(int16_t(Level(v.g))), w.I16(int16_t(Level(v.b)));
        }
        w.U32(o.polygonCount);
        for (int p = 0; p < o.polygonCount; ++p) {
            const ScenePolygon& q = TrackPolygons[o.firstPolygon + p];
            w.I16(q.tpage);
            // The file pairs its texture bytes with corners 0, 3, 2, 1, so writing them in table
            // order would swap corners 1 and 3.
            for (int k : {0, 3, 2, 1}) w.U8(Byte(q.texCoords[k][0])), w.U8(Byte(q.texCoords[k][1]));
            // The reader doubles the file's flags and sets bit 0 for a quad. The shift drops that
            // bit: 5 becomes 2.
            w.I16(int16_t(q.flags >> 1));
        }
        for (int r = 0; r < o.ringCount; ++r) {
            const TrackRing& ring = TrackRings[o.firstRing + r];
            // The leading word only has to differ from the -1 that ends the list. It is written as
            // 1, so the byte comparison needs the generated files to use 1 too.
            w.I32(1), w.I32(ring.x), w.I32(ring.y), w.I32(-ring.z);
        }
        w.I32(-1);
    }
    w.U32(TRACKOBJECTCOUNT - strips);
    for (int i = strips; i < TRACKOBJECTCOUNT; ++i) {
        const VisObjRecord& o = VisObj[i];
        w.I32(o.x), w.I32(o.y), w.I32(-o.z), w.I32(o.radius);
        w.I32(o.pivotX), w.I32(o.pivotY), w.I32(-o.pivotZ);
        w.I16(o.angleX), w.I16(o.angleY), w.I16(o.angleZ);
        // The triangle count is fixed at 0. A loaded triangle would be written as a quad with a
        // repeated corner, so such a file could not round-trip.
        w.U32(0);
        w.U32(o.polygonCount);
        for (int p = 0; p < o.polygonCount; ++p) {
            const ScenePolygon& q = TrackPolygons[o.firstPolygon + p];
            // Object corners are stored reversed and as indices into the whole vertex table.
            // Subtracting firstVertex gives back numbers local to the object.
            for (int k = 3; k >= 0; --k) w.I16(int16_t(q.corners[k] - o.firstVertex));
            for (int k = 3; k >= 0; --k) w.U8(Byte(q.texCoords[k][0])), w.U8(Byte(q.texCoords[k][1]));
            w.I16(q.tpage), w.I16(int16_t(q.flags >> 1));
        }
        w.U32(o.vertexCount);
        for (int v = 0; v < o.vertexCount; ++v) {
            const SceneVertex& sv = TrackVertices[o.firstVertex + v];
            // These are the object's own coordinates only while UpdateObjectVertices has not run.
            // After it, static objects hold world positions and the bytes would differ.
            w.I16(int16_t(sv.x)), w.I16(int16_t(sv.y)), w.I16(int16_t(-sv.z));
            w.U8(uint8_t(Level(sv.r))), w.U8(uint8_t(Level(sv.g))), w.U8(uint8_t(Level(sv.b))), w.U8(0);
        }
    }
    const TrackPoint* lists[6] = {VisPoints,      StartSplinePoints, StartBoxPoints,
                                  PositionPoints, PodiumPoints,      CamPosPoints};
    const int counts[6] = {trackvisnum, STARTSPLINEPOINTCOUNT, STARTBOXPOINTCOUNT,
                           positionnum, PODIUMPOINTCOUNT,      camposnum};
    for (int l = 0; l < 6; ++l) {
        // The start box, list 2, is in 20.12 fixed point in the file and in whole units in memory.
        // Multiplying by 4096 restores it only if the file held no fraction.
        const int scale = l == 2 ? 4096 : 1;
        w.U32(counts[l]);
        for (int i = 0; i < counts[l]; ++i)
            w.I32(lists[l][i].x * scale), w.I32(lists[l][i].y * scale), w.I32(-lists[l][i].z * scale);
    }
    // The warp spline differs from the six lists before it: its coordinates are 16-bit, and y is
    // negated instead of z.
    w.U32(WARPSPLINEPOINTCOUNT);
    for (int i = 0; i < WARPSPLINEPOINTCOUNT; ++i)
        w.I16(int16_t(WarpSplinePoints[i].x)), w.I16(int16_t(-WarpSplinePoints[i].y)),
            w.I16(int16_t(WarpSplinePoints[i].z));
    return w.Bytes();
}

// Small course files for the decoding rules and the malformed cases.
struct TrackBytes {
    plat::ByteWriter w;
    void Masks(uint32_t n) {
        w.U32(n);
        // The masks are left zero because these tests need only their space. Their size matters,
        // since it shifts the offset of each later field.
        w.Fill(0, n * VISMASK_BYTES);
    }
    // A strip of pairs rungs and quads quads, one ring.
    void Strip(int pairs, int quads, int page = 1, bool ring = true, int16_t colour = 96) {
        w.I32(10), w.I32(20), w.I32(30), w.I32(500);
        // Each rung is two vertices. Quad q uses vertices 2q to 2q + 3, so a valid strip with
        // quads needs at least one more pair than it has quads.
        w.U32(pairs * 2);
        for (int i = 0; i < pairs * 2; ++i)
            w.I16(int16_t(i)), w.I16(1), w.I16(2), w.I16(colour), w.I16(0), w.I16(255);
        w.U32(quads);
        for (int q = 0; q < quads; ++q) {
            w.I16(int16_t(page));
            // The bytes mix even and odd values and include 254 and 255, so both texel edges and
            // the top of the range are decoded.
            for (uint8_t b : {0, 1, 2, 3, 254, 255, 7, 8}) w.U8(b);
            w.I16(0x02);
        }
        // The ring's leading word is 5 here and 1 in SerialiseTables, so the reader cannot depend
        // on one particular value.
        if (ring) w.I32(5), w.I32(1), w.I32(2), w.I32(3);
        w.I32(-1);
    }
    void Object(std::vector<std::array<int16_t, 3>> verts, std::vector<std::array<int16_t, 4>> quads,
                std::vector<std::array<int16_t, 3>> tris = {}, int page = 2) {
        w.I32(1), w.I32(2), w.I32(3), w.I32(40);
        w.I32(100), w.I32(200), w.I32(300);
        w.I16(10), w.I16(20), w.I16(30);
        // Polygons precede the vertex count in an object. Their corner numbers can therefore be
        // checked against it only after the vertices section has been reached.
        w.U32(tris.size());
        for (auto& t : tris) {
            for (int16_t n : t) w.I16(n);
            for (uint8_t b : {0, 1, 2, 3, 4, 5}) w.U8(b);
            w.I16(int16_t(page)), w.I16(0x04);
        }
        w.U32(quads.size());
        for (auto& q : quads) {
            for (int16_t n : q) w.I16(n);
            for (uint8_t b : {10, 11, 12, 13, 14, 15, 16, 17}) w.U8(b);
            w.I16(int16_t(page)), w.I16(0x01);
        }
        w.U32(verts.size());
        // The levels 0, 96 and 255 differ per channel, so a swapped channel would show. The last
        // byte is padding that keeps the record at ten bytes.
        for (auto& v : verts) w.I16(v[0]), w.I16(v[1]), w.I16(v[2]), w.U8(0), w.U8(96), w.U8(255), w.U8(0);
    }
    void PointLists(std::array<uint32_t, 7> counts) {
        for (int l = 0; l < 7; ++l) {
            w.U32(counts[l]);
            for (uint32_t i = 0; i < counts[l]; ++i) {
                if (l == 6)
                    w.I16(1), w.I16(2), w.I16(3);
                else
                    w.I32(l == 2 ? -1 : 7), w.I32(8), w.I32(l == 2 ? 4096 : 9);
            }
        }
    }
    const std::vector<uint8_t>& Bytes() const { return w.Bytes(); }
};

// One strip of two quads with a ring, one object with a triangle and a quad, all seven lists.
std::vector<uint8_t> SmallCourse() {
    // The strip brings six vertices and two polygons, the object four vertices and two polygons,
    // so the totals are 10 and 4 and the object's vertices start at 6. The file is 714 bytes long,
    // the last 184 being the point lists. CoordinatesOutsideTheWorldAreRefused patches fields by
    // their offsets, so a change to this layout moves them.
    TrackBytes t;
    t.Masks(2);
    t.w.U32(1);
    t.Strip(3, 2);
    t.w.U32(1);
    t.Object({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 0}}, {{0, 1, 2, 3}}, {{0, 1, 2}});
    t.PointLists({1, 2, 4, 3, 1, 1, 2});
    return t.Bytes();
}

// Gives its tests freshly prepared tables with the island course selected. The bad-input suites
// use plain TEST, so they repeat the allocation and set Course themselves.
class CourseReader : public testing_support::HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        AllocateTrackTables();
        Course = COURSE_ISLAND;
    }
};

TEST_F(CourseReader, EveryGeneratedCourseAndSceneRoundTrips) {
    plat::SetProgramFolder(BuildDir());
    const char* files[] = {"island\\island_e.bin",    "city\\city_b.bin",      "factory\\factry_e.bin",
                           "ruin\\ruin_d.bin",        "emerald\\emrald_b.bin", "bin\\titles\\titles3.bin",
                           "bin\\option\\option3.bin"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(plat::ReadWholeFile(name, bytes));
        Course = COURSE_ISLAND; // course 5's random paint is checked on its own
        ASSERT_EQ(LoadTrack3(name), 0);
        EXPECT_GT(TRACKOBJECTCOUNT, 0);
        // Corners are checked before SerialiseTables, which would only show a bad index as a byte
        // difference.
        for (int i = 0; i < TRACKPOLYGONCOUNT; ++i)
            for (uint16_t c : TrackPolygons[i].corners) ASSERT_LT(c, TRACKVERTEXCOUNT);
        EXPECT_EQ(SerialiseTables(), bytes);
    }
}

TEST_F(CourseReader, EmeraldVerticesTakeRandomColoursAndKeepTheirGeometry) {
    plat::SetProgramFolder(BuildDir());
    Course = COURSE_EMERALD;
    SRand(7);
    ASSERT_EQ(LoadTrack3("emerald\\emrald_b.bin"), 0);
    // The copy is needed because the second load overwrites TrackVertices.
    std::vector<SceneVertex> first(TrackVertices, TrackVertices + TRACKVERTEXCOUNT);
    SRand(7);
    // The same seed replays the draws of the load. The first vertex takes the first three, in the
    // order r, g, b, and declarators in one declaration are evaluated in that order.
    const int r = Rand() * 64 + 32, g = Rand() * 64 + 32, b = Rand() * 64 + 32;
    EXPECT_EQ(first[0].r, r);
    EXPECT_EQ(first[0].g, g);
    EXPECT_EQ(first[0].b, b);
    // No new seed is set, so this load starts three draws into the sequence and paints other
    // colours over the same geometry.
    ASSERT_EQ(LoadTrack3("emerald\\emrald_b.bin"), 0);
    bool differs = false;
    for (size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(TrackVertices[i].x, first[i].x);
        ASSERT_EQ(TrackVertices[i].z, first[i].z);
        // One changed red value is enough, since two draws may be equal by chance at a given
        // vertex.
        differs |= TrackVertices[i].r != first[i].r;
    }
    EXPECT_TRUE(differs);
}

TEST_F(CourseReader, DecodesStripsObjectsAndPointLists) {
    const std::vector<uint8_t> bytes = SmallCourse();
    ASSERT_EQ(LoadTrack3FromBytes(bytes.data(), bytes.size()), 0);
    ASSERT_EQ(TRACKOBJECTCOUNT, 2);
    ASSERT_EQ(TRACKVERTEXCOUNT, 10);
    ASSERT_EQ(TRACKPOLYGONCOUNT, 4);
    ASSERT_EQ(TRACKRINGCOUNT, 1);

    const VisObjRecord& strip = VisObj[0];
    EXPECT_EQ(strip.type, 0);
    EXPECT_EQ(strip.z, -30);
    // Vertex 1 of the strip: centre + (dx, dy, -dz); colour levels 96, 0, 255.
    EXPECT_EQ(TrackVertices[1].x, 11);
    EXPECT_EQ(TrackVertices[1].y, 21);
    EXPECT_EQ(TrackVertices[1].z, -32);
    EXPECT_EQ(TrackVertices[1].r, 96 * 8192 + 4096);
    EXPECT_EQ(TrackVertices[1].g, 4096);
    EXPECT_EQ(TrackVertices[1].b, 0x1FF000);
    // Ladder quads: quad 0 uses 0, 1, 3, 2 and quad 1 uses 2, 3, 5, 4; flags file x 2 + 1.
    const ScenePolygon& q0 = TrackPolygons[0];
    EXPECT_EQ((std::vector<int>{q0.corners[0], q0.corners[1], q0.corners[2], q0.corners[3]}),
              (std::vector<int>{0, 1, 3, 2}));
    EXPECT_EQ(TrackPolygons[1].corners[0], 2);
    EXPECT_EQ(TrackPolygons[1].corners[2], 5);
    EXPECT_EQ(q0.flags, 0x05);
    EXPECT_EQ(q0.animRow, -1);
    // Texture pairs for corners 0, 3, 2, 1; odd bytes name a texel's far edge.
    EXPECT_EQ(q0.texCoords[0][0], 0);
    EXPECT_EQ(q0.texCoords[0][1], 0x1FFFF);
    EXPECT_EQ(q0.texCoords[3][0], 0x20000);
    EXPECT_EQ(q0.texCoords[3][1], 0x3FFFF);
    EXPECT_EQ(q0.texCoords[2][0], 0xFE0000);
    EXPECT_EQ(q0.texCoords[2][1], 0xFFFFFF);
    EXPECT_EQ(TrackRings[0].z, -3);

    const VisObjRecord& obj = VisObj[1];
    EXPECT_EQ(obj.type, 1);
    EXPECT_EQ(obj.pivotZ, -300);
    EXPECT_EQ(obj.polygonCount, 2);
    // Triangle corners c, b, a, a, flags file x 2; quad corners reversed, flags file x 2 + 1.
    const ScenePolygon& tri = TrackPolygons[2];
    // The 6 is the number of strip vertices before the object's own. File corners 0, 1, 2 become
    // 8, 7, 6, and the last is repeated to fill the fourth place.
    EXPECT_EQ(tri.corners[0], 6 + 2);
    EXPECT_EQ(tri.corners[1], 6 + 1);
    EXPECT_EQ(tri.corners[2], 6);
    EXPECT_EQ(tri.corners[3], 6);
    // Reversing the corners reverses the texture pairs too: corner 0 takes the third pair, which
    // begins with byte 4.
    EXPECT_EQ(tri.texCoords[0][0], TrackTexelCoord(4));
    EXPECT_EQ(tri.flags, 0x08);
    const ScenePolygon& quad = TrackPolygons[3];
    EXPECT_EQ(quad.corners[0], 6 + 3);
    EXPECT_EQ(quad.corners[3], 6);
    EXPECT_EQ(quad.texCoords[0][0], TrackTexelCoord(16));
    EXPECT_EQ(quad.flags, 0x03);
    // Still the object's own z, only negated. The pivot of -300 is added later by
    // UpdateObjectVertices.
    EXPECT_EQ(TrackVertices[6].z, -3);

    // Lists follow each other in the pool; the start box is shifted into whole units and the
    // warp spline keeps (x, -y, z).
    EXPECT_EQ(trackvisnum, 1);
    // The one visible point fills slot 0 of the pool, so the next list starts at slot 1.
    EXPECT_EQ(StartSplinePoints, TrackPoints + 1);
    // The file holds -1, a tiny fraction in 20.12. The result is -1 and not 0, so the conversion
    // rounds down as an arithmetic shift does, where a division would round towards zero.
    EXPECT_EQ(StartBoxPoints[0].x, -1);
    EXPECT_EQ(StartBoxPoints[0].z, -1);
    EXPECT_EQ(STARTBOXPOINTCOUNT, 4);
    EXPECT_EQ(positionnum, 3);
    EXPECT_EQ(WARPSPLINEPOINTCOUNT, 2);
    EXPECT_EQ(WarpSplinePoints[1].y, -2);
    EXPECT_EQ(WarpSplinePoints[1].z, 3);
}

TEST_F(CourseReader, MissingFileLeavesAnEmptyCourseAndTheOldPointLists) {
    const std::vector<uint8_t> bytes = SmallCourse();
    ASSERT_EQ(LoadTrack3FromBytes(bytes.data(), bytes.size()), 0);
    // The pointer is kept to show that a failed open clears the geometry counts but does not reset
    // the point lists.
    TrackPoint* spline = StartSplinePoints;
    EXPECT_EQ(LoadTrack3("island\\island_e.bin"), -1);
    EXPECT_EQ(TRACKOBJECTCOUNT, 0);
    EXPECT_EQ(TRACKVERTEXCOUNT, 0);
    EXPECT_EQ(TRACKPOLYGONCOUNT, 0);
    EXPECT_EQ(TRACKRINGCOUNT, 0);
    EXPECT_EQ(StartSplinePoints, spline);
    EXPECT_EQ(STARTSPLINEPOINTCOUNT, 2);
}

TEST_F(CourseReader, StaticObjectsMoveIntoWorldSpaceMovableOnesKeepTheirFrame) {
    // Course 1: objects 498.. are movable. 498 empty strips put the object at index 498.
    for (int movable = 0; movable < 2; ++movable) {
        TrackBytes t;
        t.Masks(0);
        // Strips and objects share one index range, so the strip count decides the first object's
        // index: 497 is the last static one and 498 the first movable one.
        const int strips = movable ? 498 : 497;
        t.w.U32(strips);
        for (int i = 0; i < strips; ++i) t.Strip(0, 0, 1, false);
        t.w.U32(2);
        // Empty strips own no vertices, so this object's single vertex is TrackVertices[0].
        t.Object({{1, 2, 3}}, {});
        // A second object without vertices checks that the update copes with an empty range.
        t.Object({}, {});
        t.PointLists({0, 0, 0, 0, 0, 0, 0});
        ASSERT_EQ(LoadTrack3FromBytes(t.Bytes().data(), t.Bytes().size()), 0);
        UpdateObjectVertices();
        const SceneVertex& v = TrackVertices[0];
        if (movable) {
            EXPECT_EQ(VisObj[498].type, 2);
            EXPECT_EQ((std::array<int, 3>{v.x, v.y, v.z}), (std::array<int, 3>{1, 2, -3}));
        } else {
            EXPECT_EQ(VisObj[497].type, 1);
            // The pivot (100, 200, -300) is added to the local vertex (1, 2, -3). The object's
            // centre and its angles play no part in the result.
            EXPECT_EQ((std::array<int, 3>{v.x, v.y, v.z}), (std::array<int, 3>{101, 202, -303}));
        }
        EXPECT_EQ(VisObj[strips + 1].vertexCount, 0);
    }
}

TEST_F(CourseReader, RuinTurnsTwoFixedObjects) {
    Course = COURSE_RUIN;
    TrackBytes t;
    t.Masks(0);
    // 797 empty strips place the object at index 797, one that gets the extra turn on this course.
    t.w.U32(797);
    for (int i = 0; i < 797; ++i) t.Strip(0, 0, 1, false);
    t.w.U32(1);
    t.Object({}, {});
    t.PointLists({0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(LoadTrack3FromBytes(t.Bytes().data(), t.Bytes().size()), 0);
    UpdateObjectVertices();
    // The object's file angle is 20. Taking 512 from it gives -492, which the mask wraps to 3604,
    // so angles stay within 0 to 4095.
    EXPECT_EQ(VisObj[797].angleY, (20 - 512) & 4095);
}

// Malformed course files: each is refused and leaves an empty course, without a crash.
TEST(CourseReaderBadInput, MalformedFilesLeaveAnEmptyCourse) {
    AllocateTrackTables();
    Course = COURSE_ISLAND;
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> make;
    };
    // Wraps a body into a builder that starts from an empty TrackBytes and runs only when its case
    // is reached. The body is captured by value because the builder outlives this call.
    auto course = [](auto body) {
        return [body] {
            TrackBytes t;
            body(t);
            return t.Bytes();
        };
    };
    const Case cases[] = {
        {"strip with too few vertices for its quads",
         course([](TrackBytes& t) { t.Masks(0), t.w.U32(1), t.Strip(2, 2), t.w.U32(0), t.PointLists({}); })},
        {"object corner past its vertices", course([](TrackBytes& t) {
             // With a single vertex only corner number 0 exists, so corner 1 is the nearest one
             // out of range.
             t.Masks(0), t.w.U32(0), t.w.U32(1), t.Object({{0, 0, 0}}, {{0, 0, 0, 1}}), t.PointLists({});
         })},
        {"negative object corner", course([](TrackBytes& t) {
             // Corners are kept as uint16_t, where -1 would turn into 65535, so the sign has to be
             // caught as well as the upper limit.
             t.Masks(0), t.w.U32(0), t.w.U32(1), t.Object({{0, 0, 0}}, {}, {{0, -1, 0}}), t.PointLists({});
         })},
        {"page past the page table", course([](TrackBytes& t) {
             // Two pairs are enough for one quad, which leaves page 200 as the only fault in the
             // file.
             t.Masks(0), t.w.U32(1), t.Strip(2, 1, 200), t.w.U32(0), t.PointLists({});
         })},
        {"more strips and objects than records", course([](TrackBytes& t) {
             t.Masks(0), t.w.U32(1000);
             // The strips and objects are empty, so only the total of 1030 records can run out,
             // not vertices or polygons.
             for (int i = 0; i < 1000; ++i) t.Strip(0, 0, 1, false);
             t.w.U32(30);
             for (int i = 0; i < 30; ++i) t.Object({}, {});
             t.PointLists({});
         })},
        {"vertex count beyond the table", course([](TrackBytes& t) {
             // The count reads as -16 when signed, and its size in bytes wraps in 32 bits. Either
             // mistake could let it past a limit check.
             t.Masks(0), t.w.U32(1), t.w.I32(0), t.w.I32(0), t.w.I32(0), t.w.I32(0), t.w.U32(0xFFFFFFF0u);
         })},
        {"more rings than the ring table", course([](TrackBytes& t) {
             t.Masks(0), t.w.U32(1), t.w.I32(0), t.w.I32(0), t.w.I32(0), t.w.I32(0), t.w.U32(0), t.w.U32(0);
             // Rings have no count in front, so the reader must test the table's room as it meets
             // each one.
             for (int i = 0; i < 1100; ++i) t.w.I32(1), t.w.I32(0), t.w.I32(0), t.w.I32(0);
             t.w.I32(-1), t.w.U32(0), t.PointLists({});
         })},
        {"point lists larger than the pool", course([](TrackBytes& t) {
             // The lists share one pool, so their sum of 4100 points has to be checked, not just
             // each length.
             t.Masks(0), t.w.U32(0), t.w.U32(0), t.PointLists({2000, 2000, 0, 100, 0, 0, 0});
         })},
        {"mask count past the end", course([](TrackBytes& t) { t.w.U32(0x7FFFFFFF); })},
        {"empty file", [] { return std::vector<uint8_t>{}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A valid course is loaded before each bad one. Without it the zero counts below could be
        // left over from the previous case.
        const std::vector<uint8_t> good = SmallCourse();
        ASSERT_EQ(LoadTrack3FromBytes(good.data(), good.size()), 0);
        const std::vector<uint8_t> bytes = c.make();
        EXPECT_EQ(LoadTrack3FromBytes(bytes.data(), bytes.size()), -1);
        EXPECT_EQ(TRACKOBJECTCOUNT, 0);
        EXPECT_EQ(TRACKVERTEXCOUNT, 0);
        EXPECT_EQ(TRACKPOLYGONCOUNT, 0);
        EXPECT_EQ(TRACKRINGCOUNT, 0);
    }
}

TEST(CourseReaderBadInput, CoordinatesOutsideTheWorldAreRefused) {
    // Positions become 20.12 fixed point and enter differences and squared distances: a coordinate
    // at or past WORLD_COORD_LIMIT is no course, whatever field holds it.
    AllocateTrackTables();
    Course = 1;
    // Point lists take 184 bytes: six counts and twelve 12-byte points make 168, then a count and
    // two 6-byte warp points make 16.
    const size_t pointLists = SmallCourse().size() - 184;
    // Each row replaces one 32-bit field. The masks and two counts take 264 bytes, which puts the
    // strip's x at 264; the ring's y is at 392 and the object's x at 408. INT32_MIN matters most
    // for z, because negating it overflows, so the range must be tested before the sign is
    // changed.
    struct Case {
        const char* what;
        size_t at;
        int32_t value;
        int result;
    } cases[] = {
        {"strip x, the most negative word", 264, INT32_MIN, -1},
        {"strip z, the most negative word", 272, INT32_MIN, -1},
        {"strip x at the limit", 264, WORLD_COORD_LIMIT, -1},
        {"strip x just inside", 264, WORLD_COORD_LIMIT - 1, 0},
        {"ring height", 392, INT32_MAX, -1},
        {"object x", 408, -WORLD_COORD_LIMIT, -1},
        {"object pivot z", 432, INT32_MIN, -1},
        {"visible point z", pointLists + 12, INT32_MIN, -1},
        {"start point x", pointLists + 20, INT32_MAX, -1},
        {"start box height (20.12)", pointLists + 52, INT32_MIN, -1},
        {"start box x just inside (20.12)", pointLists + 48, (WORLD_COORD_LIMIT - 1) * 4096, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = SmallCourse();
        // Course files are little-endian, so the lowest byte goes first.
        for (int k = 0; k < 4; ++k) bytes[c.at + k] = uint8_t(uint32_t(c.value) >> (8 * k));
        EXPECT_EQ(LoadTrack3FromBytes(bytes.data(), bytes.size()), c.result);
        // An accepted file has its strip and its object; a refused one must leave no records.
        EXPECT_EQ(TRACKOBJECTCOUNT, c.result == 0 ? 2 : 0);
    }
}

TEST(CourseReaderBadInput, AFileLargerThanAnyCourseIsNotRead) {
    AllocateTrackTables();
    Course = 1;
    testing_support::TempFolder folder;
    plat::SetProgramFolder(folder.Path());
    std::vector<uint8_t> bytes = SmallCourse();
    testing_support::WriteBytes(folder / "course.bin", bytes);
    EXPECT_EQ(LoadTrack3("course.bin"), 0);
    // The added bytes are zeros after a complete course, and the previous load accepted that
    // course, so only the file's size can cause the refusal.
    bytes.resize(COURSEFILE_MAX_BYTES + 1); // the same course followed by more than any course holds
    testing_support::WriteBytes(folder / "course.bin", bytes);
    EXPECT_EQ(LoadTrack3("course.bin"), -1);
    EXPECT_EQ(TRACKOBJECTCOUNT, 0);
    // A device in a course's place never ends: it is refused at the open, unread.
    testing_support::WriteBytes(folder / "course.bin", SmallCourse());
    // Loading a good course first gives the device case records to clear.
    ASSERT_EQ(LoadTrack3("course.bin"), 0);
    EXPECT_EQ(LoadTrack3("/dev/zero"), -1);
    EXPECT_EQ(TRACKOBJECTCOUNT, 0);
    // The program folder is a global setting that outlasts this test, so it is moved off the
    // temporary folder.
    plat::SetProgramFolder(".");
}

TEST(CourseReaderBadInput, EveryTruncationOfACourseIsRefused) {
    AllocateTrackTables();
    Course = COURSE_ISLAND;
    const std::vector<uint8_t> bytes = SmallCourse();
    for (size_t n = 0; n < bytes.size(); ++n) {
        // A separate vector of exactly n bytes leaves nothing valid behind the cut, so a read past
        // the end is not hidden by the rest of the course.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);
        ASSERT_EQ(LoadTrack3FromBytes(cut.data(), cut.size()), -1) << n;
        ASSERT_EQ(TRACKOBJECTCOUNT, 0) << n;
    }
    // The whole file must still load after 714 refusals, which shows that failed loads leave
    // nothing behind that blocks a later one.
    EXPECT_EQ(LoadTrack3FromBytes(bytes.data(), bytes.size()), 0);
}

} // namespace
