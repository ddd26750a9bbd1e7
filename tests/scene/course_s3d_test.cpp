// The software course: the section sphere test, hidden sections and rings, facing under the mirror,
// the either-triangle and double-sided flags, distance levels, near-quad subdivision, the emerald
// shimmer, the flash, the draw list's end and damaged indices.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/app_state.h"
#include "core/core_state.h"
#include "core/pause_state.h"
#include "core/settings_state.h"
#include "platform/calllog.h"
#include "race/race_state.h"
#include "scene/course_draw.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/scene/course_fixture.h"

namespace course_testing {
namespace {

using CourseDrawing = CourseTest;

// Compares whole log entries, so it counts calls only where the log records a bare function name,
// as it does for S3D_DrawRing.
int Count(const std::vector<std::string>& log, const std::string& name) {
    return int(std::count(log.begin(), log.end(), name));
}

// A quad facing the viewer (clockwise on screen) around the view centre at depth z.
void AddFacingQuad(CourseTest& t, int32_t z, uint16_t flags = 0) {
    // Corners are given in pixels, so the quad aims at the same 20 by 20 square at every depth and
    // z changes only how far away it lies. The vertices and polygon stay pending until the caller
    // closes a section over them.
    const int a = t.AddScreenVertex(150, 110, z), b = t.AddScreenVertex(170, 110, z);
    const int c = t.AddScreenVertex(170, 130, z), d = t.AddScreenVertex(150, 130, z);
    t.AddPolygon({a, b, c, d}, flags);
}

// The cases come in pairs one step apart. Behind the camera, -100 + 100 = 0 still counts and -101
// + 100 does not. Far away, 8291 - 100 = 8191 lies in the 8-unit step 1023, while 8199 lies in
// step 1024. At depth 256 a unit is a pixel, so a sphere of radius 10 at x = 169 starts on column
// 160 + 159 = 319, the last one, and at x = 170 on column 320. Likewise y = -129 reaches up to row
// 239 and y = -130 only to row 240.
TEST_F(CourseDrawing, SectionSphereTestEdges) {
    struct Case {
        const char* what;
        int16_t type;
        int32_t x, y, z;
        int16_t radius;
        bool inView;
    } cases[] = {
        {"centre depth exactly -radius", 0, 0, 0, -100, 100, true},
        {"one unit further behind", 0, 0, 0, -101, 100, false},
        {"far edge on the last bucket", 0, 0, 0, 8291, 100, true},
        {"far edge one bucket beyond", 0, 0, 0, 8299, 100, false},
        {"right edge touching the view", 1, 169, 0, 256, 10, true},
        {"right edge past the view", 1, 170, 0, 256, 10, false},
        {"bottom edge touching the view", 1, 0, -129, 256, 10, true},
        {"bottom edge past the view", 1, 0, -130, 256, 10, false},
    };
    for (const Case& c : cases) {
        VisObjRecord o{};
        o.type = c.type;
        o.radius = c.radius;
        o.x = c.x, o.y = c.y, o.z = c.z;
        o.pivotX = o.pivotY = o.pivotZ = 99999; // only movable sections use the pivot
        EXPECT_EQ(SectionInView(o), c.inView) << c.what;
    }
    VisObjRecord movable{};
    movable.type = 2;
    movable.radius = 10;
    // With x this far to the right, the section would be culled if its stored centre were used.
    // The zeroed pivot x and y, with pivotZ at 256, put the sphere in the middle of the view.
    movable.x = 99999;
    movable.pivotZ = 256;
    EXPECT_TRUE(SectionInView(movable)) << "a movable section is culled at its pivot";
}

// A radius of -1 marks a section as hidden. Two are built, types 0 and 1, so that both kinds are
// seen to skip their polygons while the rings of the first are still handled.
TEST_F(CourseDrawing, HiddenStripsStillOfferTheirPresentRings) {
    AddFacingQuad(*this, 256);
    AddRing(0, 0, 256);
    AddRing(0, 0, 300, 5); // collected: not drawn
    AddRing(0, 0, 100000); // out of sight: still offered, the ring drawer culls it
    CloseSection(0, 0, 0, 256).radius = -1;
    AddFacingQuad(*this, 256);
    CloseSection(1, 0, 0, 256).radius = -1;

    plat::StartCallLog();
    S3D_DrawTrack();
    // Three rings were added. The collected one is skipped before the call, so two calls are
    // logged, although only the near ring ends up with a primitive.
    EXPECT_EQ(Count(plat::CallLog(), "S3D_DrawRing"), 2);
    EXPECT_EQ(DrawListCount, 1) << "the near ring's sprite; hidden sections draw no polygons";
    for (const DrawListPrim* prim : Linked()) EXPECT_TRUE(prim->flags & PRIM_SPRITE);

    GameMode = MODE_TIMEATTACK; // time attack shows no rings
    // Starting the log again must drop the two earlier ring calls, or the count of zero below
    // could not hold. The draw list is not emptied for this second pass, so only the log is
    // checked here.
    plat::StartCallLog();
    S3D_DrawTrack();
    EXPECT_EQ(Count(plat::CallLog(), "S3D_DrawRing"), 0);
    plat::StopCallLog();
}

TEST_F(CourseDrawing, FacingFollowsTheMirrorUnlessDoubleSided) {
    struct Case {
        bool clockwise;
        uint16_t flags;
        int mirror;
        bool drawn;
    } cases[] = {
        {true, 0, 0, true},
        {true, 0, 1, false},
        {false, 0, 0, false},
        {false, 0, 1, true},
        {false, POLY_DOUBLE_SIDED, 0, true},
        {true, POLY_DOUBLE_SIDED, 1, true},
    };
    for (const Case& c : cases) {
        // Each case adds its own polygon, so the track tables and draw list must be emptied first.
        // Otherwise the quads of earlier cases would be drawn and counted too.
        Restart();
        const int a = AddScreenVertex(150, 110), b = AddScreenVertex(170, 110);
        const int cc = AddScreenVertex(170, 130), d = AddScreenVertex(150, 130);
        // Both branches use the same four corners. Listing them as a, d, cc, b walks the outline
        // the other way round, which turns the quad's face away without moving it on screen.
        if (c.clockwise)
            AddPolygon({a, b, cc, d}, c.flags);
        else
            AddPolygon({a, d, cc, b}, c.flags);
        CloseSection(0, 0, 0, 256);
        MirrorMode = c.mirror;
        S3D_DrawTrack();
        EXPECT_EQ(DrawListCount, c.drawn ? 1 : 0)
            << "clockwise " << c.clockwise << " flags " << c.flags << " mirror " << c.mirror;
    }
}

TEST_F(CourseDrawing, DegenerateTriangleFacesInBothModes) {
    // All three corners lie on row 110, so the triangle has no area and its winding is neither
    // clockwise nor anticlockwise. Such a zero must pass the facing test with the mirror off and
    // on.
    const int a = AddScreenVertex(150, 110), b = AddScreenVertex(160, 110), c = AddScreenVertex(170, 110);
    AddPolygon({a, b, c});
    CloseSection(0, 0, 0, 256);
    for (int mirror : {0, 1}) {
        SCOPED_TRACE(mirror);
        // The draw list and its buckets are emptied by hand because Restart() would also discard
        // the triangle under test.
        DrawListCount = 0;
        S3D_ClearOrderTable();
        MirrorMode = mirror;
        S3D_DrawTrack();
        EXPECT_EQ(DrawListCount, 1);
    }
}

TEST_F(CourseDrawing, EitherTriangleFlagDrawsAQuadWhoseSecondTriangleFaces) {
    // (a, b, c) turns away, (a, c, d) faces the viewer.
    const int a = AddScreenVertex(160, 120), b = AddScreenVertex(160, 130);
    // With rows growing downwards, a positive cross product means clockwise, which faces the
    // viewer. For (a, b, c) it is 0 * 10 - 10 * 10 = -100, and for (a, c, d) it is 10 * 20 - 10 *
    // -5 = 250. The quad therefore bends, and its two halves disagree.
    const int c = AddScreenVertex(170, 130), d = AddScreenVertex(155, 140);
    AddPolygon({a, b, c, d});
    AddPolygon({a, b, c, d}, POLY_EITHER_TRIANGLE);
    CloseSection(0, 0, 0, 256);
    S3D_DrawTrack();
    // The same quad was added twice. The plain copy is judged by its first triangle and dropped,
    // so the single primitive must be the copy with the flag, which the next check confirms.
    ASSERT_EQ(DrawListCount, 1);
    EXPECT_EQ(DrawList[0].flags & POLY_EITHER_TRIANGLE, POLY_EITHER_TRIANGLE);
}

TEST_F(CourseDrawing, PrimitivesCarryThePolygonAndItsFillerBits) {
    AddFacingQuad(*this, 256, 0x0008 | 0x0020);
    CloseSection(0, 0, 0, 256);
    S3D_DrawTrack();
    ASSERT_EQ(DrawListCount, 1);
    const DrawListPrim& p = DrawList[0];
    EXPECT_EQ(p.flags, 0x0008 | 0x0020 | POLY_QUAD) << "unlit, near: no light bit, no level";
    EXPECT_EQ(p.page, 3);
    // The bucket is 32 plus the summed depth of two corners divided by 16: 32 + 512 / 16 = 64.
    // Eight units of depth therefore make one bucket.
    EXPECT_EQ(BucketOf(&p), 32 + (2 * 256 >> 4));
    EXPECT_EQ(p.v[0].x, 150);
    EXPECT_EQ(p.v[0].y, 110);
    EXPECT_EQ(p.v[2].x, 170);
    EXPECT_EQ(p.v[2].y, 130);
    // The fixture's texture coordinates grow with the corner number, U by 1 << 20 and V by 1 <<
    // 21, so corner 3 shows that each corner keeps its own texels.
    EXPECT_EQ(p.v[3].U, 3 << 20);
    EXPECT_EQ(p.v[3].V, 3 << 21);
    EXPECT_EQ(p.v[0].R, 0) << "unlit polygons get no light";
}

TEST_F(CourseDrawing, FarPolygonsGetTheirDistanceLevel) {
    // At draw distance 1023 the levels start above buckets 962, 900 and 838.
    struct Case {
        int32_t bucket;
        uint16_t level;
    } cases[] = {{963, 0x0200}, {962, 0x0400}, {901, 0x0400}, {900, 0x0600}, {839, 0x0600}, {838, 0}};
    for (const Case& c : cases) {
        Restart();
        // This inverts the bucket formula. For bucket 963 the depth is 931 * 8 = 7448, and 32 + (2
        // * 7448 >> 4) is 963 again. The cases sit on either side of each limit, since a level
        // applies only above its limit.
        AddFacingQuad(*this, (c.bucket - 32) * 8);
        // The section centre stays at 256 while the quad may lie beyond 7000, so the large radius
        // keeps the section from being culled before its polygon is looked at.
        CloseSection(0, 0, 0, 256, 10000);
        S3D_DrawTrack();
        ASSERT_EQ(DrawListCount, 1) << c.bucket;
        EXPECT_EQ(BucketOf(&DrawList[0]), c.bucket);
        EXPECT_EQ(DrawList[0].flags & 0x0600, c.level) << c.bucket;
    }
}

// A quad whose corner d lies behind the camera, at bucket 127.
void AddQuadWithOneCornerBehind(CourseTest& t) {
    // Corners a and c decide the bucket: 32 + (1520 >> 4) = 127. Corner d is behind the camera and
    // cannot be projected, but the midpoints of its edges lie at (760 - 100) / 2 = 330, in front
    // of it.
    const int a = t.AddVertex(-100, 100, 760), b = t.AddVertex(100, 100, 760);
    const int c = t.AddVertex(100, -100, 760), d = t.AddVertex(-100, -100, -100);
    t.AddPolygon({a, b, c, d});
    t.CloseSection(0, 0, 0, 500);
}

TEST_F(CourseDrawing, NearQuadWithOneCornerBehindKeepsThreeQuarters) {
    AddQuadWithOneCornerBehind(*this);
    GameSettings.Subdivide = 1;
    S3D_DrawTrack();
    // The quarter that contains d is lost. The other three use only original corners in front of
    // the camera and midpoints, so they can all be projected.
    ASSERT_EQ(DrawListCount, 3);
    for (const DrawListPrim* p : Linked()) {
        EXPECT_EQ(p->flags, POLY_QUAD) << "no light and no distance level";
        EXPECT_LE(BucketOf(p), 127);
    }
    // The first quarter runs from the midpoint of a-b over b and the midpoint of b-c to the centre.
    const DrawListPrim& q = DrawList[0];
    EXPECT_EQ(q.v[0].x, 160);
    // This is corner b itself: 25600 / 760 truncates to 33, giving column 193.
    EXPECT_EQ(q.v[1].x, 160 + 100 * 256 / 760);
    EXPECT_EQ(q.v[3].x, 160);
    EXPECT_EQ(q.v[3].y, 120);
    // Texture coordinates are halved between corners just as positions are: a has U 0 and b has 1
    // << 20, so their midpoint has 1 << 19.
    EXPECT_EQ(q.v[0].U, (0 + (1 << 20)) / 2);
    EXPECT_EQ(BucketOf(&q), 32 + ((760 + 760) >> 4));

    // Restart() must also put Subdivide back to off, because the second half relies on that and
    // does not set it.
    Restart();
    AddQuadWithOneCornerBehind(*this);
    S3D_DrawTrack();
    EXPECT_EQ(DrawListCount, 0) << "without subdivision the quad is dropped whole";
}

TEST_F(CourseDrawing, QuartersOfANearQuadAreKeptPastTheDrawDistance) {
    // Corners a, c and d lie near; b lies at depth zb. The quarters around b lie deeper than the
    // shortest draw distance's far bucket, yet belong to a quad beside the camera: they are kept at
    // every draw distance, and only a quarter past the table is lost.
    const struct {
        // A quarter's bucket follows from the two edge midpoints beside its corner. With b at
        // 20000 both midpoints around b lie at 10250, giving 32 + (20500 >> 4) = 1313, past the
        // last head at 1023. With b at 40000 the quarters around a and c pair depths 20250 and
        // 500, giving 1328, so only the quarter around d survives, at bucket 94.
        int32_t zb;
        int quarters;
    } cases[] = {{4000, 4}, {6000, 4}, {20000, 3}, {40000, 1}};
    for (const auto& c : cases)
        for (int distance : {255, 1023}) {
            SCOPED_TRACE(testing::Message() << "b at " << c.zb << ", far bucket " << distance);
            Restart();
            SetDrawDistance(distance);
            const int a = AddVertex(-10, 10, 500), b = AddVertex(10, 10, c.zb);
            const int cc = AddVertex(10, -10, 500), d = AddVertex(-10, -10, 500);
            // Projected, b falls close to the line from a to c and the quarters become slivers.
            // Being double-sided, none of them can be lost to the facing test, so the count
            // depends on depth alone.
            AddPolygon({a, b, cc, d}, POLY_DOUBLE_SIDED);
            CloseSection(0, 0, 0, 500, 30000);
            GameSettings.Subdivide = 1;
            S3D_DrawTrack();
            EXPECT_EQ(DrawListCount, c.quarters);
            // A record taken from the list but not linked into a bucket would never be drawn, so
            // the linked primitives are counted as well.
            EXPECT_EQ(int(Linked().size()), c.quarters);
        }
}

TEST_F(CourseDrawing, QuartersReachingPastTheBucketsAreDropped) {
    // The diagonal a-c is near, but b and d lie so far away that every quarter's bucket would lie
    // past the view's 1024 heads.
    const int a = AddVertex(-10, 10, 500), b = AddVertex(20000, 20000, 20000);
    // All four edge midpoints lie at depth 10250, so each quarter works out to bucket 1313. The
    // loop below looks at the following view's heads because an unchecked 1313 would land there,
    // at its bucket 289.
    const int c = AddVertex(10, -10, 500), d = AddVertex(-20000, -20000, 20000);
    AddPolygon({a, b, c, d}, POLY_DOUBLE_SIDED);
    CloseSection(0, 0, 0, 30000);
    GameSettings.Subdivide = 1;
    S3D_DrawTrack();
    EXPECT_EQ(DrawListCount, 0);
    for (int k = ORDERTABLE_BUCKETS; k < 2 * ORDERTABLE_BUCKETS; ++k)
        ASSERT_EQ(OrderTable[k], nullptr) << "the next view's bucket " << k - ORDERTABLE_BUCKETS;
}

TEST_F(CourseDrawing, MovableObjectsAreNeverSubdividedAndSitFourBucketsNearer) {
    AddFacingQuad(*this, 576);
    VisObjRecord& o = CloseSection(2, 0, 0, 576);
    // Movable vertices are relative to the pivot: put them back around the origin.
    for (int i = o.firstVertex; i < o.firstVertex + o.vertexCount; ++i) TrackVertices[i].z -= 576;
    GameSettings.Subdivide = 1;
    S3D_DrawTrack();
    ASSERT_EQ(DrawListCount, 1);
    // A strip at this depth would get 32 + 72 = 104, and the movable object gets 28 + 72 = 100.
    // The count of one shows that the quad was not split, although subdivision is on.
    EXPECT_EQ(BucketOf(&DrawList[0]), 28 + (2 * 576 >> 4));
    EXPECT_EQ(DrawList[0].flags & PRIM_LIT, PRIM_LIT) << "movable objects are always lit";
}

TEST_F(CourseDrawing, MovableObjectsTurnAboutTheirPivot) {
    // A quarter turn about y takes the vertex (10, 0, 0) to (0, 0, -10) around the pivot.
    const int v = AddVertex(10, 0, 0);
    VisObjRecord& o = CloseSection(2, 0, 0, 256);
    o.angleY = 1024;
    TransformSection(o, true);
    // A full turn is 4096 steps, so 1024 is a quarter. The turned z of -10 is added to the pivot's
    // 256, giving 246. The checks on x allow one unit for fixed-point rounding.
    EXPECT_EQ(TrackVertices[v].vz, 246);
    EXPECT_NEAR(TrackVertices[v].vx, 0, 1);
    EXPECT_EQ(TrackVertices[v].x, 10) << "the stored vertex stays as it was";
    const ObjectMatrix m = MakeObjectMatrix(0, 0, 1024);
    EXPECT_EQ(m.m[1][0], SinTable[1024] >> 2) << "a quarter turn about z takes x to y";
    EXPECT_NEAR(m.m[0][0], 0, 1);
}

TEST_F(CourseDrawing, EmeraldShimmerLightsMovableObjectsOnlyWithSoftwareLightOff) {
    Course = COURSE_EMERALD;
    PhaseCounters[0] = 100;
    AddFacingQuad(*this, 256);
    CloseSection(0, 0, 0, 256);
    // The count before the second quad is added is the index of that quad's first vertex, which is
    // read back after drawing.
    const int first = TRACKVERTEXCOUNT;
    AddFacingQuad(*this, 256);
    VisObjRecord& o = CloseSection(2, 0, 0, 256);
    for (int i = o.firstVertex; i < o.firstVertex + o.vertexCount; ++i) TrackVertices[i].z -= 256;
    S3D_DrawTrack();
    ASSERT_EQ(DrawListCount, 2);
    EXPECT_EQ(TrackVertices[0].r, 0x100000) << "the strip keeps its stored light";
    EXPECT_EQ(DrawList[0].flags & PRIM_LIT, 0);
    const SceneVertex& v = TrackVertices[first];
    // The wave depends on the phase counter and the vertex's own x. This corner has x = -10, so
    // the table index is 90, and the mask would wrap a negative sum back into the 4096 entries.
    EXPECT_EQ(v.r, SinTable[(100 + v.x) & 4095] * 64 + 0x100020);
    EXPECT_EQ(DrawList[1].flags & PRIM_LIT, PRIM_LIT);
    EXPECT_EQ(DrawList[1].v[0].R, v.r);
}

TEST_F(CourseDrawing, FlashBrightensLitCornersUpToTheBrightestLevel) {
    const int a = AddScreenVertex(150, 110), b = AddScreenVertex(170, 110);
    const int c = AddScreenVertex(170, 130), d = AddScreenVertex(150, 130);
    // In 8.13 this is 248, and the flash adds 0x40000, which is 32. The sum of 280 exceeds a byte,
    // so red must stop at the maximum. Green goes from 128 to 160, and blue stays at 128 because
    // its flash is not set.
    TrackVertices[a].r = 0x1F0000;
    AddPolygon({a, b, c, d});
    CloseSection(0, 0, 0, 256);
    FlashFrames = 3;
    FlashRGB13[0] = FlashRGB13[1] = 0x40000;
    // This flag is what makes the strip's polygon lit. The second half leaves it unset after
    // Restart(), and its corners then carry no light for the flash to brighten.
    TrackLightFlag = 0x40;
    S3D_DrawTrack();
    ASSERT_EQ(DrawListCount, 1);
    EXPECT_EQ(DrawList[0].v[0].R, LIGHT13_MAX);
    EXPECT_EQ(DrawList[0].v[0].G, 0x140000);
    EXPECT_EQ(DrawList[0].v[0].B, 0x100000);

    Restart();
    AddFacingQuad(*this, 256);
    CloseSection(0, 0, 0, 256);
    FlashFrames = 3;
    FlashRGB13[0] = 0x40000;
    S3D_DrawTrack();
    EXPECT_EQ(DrawList[0].v[0].R, 0) << "unlit polygons do not flash";
}

TEST_F(CourseDrawing, AFullDrawListStopsTheCourseAtThePolygonAfterTheLastRecord) {
    AddFacingQuad(*this, 256);
    AddFacingQuad(*this, 256);
    AddRing(0, 0, 256);
    CloseSection(0, 0, 0, 256);
    AddFacingQuad(*this, 256);
    CloseSection(0, 0, 0, 256);
    // One record is left. The first quad takes it and the second finds none, which must end the
    // whole walk: neither this section's ring nor the next section may follow.
    DrawListCount = DRAWLIST_SIZE - 1;
    plat::StartCallLog();
    S3D_DrawTrack();
    EXPECT_EQ(DrawListCount, DRAWLIST_SIZE);
    EXPECT_EQ(OrderTableBase[32 + (2 * 256 >> 4)], &DrawList[DRAWLIST_SIZE - 1]);
    EXPECT_EQ(Count(plat::CallLog(), "S3D_DrawRing"), 0) << "the rest of the course is not drawn";
    plat::StopCallLog();
}

TEST_F(CourseDrawing, DamagedIndicesAreCutAtTheTables) {
    AddVertex(0, 0, -10); // every blank polygon of the tables uses this vertex, behind the camera
    AddFacingQuad(*this, 256);
    // Polygon 0 now names a vertex outside the table and must be dropped, while polygon 1, added
    // next, stays intact and is the one expected in the draw list.
    TrackPolygons[0].corners[2] = 60000;
    AddFacingQuad(*this, 256);
    VisObjRecord& o = CloseSection(0, 0, 0, 256);
    // This count runs far past the polygons that were added, so the walk crosses the table's blank
    // records and has to stop at its end.
    o.polygonCount = 60000;
    VisObjRecord& far = CloseSection(0, 0, 0, 256);
    // Each range starts just before the end of its table and claims 100 entries: two vertices, one
    // polygon and one ring are really there. Reading the full count would run past the arrays.
    far.firstVertex = TRACKVERTEX_CAPACITY - 2;
    far.vertexCount = 100;
    far.firstPolygon = TRACKPOLYGON_CAPACITY - 1;
    far.polygonCount = 100;
    far.firstRing = TRACKRING_CAPACITY - 1;
    far.ringCount = 100;
    S3D_DrawTrack();
    EXPECT_EQ(DrawListCount, 1) << "only the intact polygon is drawn";
}

} // namespace
} // namespace course_testing
