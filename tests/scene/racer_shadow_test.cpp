// Racer shadows, water ripples, footprints and the warp ribbon in the fixture's view: the shadow
// turned by the heading and lengthened for character 3, the sides it is seen from, the ground
// normal it falls back to, and the ribbon's heights, dropped segments and buckets.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/app_state.h"
#include "core/batch_state.h"
#include "core/framework_state.h"
#include "data/data_state.h"
#include "race/object_state.h"
#include "race/particle_state.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/scene/course_fixture.h"

namespace {

constexpr int FX = 20;

class RacerShadow : public course_testing::BatchTest {
  protected:
    void SetUp() override {
        BatchTest::SetUp();
        TPageRoles[TPAGEROLE_EFFECTS] = FX;
        FarZ = 8184, FarZFloat = 8184.0f;
        for (CharacterModel& m : CharacterModels) m.shadowSize = 20;
        racer_ = Player{};
        racer_.z = 256 << 12, racer_.floorY = 50 << 12; // the ground 50 below the camera
        racer_.normalY = -4096;
        ShadowFrame = 3;
        for (Footprint& f : Footprints) f = Footprint{};
        for (Player& p : Players) p.trailCount = 0;
    }
    void TearDown() override {
        for (Footprint& f : Footprints) f = Footprint{};
        for (Player& p : Players) p = Player{};
        BatchTest::TearDown();
    }
    // The screen corners of the one primitive drawn, or none.
    std::vector<std::array<int32_t, 2>> Corners() const {
        std::vector<std::array<int32_t, 2>> out;
        const std::vector<const DrawListPrim*> linked = Linked();
        if (linked.size() == 1)
            for (const DrawListVertex& v : linked[0]->v) out.push_back({v.x, v.y});
        return out;
    }
    Player racer_{};
};

TEST_F(RacerShadow, OnFlatGroundARectangleTurnedByTheHeading) {
    using C = std::vector<std::array<int32_t, 2>>;
    struct Case {
        int type;
        int32_t heading, bank;
        C corners; // left-far, right-far, right-near, left-near at heading 0
    } cases[] = {
        // 20 across and along, each axis a shade under 1.0 in 4.12 and every step truncated.
        {0, 0, 0, C{{143, 165}, {177, 166}, {180, 174}, {140, 173}}},
        // A quarter turn, by the heading or by the strip's bank: the sides swap.
        {0, 1024, 0, C{{177, 166}, {180, 174}, {140, 173}, {143, 165}}},
        {0, 1000, 24, C{{177, 166}, {180, 174}, {140, 173}, {143, 165}}},
        // Character 3's shadow is a third longer.
        {3, 0, 0, C{{143, 164}, {177, 165}, {181, 175}, {139, 174}}},
    };
    for (const Case& c : cases) {
        Restart();
        racer_.type = int16_t(c.type), racer_.heading = c.heading, racer_.stripBank = c.bank;
        S3D_DrawRacerShadow(&racer_);
        EXPECT_EQ(Corners(), c.corners) << c.type << " " << c.heading;
        ASSERT_EQ(Linked().size(), 1u);
        const DrawListPrim* p = Linked()[0];
        EXPECT_EQ(p->flags, 0x1009);
        EXPECT_EQ(BucketOf(p), ((275 + 236) >> 4) + 12) << "from the depths of corners 0 and 2";
        EXPECT_EQ(p->v[0].U >> 16, c.type == 3 ? 192 : 96);
    }
}

TEST_F(RacerShadow, SeenFromBelowOnlyInTheMirror) {
    racer_.floorY = -(50 << 12); // ground above the camera: its underside faces us
    S3D_DrawRacerShadow(&racer_);
    EXPECT_TRUE(Linked().empty());
    MirrorMode = 1;
    S3D_DrawRacerShadow(&racer_);
    EXPECT_EQ(Linked().size(), 1u);
    MirrorMode = 0;
}

TEST_F(RacerShadow, AStripRowOutsideTheCourseFallsBackToTheFloorNormal) {
    racer_.normalX = 1200, racer_.normalY = -3900;
    S3D_DrawRacerShadow(&racer_);
    const auto floor = Corners();
    ASSERT_EQ(floor.size(), 4u);
    for (auto [section, row] : {std::pair{7, 0}, {-1, 0}, {0, -3}, {0, 1 << 20}}) {
        Restart();
        racer_.normalX = 1200, racer_.normalY = -3900;
        racer_.stripMode = 1, racer_.stripSection = int16_t(section), racer_.stripRow = row;
        S3D_DrawRacerShadow(&racer_);
        EXPECT_EQ(Corners(), floor) << section << " " << row;
    }
}

TEST_F(RacerShadow, ASunkRacerShowsTheRipple) {
    racer_.sinkDepth = 0x60000;
    S3D_DrawRacerShadow(&racer_);
    ASSERT_EQ(Linked().size(), 1u);
    EXPECT_EQ(Linked()[0]->flags, 0x0409);
    EXPECT_EQ(Linked()[0]->v[0].U >> 16, 96) << "frame 3";
    EXPECT_EQ(Linked()[0]->v[0].V >> 16, 16);
    D3D_DrawRacerShadow(&racer_);
    ASSERT_EQ(VerticeCount[FX], 4);
    EXPECT_FLOAT_EQ(Vertice[FX][0].tu, 96.0f / 256);
    EXPECT_EQ(Vertice[FX][0].color >> 24, 192u);
    EXPECT_FLOAT_EQ(1.0f / Vertice[FX][0].rhw + 24.0f, 275.0f) << "pulled 24 nearer";
}

TEST_F(RacerShadow, FootprintsLieOnTheGround) {
    Footprints[17] = {0, -50, 256, 100};
    const int32_t corners[4][3] = {{-4, -50, 262}, {4, -50, 262}, {4, -50, 250}, {-4, -50, 250}};
    for (int k = 0; k < 4; ++k) FootprintCorners[17][k] = {corners[k][0], corners[k][1], corners[k][2]};
    S3D_DrawFootprints();
    ASSERT_EQ(Linked().size(), 1u);
    EXPECT_EQ(BucketOf(Linked()[0]), (256 >> 3) + 14);
    EXPECT_EQ(Linked()[0]->flags, 0x1009);
    D3D_DrawFootprints();
    ASSERT_EQ(VerticeCount[FX], 4);
    EXPECT_EQ(Vertice[FX][2].tu, UVTable[31]);
    EXPECT_EQ(Vertice[FX][2].tv, UVTable[79]);
    // No footprints at all while the page is not ready; none seen from below.
    Restart();
    Footprints[17] = {0, -50, 256, 100};
    d3dappi.TPageStatus[FX] = 0;
    D3D_DrawFootprints();
    EXPECT_EQ(VerticeCount[FX], 0);
    std::swap(FootprintCorners[17][0], FootprintCorners[17][1]);
    std::swap(FootprintCorners[17][2], FootprintCorners[17][3]);
    S3D_DrawFootprints();
    EXPECT_TRUE(Linked().empty());
}

TEST_F(RacerShadow, TheRibbonTapersFromTheNewestPoint) {
    Player& r = Players[2];
    const auto Trail = [&](int n) {
        r.trailCount = int16_t(n);
        for (int i = 0; i < TRAILPOINTS; ++i) TrailPoints[2][i] = {0, 0, 256 + 4 * i};
        Restart();
        r.trailCount = int16_t(n);
        S3D_DrawSpeedTrail(2);
    };
    // One quad from 101 down to 1 at depths 256 and 260.
    Trail(1);
    ASSERT_EQ(Linked().size(), 1u);
    const DrawListPrim* p = Linked()[0];
    EXPECT_EQ(p->v[1].y, 120 - 101 * 256 / 256);
    EXPECT_EQ(p->v[2].y, 120 - 1 * 256 / 260);
    EXPECT_EQ(p->v[1].V, 240 * 65536);
    EXPECT_EQ(p->v[0].V, 256 * 65536 - 1);
    EXPECT_EQ(BucketOf(p), 0) << "((256 + 260) >> 4) - 32 is below 0";
    EXPECT_EQ(p->flags, DistanceFadeSteps[6] > 0 ? 0x0401 : 0x0201);
    // Fifteen quads: the upper edge falls by 6.
    Trail(15);
    std::vector<int32_t> tops;
    for (const DrawListPrim* q : Linked()) tops.push_back(q->v[1].y);
    ASSERT_EQ(tops.size(), 15u);
    // Linked far to near: segment 14 first; its upper corners stand 17 and 11 high.
    EXPECT_EQ(Linked()[0]->v[1].y, 120 - 17 * 256 / (256 + 56));
    EXPECT_EQ(Linked()[0]->v[2].y, 120 - 11 * 256 / (256 + 60));
    // One corner behind the camera drops the two segments that use it.
    Restart();
    r.trailCount = 15;
    TrailPoints[2][5].z = -10;
    S3D_DrawSpeedTrail(2);
    EXPECT_EQ(Linked().size(), 13u);
    D3D_DrawSpeedTrail(2);
    EXPECT_EQ(VerticeCount[FX], 4 * 13);
    // The device's ribbon shows the cell the other way up.
    EXPECT_FLOAT_EQ(Vertice[FX][0].tv, 240.0f / 255.0f);
    EXPECT_FLOAT_EQ(Vertice[FX][1].tv, 1.0f);
    EXPECT_EQ(Vertice[FX][0].color >> 24, 128u);
    r.trailCount = 0;
}

} // namespace
