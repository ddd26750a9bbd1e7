// The balloon model: the items' bob, rock and swing, collected balloons, the sphere test close to the
// camera, the results screen's small balloons, the mirrored winding rule, the lightning flash and
// the 3D device's brighter colours and nearer depths.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/app_state.h"
#include "core/batch_state.h"
#include "data/data_state.h"
#include "scene/balloons.h"
#include "scene/course_draw.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/scene/course_fixture.h"

namespace course_testing {
namespace {

// Draws the balloon model in known poses and reads the results back. Software draws land in the
// order table and are read through Linked; device draws land in the batch of a single texture
// page, which the fixture forces on all model polygons. S3D_DrawItems takes balloons from the
// Balloons table and derives their motion from FrameCounter, while S3D_DrawItemBalloon takes
// position and angles directly and so serves as its reference. The draw list is shared, so tests
// reset its count and the order table before drawing again for a comparison.
constexpr int BALLOON_PAGE = 7;

class BalloonDrawing : public BatchTest {
  protected:
    void SetUp() override {
        BatchTest::SetUp();
        for (ScenePolygon& p : BalloonModelPolygons) p.tpage = BALLOON_PAGE;
        // An active value of -1 empties the slot, so only the balloons a test places itself are
        // drawn.
        for (BalloonRecord& b : Balloons) b = BalloonRecord{0, 0, 0, -1, 0, 0, 0, nullptr};
        FrameCounter = 0;
    }
    void TearDown() override {
        for (BalloonRecord& b : Balloons) b = BalloonRecord{};
        BatchTest::TearDown();
    }
    // Returns copies because the tests reset DrawListCount and draw again into the same storage,
    // which would overwrite what the pointers from Linked refer to.
    std::vector<DrawListPrim> Prims() const {
        std::vector<DrawListPrim> out;
        for (const DrawListPrim* p : Linked()) out.push_back(*p);
        return out;
    }
};

// Compares order, screen corners and flags; a difference in colour or texture coordinates goes
// unnoticed.
bool SamePrims(const std::vector<DrawListPrim>& a, const std::vector<DrawListPrim>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 4; ++k)
            if (a[i].v[k].x != b[i].v[k].x || a[i].v[k].y != b[i].v[k].y || a[i].flags != b[i].flags)
                return false;
    return true;
}

TEST_F(BalloonDrawing, ItemsBobRockAndSwingWithTheFrameCount) {
    // bob = sin(f/64 turn) x 16 units, rock a = +-256 steps a 128-frame cycle, swing b = +-256 a 256-frame
    // cycle, negative angles wrapped to 12 bits.
    struct Case {
        // Values round down, so the peak at frame 16 gives 15 while the trough at frame 48 gives
        // the full -16. At frame 160 the swing is 256 x sin(225 degrees) = -181.02, which becomes
        // -182 and wraps to 4096 - 182 = 3914.
        int32_t frame, bob, a, b;
    } cases[] = {
        {0, 0, 0, 0},       {16, 15, 181, 97},   {48, -16, 181, 236},
        {96, 0, 3840, 181}, {160, 0, 255, 3914}, {200, 11, 3998, 3844},
    };
    Balloons[3] = BalloonRecord{20, -10, 300, BALLOON_STANDING, 255, 128, 0, nullptr};
    for (const Case& c : cases) {
        FrameCounter = c.frame;
        DrawListCount = 0;
        S3D_ClearOrderTable();
        S3D_DrawItems();
        const std::vector<DrawListPrim> items = Prims();
        DrawListCount = 0;
        S3D_ClearOrderTable();
        S3D_DrawItemBalloon(20, -10 + c.bob, 300, c.a, c.b, 0, 255, 128, 0);
        // Two empty lists would compare equal, so the items must have drawn something.
        EXPECT_FALSE(items.empty()) << c.frame;
        EXPECT_TRUE(SamePrims(items, Prims())) << "frame " << c.frame;
    }
}

TEST_F(BalloonDrawing, CollectedBalloonsDrawNeitherBalloonNorShadow) {
    ItemQuad shadow{};
    const int32_t corners[4][2] = {{-35, 335}, {35, 335}, {35, 265}, {-35, 265}};
    for (int k = 0; k < 4; ++k)
        shadow.corner[k][0] = corners[k][0], shadow.corner[k][1] = -60, shadow.corner[k][2] = corners[k][1];
    Balloons[0] = BalloonRecord{0, 0, 300, BALLOON_STANDING, 255, 0, 0, &shadow};
    S3D_DrawItems();
    const int standing = DrawListCount;
    int shadows = 0;
    for (const DrawListPrim* p : Linked()) shadows += p->flags == (PRIM_SUB | PRIM_QUAD);
    EXPECT_EQ(shadows, 1);
    EXPECT_GT(standing, 1);

    // The shadow pointer stays set, so the active value alone has to suppress both balloon and
    // shadow.
    Balloons[0].active = -1;
    DrawListCount = 0;
    S3D_ClearOrderTable();
    S3D_DrawItems();
    D3D_DrawItems();
    EXPECT_EQ(DrawListCount, 0);
    EXPECT_EQ(VerticeCount[BALLOON_PAGE], 0);
}

TEST_F(BalloonDrawing, ABalloonJustBehindTheCameraPassesTheSphereTestButNeedsDepth) {
    constexpr int32_t UNTOUCHED = 123456;
    // Drawing leaves camera depths in the shared model vertices, so a planted value shows whether
    // the transform ran even when no polygon is drawn.
    for (SceneVertex& v : BalloonModelVertices) v.vz = UNTOUCHED;
    S3D_DrawItemBalloon(0, 0, -96, 0, 0, 0, 255, 255, 255);
    EXPECT_EQ(BalloonModelVertices[0].vz, UNTOUCHED) << "beyond the 95-unit sphere: not transformed";

    S3D_DrawItemBalloon(0, 0, -94, 0, 0, 0, 255, 255, 255);
    EXPECT_NE(BalloonModelVertices[0].vz, UNTOUCHED) << "inside the sphere: its vertices are transformed";
    EXPECT_EQ(DrawListCount, 0) << "but no polygon has all four depths of at least 1";
}

int Width(const std::vector<const DrawListPrim*>& prims) {
    // With no primitives the result is minus 2 to the power 31, far from any expected width, so an
    // empty list fails the checks.
    int lo = 1 << 30, hi = -(1 << 30);
    for (const DrawListPrim* p : prims)
        for (const DrawListVertex& v : p->v) lo = std::min(lo, v.x), hi = std::max(hi, v.x);
    return hi - lo;
}

TEST_F(BalloonDrawing, ResultsBalloonsDivideTheModelAndZeroMeansFullSize) {
    S3D_DrawBalloon(0, 0, 256, 0, 0, 0, 0, 0, 255, 255, 255);
    const int full = Width(Linked());
    EXPECT_NEAR(full, 76, 2) << "one world unit is one pixel at depth 256";
    DrawListCount = 0;
    S3D_ClearOrderTable();
    S3D_DrawBalloon(0, 0, 256, 0, 0, 0, 0, 3, 255, 255, 255);
    EXPECT_NEAR(Width(Linked()), full / 3, 2);
    for (const DrawListPrim* p : Linked()) EXPECT_EQ(p->flags & 0x0600, 0) << "no distance translucency";

    // The bias moves the bucket; a bucket below 0 is not drawn.
    DrawListCount = 0;
    S3D_ClearOrderTable();
    S3D_DrawBalloon(0, 0, 256, 0, 0, 0, 5, 3, 255, 255, 255);
    for (const DrawListPrim* p : Linked()) EXPECT_GE(BucketOf(p), 5 + 30);
    DrawListCount = 0;
    S3D_ClearOrderTable();
    // Without a bias this balloon's buckets start at about 30, so a bias of -100 takes them below
    // 0.
    S3D_DrawBalloon(0, 0, 256, 0, 0, 0, -100, 3, 255, 255, 255);
    EXPECT_EQ(DrawListCount, 0);
}

// True when the quad passes the winding rule of the given sign: (a, b, c) or, with flag bit 1,
// (a, c, d).
bool Winds(const DrawListPrim& p, int sign) {
    // A sign of -1 swaps which winding counts as facing; an edge-on triangle has a term of 0 and
    // passes under either sign.
    const auto term = [&](int i, int j, int k) {
        return sign * FacingTerm(p.v[i].x, p.v[i].y, p.v[j].x, p.v[j].y, p.v[k].x, p.v[k].y) >= 0;
    };
    return term(0, 1, 2) || ((p.flags & POLY_EITHER_TRIANGLE) && term(0, 2, 3));
}

TEST_F(BalloonDrawing, MirrorModeReversesTheWindingRule) {
    for (int mirror : {0, 1}) {
        MirrorMode = mirror;
        DrawListCount = 0;
        S3D_ClearOrderTable();
        S3D_DrawItemBalloon(0, 0, 300, 200, 700, 0, 255, 255, 255);
        EXPECT_GT(DrawListCount, 8) << mirror;
        for (const DrawListPrim* p : Linked()) EXPECT_TRUE(Winds(*p, mirror ? -1 : 1)) << mirror;
    }
    MirrorMode = 0;
}

TEST_F(BalloonDrawing, LightningBrightensTheItemBalloonsButNotTheResultsRing) {
    // Linked runs from the highest bucket down, so with an unchanged pose its front is the same
    // polygon each time and only the light can differ.
    const auto firstRed = [&](bool item) {
        DrawListCount = 0;
        S3D_ClearOrderTable();
        if (item)
            S3D_DrawItemBalloon(0, 0, 300, 0, 0, 0, 100, 100, 100);
        else
            S3D_DrawBalloon(0, 0, 300, 0, 0, 0, 0, 0, 100, 100, 100);
        return Linked().front()->v[0].R;
    };
    const int32_t itemPlain = firstRed(true), ringPlain = firstRed(false);
    FlashFrames = 3;
    // Light levels carry 13 fraction bits, so 40 levels are 40 x 8192 = 327680.
    FlashRGB13[0] = FlashRGB13[1] = FlashRGB13[2] = 40 * 8192;
    EXPECT_EQ(firstRed(true), itemPlain + 40 * 8192);
    EXPECT_EQ(firstRed(false), ringPlain);
    FlashRGB13[0] = LIGHT13_MAX;
    EXPECT_EQ(firstRed(true), LIGHT13_MAX) << "held at the brightest level";
}

TEST_F(BalloonDrawing, Direct3DDrawsBrighterAndNearer) {
    D3D_DrawItemBalloon(0, 0, 300, 0, 0, 0, 255, 0, 0);
    const auto tris = Triangles(BALLOON_PAGE);
    ASSERT_FALSE(tris.empty());
    for (const auto& t : tris)
        for (const plat::TLVertex* v : t) {
            const float depth = 1.0f / v->rhw;
            // The divisor is shortened by the same 32 units as the depth, so a vertex at the far
            // depth in software still reaches 1.
            EXPECT_NEAR(v->sz, depth / (FarZFloat - 32), 1e-5);
            // Red: 255 x shade / 256 + 64 levels, held at 255; green and blue only the 64 levels.
            EXPECT_GE((v->color >> 16) & 255, 64u);
            EXPECT_EQ((v->color >> 8) & 255, 64u);
            EXPECT_EQ(v->color & 255, 64u);
            EXPECT_EQ(v->color >> 24, 255u);
        }
    // Each vertex sits 32 units nearer than the software depth of the same balloon.
    S3D_DrawItemBalloon(0, 0, 300, 0, 0, 0, 255, 0, 0);
    // The depth of the first triangle's first corner. Which model vertex it came from is not known
    // here, so the loop accepts a match with any vertex whose software depth less 32 is within
    // 0.01.
    const float nearest = 1.0f / tris.front()[0]->rhw;
    bool found = false;
    for (const SceneVertex& v : BalloonModelVertices)
        found = found || std::abs(float(v.vz - 32) - nearest) < 0.01f;
    EXPECT_TRUE(found);

    // A polygon with a corner within 32 units of the eye is dropped on the 3D device, drawn in software.
    std::fill_n(VerticeCount, TPAGE_COUNT, 0);
    std::fill_n(IndexCount, TPAGE_COUNT, 0);
    DrawListCount = 0;
    S3D_ClearOrderTable();
    S3D_DrawItemBalloon(0, 0, 60, 0, 0, 0, 255, 0, 0);
    D3D_DrawItemBalloon(0, 0, 60, 0, 0, 0, 255, 0, 0);
    // Four batch vertices make one polygon. A corner at software depth 22 would be at -10 on the
    // device and drops its polygon there, while the software drawer keeps it.
    EXPECT_LT(VerticeCount[BALLOON_PAGE] / 4, DrawListCount);
    for (const auto& t : Triangles(BALLOON_PAGE))
        for (const plat::TLVertex* v : t) EXPECT_GE(1.0f / v->rhw, 1.0f);
}

} // namespace
} // namespace course_testing
