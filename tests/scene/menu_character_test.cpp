// The front-end character drawer: placement and turns in view space, the order-table bias, a model
// partly behind the eye, the mirror left off, character 1's tubes, both back ends on one model, and
// damaged model data.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/app_state.h"
#include "core/batch_state.h"
#include "data/data_state.h"
#include "race/racer_state.h"
#include "raster/raster_state.h"
#include "scene/menu_character.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/scene/course_fixture.h"
#include "tests/support/test_models.h"

namespace course_testing {
namespace {

using testing_support::CUBE_MODEL;
using testing_support::ModelQuad;
using testing_support::ModelVertex;
using testing_support::POLY_DOUBLE_SIDED_FLAG;
using testing_support::TUBE_MODEL;
constexpr int POINT_MODEL = 2;
constexpr int32_t QUARTER = 1024;
constexpr int32_t RECORD_FACING = 3072; // limb yaw that cancels the quarter turn the drawer adds

// Model 0: a cube limb (ten units across, 1/16 units) of six one-sided quads, and a two-sided quad
// ten units above the root. Model 1: one limb of 340 vertices, so the tube rings exist. Model 2:
// one limb holding one vertex, for exact placement.
class MenuCharacter : public BatchTest {
  protected:
    void SetUp() override {
        BatchTest::SetUp();
        int vertex = 0, polygon = 0;
        testing_support::BuildCubeAndTubeModels(vertex, polygon);
        AnimRecords[0] = {0, 0, 0, 0, RECORD_FACING, 0};
        AnimRecords[1] = {0, 160, 0, 0, RECORD_FACING, 0};

        CharacterModel& p = CharacterModels[POINT_MODEL];
        p = {vertex, 1, polygon, 0, 3, 1, 3, 1, 10, 10, 10};
        ModelLimbs[3] = {vertex, 1, polygon, 0, 0, 0};
        AnimRecords[3] = {0, 0, 0, 0, RECORD_FACING, 0};

        racer = &Players[0];
        *racer = Player{};
        racer->model = racer->type = CUBE_MODEL;
    }
    // The corners of every primitive linked, with its bucket.
    std::multiset<std::vector<int32_t>> Drawn() const {
        std::multiset<std::vector<int32_t>> out;
        for (const DrawListPrim* prim : Linked()) {
            std::vector<int32_t> key{BucketOf(prim), prim->flags};
            for (int k = 0; k < 4; ++k) key.push_back(prim->v[k].x), key.push_back(prim->v[k].y);
            out.insert(key);
        }
        return out;
    }
    Player* racer = nullptr;
};

TEST_F(MenuCharacter, PlacesAndTurnsTheModelInViewSpace) {
    // One vertex at local (lx, ly, lz) of a model at (x, y, 256): without a turn it lands at column
    // 160 + x + lx / 16 and row 120 - y - ly / 16, depth 256 - lz / 16 (local z points at the eye).
    // The sines have ten fractional bits and the table's cosine of 0 is just under one, so a
    // point may fall a unit short.
    struct Case {
        int32_t lx, ly, lz, x, y, pitch, yaw, roll;
        int32_t sx, sy, depth;
    } cases[] = {
        {160, 0, 0, 0, 0, 0, 0, 0, 170, 120, 256},
        {0, 160, 0, 20, -10, 0, 0, 0, 180, 120, 256},
        {0, 0, 256, 0, 0, 0, 0, 0, 160, 120, 240},
        {160, 0, 0, 0, 0, 0, QUARTER, 0, 160, 120, 246},     // a quarter yaw brings the right side near
        {0, 0, 256, 0, 0, 0, QUARTER, 0, 144, 120, 256},     // and the front to the left
        {0, 160, 0, 0, 0, QUARTER, 0, 0, 160, 120, 266},     // a quarter pitch tips the top away
        {0, 0, 256, 0, 0, QUARTER, 0, 0, 160, 104, 256},     // and the front upward
        {160, 0, 0, 0, 0, 0, 0, QUARTER, 160, 110, 256},     // a quarter roll turns the right side up
        {0, 160, 0, 0, 0, 0, 0, QUARTER, 150, 120, 256},     // and the top to the left
        {0, 0, 256, 0, 0, 0, 2 * QUARTER, 0, 160, 120, 272}, // half a turn faces away
    };
    racer->model = racer->type = POINT_MODEL;
    const int first = CharacterModels[POINT_MODEL].firstVertex;
    for (const Case& c : cases) {
        ModelVertices[first] = ModelVertex(c.lx, c.ly, c.lz);
        S3D_DrawMenuCharacter(c.x, c.y, 256, c.pitch, c.yaw, c.roll, racer, 0);
        const SceneVertex& v = ModelVertices[first];
        EXPECT_NEAR(v.vz, c.depth, 1)
            << c.lx << " " << c.ly << " " << c.lz << " turn " << c.pitch << "/" << c.yaw << "/" << c.roll;
        EXPECT_NEAR(v.sx, c.sx, 1) << c.lx << " " << c.ly << " " << c.lz << " turn " << c.pitch << "/"
                                   << c.yaw << "/" << c.roll;
        EXPECT_NEAR(v.sy, c.sy, 1) << c.lx << " " << c.ly << " " << c.lz << " turn " << c.pitch << "/"
                                   << c.yaw << "/" << c.roll;
    }
}

TEST_F(MenuCharacter, TheBiasMovesTheWholeModelInTheOrderTable) {
    S3D_DrawMenuCharacter(0, 0, 300, 3840, 300, 0, racer, 0);
    const auto unbiased = Drawn();
    ASSERT_GE(unbiased.size(), 2u);
    // Bucket of a primitive: (depth of corner 0 + depth of corner 2) / 16, no fixed bias.
    for (const auto& key : unbiased) EXPECT_NEAR(key[0], 600 / 16, 2);
    Restart();
    S3D_DrawMenuCharacter(0, 0, 300, 3840, 300, 0, racer, 64);
    std::multiset<std::vector<int32_t>> moved;
    for (auto key : unbiased) key[0] += 64, moved.insert(key);
    EXPECT_EQ(Drawn(), moved);
    for (const auto& key : moved)
        EXPECT_TRUE(key[1] == 0x41 || key[1] == 0x45) << "polygon flags with the lit fillers: " << key[1];
}

TEST_F(MenuCharacter, AModelPartlyBehindTheEyeLosesOnlyThePolygonsTouchingIt) {
    // A ladder of three two-sided quads on the floor five units below the eye, running from 30
    // units beyond the model's centre to 30 units before it. At depth 20 the nearest rung ends
    // behind the eye.
    racer->model = racer->type = POINT_MODEL;
    CharacterModel& m = CharacterModels[POINT_MODEL];
    const int v0 = m.firstVertex, p0 = m.firstPolygon;
    const int32_t rungs[4] = {-480, -160, 160, 480};
    for (int r = 0; r < 4; ++r) {
        ModelVertices[v0 + 2 * r] = ModelVertex(-80, -80, rungs[r]);
        ModelVertices[v0 + 2 * r + 1] = ModelVertex(80, -80, rungs[r]);
    }
    for (int q = 0; q < 3; ++q)
        ModelPolygons[p0 + q] =
            ModelQuad(v0 + 2 * q, v0 + 2 * q + 1, v0 + 2 * q + 3, v0 + 2 * q + 2, POLY_DOUBLE_SIDED_FLAG);
    m.vertexCount = 8, m.polygonCount = 3;
    ModelLimbs[m.firstLimb] = {v0, 8, p0, 3, 0, 0};

    S3D_DrawMenuCharacter(0, 0, 20, 0, 0, 0, racer, 0);
    EXPECT_LE(ModelVertices[v0 + 6].vz, 0);
    const auto linked = Linked();
    ASSERT_EQ(linked.size(), 2u) << "the two far rungs";
    std::set<int32_t> buckets, farRungs;
    for (const DrawListPrim* prim : linked) buckets.insert(BucketOf(prim));
    for (int q = 0; q < 2; ++q)
        farRungs.insert((ModelVertices[v0 + 2 * q].vz + ModelVertices[v0 + 2 * q + 3].vz) >> 4);
    EXPECT_EQ(buckets, farRungs);
    D3D_DrawMenuCharacter(0, 0, 20, 0, 0, 0, racer);
    EXPECT_EQ(Triangles(5).size(), 4u) << "the same two quads on the 3D device";
}

TEST_F(MenuCharacter, TheMirrorOfTheLastRaceIsIgnored) {
    S3D_DrawMenuCharacter(0, 0, 300, 3712, 500, 0, racer, 0);
    const auto normal = Drawn();
    ASSERT_GT(normal.size(), 1u);
    ASSERT_LT(normal.size(), 7u) << "faces turned away are dropped";
    Restart();
    MirrorMode = 1;
    S3D_DrawMenuCharacter(0, 0, 300, 3712, 500, 0, racer, 0);
    EXPECT_EQ(Drawn(), normal);
    D3D_DrawMenuCharacter(0, 0, 300, 3712, 500, 0, racer);
    EXPECT_EQ(Triangles(5).size(), 2 * normal.size());
}

TEST_F(MenuCharacter, CharacterOneAlwaysGetsItsTubes) {
    auto tubes = [] {
        int n = 0;
        for (int i = 0; i < DrawListCount; ++i)
            n += DrawList[i].page == TPageRoles[TPAGEROLE_CHARACTERA] && DrawList[i].flags == 0x41;
        return n;
    };
    racer->model = racer->type = TUBE_MODEL;
    racer->sinkDepth = 0x60000; // deep water in a race means nothing here
    S3D_DrawMenuCharacter(0, -40, 300, 3840, 0, 0, racer, 0);
    EXPECT_EQ(tubes(), 24) << "four tubes of six quads, not tested for facing";
    D3D_DrawMenuCharacter(0, -40, 300, 3840, 0, 0, racer);
    EXPECT_EQ(Triangles(7).size(), 48u);

    Restart();
    racer->model = TUBE_MODEL;
    racer->type = 0;
    S3D_DrawMenuCharacter(0, -40, 300, 3840, 0, 0, racer, 0);
    EXPECT_EQ(tubes(), 0);
}

TEST_F(MenuCharacter, BothBackEndsPutTheModelInThePlaceOnScreen) {
    S3D_DrawMenuCharacter(10, -20, 280, 3904, 700, 100, racer, 0);
    std::vector<std::array<int32_t, 3>> software; // x, y, depth of every corner in emission order
    for (int i = 0; i < DrawListCount; ++i) {
        const DrawListPrim& prim = DrawList[i];
        const int corners = (prim.flags & 1) ? 4 : 3;
        for (int k = 0; k < corners; ++k) software.push_back({prim.v[k].x, prim.v[k].y, 0});
    }
    D3D_DrawMenuCharacter(10, -20, 280, 3904, 700, 100, racer);
    ASSERT_EQ(VerticeCount[5], int(software.size()));
    for (size_t k = 0; k < software.size(); ++k) {
        const plat::TLVertex& v = Vertice[5][k];
        EXPECT_EQ(v.sx, float(software[k][0])) << k;
        EXPECT_EQ(v.sy, float(software[k][1])) << k;
        EXPECT_FLOAT_EQ(v.sz, (1.0f / v.rhw) / FarZFloat) << "depth over the far plane, no pull";
        EXPECT_EQ(v.color >> 24, 255u);
    }
}

TEST_F(MenuCharacter, DamagedModelDataAndAFullDrawListStayInsideTheTables) {
    DrawListCount = DRAWLIST_SIZE - 1;
    S3D_DrawMenuCharacter(0, 0, 300, 3840, 300, 0, racer, 0);
    EXPECT_EQ(DrawListCount, DRAWLIST_SIZE);

    Restart();
    racer->model = 40;
    S3D_DrawMenuCharacter(0, 0, 300, 0, 0, 0, racer, 0);
    D3D_DrawMenuCharacter(0, 0, 300, 0, 0, 0, racer);
    EXPECT_EQ(DrawListCount, 0);

    racer->model = CUBE_MODEL;
    testing_support::DamageCubeModel();
    racer->animRecordFrame = 1 << 30;
    S3D_DrawMenuCharacter(0, 0, 300, 0, 0, 0, racer, 0);
    D3D_DrawMenuCharacter(0, 0, 300, 0, 0, 0, racer);
    EXPECT_EQ(DrawListCount, 0);
}

} // namespace
} // namespace course_testing
