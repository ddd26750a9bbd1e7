// Rain, snow and thunder: the particle slices of the views, the weather gate, the life of a drop,
// a splash and a flake, the thunder flash, and both drawers with the visible flag that the update
// reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/batch_state.h"
#include "core/core_state.h"
#include "core/d3dapp.h"
#include "core/random.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/sound_state.h"
#include "net/net_state.h"
#include "platform/os/window.h"
#include "race/camera_state.h"
#include "race/race_state.h"
#include "race/sound.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "scene/weather.h"
#include "shell/shell_state.h"
#include "tests/scene/course_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/sound_fixture.h"

namespace {

constexpr int EFFECTS_PAGE = 7;
constexpr int32_t UNIT = 256; // a particle position unit per world unit

class WeatherTest : public course_testing::CourseTest {
  protected:
    void SetUp() override {
        CourseTest::SetUp();
        savedRoles_ = TPageRoles[TPAGEROLE_EFFECTS];
        savedRacers_ = RACERCOUNT;
        TPageRoles[TPAGEROLE_EFFECTS] = EFFECTS_PAGE;
        RenderMode = RENDER_SOFT;
        Weather = 1;
        VIEWCOUNT = 1;
        RACERCOUNT = 5;
        NetworkGame = 0;
        NetPlayerSlot = 0;
        for (ViewCameraRecord& c : ViewCamera) c = ViewCameraRecord{};
        for (Player& p : Players) p.flash = 0;
        InitWeatherBudgets();
        SRand(1);
    }
    void TearDown() override {
        TPageRoles[TPAGEROLE_EFFECTS] = savedRoles_;
        RACERCOUNT = savedRacers_;
        for (Player& p : Players) p.flash = 0;
        Weather = 0;
        VIEWCOUNT = 1;
        NetworkGame = 0;
        FlashFrames = 0;
        for (ViewCameraRecord& c : ViewCamera) c = ViewCameraRecord{};
        for (WeatherParticle& p : WeatherParticles) p = WeatherParticle{};
        CourseTest::TearDown();
    }
    // Every particle a raindrop high in the air, falling slowly and seen: an update moves it
    // without drawing a random number.
    static void Settle() {
        for (WeatherParticle& p : WeatherParticles) {
            p = WeatherParticle{};
            p.y = 100000 * UNIT;
            p.vy = -1;
            p.age = 5;
            p.halfWidth = p.halfHeight = 6;
            p.flags = PRIM_SPRITE | PRIM_ADD;
            p.page = EFFECTS_PAGE;
            p.visible = 1;
        }
    }
    // One particle at (x, y, z) world units, the size of a raindrop.
    static WeatherParticle& Place(int i, int32_t x, int32_t y, int32_t z) {
        WeatherParticle& p = WeatherParticles[i];
        p.x = x * UNIT, p.y = y * UNIT, p.z = z * UNIT;
        p.u = 192, p.v = 208, p.texWidth = p.texHeight = 32;
        return p;
    }

