// Character models in a race: the matrix cache across two views, level of detail on both back
// ends, the water plane and character 1's tubes, facing under the mirror, the draw list's end and
// damaged model data.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "core/app_state.h"
#include "core/batch_state.h"
#include "core/framework_state.h"
#include "core/screen_state.h"
#include "data/data_state.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/scene/course_fixture.h"
#include "tests/support/test_models.h"

namespace course_testing {
namespace {

using testing_support::CUBE_MODEL;
using testing_support::TUBE_MODEL;

// Model 0: a cube limb of six quads (ten units across, 1/16 units) and a limb of one quad ten
// units above the root. Model 1: one limb of 340 vertices near its root, so the tube rings exist.
class ModelDrawing : public BatchTest {
  protected:
    void SetUp() override {
        BatchTest::SetUp();
        RenderMode = RENDER_SOFT;
        int vertex = 0, polygon = 0;
        testing_support::BuildCubeAndTubeModels(vertex, polygon);
        AnimRecords[1].y = 160; // limb 1 sits ten units above the root

        racer = &Players[0];
        *racer = Player{};
        Place(300);
        RACERCOUNT = 1;
    }
    // The racer stands on the ground this many units ahead of the camera, whose eye is at the
    // height of the sphere's centre.
    void Place(int32_t ahead) {
        racer->z = ahead << 12;
        CameraY = 0x23000;
    }
    int Drawn() const { return DrawListCount; }

