// Course and character tints and the per-racer shade level.
#include <gtest/gtest.h>

#include <vector>

#include "core/screen_state.h"
#include "data/data_state.h"
#include "data/shading.h"
#include "race/racer_shading.h"
#include "race/racer_state.h"
#include "scene/scene_state.h"
#include "shell/shell_state.h"

namespace {

class ModelShading : public ::testing::Test {
  protected:
    void SetUp() override {
        savedBpp_ = SBPP, savedMode_ = RenderMode, savedVertices_ = TrackVertices, savedCourse_ = Course;
        TrackVertices = vertices_.data();
        SBPP = 16, RenderMode = RENDER_SOFT, Course = COURSE_ISLAND;
        FlashFrames = 0, SunAngle = 0;
    }
    void TearDown() override {
        SBPP = savedBpp_, RenderMode = savedMode_, TrackVertices = savedVertices_, Course = savedCourse_;
        TRACKVERTEXCOUNT = 0, MODELVERTEXCOUNT = 0, FlashFrames = 0;
        CharacterModels[0] = {};
    }
    // One course vertex and one shade entry with every channel at value.
    void SetChannels(int32_t value) {
        TRACKVERTEXCOUNT = 1;
        vertices_[0].r = vertices_[0].g = vertices_[0].b = value;
        MODELVERTEXCOUNT = 1;
        for (int i = 0; i < 32; ++i) GouraudTables[i] = {value, value, value};
    }
    // A model of four vertices whose shade entry (L, v) holds red L x 1000 + v.
    void SetLevelledModel() {
        CharacterModels[0] = {};
        CharacterModels[0].vertexCount = 4;
        for (int level = 0; level < 32; ++level)
            for (int v = 0; v < 4; ++v) GouraudTables[level * 4 + v] = {level * 1000 + v, 7, 0x1FF000};
    }
    int ShadedLevel(int heading) {
        Player racer{};
        racer.type = 0;
        racer.heading = heading;
        ShadeModelByHeading(&racer);
        return ModelVertices[0].r / 1000;
    }
    std::vector<SceneVertex> vertices_ = std::vector<SceneVertex>(4);
    int savedBpp_ = 16, savedMode_ = RENDER_SOFT;
    SceneVertex* savedVertices_ = nullptr;
    int32_t savedCourse_ = 0;
};

TEST_F(ModelShading, TintsAddTheSkyColourAsLevelsPerBackEnd) {
    const struct {
        int mode;
        int r, g, b;
        int32_t course[3], characters[3]; // added to a channel of 0x100000
    } cases[] = {
        // Software: 128 is neutral for the course (one half level up), 255 adds 15 levels.
        {RENDER_SOFT,
         128,
         255,
         100,
         {0x1000, 15 * 8192 + 4096, -3 * 8192 + 4096},
         {0x1000, 15 * 8192 + 4096, -4 * 8192 + 4096}},
        // No tint at all still adds half a level, and 96 levels on the 3D device.
        {RENDER_SOFT, 0, 0, 0, {4096, 4096, 4096}, {4096, 4096, 4096}},
        {RENDER_D3D, 0, 0, 0, {0xC1000, 0xC1000, 0xC1000}, {0xC1000, 0xC1000, 0xC1000}},
        // A zero channel beside a lit one is 128 below neutral.
        {RENDER_D3D,
         0,
         200,
         0,
         {0xA1000, (9 + 96) * 8192 + 4096, 0xA1000},
         {0xA1000, (9 + 96) * 8192 + 4096, 0xA1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.r << " " << c.g << " " << c.b);
        RenderMode = c.mode;
        SetChannels(0x100000);
        TintTrackGourauds(c.r, c.g, c.b);
        TintCharacterGouraudTables(c.r, c.g, c.b);
        EXPECT_EQ(vertices_[0].r - 0x100000, c.course[0]);
        EXPECT_EQ(vertices_[0].g - 0x100000, c.course[1]);
        EXPECT_EQ(vertices_[0].b - 0x100000, c.course[2]);
        for (int level : {0, 31}) {
            EXPECT_EQ(GouraudTables[level].r - 0x100000, c.characters[0]);
            EXPECT_EQ(GouraudTables[level].g - 0x100000, c.characters[1]);
            EXPECT_EQ(GouraudTables[level].b - 0x100000, c.characters[2]);
        }
    }
}

TEST_F(ModelShading, TintsClampAndSkipEightBitScreens) {
    const struct {
        int mode, bpp;
        int32_t start;
        int r, g, b;
        int32_t after; // every channel of the course vertex and the shade entries
    } cases[] = {
        {RENDER_D3D, 16, 0x1F0000, 255, 255, 255, 0x1FFFFF}, // clamped at the top
        {RENDER_SOFT, 16, 0x1000, 1, 0, 1, 0},               // and at 0
        {RENDER_SOFT, 8, 0x100000, 255, 0, 255, 0x100000},   // an 8-bit screen keeps its colours
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        RenderMode = c.mode, SBPP = c.bpp;
        SetChannels(c.start);
        TintTrackGourauds(c.r, c.g, c.b);
        TintCharacterGouraudTables(c.r, c.g, c.b);
        for (int32_t v :
             {vertices_[0].r, vertices_[0].g, vertices_[0].b, GouraudTables[0].r, GouraudTables[31].b})
            EXPECT_EQ(v, c.after);
    }
}

TEST_F(ModelShading, LevelFollowsTheHeadingAgainstTheSun) {
    SetLevelledModel();
    SunAngle = 1664; // half a turn of the panorama: sun heading 2047
    const int s = 1664 * 4095 / 3328;
    const struct {
        int heading, level;
    } cases[] = {{s, 15},       {s + 127, 15},  {s + 128, 14}, {s - 1, 16},
                 {s + 1920, 0}, {s + 2048, 31}, {s - 128, 16}, {s - 129, 17}};
    for (const auto& c : cases) EXPECT_EQ(ShadedLevel(c.heading), c.level) << c.heading;
    // Every vertex of the model takes its own entry of the level.
    ShadedLevel(s);
    for (int v = 0; v < 4; ++v) EXPECT_EQ(ModelVertices[v].r, 15000 + v);
}

TEST_F(ModelShading, FlashIsAddedAndClampedExceptOnTheEmeraldCourse) {
    SetLevelledModel();
    FlashFrames = 3;
    FlashRGB13[0] = 0x10000, FlashRGB13[1] = 0x1000, FlashRGB13[2] = 0x10000;
    ShadedLevel(0);
    EXPECT_EQ(ModelVertices[1].r, 15001 + 0x10000);
    EXPECT_EQ(ModelVertices[1].g, 7 + 0x1000);
    EXPECT_EQ(ModelVertices[1].b, 0x1FFFFF);
    Course = COURSE_EMERALD;
    ShadedLevel(0);
    EXPECT_EQ(ModelVertices[1].r, 15001);
    EXPECT_EQ(ModelVertices[1].b, 0x1FF000);
}

TEST_F(ModelShading, FixedLightRunsDownTheLevelsWithTheHeading) {
    SetLevelledModel();
    FlashFrames = 3;
    FlashRGB13[0] = 0x10000;
    Player racer{};
    const struct { int heading, level; } cases[] = {{0, 31}, {127, 31}, {128, 30}, {4095, 0}};
    for (const auto& c : cases) {
        racer.heading = c.heading;
        ShadeModelFixedLight(&racer);
        EXPECT_EQ(ModelVertices[2].r, c.level * 1000 + 2) << c.heading;
    }
    // A character number outside the ten leaves the vertices alone.
    racer.type = 12;
    racer.heading = 0;
    ShadeModelFixedLight(&racer);
    EXPECT_EQ(ModelVertices[2].r, 2);
}

} // namespace