  private:
    int32_t savedRoles_ = 0;
    int32_t savedRacers_ = 0;
};

TEST_F(WeatherTest, BudgetsSliceThePoolByViewCountAndIdleTheFlash) {
    const struct {
        int views;
        int32_t budget[5];
    } cases[] = {
        {1, {0, 128, 128, 128, 128}},
        {2, {0, 64, 128, 128, 128}},
        {3, {0, 42, 84, 128, 128}},
        {4, {0, 32, 64, 96, 128}},
    };
    for (const auto& c : cases) {
        VIEWCOUNT = c.views;
        FlashFrames = 3;
        InitWeatherBudgets();
        EXPECT_EQ(std::vector<int32_t>(WeatherBudget, WeatherBudget + 5),
                  std::vector<int32_t>(c.budget, c.budget + 5))
            << c.views << " views";
        EXPECT_EQ(FlashFrames, 0);
    }
}

TEST_F(WeatherTest, RespawnedParticlesGatherAheadOfTheCameraOfTheirSlice) {
    // Camera v stands 20000 units along x per view number and looks along +z; a particle spawns
    // within 512 units of the point 768 units ahead.
    for (int v = 0; v < CAMERAVIEWS; ++v) {
        ViewCamera[v].x = v * 20000 << 12;
        ViewCamera[v].y = 100 << 12;
        ViewCamera[v].viewZ = 4096;
    }
    auto viewOf = [](int views, int i) {
        return views == 3 ? std::min(i / 42, 2) : i / (WEATHERPARTICLE_COUNT / views);
    };
    const struct {
        int views, network, slot;
    } cases[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {2, 1, 1}, {1, 1, 3}};
    for (const auto& c : cases) {
        VIEWCOUNT = c.views;
        NetworkGame = c.network;
        NetPlayerSlot = c.slot;
        InitWeatherBudgets();
        InitRain();
        for (WeatherParticle& p : WeatherParticles) p.visible = 0;
        UpdateRain();
        for (int i = 0; i < WEATHERPARTICLE_COUNT; ++i) {
            const WeatherParticle& p = WeatherParticles[i];
            const int view = c.network ? c.slot : viewOf(c.views, i);
            EXPECT_LE(std::abs(p.x / UNIT - view * 20000), 512) << c.views << " views, particle " << i;
            EXPECT_LE(std::abs(p.y / UNIT - 100), 512);
            EXPECT_LE(std::abs(p.z / UNIT - 768), 512);
            EXPECT_EQ(p.vy, -5120);
            EXPECT_EQ(p.age, 1);
        }
    }
}

TEST_F(WeatherTest, GateKeepsEmeraldAndTheRacingTimeAttacksDry) {
    const struct {
        int course, mode, sub, weather;
        bool open;
    } cases[] = {
        {1, 0, 0, 1, true},  {4, 1, 0, 2, true},  {5, 0, 0, 1, false},
        {5, 0, 0, 2, false}, {2, 2, 0, 1, false}, {2, 2, 1, 2, false},
        {2, 2, 2, 1, true},  {2, 2, 3, 2, true},  {3, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        Course = c.course, GameMode = c.mode, SubMode = c.sub, Weather = c.weather;
        EXPECT_EQ(WeatherGateOpen(), c.open) << c.course << " " << c.mode << " " << c.sub << " " << c.weather;
        Settle();
        for (WeatherParticle& p : WeatherParticles) p.x = 12345;
        SRand(99);
        const uint32_t seed = RandomState;
        DrawListCount = 0;
        InitWeather();
        UpdateWeather();
        S3D_DrawWeatherPass(0);
        if (c.open) {
            EXPECT_EQ(WeatherParticles[0].page, EFFECTS_PAGE);
            EXPECT_NE(WeatherParticles[0].x, 12345);
        } else {
            // Nothing set up, moved, drawn, and no draw for thunder.
            for (const WeatherParticle& p : WeatherParticles) ASSERT_EQ(p.x, 12345);
            EXPECT_EQ(WeatherParticles[0].y, 100000 * UNIT);
            EXPECT_EQ(RandomState, seed);
            EXPECT_EQ(DrawListCount, 0);
        }
    }
}

TEST_F(WeatherTest, FirstRainUpdateSplashesEveryDropAtTheOriginInTheBackEndsCells) {
    const struct {
        int mode;
        int dropU, dropV, dropSize, splashV;
    } cases[] = {{RENDER_SOFT, 192, 208, 32, 120}, {RENDER_D3D, 128, 176, 64, 96}};
    for (const auto& c : cases) {
        RenderMode = c.mode;
        InitRain();
        for (const WeatherParticle& p : WeatherParticles) {
            ASSERT_EQ(p.y, 0);
            ASSERT_EQ(p.vy, -4096);
            ASSERT_TRUE(p.age >= 0 && p.age < 128);
            ASSERT_EQ(p.u, c.dropU);
            ASSERT_EQ(p.v, c.dropV);
            ASSERT_EQ(p.texWidth, c.dropSize);
            ASSERT_EQ(p.halfWidth, 6);
        }
        UpdateRain();
        for (const WeatherParticle& p : WeatherParticles) {
            ASSERT_EQ(p.x | p.y | p.z | p.vy, 0);
            ASSERT_EQ(p.age, 129);
            ASSERT_EQ(p.u, 128);
            ASSERT_EQ(p.v, c.splashV);
            ASSERT_EQ(p.texWidth, 16);
            ASSERT_EQ(p.texHeight, 12);
            ASSERT_EQ(p.halfWidth, 10);
            ASSERT_EQ(p.halfHeight, 8);
        }
        // Splashes no view saw come back as drops around the camera.
        for (WeatherParticle& p : WeatherParticles) p.visible = 0;
        UpdateRain();
        for (const WeatherParticle& p : WeatherParticles) {
            ASSERT_EQ(p.age, 1);
            ASSERT_EQ(p.u, c.dropU);
            ASSERT_EQ(p.halfWidth, 6);
        }
    }
}

TEST_F(WeatherTest, DropSplashesOnTheGroundOrRespawnsWhenStillAirborneAtAge128) {
    Settle();
    WeatherParticle& falling = WeatherParticles[0];
    falling.y = 3000, falling.vy = -5120, falling.age = 10;
    WeatherParticle& old = WeatherParticles[1];
    old.y = 90000, old.vy = -5120, old.age = 127;
    UpdateRain();
    // The frame it crosses the ground it shows splash frame 0 at y 0.
    EXPECT_EQ(falling.y, 0);
    EXPECT_EQ(falling.age, 129);
    EXPECT_EQ(falling.u, 128);
    EXPECT_EQ(falling.v, 120);
    EXPECT_EQ(old.age, 128);
    EXPECT_EQ(old.y, 90000 - 5120);
    EXPECT_EQ(old.halfWidth, 6);

    // Frames 1..7 over the next updates, then a new drop.
    for (int f = 1; f < 8; ++f) {
        UpdateRain();
        EXPECT_EQ(falling.u, 128 + 16 * (f % 4)) << f;
        EXPECT_EQ(falling.v, 120 + 12 * (f / 4)) << f;
        EXPECT_EQ(falling.y, 0);
        if (f == 1) {
            // The drop still airborne at 128 came back as a new drop, without a splash.
            EXPECT_EQ(old.age, 1);
            EXPECT_EQ(old.halfWidth, 6);
            EXPECT_EQ(old.u, 192);
        }
    }
    EXPECT_EQ(falling.age, 136);
    UpdateRain();
    EXPECT_EQ(falling.age, 1);
    EXPECT_EQ(falling.vy, -5120);
    EXPECT_EQ(falling.halfWidth, 6);
    EXPECT_EQ(falling.u, 192);
    EXPECT_EQ(falling.v, 208);
    EXPECT_EQ(falling.texWidth, 32);
}

TEST_F(WeatherTest, SnowRespawnsNearItsCameraAndSwingsAboutItsHome) {
    Weather = 2;
    ViewCamera[0].z = 5000 << 12;
    InitSnow();
    for (const WeatherParticle& p : WeatherParticles) {
        ASSERT_EQ(p.vy, 0);
        ASSERT_EQ(p.u, 96);
        ASSERT_EQ(p.halfWidth, 8);
    }
    WeatherParticle& below = WeatherParticles[0];
    below.y = -1;
    WeatherParticle& old = WeatherParticles[1];
    old.age = 128;
    WeatherParticle& unseen = WeatherParticles[2];
    unseen.visible = 0;
    WeatherParticle& resting = WeatherParticles[3];
    UpdateSnow();
    for (const WeatherParticle* p : {&below, &old, &unseen}) {
        EXPECT_EQ(p->age, 1);
        EXPECT_LE(p->vy, -1025);
        EXPECT_GE(p->vy, -3072);
        EXPECT_LE(std::abs(p->homeZ / UNIT - 5000), 512);
        // Within 16 units of home, then one swing step.
        EXPECT_LE(std::abs(p->x - p->homeX), 4096 + 256);
        EXPECT_LE(std::abs(p->z - p->homeZ), 4096 + 256);
    }
    // A flake at its home swings to one side.
    EXPECT_EQ(resting.vx, -256);
    EXPECT_EQ(resting.x, -256);

    // Left of home it is pulled right, and the other way round.
    resting = WeatherParticle{};
    resting.y = 50000, resting.visible = 1;
    resting.homeX = 1000, resting.x = 0;
    resting.homeZ = -1000, resting.z = 0;
    UpdateSnow();
    EXPECT_EQ(resting.vx, 256);
    EXPECT_EQ(resting.x, 256);
    EXPECT_EQ(resting.vz, -256);
    EXPECT_EQ(resting.z, -256);
    EXPECT_EQ(resting.y, 50000);
}

TEST_F(WeatherTest, ThunderFlashesFiveFramesAndChangesEveryRacersFace) {
    RACERCOUNT = 3;
    Players[3].flash = 7;
    SRand(2024);
    int32_t expected[3];
    for (int32_t& c : expected) c = Rand() / 256 + 64;
    SRand(2024);
    StartThunder();
    EXPECT_EQ(FlashFrames, 5);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(FlashRGB[c], expected[c]);
        EXPECT_GE(FlashRGB[c], 64);
        EXPECT_LE(FlashRGB[c], 191);
        EXPECT_EQ(FlashFade[c], FlashRGB[c] / 5);
        EXPECT_EQ(FlashRGB13[c], FlashRGB[c] * 8192 + 4096);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Players[i].flash, 0x30005);
    EXPECT_EQ(Players[3].flash, 7);

    for (int k = 1; k <= 5; ++k) {
        FadeLightning();
        EXPECT_EQ(FlashFrames, 5 - k);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(FlashRGB[c], expected[c] - k * (expected[c] / 5));
            EXPECT_EQ(FlashRGB13[c], FlashRGB[c] * 8192 + 4096);
        }
        if (k == 2) {
            // Thunder again while fading: five frames of a new colour, and new faces.
            Players[0].flash = 0;
            StartThunder();
            EXPECT_EQ(FlashFrames, 5);
            EXPECT_EQ(Players[0].flash, 0x30005);
            break;
        }
    }
}

