// Shadows on the ground: the squares under course objects by course, hidden objects, the bucket
// and near-depth rules of the two back ends, the factory's shadows on the floor below, the tilt to
// the ground and the mirrored one-sided test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/batch_state.h"
#include "core/framework_state.h"
#include "race/collision_state.h"
#include "scene/balloons.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/scene/course_fixture.h"

namespace course_testing {
namespace {

constexpr int EFFECTS_PAGE = 9;

class GroundQuads : public BatchTest {
  protected:
    void SetUp() override {
        BatchTest::SetUp();
        TPageRoles[32] = EFFECTS_PAGE;
        for (int i = 0; i < VISOBJ_CAPACITY; ++i) VisObj[i] = VisObjRecord{};
        for (ItemQuad& q : ItemQuads) q = Square(0, -50, 2000, 30);
        TERRAINFLOORCOUNT = 0;
    }
    void TearDown() override {
        for (ItemQuad& q : ItemQuads) q = ItemQuad{};
        BatchTest::TearDown();
    }
    // A level square of half side d at (x, height, z), corners in the race set-up's order.
    static ItemQuad Square(int32_t x, int32_t height, int32_t z, int32_t d) {
        ItemQuad q{};
        const int32_t across[4] = {-1, 1, 1, -1}, along[4] = {1, 1, -1, -1};
        for (int k = 0; k < 4; ++k)
            q.corner[k][0] = x + across[k] * d, q.corner[k][1] = height, q.corner[k][2] = z + along[k] * d;
        return q;
    }
};

TEST_F(GroundQuads, EachCourseShadowsItsOwnObjects) {
    struct Case {
        int course;
        int drawn;
        int16_t hidden; // an object of the course's list hidden during the race
    } cases[] = {{1, 8, 606}, {2, 10, 707}, {3, 10, 779}, {4, 10, 807}, {5, 0, -1}};
    // The factory's two shadows are found on the floor below the objects: none here, so at height 0.
    CameraY = 100 << 12, CameraIntY = 100;
    VisObj[777].z = VisObj[781].z = 500;
    for (const Case& c : cases) {
        Course = c.course;
        DrawListCount = 0;
        S3D_ClearOrderTable();
        S3D_DrawObjectShadows();
        EXPECT_EQ(DrawListCount, c.drawn) << "course " << c.course;
        if (c.hidden < 0) continue;
        VisObj[c.hidden].radius = -1;
        DrawListCount = 0;
        S3D_DrawObjectShadows();
        EXPECT_EQ(DrawListCount, c.drawn - 1) << "course " << c.course << " with " << c.hidden << " hidden";
        VisObj[c.hidden].radius = 0;
    }
    // Island object 606 owns square 0: alone in view, it draws only while shown.
    Course = 1;
    for (ItemQuad& q : ItemQuads) q = Square(0, -50, -2000, 30);
    ItemQuads[0] = Square(0, -50, 2000, 30);
    DrawListCount = 0;
    S3D_DrawObjectShadows();
    EXPECT_EQ(DrawListCount, 1);
    VisObj[606].radius = -1;
    DrawListCount = 0;
    S3D_DrawObjectShadows();
    EXPECT_EQ(DrawListCount, 0);
}

TEST_F(GroundQuads, SoftwareAndDirect3DBuckets) {
    // Depths 8080 and 8090 at corners 0 and 2: bucket 1010 + 16 lies beyond the last bucket, + 12 not.
    ItemQuad far = Square(0, -50, 8085, 5);
    S3D_DrawGroundQuad(&far);
    EXPECT_EQ(DrawListCount, 0);
    D3D_DrawGroundQuad(&far);
    EXPECT_EQ(VerticeCount[EFFECTS_PAGE], 4);

    ItemQuad nearer = Square(0, -50, 2000, 30);
    S3D_DrawGroundQuad(&nearer);
    ASSERT_EQ(Linked().size(), 1u);
    const DrawListPrim& p = *Linked()[0];
    EXPECT_EQ(BucketOf(&p), ((2030 + 1970) >> 4) + 16);
    EXPECT_EQ(p.flags, 0x1001);
    EXPECT_EQ(p.page, EFFECTS_PAGE);
    EXPECT_EQ(p.v[0].U, 96 << 16);
    EXPECT_EQ(p.v[2].U, (128 << 16) - 1);
    EXPECT_EQ(p.v[2].V, (240 << 16) - 1);
}

TEST_F(GroundQuads, Direct3DDropsNearSquaresButHoldsNearShadows) {
    // Corner 2 of this square lies 20 units ahead: within the 20 units the square is pulled forward.
    ItemQuad square = Square(0, -10, 50, 30);
    D3D_DrawGroundQuad(&square);
    EXPECT_EQ(VerticeCount[EFFECTS_PAGE], 0);
    square = Square(0, -10, 51, 30);
    D3D_DrawGroundQuad(&square);
    ASSERT_EQ(VerticeCount[EFFECTS_PAGE], 4);
    EXPECT_FLOAT_EQ(1.0f / Vertice[EFFECTS_PAGE][2].rhw, 1.0f);
    EXPECT_FLOAT_EQ(Vertice[EFFECTS_PAGE][0].sz, 61.0f / (FarZFloat - 20));
    EXPECT_EQ(Vertice[EFFECTS_PAGE][0].color, 0x80E0E0E0u);

    // A shadow 10 units ahead at its near edge: that corner is held at depth 1.
    std::fill_n(VerticeCount, TPAGE_COUNT, 0);
    std::fill_n(IndexCount, TPAGE_COUNT, 0);
    CameraY = 10 << 12, CameraIntY = 10;
    D3D_DrawShadowAt(0, 0, 42 << 12, 32);
    ASSERT_EQ(VerticeCount[EFFECTS_PAGE], 4);
    EXPECT_FLOAT_EQ(1.0f / Vertice[EFFECTS_PAGE][2].rhw, 1.0f);
    // The far edge at 42 + 31 (the axes are 4095 long), pulled 16 nearer.
    EXPECT_FLOAT_EQ(1.0f / Vertice[EFFECTS_PAGE][0].rhw, 73.0f - 16);
    EXPECT_FLOAT_EQ(Vertice[EFFECTS_PAGE][0].sz, 57.0f / FarZFloat);

    d3dappi.TPageStatus[EFFECTS_PAGE] = 0;
    std::fill_n(VerticeCount, TPAGE_COUNT, 0);
    D3D_DrawShadowAt(0, 0, 200 << 12, 32);
    square = Square(0, -10, 200, 30);
    D3D_DrawGroundQuad(&square);
    EXPECT_EQ(VerticeCount[EFFECTS_PAGE], 0) << "nothing while the effects page is not ready";
}

TEST_F(GroundQuads, FactoryShadowsLieFlatAtHeightZeroWithoutAFloor) {
    Course = 3;
    for (ItemQuad& q : ItemQuads) q = Square(0, 0, -5000, 30); // out of sight
    CameraY = 100 << 12, CameraIntY = 100;
    VisObj[777].x = 40, VisObj[777].y = 300, VisObj[777].z = 400;
    VisObj[781].radius = -1;
    S3D_DrawObjectShadows();
    ASSERT_EQ(Linked().size(), 1u);
    const DrawListPrim& p = *Linked()[0];
    // A 64 x 64 square around (40, 0, 400), 100 units below the eye.
    const int32_t x[4] = {8, 72, 72, 8}, z[4] = {432, 432, 368, 368};
    for (int k = 0; k < 4; ++k) {
        // Within a pixel: the square's axes are 4095 long, not 4096.
        EXPECT_NEAR(p.v[k].x, 160 + x[k] * 256 / z[k], 1) << k;
        EXPECT_NEAR(p.v[k].y, 120 + 100 * 256 / z[k], 1) << k;
    }
    EXPECT_EQ(p.v[1].U, 127 << 16);
    EXPECT_EQ(BucketOf(&p), ((432 + 368) >> 4) + 12);
}

TEST_F(GroundQuads, TheSquareTurnsWithTheHeadingAndTiltsWithTheGround) {
    // Flat ground: the right axis is (cos h, 0, -sin h) and the forward axis (sin h, 0, cos h).
    for (int heading : {0, 512, 1024, 1800, 3072, 4095}) {
        const GroundAxes a = TiltToGround(0, 4096, 0, heading);
        const double h = heading * 2 * M_PI / 4096;
        EXPECT_NEAR(a.right[0], 4096 * std::cos(h), 3) << heading;
        EXPECT_NEAR(a.right[2], -4096 * std::sin(h), 3) << heading;
        EXPECT_NEAR(a.forward[0], 4096 * std::sin(h), 3) << heading;
        EXPECT_NEAR(a.forward[2], 4096 * std::cos(h), 3) << heading;
        // The tilt leaves a turn of one step (4095, not 0) about z on level ground.
        EXPECT_NEAR(a.right[1], 0, 8);
        EXPECT_NEAR(a.forward[1], 0, 8);
    }
    // Sloping ground: both axes stay unit length and lie in the ground.
    const int32_t normals[][3] = {{0, 3547, 2048}, {2048, 3547, 0}, {-1448, 3547, 1448}, {1000, 3900, -700}};
    for (const auto& n : normals)
        for (int heading : {0, 700, 2048, 3500}) {
            const GroundAxes a = TiltToGround(n[0], n[1], n[2], heading);
            for (const int32_t* v : {a.right, a.forward}) {
                const double len = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
                EXPECT_NEAR(len, 4096, 40);
                const double along = (double(v[0]) * n[0] + double(v[1]) * n[1] + double(v[2]) * n[2]) / 4096;
                EXPECT_NEAR(along, 0, 60) << n[0] << "," << n[1] << "," << n[2] << " heading " << heading;
            }
        }
}

TEST_F(GroundQuads, TheUndersideShowsOnlyOnMirroredCourses) {
    ItemQuad above = Square(0, 50, 300, 30); // 50 units above the eye: seen from below
    ItemQuad below = Square(0, -50, 300, 30);
    for (int mirror : {0, 1}) {
        MirrorMode = mirror;
        DrawListCount = 0;
        S3D_ClearOrderTable();
        S3D_DrawGroundQuad(&above);
        EXPECT_EQ(DrawListCount, mirror) << mirror;
        DrawListCount = 0;
        S3D_DrawGroundQuad(&below);
        EXPECT_EQ(DrawListCount, 1 - mirror) << mirror;
    }
    MirrorMode = 0;
}

} // namespace
} // namespace course_testing