    Player* racer = nullptr;
};

TEST_F(ModelDrawing, TwoViewsShareTheMatricesOfTheFrame) {
    racer->heading = 300;
    S3D_DrawCharacter(racer);
    ASSERT_EQ(racer->renderCache.rootValid, 1);
    ASSERT_EQ(racer->renderCache.limbValid[0], 1);
    const RacerRenderCache first = racer->renderCache;
    const int firstView = Drawn();
    ASSERT_GT(firstView, 0);

    racer->heading = 1300; // turned between the views: the second view still uses the frame's matrices
    S3D_DrawCharacter(racer);
    EXPECT_TRUE(std::equal(std::begin(first.rootMatrix), std::end(first.rootMatrix),
                           std::begin(racer->renderCache.rootMatrix)));
    EXPECT_EQ(Drawn(), 2 * firstView);

    ResetRacerDrawState();
    S3D_DrawCharacter(racer);
    EXPECT_FALSE(std::equal(std::begin(first.rootMatrix), std::end(first.rootMatrix),
                            std::begin(racer->renderCache.rootMatrix)))
        << "the next frame computes them again";
}

TEST_F(ModelDrawing, ARacerSeenOnlyInTheSecondViewComputesItsMatricesThere) {
    Place(-300); // behind the first view's camera
    S3D_DrawCharacter(racer);
    EXPECT_EQ(racer->renderCache.rootValid, 0);
    EXPECT_EQ(Drawn(), 0);
    Place(300);
    S3D_DrawCharacter(racer);
    EXPECT_EQ(racer->renderCache.rootValid, 1);
}

TEST_F(ModelDrawing, DistantModelsLoseTheirSmallLimbsAboveTheThreshold) {
    // The detail level is the sphere depth / 8 (ScreenScaleInt 1): 128 in software, 512 on Direct3D.
    struct Case {
        bool d3d;
        int32_t depth;
        bool smallLimbDrawn;
    } cases[] = {{false, 1031, true}, {false, 1032, false}, {true, 4103, true}, {true, 4104, false}};
    for (const Case& c : cases) {
        Restart();
        Place(c.depth);
        if (c.d3d)
            D3D_DrawCharacter(racer);
        else
            S3D_DrawCharacter(racer);
        EXPECT_EQ(racer->renderCache.limbValid[0], 1) << c.depth;
        EXPECT_EQ(racer->renderCache.limbValid[1] == 1, c.smallLimbDrawn)
            << "d3d " << c.d3d << " depth " << c.depth;
    }
}

TEST_F(ModelDrawing, SinkingLimbsVanishAndCharacterOneLosesItsTubes) {
    racer->model = racer->type = TUBE_MODEL;
    S3D_DrawCharacter(racer);
    auto tubes = [&] {
        int n = 0;
        for (int i = 0; i < DrawListCount; ++i)
            n += DrawList[i].page == TPageRoles[TPAGEROLE_CHARACTERA] && DrawList[i].flags == 0x41;
        return n;
    };
    EXPECT_EQ(tubes(), 24) << "four tubes of six quads";

    Restart();
    racer->model = racer->type = TUBE_MODEL;
    racer->sinkDepth = 0x1D000; // the root, 30 units up, stays just above the water line
    S3D_DrawCharacter(racer);
    EXPECT_EQ(tubes(), 24);

    Restart();
    racer->model = racer->type = TUBE_MODEL;
    racer->sinkDepth = 0x1E000;
    S3D_DrawCharacter(racer);
    EXPECT_EQ(DrawListCount, 0) << "the limb is under water, and with it the tubes";

    Restart();
    racer->sinkDepth = 0x24000; // model 0: its root is under water, limb 1 ten units higher is not
    S3D_DrawCharacter(racer);
    EXPECT_EQ(DrawListCount, 1);
    EXPECT_EQ(racer->renderCache.limbValid[1], 1);
}

TEST_F(ModelDrawing, TheMirrorDrawsTheFacesThatTurnAwayInNormalMode) {
    std::set<std::array<int32_t, 4>> drawn[2];
    for (int mirror : {0, 1}) {
        Restart();
        racer->heading = 300;
        racer->pitch = 200;
        MirrorMode = mirror;
        S3D_DrawCharacter(racer);
        for (int i = 0; i < DrawListCount; ++i) {
            const DrawListVertex* v = DrawList[i].v;
            drawn[mirror].insert({v[0].x, v[0].y, v[1].x, v[1].y});
        }
    }
    std::set<std::array<int32_t, 4>> both;
    for (const auto& key : drawn[0])
        if (drawn[1].count(key)) both.insert(key);
    EXPECT_EQ(both.size(), 1u) << "only the double-sided quad shows in both modes";
    EXPECT_EQ(drawn[0].size() + drawn[1].size(), 6u + 2u) << "the cube's six faces split between the modes";
}

TEST_F(ModelDrawing, AFullDrawListEndsTheModelKeepingWhatWasPushed) {
    DrawListCount = DRAWLIST_SIZE - 1;
    S3D_DrawCharacter(racer);
    EXPECT_EQ(DrawListCount, DRAWLIST_SIZE);
    EXPECT_EQ(DrawList[DRAWLIST_SIZE - 1].flags & 0x2040, 0x2040);
}

TEST_F(ModelDrawing, Direct3DDepthsArePulledTowardTheEyeAndPagesMustBeReady) {
    S3D_DrawCharacter(racer);
    const int32_t softwareDepth = ModelVertices[0].vz;
    ResetRacerDrawState();
    D3D_DrawCharacter(racer);
    EXPECT_EQ(ModelVertices[0].vz, softwareDepth - 32);
    ASSERT_GT(VerticeCount[5], 0);
    const plat::TLVertex& v = Vertice[5][0];
    EXPECT_FLOAT_EQ(v.sz, (1.0f / v.rhw) / (FarZFloat - 32));
    EXPECT_EQ(v.color >> 24, 255u);

    Restart();
    d3dappi.TPageStatus[5] = 2;
    D3D_DrawCharacter(racer);
    EXPECT_EQ(VerticeCount[5], 0);
}

TEST_F(ModelDrawing, DamagedModelDataStaysInsideTheTables) {
    racer->model = 40;
    S3D_DrawCharacter(racer);
    EXPECT_EQ(DrawListCount, 0);

    racer->model = CUBE_MODEL;
    testing_support::DamageCubeModel();
    racer->animRecordFrame = 1 << 30;
    S3D_DrawCharacter(racer);
    EXPECT_EQ(DrawListCount, 0);
}

// Animation files are outside input: whatever their words, the limb offsets and angles they give
// are drawn in defined arithmetic, on both back ends, and the draw stays in its tables. (The model's
// height offset is the game's own table, not a file's.)
class ModelDrawingBadInput : public ModelDrawing {};

TEST_F(ModelDrawingBadInput, ExtremeAnimationWordsAreDrawnDefined) {
    const AnimRecord extremes[] = {
        {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN},
    };
    for (const AnimRecord& a : extremes)
        for (bool d3d : {false, true}) {
            SCOPED_TRACE(testing::Message() << a.x << (d3d ? " 3D" : " software"));
            AnimRecords[0] = AnimRecords[1] = a;
            ResetRacerDrawState();
            DrawListCount = 0;
            VerticeCount[5] = 0;
            if (d3d)
                D3D_DrawCharacter(racer);
            else
                S3D_DrawCharacter(racer);
            EXPECT_LE(DrawListCount, DRAWLIST_SIZE);
            EXPECT_LE(VerticeCount[5], BATCH_VERTICES);
        }
}

} // namespace
} // namespace course_testing