TEST_F(WeatherTest, RainDrawsOneInSixtyFourChanceOfThunderEachFrameAndSnowNone) {
    Settle();
    // Seeds whose first draw starts thunder, and whose first draw does not.
    uint32_t thunder = 0, calm = 0;
    for (uint32_t s = 1; !thunder || !calm; ++s) {
        SRand(s);
        (Rand() < 512 ? thunder : calm) = s;
    }
    SRand(thunder);
    UpdateWeather();
    EXPECT_EQ(FlashFrames, 5);
    SRand(calm);
    UpdateWeather();
    EXPECT_EQ(FlashFrames, 4);

    Weather = 2;
    FlashFrames = 0;
    Settle();
    SRand(thunder);
    UpdateWeather();
    EXPECT_EQ(FlashFrames, 0);
}

TEST_F(WeatherTest, SoftwareDrawerMarksWhatItSawAndTheUpdateRespawnsTheRest) {
    // 320 x 240 view, one unit a pixel at depth 256; the size limit is 4 x ScreenScaleInt (1)
    // times the half width, so a drop wider than 24 pixels is not drawn.
    Settle();
    const struct {
        int32_t x, y, z;
        bool visible, drawn;
    } cases[] = {
        {0, 0, 300, true, true},     // ahead
        {2000, 0, 300, true, false}, // ahead but off the view
        {0, 0, -100, false, false},  // behind
        {0, 0, 4000, false, false},  // under a pixel
        {0, 0, 8000, false, false},  // past the far bucket
        {0, 0, 64, true, false},     // so close it would fill the screen
        {0, -1, 300, false, false},  // under the ground
        {0, 100, 1000, true, true},  // up in the view
    };
    const int n = static_cast<int>(std::size(cases));
    for (int i = 0; i < n; ++i) Place(i, cases[i].x, cases[i].y, cases[i].z);
    for (int i = n; i < WEATHERPARTICLE_COUNT; ++i) WeatherParticles[i].y = -1;
    S3D_DrawWeather(0);
    int drawn = 0;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(WeatherParticles[i].visible, cases[i].visible ? 1 : 0) << "case " << i;
        drawn += cases[i].drawn;
    }
    const auto linked = Linked();
    ASSERT_EQ(static_cast<int>(linked.size()), drawn);
    // The drop ahead: a sprite from its cell, in the bucket of its depth.
    const DrawListPrim* ahead = linked.back();
    EXPECT_EQ(BucketOf(ahead), (300 >> 3) + 32);
    EXPECT_EQ(ahead->flags, PRIM_SPRITE | PRIM_ADD);
    EXPECT_EQ(ahead->page, EFFECTS_PAGE);
    EXPECT_EQ(ahead->v[0].x, 160 + (-6 * 256) / 300);
    EXPECT_EQ(ahead->v[0].y, 120 - (6 * 256) / 300);
    EXPECT_EQ(ahead->v[2].x, 160 + (6 * 256) / 300);
    EXPECT_EQ(ahead->v[2].y, 120 + (6 * 256) / 300);
    EXPECT_EQ(ahead->v[0].U, 192 << 16);
    EXPECT_EQ(ahead->v[0].V, 208 << 16);
    EXPECT_EQ(ahead->v[2].U, (224 << 16) - 1);
    EXPECT_EQ(ahead->v[2].V, (240 << 16) - 1);

    UpdateRain();
    for (int i = 0; i < n; ++i) {
        const bool respawned = WeatherParticles[i].age == 1;
        EXPECT_EQ(respawned, !cases[i].visible) << "case " << i;
    }
}

