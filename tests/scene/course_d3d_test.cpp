// The Direct3D course: the near-plane clip cases of quads and triangles, the cut points, facing of
// clipped polygons under the mirror, the distance fade, pages that are not ready, the flash, the
// emerald shimmer and the batch flush before a quad.
#include <gtest/gtest.h>

#include "core/app_state.h"
#include "core/batch_state.h"
#include "core/core_state.h"
#include "core/framework_state.h"
#include "core/pause_state.h"
#include "race/object_state.h"
#include "race/race_state.h"
#include "scene/clip.h"
#include "scene/course_draw.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/scene/course_fixture.h"

namespace course_testing {
namespace {

using D3DCourse = BatchTest;
constexpr int PAGE = 3;
constexpr int32_t FRONT = 200, BEHIND = -50;

// A square around the view centre whose corners lie in front or behind by the mask's bits
// (bit k for corner k: a top left, b top right, c bottom right, d bottom left).
void AddSquare(CourseTest& t, int behindMask, int corners = 4, uint16_t flags = 0) {
    const int32_t xy[4][2] = {{-50, 50}, {50, 50}, {50, -50}, {-50, -50}};
    std::vector<int> v;
    for (int k = 0; k < corners; ++k)
        v.push_back(t.AddVertex(xy[k][0], xy[k][1], (behindMask >> k) & 1 ? BEHIND : FRONT));
    t.AddPolygon(v, flags);
    t.CloseSection(0, 0, 0, 0, 500);
}

bool IsCut(const plat::TLVertex* v) {
    return v->rhw == 1.0f;
}

TEST_F(D3DCourse, NearPlaneClipCases) {
    struct Case {
        const char* what;
        int corners;
        int behind;
        int triangles;
        int cuts; // cut points among the triangles' corners
    } cases[] = {
        {"quad in front", 4, 0x0, 2, 0},
        {"quad with a behind: a fan of three from c", 4, 0x1, 3, 4},
        {"quad with a and c behind: nothing", 4, 0x5, 0, 0},
        {"quad with b and d behind: nothing", 4, 0xA, 0, 0},
        {"quad with a and b behind", 4, 0x3, 2, 3},
        {"quad with d and a behind", 4, 0x9, 2, 3},
        {"quad with only d in front", 4, 0x7, 1, 2},
        {"quad wholly behind", 4, 0xF, 0, 0},
        {"triangle in front", 3, 0x0, 1, 0},
        {"triangle with a behind", 3, 0x1, 2, 3},
        {"triangle with only c in front", 3, 0x3, 1, 2},
        {"triangle wholly behind", 3, 0x7, 0, 0},
    };
    for (const Case& c : cases) {
        Restart();
        AddSquare(*this, c.behind, c.corners, POLY_DOUBLE_SIDED);
        D3D_DrawTrack();
        const auto tris = Triangles(PAGE);
        ASSERT_EQ(int(tris.size()), c.triangles) << c.what;
        int cuts = 0;
        for (const auto& t : tris)
            for (const plat::TLVertex* v : t) {
                if (!IsCut(v)) continue;
                ++cuts;
                EXPECT_FLOAT_EQ(v->sz, 1.0f / FarZFloat) << c.what;
                EXPECT_EQ(v->color >> 24, 255u) << c.what;
            }
        EXPECT_EQ(cuts, c.cuts) << c.what;
    }
}

TEST_F(D3DCourse, OneCornerBehindFansFromTheOppositeCorner) {
    AddSquare(*this, 0x1);
    D3D_DrawTrack();
    const auto tris = Triangles(PAGE);
    ASSERT_EQ(tris.size(), 3u);
    for (const auto& t : tris) {
        EXPECT_FLOAT_EQ(t[0]->rhw, 1.0f / FRONT) << "every triangle starts at c";
        EXPECT_FLOAT_EQ(t[0]->sx, 160.0f + 50 * 256 / FRONT);
        EXPECT_FLOAT_EQ(t[0]->tu, float(2 * 16) * 0.0039215689f) << "cut corners take the texel over 255";
    }
    // The cut on a-b lies where depth reaches 1: t = 51 / 250 of the way from a.
    const plat::TLVertex* p1 = tris[0][1];
    const float t = 51.0f / 250.0f;
    EXPECT_NEAR(p1->sx, 160.0f + 256.0f * (-50.0f + t * 100.0f), 0.01f);
    EXPECT_NEAR(p1->sy, 120.0f - 256.0f * 50.0f, 0.01f);
    EXPECT_NEAR(p1->tu, t * (1.0f / 16.0f), 1e-6f);
    EXPECT_EQ(tris[0][2]->rhw, 1.0f / FRONT) << "the first triangle ends at b";
}

TEST_F(D3DCourse, ClippedPolygonsFaceByTheirNamedTriangleUnderTheMirror) {
    // Flat squares centred at (cx, 0) and tilted through the near plane: depth z0 + gx x + gy y.
    // Each faces the viewer, since its plane lies in front of the eye on the view axis.
    struct Plane {
        int32_t cx, z0, gx10, gy10; // slopes in tenths
        int behind;
    } planes[] = {{0, 100, 15, 15, 0x8}, {0, 100, 30, 0, 0x9}, {150, 300, -25, -15, 0x7}};
    const int32_t xy[4][2] = {{-50, 50}, {50, 50}, {50, -50}, {-50, -50}};
    for (const Plane& p : planes) {
        for (int mirror : {0, 1}) {
            Restart();
            std::vector<int> v;
            int behind = 0;
            for (int k = 0; k < 4; ++k) {
                const int32_t x = p.cx + xy[k][0], y = xy[k][1];
                const int32_t z = p.z0 + (p.gx10 * x + p.gy10 * y) / 10;
                v.push_back(AddVertex(x, y, z));
                behind |= (z < 1) << k;
            }
            ASSERT_EQ(behind, p.behind);
            AddPolygon(v);
            CloseSection(0, 0, 0, 0, 500);
            MirrorMode = mirror;
            D3D_DrawTrack();
            EXPECT_EQ(IndexCount[PAGE] > 0, mirror == 0) << "behind " << behind << " mirror " << mirror;
        }
    }
}

TEST_F(D3DCourse, DistantCornersFadeAndPolygonsBeyondTheFarDepthVanish) {
    const int a = AddVertex(-10, 10, 6547), b = AddVertex(10, 10, 6547), c = AddVertex(10, -10, 6547);
    AddPolygon({a, b, c});
    const int d = AddVertex(-10, 10, FarZ + 1), e = AddVertex(10, 10, FarZ), f = AddVertex(10, -10, FarZ);
    AddPolygon({d, e, f});
    CloseSection(0, 0, 0, 0, 20000);
    D3D_DrawTrack();
    const auto tris = Triangles(PAGE);
    ASSERT_EQ(tris.size(), 1u);
    EXPECT_EQ(tris[0][0]->color >> 24, 127u);
}

TEST_F(D3DCourse, PolygonsOnPagesNotReadyAreDropped) {
    AddSquare(*this, 0x0);
    AddSquare(*this, 0x1);
    d3dappi.TPageStatus[PAGE] = 3;
    D3D_DrawTrack();
    EXPECT_EQ(IndexCount[PAGE], 0);
}

TEST_F(D3DCourse, TheFlashBrightensWholeAndClippedPolygonsAlike) {
    FlashFrames = 2;
    FlashRGB[0] = 32;
    FlashRGB13[0] = 32 << 13;
    AddSquare(*this, 0x0);
    AddSquare(*this, 0x1);
    D3D_DrawTrack();
    const auto tris = Triangles(PAGE);
    ASSERT_EQ(tris.size(), 5u);
    for (const auto& t : tris)
        for (const plat::TLVertex* v : t) {
            if (IsCut(v)) continue;
            EXPECT_EQ((v->color >> 16) & 0xFF, 128u + 32u);
            EXPECT_EQ((v->color >> 8) & 0xFF, 128u);
        }
}

TEST_F(D3DCourse, WholePolygonsTakeTheirTexelsThroughTheTable) {
    AddSquare(*this, 0x0);
    D3D_DrawTrack();
    ASSERT_EQ(VerticeCount[PAGE], 4);
    EXPECT_FLOAT_EQ(Vertice[PAGE][1].tu, UVTable[16]);
    EXPECT_FLOAT_EQ(Vertice[PAGE][3].tv, UVTable[96]);
    EXPECT_FLOAT_EQ(Vertice[PAGE][0].sz, float(FRONT) / FarZFloat);
}

TEST_F(D3DCourse, EveryDrawnSectionShimmersOnTheEmeraldCourse) {
    Course = COURSE_EMERALD;
    TrackLightFlag = 0; // unlike the software course, lighting plays no part
    AddSquare(*this, 0x0);
    D3D_DrawTrack();
    EXPECT_EQ(TrackVertices[0].r, SinTable[(PhaseCounters[0] + TrackVertices[0].x) & 4095] * 64 + 0x100020);
}

TEST_F(D3DCourse, AClippedQuadTakesItsAnimationRowsFrameWhenTheRowStepped) {
    AddSquare(*this, 0x1);
    ScenePolygon& p = TrackPolygons[0];
    p.animRow = 5;
    AnimPolys[5] = {&p, {{0, 0}, {8 << 16, 0}, {8 << 16, 8 << 16}, {0, 8 << 16}}, 2};
    AnimRows[2].currentU = 64 << 16, AnimRows[2].currentV = 32 << 16;
    for (int changed : {0, 1}) {
        AnimRows[2].changed = changed;
        D3D_DrawTrack();
        EXPECT_EQ(p.texCoords[2][0], changed ? (64 + 8) << 16 : 2 << 20) << changed;
        EXPECT_EQ(p.texCoords[2][1], changed ? (32 + 8) << 16 : 2 << 21) << changed;
    }
    AnimPolys[5] = AnimPolyRecord{};
    AnimRows[2] = AnimRowStart[2];
}

TEST_F(D3DCourse, AQuadOnAFullBatchFlushesThePageFirst) {
    AddSquare(*this, 0x0);
    VerticeCount[PAGE] = 494;
    IndexCount[PAGE] = 741;
    D3D_DrawTrack();
    EXPECT_EQ(VerticeCount[PAGE], 4);
    EXPECT_EQ(IndexCount[PAGE], 6);
}

} // namespace
} // namespace course_testing
