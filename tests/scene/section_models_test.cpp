// Section models: scene sections drawn as free objects in view space, on both back ends. The view
// is the course fixture's: centre (160, 120), scale 256.
#include <gtest/gtest.h>

#include "core/app_state.h"
#include "core/batch_state.h"
#include "core/d3dapp.h"
#include "race/race_state.h"
#include "scene/scene.h"
#include "scene/section_models.h"
#include "shell/shell_state.h"
#include "tests/scene/course_fixture.h"

namespace {

using course_testing::BatchTest;
using course_testing::CourseTest;

using SectionModels = CourseTest;

// The table's cosine of 0 is 16383 / 16384, so at rest a coordinate is scaled by 4088 / 4096 and
// truncated toward zero: 100 becomes 99, 20 becomes 19.
TEST_F(SectionModels, VerticesAreMadeLocalScaledTurnedAndPlaced) {
    // One vertex goes through the whole transform in each row: make it local by section type,
    // divide, rotate, add the position, project. The position itself is not shrunk by the cosine:
    // x 128 at depth 512 gives exactly 128 * 256 / 512 = 64 pixels.
    struct Case {
        const char* what;
        int16_t type;
        int32_t cx, cy, cz; // the section's centre and pivot
        int32_t vx, vy, vz; // the vertex as stored
        int32_t x, y, z, a, b, divisor;
        int32_t viewZ, sx, sy;
    };
    // The first row stores a centre z of 768 but expects 1024 + 19 = 1043, so a movable section
    // (type 2) ignores its centre. The static row subtracts it: (1400 - 1000) / 4 = 100, which
    // becomes 99 and lands 49 pixels right of 160. Screen y runs downward, so a positive y is
    // subtracted from 120.
    const Case cases[] = {
        {"movable, unturned", 2, 0, 0, 768, 100, 50, 20, 0, 0, 1024, 0, 0, 0, 1043, 160 + 99 * 256 / 1043,
         120 - 49 * 256 / 1043},
        {"static object less its pivot, divided by 4", 1, 1000, 0, 0, 1400, 0, 0, 0, 0, 512, 0, 0, 4, 512,
         160 + 99 / 2, 120},
        {"strip less its centre", 0, 300, 40, 2000, 300, 40, 2100, 0, 0, 400, 0, 0, 0, 499, 160, 120},
        {"a quarter turn about y brings +x toward the viewer", 2, 0, 0, 0, 100, 0, 0, 0, 0, 1024, 0, 1024, 0,
         1024 - 99, 160, 120},
        {"a quarter tilt about x turns +y away", 2, 0, 0, 0, 0, 100, 0, 0, 0, 1024, 1024, 0, 0, 1024 + 99,
         160, 120},
        // -9 / 2 is -4 (not -5), which the rotation makes -3.
        {"a negative coordinate divides toward zero", 1, 0, 0, 0, -9, 0, 0, 0, 0, 256, 0, 0, 2, 256, 157,
         120},
        {"placed off the axis", 2, 0, 0, 0, 0, 0, 0, 128, -64, 512, 0, 0, 0, 512, 160 + 64, 120 + 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        const int v = AddVertex(c.vx, c.vy, c.vz);
        VisObjRecord& o = CloseSection(c.type, c.cx, c.cy, c.cz);
        TransformSectionModel(c.x, c.y, c.z, c.a, c.b, 0, o, c.divisor);
        // The transform leaves its results in the shared vertex itself, view depth in vz and
        // screen position in sx and sy, so they are read back by the vertex index.
        EXPECT_EQ(TrackVertices[v].vz, c.viewZ);
        EXPECT_EQ(TrackVertices[v].sx, c.sx);
        EXPECT_EQ(TrackVertices[v].sy, c.sy);
    }
}

class SectionQuads : public CourseTest {
  protected:
    // A 100-unit square facing the viewer (clockwise on screen) or turned away, as a movable
    // section; the polygon's flags as stored.
    VisObjRecord& Square(bool facing, uint16_t flags = 0) {
        // With +y upward, a is top left, b top right, c bottom right and d bottom left. The
        // turned-away order a, d, c, b reverses the winding but keeps a and c as opposite corners.
        const int a = AddVertex(-50, 50, 0, 0x100000), b = AddVertex(50, 50, 0, 0x100000);
        const int c = AddVertex(50, -50, 0, 0x100000), d = AddVertex(-50, -50, 0, 0x100000);
        if (facing)
            AddPolygon({a, b, c, d}, flags);
        else
            AddPolygon({a, d, c, b}, flags);
        return CloseSection(2, 0, 0, 0);
    }
};

// Each row runs with the mirror off and on and must give the same count. Of the two flags tried on
// a square turned away, 0x0004 makes it drawn and 0x0002 does not.
TEST_F(SectionQuads, FacingDecidesWhateverTheMirrorHolds) {
    struct Case {
        const char* what;
        bool facing;
        uint16_t flags;
        int drawn;
    };
    const Case cases[] = {
        {"clockwise", true, 0, 1},
        {"counter-clockwise", false, 0, 0},
        {"counter-clockwise, either triangle", false, 0x0002, 0},
        {"counter-clockwise, double-sided", false, 0x0004, 1},
    };
    for (const Case& c : cases)
        for (int mirror = 0; mirror < 2; ++mirror) {
            SCOPED_TRACE(testing::Message() << c.what << " mirror " << mirror);
            Restart();
            MirrorMode = mirror;
            VisObjRecord& o = Square(c.facing, c.flags);
            S3D_DrawSectionModel(0, 0, 512, 0, 0, 0, &o, 0, 0, 0);
            EXPECT_EQ(DrawListCount, c.drawn);
        }
}

// The same section is queued twice, so list entry 0 is the lit primitive and entry 1 the unlit
// one. The stored flag 0x0010 reaches both, joined by 0x0001; 0x0100 is passed in the lit call
// alone, and PRIM_LIT is expected only there.
TEST_F(SectionQuads, LitAndUnlitPrimitives) {
    VisObjRecord& o = Square(true, 0x0010);
    S3D_DrawSectionModel(0, 0, 512, 0, 0, 0, &o, 3, 0x0100, 0);
    S3D_DrawSectionModelUnlit(0, 0, 512, 0, 0, 0, &o, -100, 0, 0);
    ASSERT_EQ(DrawListCount, 2);
    const DrawListPrim& lit = DrawList[0];
    const DrawListPrim& unlit = DrawList[1];
    EXPECT_EQ(lit.flags, 0x0011 | 0x0100 | PRIM_LIT);
    EXPECT_EQ(unlit.flags, 0x0011);
    EXPECT_EQ(lit.v[0].R, 0x100000);
    EXPECT_EQ(unlit.v[0].R, 0); // an unlit corner carries no light
    EXPECT_EQ(lit.page, 3);
    // The bucket is the bias plus the mean depth of corners a and c over 8; never below 0.
    EXPECT_EQ(BucketOf(&lit), 3 + (512 + 512) / 16);
    // The depth part is 1024 / 16 = 64, so a bias of -100 would give -36 and the bucket is held at
    // 0. The lit call's bias of 3 gives 67.
    EXPECT_EQ(BucketOf(&unlit), 0);
    // 50 shrinks to 49 in the rotation, and 49 * 256 / 512 truncates to 24, so the corner lies at
    // x 184.
    EXPECT_EQ(lit.v[1].x, 160 + 49 * 256 / 512);
    EXPECT_EQ(lit.v[1].U, TrackPolygons[0].texCoords[1][0]);
}

// The shimmer is written into the shared vertex light, so the unlit call has to come first: after
// the lit call the value would already differ from 0x100000.
TEST_F(SectionQuads, OnTheEmeraldCourseOnlyTheLitVariantsShimmer) {
    Course = 5;
    PhaseCounters[0] = 1024;
    VisObjRecord& o = Square(true);
    S3D_DrawSectionModelUnlit(0, 0, 512, 0, 0, 0, &o, 0, 0, 0);
    EXPECT_EQ(TrackVertices[0].r, 0x100000);
    S3D_DrawSectionModel(0, 0, 512, 0, 0, 0, &o, 0, 0, 0);
    EXPECT_NE(TrackVertices[0].r, 0x100000);
}

TEST_F(SectionQuads, WhatIsNotQueued) {
    struct Case {
        const char* what;
        int32_t z;
        int32_t x;
        int32_t capacityLeft;
    };
    // Depth 8 * 1030 with no bias works out at bucket 1030. At x -2000 and depth 512 even the
    // square's right-hand corners project to about -815, so the whole of it is left of the view.
    const Case cases[] = {
        {"behind the viewer", -10, 0, 100},
        {"beyond the farthest bucket", 8 * 1030, 0, 100},
        {"left of the view", 512, -2000, 100},
        {"a full draw list", 512, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        VisObjRecord& o = Square(true);
        // A capacity of 0 makes the list full before the first primitive. It is put back at the
        // end of the pass so that the next row does not inherit it.
        DrawListCapacity = c.capacityLeft;
        S3D_DrawSectionModel(c.x, 0, c.z, 0, 0, 0, &o, 0, 0, 0);
        EXPECT_EQ(DrawListCount, 0);
        DrawListCapacity = DRAWLIST_SIZE;
    }
}

TEST_F(SectionModels, ASectionWithoutPolygonsIsTransformedButQueuesNothing) {
    const int v = AddVertex(10, 0, 0);
    VisObjRecord& o = CloseSection(2, 0, 0, 0);
    // -1 is a marker: the expected 300 can only appear if the transform wrote the vertex, which
    // shows that it runs even with no polygon to draw.
    TrackVertices[v].vz = -1;
    S3D_DrawSectionModel(0, 0, 300, 0, 0, 0, &o, 0, 0, 0);
    EXPECT_EQ(TrackVertices[v].vz, 300);
    EXPECT_EQ(DrawListCount, 0);
    EXPECT_TRUE(Linked().empty());
}

class SectionModelsDevice : public BatchTest {};

// The quad on page 3 becomes two triangles and the polygon on page 4 one. Readiness is judged per
// polygon: with page 3 not ready, page 4 still receives its triangle.
TEST_F(SectionModelsDevice, PolygonsGoToTheirPageBatchWhenThePageIsReady) {
    const int a = AddVertex(-50, 50, 0), b = AddVertex(50, 50, 0), c = AddVertex(50, -50, 0),
              d = AddVertex(-50, -50, 0);
    AddPolygon({a, b, c, d}, 0, 3);
    AddPolygon({a, b, c}, 0, 4);
    VisObjRecord& o = CloseSection(2, 0, 0, 0);
    D3D_DrawSectionModel(0, 0, 512, 0, 0, 0, &o, 0, 0, 0);
    EXPECT_EQ(Triangles(3).size(), 2u);
    EXPECT_EQ(Triangles(4).size(), 1u);
    EXPECT_FLOAT_EQ(Triangles(3)[0][0]->rhw, 1.0f / 512);

    // Only the batch counters are cleared, so that the same section and its vertices can be drawn
    // again.
    std::fill_n(VerticeCount, TPAGE_COUNT, 0);
    std::fill_n(IndexCount, TPAGE_COUNT, 0);
    d3dappi.TPageStatus[3] = 0;
    D3D_DrawSectionModel(0, 0, 512, 0, 0, 0, &o, 0, 0, 0);
    EXPECT_TRUE(Triangles(3).empty());
    EXPECT_EQ(Triangles(4).size(), 1u);
    // Beyond the farthest depth the whole polygon is dropped.
    std::fill_n(VerticeCount, TPAGE_COUNT, 0);
    std::fill_n(IndexCount, TPAGE_COUNT, 0);
    // The vertices all have z 0, so each corner lies exactly one unit past FarZ. Page 4 is the one
    // checked because page 3 is still not ready and would be empty anyway.
    D3D_DrawSectionModel(0, 0, FarZ + 1, 0, 0, 0, &o, 0, 0, 0);
    EXPECT_TRUE(Triangles(4).empty());
}

} // namespace