TEST_F(WeatherTest, SoftwareDrawerStopsAtAFullDrawList) {
    Settle();
    for (int i = 0; i < WEATHERPARTICLE_COUNT; ++i) Place(i, 0, 0, 300);
    DrawListCapacity = 10;
    S3D_DrawWeather(0);
    EXPECT_EQ(DrawListCount, 10);
    EXPECT_EQ(WeatherParticles[9].visible, 1);
    // The rest keep what their last pass found.
    WeatherParticles[10].visible = 0;
    S3D_DrawWeather(0);
    EXPECT_EQ(WeatherParticles[10].visible, 0);
}

class WeatherBatchTest : public course_testing::BatchTest {
  protected:
    void SetUp() override {
        BatchTest::SetUp();
        TPageRoles[TPAGEROLE_EFFECTS] = EFFECTS_PAGE;
        Weather = 1;
        VIEWCOUNT = 1;
        NetworkGame = 0;
        InitWeatherBudgets();
        for (WeatherParticle& p : WeatherParticles) {
            p = WeatherParticle{};
            p.y = -1; // below the ground: never drawn
        }
    }
    void TearDown() override {
        Weather = 0;
        for (WeatherParticle& p : WeatherParticles) p = WeatherParticle{};
        BatchTest::TearDown();
    }
    static WeatherParticle& Place(int i, int32_t x, int32_t y, int32_t z) {
        WeatherParticle& p = WeatherParticles[i];
        p.x = x * UNIT, p.y = y * UNIT, p.z = z * UNIT;
        p.u = 224, p.v = 224, p.texWidth = p.texHeight = 32;
        p.halfWidth = p.halfHeight = 8;
        p.page = EFFECTS_PAGE;
        p.visible = 0;
        return p;
    }
};

TEST_F(WeatherBatchTest, QuadsFadeWithDistanceAndCountAsSeenWithoutASizeTest) {
    // The far distance is 8 x 1023 = 8184.
    const struct {
        int32_t z;
        uint32_t alpha;
    } cases[] = {{4092, 192}, {6547, 127}, {7775, 0}};
    for (int i = 0; i < 3; ++i) Place(i, 0, 0, cases[i].z);
    Place(3, 0, 0, 9000);   // beyond the far distance
    Place(4, 5000, 0, 300); // off the view
    D3D_DrawWeather(0);
    const auto tris = Triangles(EFFECTS_PAGE);
    ASSERT_EQ(tris.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        const plat::TLVertex* v = tris[2 * i][0];
        EXPECT_EQ(v->color >> 24, cases[i].alpha) << cases[i].z;
        EXPECT_EQ(v->color & 0xFFFFFF, 0xE0E0E0u);
        EXPECT_FLOAT_EQ(v->sz, float(cases[i].z) / FarZFloat);
        EXPECT_FLOAT_EQ(v->rhw, 1.0f / float(cases[i].z));
        EXPECT_FLOAT_EQ(v->tu, UVTable[224]);
        EXPECT_FLOAT_EQ(tris[2 * i][1]->tu, UVTable[255]);
        EXPECT_FLOAT_EQ(tris[2 * i][2]->tv, UVTable[255]);
        EXPECT_EQ(WeatherParticles[i].visible, 1);
    }
    // The far one is a point, and still seen.
    EXPECT_EQ(tris[4][0]->sx, tris[4][1]->sx);
    EXPECT_EQ(WeatherParticles[3].visible, 0);
    EXPECT_EQ(WeatherParticles[4].visible, 1);
}

TEST_F(WeatherBatchTest, NothingChangesWhileTheEffectsPageIsNotReady) {
    Place(0, 0, 0, 300).visible = 0;
    d3dappi.TPageStatus[EFFECTS_PAGE] = 3;
    D3D_DrawWeatherPass(0);
    EXPECT_EQ(IndexCount[EFFECTS_PAGE], 0);
    EXPECT_EQ(WeatherParticles[0].visible, 0);
    d3dappi.TPageStatus[EFFECTS_PAGE] = 4;
    D3D_DrawWeatherPass(0);
    EXPECT_EQ(IndexCount[EFFECTS_PAGE], 6);
    EXPECT_EQ(WeatherParticles[0].visible, 1);
}

} // namespace

namespace {

// The thunder clap on the headless sound output with the sample data's effects.
class ThunderSound : public testing_support::SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        PlaybackKind = 0;
        Backend().CaptureAudio(true);
    }
    void TearDown() override {
        SoundTest::TearDown();
        FlashFrames = 0;
        for (Player& p : Players) p.flash = 0;
    }
};

TEST_F(ThunderSound, ThunderPlaysItsClap) {
    InitDirectSound();
    ASSERT_EQ(SfxLoaded[45], 1);
    EXPECT_EQ(IsSfxPlaying(45), 0);
    StartThunder();
    Backend().AdvanceClock(100);
    EXPECT_EQ(IsSfxPlaying(45), 1);
}

} // namespace
