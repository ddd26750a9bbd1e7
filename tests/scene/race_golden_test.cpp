// Reviewed frames of a race: the generated island with five racers on its start grid, seen from a
// fixed camera ahead of the grid looking back at them, drawn by the software back end at 16 and 8
// bits and by the 3D device, each compared with its reference image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/d3dapp.h"
#include "core/frontend_words.h"
#include "core/pause_state.h"
#include "core/random.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "frontend/frontend_state.h"
#include "platform/os/display_host.h"
#include "platform/os/png_writer.h"
#include "race/cameras.h"
#include "race/object_state.h"
#include "race/particles.h"
#include "race/race_state.h"
#include "raster/ground.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "raster/screen_passes.h"
#include "raster/texture_pages.h"
#include "scene/scene.h"
#include "shell/gameflow.h"
#include "shell/shell_state.h"
#include "shell/winmain.h"
#include "tests/support/device_fixture.h"
#include "tests/support/game_state.h"
#include "tests/support/golden.h"
#include "tests/support/harness.h"
#include "tests/support/view_camera.h"

namespace {

class RaceGolden : public device_testing::DeviceTest {
  protected:
    // The software pages go back to their 16-bit form for the tests that follow.
    void TearDown() override {
        FreeSoftTPages();
        DeviceTest::TearDown();
    }
    // Creates the display in the given mode, sets up a grand-prix race on the island with
    // characters 0..4 and draws one frame from the fixed camera; returns the frame shown. With a
    // weather setting (2 rain, 3 snow) the weather and the water decals run a few frames first.
    const std::vector<uint32_t>& DrawGrid(bool with3D, int bpp, int weatherMode = 1) {
        return DrawRace(with3D, bpp, nullptr, nullptr, weatherMode);
    }

    // The same race start seen from a camera placed by place (null: ahead of the grid), with the
    // settings the race starts with changed by adjust.
    // A race hook changes the race's set-up (views, mode) before it is set up.
    const std::vector<uint32_t>& DrawRace(bool with3D, int bpp, void (*place)(), void (*adjust)() = nullptr,
                                          int weatherMode = 1, void (*race)() = nullptr) {
        if (!linked_) testing_support::LinkProgramInto(folder_.Path());
        linked_ = true;
        DefaultGameSettings();
        if (adjust) adjust();
        OpenDisplay(with3D, bpp);
        EXPECT_EQ(RenderMode, with3D ? RENDER_D3D : RENDER_SOFT);

        Course = COURSE_ISLAND, GameMode = MODE_GRANDPRIX, SubMode = SUB_RACE, PlaybackKind = PLAYBACK_LIVE;
        PLAYERCOUNT = 1, RACERCOUNT = 5, VIEWCOUNT = 1;
        for (int i = 0; i < PLAYERS; ++i) Players[i].type = int16_t(i); // as character select leaves them
        GameSettings.WeatherMode = weatherMode;
        if (race) race();
        RunFlowStage(STAGE_RACE_SETUP);
        RaceStart();
        while (FadeState != 0) StepFade(); // the fade-in, which also shows the palette at 8 bits
        GameSettings.Interlace = 0;
        FrontEndState[FE_INTERLACEFILL] = 0; // the race start blacks alternate rows of its first two frames
        // Each racer in a different frame of its running cycle.
        for (int i = 0; i < PLAYERS; ++i) Players[i].animRecordFrame = 2 * i;
        (place ? place : PlaceCameraAheadOfTheGrid)();
        if (weatherMode != 1) RunWeather();
        return ShowSceneFrame();
    }

    bool linked_ = false;

    // Every particle respawns around the camera, then falls for a few frames while decals are
    // offered on the water.
    static void RunWeather() {
        SRand(4321);
        for (WeatherParticle& p : WeatherParticles) p.visible = 0;
        for (int f = 0; f < 12; ++f) {
            UpdateWeather();
            AgeWeatherDecals();
            SpawnWeatherDecal(0);
        }
    }

    // Low over the road behind the last racer of the grid, looking down the road past the grid.
    static void PlaceCameraLowBehindTheGrid() {
        const Player& back = Players[4];
        const double h = back.heading * 2 * M_PI / 4096;
        const double fx = std::sin(h), fz = std::cos(h);
        const double x = back.x / 4096.0, z = back.z / 4096.0, ground = -back.y / 4096.0;
        testing_support::AimViewCamera(ViewCamera[0], x - 160 * fx + 25 * fz, ground + 10,
                                       z - 160 * fz - 25 * fx, x + 300 * fx, ground, z + 300 * fz);
    }

    // 380 units ahead of the grid's middle along racer 0's heading, 20 to its side and 45 up,
    // looking back at the middle of the grid.
    static void PlaceCameraAheadOfTheGrid() {
        double mx = 0, mz = 0;
        for (int i = 0; i < PLAYERS; ++i)
            mx += Players[i].x / 4096.0 / PLAYERS, mz += Players[i].z / 4096.0 / PLAYERS;
        const double h = Players[0].heading * 2 * M_PI / 4096;
        const double fx = std::sin(h), fz = std::cos(h);
        const double cx = mx + 380 * fx + 20 * fz, cz = mz + 380 * fz - 20 * fx,
                     cy = 45 - Players[0].y / 4096.0;
        testing_support::AimViewCamera(ViewCamera[0], cx, cy, cz, mx, cy - 30, mz);
    }
};

TEST_F(RaceGolden, SoftwareSixteenBits) {
    const auto& frame = DrawGrid(false, 16);
    testing_support::ExpectGolden("race/grid_soft16", frame, Backend().LastFrameWidth(),
                                  Backend().LastFrameHeight());
}

TEST_F(RaceGolden, SoftwareEightBits) {
    const auto& frame = DrawGrid(false, 8);
    testing_support::ExpectGolden("race/grid_soft8", frame, Backend().LastFrameWidth(),
                                  Backend().LastFrameHeight());
}

TEST_F(RaceGolden, NearRoadAtTheShortestDrawDistance) {
    // With near-quad subdivision on, a road quad beside the camera keeps every quarter however far
    // its far corners reach: at the shortest draw distance the near road is drawn as at the
    // longest, only the far course differs.
    auto shortest = [] { GameSettings.Subdivide = 1, GameSettings.DrawDistance = 0; };
    auto longest = [] { GameSettings.Subdivide = 1, GameSettings.DrawDistance = 4; };
    const std::vector<uint32_t> near = DrawRace(false, 16, PlaceCameraLowBehindTheGrid, shortest);
    EXPECT_EQ(FarBucket, 255);
    const int w = Backend().LastFrameWidth(), h = Backend().LastFrameHeight();
    testing_support::ExpectGolden("race/road_near_distance0", near, w, h);
    TearDown(), SetUp(); // a new display for the second frame
    const std::vector<uint32_t> far = DrawRace(false, 16, PlaceCameraLowBehindTheGrid, longest);
    EXPECT_EQ(FarBucket, 1023);
    size_t differ = 0;
    for (size_t i = size_t(h) * 3 / 5 * w; i < near.size(); ++i) differ += near[i] != far[i];
    EXPECT_EQ(differ, 0u) << "the lower two fifths of the frame show only near road";
}

TEST_F(RaceGolden, Direct3D) {
    const auto& frame = DrawGrid(true, 16);
    testing_support::ExpectGolden("race/grid_d3d", frame, Backend().LastFrameWidth(),
                                  Backend().LastFrameHeight());
}

TEST_F(RaceGolden, RainSoftwareSixteenBits) {
    const auto& frame = DrawGrid(false, 16, 2);
    testing_support::ExpectGolden("race/rain_soft16", frame, Backend().LastFrameWidth(),
                                  Backend().LastFrameHeight());
}

TEST_F(RaceGolden, SnowSoftwareSixteenBits) {
    const auto& frame = DrawGrid(false, 16, 3);
    testing_support::ExpectGolden("race/snow_soft16", frame, Backend().LastFrameWidth(),
                                  Backend().LastFrameHeight());
}

TEST_F(RaceGolden, RainDirect3D) {
    const auto& frame = DrawGrid(true, 16, 2);
    testing_support::ExpectGolden("race/rain_d3d", frame, Backend().LastFrameWidth(),
                                  Backend().LastFrameHeight());
}

TEST_F(RaceGolden, SnowDirect3D) {
    const auto& frame = DrawGrid(true, 16, 3);
    testing_support::ExpectGolden("race/snow_d3d", frame, Backend().LastFrameWidth(),
                                  Backend().LastFrameHeight());
}

// The race display over the same grid: the countdown, a frame in the middle of the race in one,
// two and four views, and the pause panel.
class RaceDisplayGolden : public RaceGolden {
  protected:
    // Every view looks from the camera ahead of the grid; the race has run a while.
    static void MidRace() {
        PlaceCameraAheadOfTheGrid();
        for (int v = 1; v < CAMERAVIEWS; ++v) ViewCamera[v] = ViewCamera[0];
        Countdown = 0, StartTimer = 0, TokenCount = 3, RingFrame = 5;
        const int16_t places[PLAYERS] = {2, 1, 4, 3, 5};
        for (int i = 0; i < PLAYERS; ++i) {
            Player& p = Players[i];
            p.position = places[i];
            p.rings = int16_t(7 + 31 * i);
            p.lapTimes[0] = (2000 + 97 * i) | (i == 1 ? LAPRECORD_MARK : 0);
            p.lapTimes[1] = 1100 + 13 * i;
        }
    }
    static void Countdown40() {
        PlaceCameraAheadOfTheGrid();
        Countdown = 40;
    }
    static void PausedMidRace() {
        MidRace();
        Paused = 1, PauseSelection = 1;
    }
    static void TwoPlayers() { GameMode = MODE_MULTIPLAYER, PLAYERCOUNT = VIEWCOUNT = 2; }
    static void FourPlayers() { GameMode = MODE_MULTIPLAYER, PLAYERCOUNT = VIEWCOUNT = 4; }
    void Expect(const char* name, bool with3D, int bpp, void (*place)(), void (*race)() = nullptr) {
        const auto& frame = DrawRace(with3D, bpp, place, nullptr, 1, race);
        testing_support::ExpectGolden(std::string("race/") + name, frame, Backend().LastFrameWidth(),
                                      Backend().LastFrameHeight());
    }
};

TEST_F(RaceDisplayGolden, CountdownSoftware) {
    Expect("hud_countdown_soft16", false, 16, Countdown40);
}
TEST_F(RaceDisplayGolden, CountdownDirect3D) {
    Expect("hud_countdown_d3d", true, 16, Countdown40);
}
TEST_F(RaceDisplayGolden, MidRaceSoftware) {
    Expect("hud_race_soft16", false, 16, MidRace);
}
TEST_F(RaceDisplayGolden, MidRaceDirect3D) {
    Expect("hud_race_d3d", true, 16, MidRace);
}
TEST_F(RaceDisplayGolden, TwoViewsSoftware) {
    Expect("hud_two_views_soft16", false, 16, MidRace, TwoPlayers);
}
TEST_F(RaceDisplayGolden, TwoViewsDirect3D) {
    Expect("hud_two_views_d3d", true, 16, MidRace, TwoPlayers);
}
TEST_F(RaceDisplayGolden, FourViewsSoftware) {
    Expect("hud_four_views_soft16", false, 16, MidRace, FourPlayers);
}
TEST_F(RaceDisplayGolden, FourViewsEightBits) {
    Expect("hud_four_views_soft8", false, 8, MidRace, FourPlayers);
}
TEST_F(RaceDisplayGolden, FourViewsDirect3D) {
    Expect("hud_four_views_d3d", true, 16, MidRace, FourPlayers);
}
TEST_F(RaceDisplayGolden, PausePanelSoftware) {
    Expect("hud_paused_soft16", false, 16, PausedMidRace);
}
TEST_F(RaceDisplayGolden, PausePanelDirect3D) {
    Expect("hud_paused_d3d", true, 16, PausedMidRace);
}

// What the racer pass and the scene build draw around the racers: a prize tag, the shield and the
// invincibility bubble, footprints, dust and glitter, a flying ring and a warp ribbon.
class RacerEffectsGolden : public RaceGolden {
  protected:
    static void WithEffects() {
        PlaceCameraAheadOfTheGrid();
        Players[0].capsulePrize = 5, Players[0].tagHeight = -(70 << 12);
        Players[1].shield = -1, Players[1].shieldPhase = 6;
        // The race frame sets the bubble's squash; none runs here.
        Players[2].shield = 100, Players[2].shieldPhase = 0, EffectFrame = 3;
        PlaceFootprint(3, 1);
        PlaceFootprint(3, 2);
        const Player& dusty = Players[3];
        for (int k = 0; k < 6; ++k) {
            RacerParticle& p = RacerParticles[k];
            p = RacerParticle{};
            p.x = (dusty.x >> 4) + (k - 3) * (9 << 8), p.y = (dusty.y >> 4) - (k * 7 << 8),
            p.z = dusty.z >> 4;
            p.life = 5, p.size = int16_t(8 + k), p.cellSize = 16, p.frameStep = 16, p.frame = 16 * (k % 4);
            const bool glitter = k % 2 != 0;
            p.u = glitter ? 0 : 192, p.v = glitter ? 96 : 128;
            p.drawFlags = glitter ? PRIM_ADD : PRIM_HALF;
            p.page = uint8_t(TPageRoles[glitter ? TPAGEROLE_EFFECTS : TPAGEROLE_EFFECTS2]);
        }
        const Player& ringed = Players[2];
        PickupEffects[0] = {ringed.x >> 4, (ringed.y - (75 << 12)) >> 4, ringed.z >> 4, 0, 0, 0, 10, 2, 0};
        Player& warp = Players[4];
        warp.warping = 1, warp.trailCount = 10;
        const double h = warp.heading * 2 * M_PI / 4096;
        for (int i = 0; i < TRAILPOINTS; ++i)
            TrailPoints[4][i] = {(warp.x >> 12) - int32_t(std::lround(i * 14 * std::sin(h))),
                                 (-warp.y >> 12) + 4,
                                 (warp.z >> 12) - int32_t(std::lround(i * 14 * std::cos(h)))};
    }
    void Expect(const char* name, bool with3D, int bpp) {
        const auto& frame = DrawRace(with3D, bpp, WithEffects);
        testing_support::ExpectGolden(std::string("race/") + name, frame, Backend().LastFrameWidth(),
                                      Backend().LastFrameHeight());
    }
};

TEST_F(RacerEffectsGolden, SoftwareSixteenBits) {
    Expect("effects_soft16", false, 16);
}
TEST_F(RacerEffectsGolden, SoftwareEightBits) {
    Expect("effects_soft8", false, 8);
}
TEST_F(RacerEffectsGolden, Direct3D) {
    Expect("effects_d3d", true, 16);
}

// Where each back end frames the race. The two back ends place the chase camera differently (the
// 3D device's sits farther back and higher, and higher again while the racer is near the ground)
// and project through one projection. Each back end's frame shows racer 0 and the horizon where
// that projection puts them from the back end's own camera, and from one camera both back ends
// frame the racer and the horizon alike.
class RaceFraming : public RaceGolden {
  protected:
    // The chase camera of one back end after it has settled behind racer 0 standing on the grid.
    static void SettleChaseCamera(int32_t cameraMode) {
        const int32_t mode = RenderMode;
        RenderMode = cameraMode;
        Countdown = 0;
        ResetChaseCamera(&Players[0], &ChaseCamera[0]);
        for (int frame = 0; frame < SETTLE_FRAMES; ++frame)
            UpdateChaseCamera(&Players[0], &ChaseCamera[0], &ViewCamera[0]);
        RenderMode = mode;
    }
    // Enough frames for the camera to close on its target to within a unit.
    static constexpr int SETTLE_FRAMES = 80;
    static void SettleSoftwareCamera() { SettleChaseCamera(RENDER_SOFT); }
    static void SettleDeviceCamera() { SettleChaseCamera(RENDER_D3D); }
    static void SettleOwnCamera() { SettleChaseCamera(RenderMode); }

    struct Box {
        int left = 0, top = 0, right = -1, bottom = -1; // inclusive
        int Height() const { return bottom - top + 1; }
    };
    struct Framing {
        std::vector<uint32_t> frame;
        ViewCameraRecord camera;
        ViewportRecord view;
        double racerX = 0, racerGround = 0, racerZ = 0; // racer 0's position, world units, y up
        int horizonRow = 0;
        Box racer;     // the pixels that change when racer 0's model is not drawn
        Box projected; // racer 0's model vertices as the scene build projected them
    };

    // Draws the race from the camera that place sets, once as it is and once without racer 0's
    // model (its shadow stays), each in a new display and a game just started, so that both frames
    // show one moment (the 3D device's sea moves every time it is drawn).
    Framing Frame(bool with3D, void (*place)()) {
        Framing f;
        f.frame = DrawRace(with3D, 16, place);
        width_ = Backend().LastFrameWidth(), height_ = Backend().LastFrameHeight();
        f.camera = ViewCamera[0];
        f.view = Viewport[0];
        f.racerX = Players[0].x / 4096.0, f.racerGround = -Players[0].y / 4096.0,
        f.racerZ = Players[0].z / 4096.0;
        f.horizonRow = SkyViews[0].horizonRow;
        const CharacterModel& model = CharacterModels[Players[0].model];
        f.projected = {width_, height_, -1, -1};
        for (int n = model.firstVertex; n < model.firstVertex + model.vertexCount; ++n)
            Widen(f.projected, ModelVertices[n].sx, ModelVertices[n].sy);
        placeBeforeHiding_ = place;
        NewGame();
        const std::vector<uint32_t> without = DrawRace(with3D, 16, [] {
            placeBeforeHiding_();
            Players[0].model = -1;
        });
        placeBeforeHiding_ = nullptr;
        NewGame();
        f.racer = {width_, height_, -1, -1};
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (f.frame[size_t(y) * width_ + x] != without[size_t(y) * width_ + x]) Widen(f.racer, x, y);
        return f;
    }
    void NewGame() {
        TearDown();
        testing_support::ResetGameStateForTest();
        SetUp();
    }
    static void Widen(Box& b, int x, int y) {
        b.left = std::min(b.left, x), b.right = std::max(b.right, x);
        b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
    }
    static inline void (*placeBeforeHiding_)() = nullptr;
    int width_ = 0, height_ = 0;
};

// A world point (x, z and the height, y up, in world units) in screen pixels of view 0, projected
// from the camera's position and angles: the camera turns by yaw about the vertical and by pitch
// about its sideways axis, and a point at view depth Z lands at centre + scale × (X, -Y) / Z.
struct ScreenPoint {
    double column, row;
};
ScreenPoint Project(const ViewCameraRecord& c, const ViewportRecord& v, double x, double height, double z) {
    const double p = c.pitch * 2 * M_PI / 4096, y = c.yaw * 2 * M_PI / 4096;
    const double dx = x - c.x / 4096.0, dy = height - c.y / 4096.0, dz = z - c.z / 4096.0;
    const double X = dx * std::cos(y) + dz * std::sin(y);
    const double Y = dx * std::sin(p) * std::sin(y) + dy * std::cos(p) - dz * std::sin(p) * std::cos(y);
    const double Z = -dx * std::cos(p) * std::sin(y) + dy * std::sin(p) + dz * std::cos(p) * std::cos(y);
    return {v.centreX + v.scaleX * X / Z, v.centreY - v.scaleY * Y / Z};
}

// The row where the ground plane meets the sky far away: centre + scale × tan(pitch).
double HorizonRow(const ViewCameraRecord& c, const ViewportRecord& v) {
    return v.centreY + v.scaleY * std::tan(c.pitch * 2 * M_PI / 4096);
}

// The rows the sky of one frame best lines up with in another: the vertical shift (-20..20) with the
// smallest sum of channel differences over a band of sky above the course.
int SkyShift(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width, int skyBottom) {
    int best = 0;
    uint64_t bestSum = UINT64_MAX;
    for (int dy = -20; dy <= 20; ++dy) {
        uint64_t sum = 0;
        for (int y = std::max(0, -dy); y < skyBottom - 20; ++y)
            for (int x = 120; x < width - 120; ++x) {
                const uint32_t p = a[size_t(y) * width + x], q = b[size_t(y + dy) * width + x];
                for (int shift : {0, 8, 16})
                    sum += std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
            }
        if (sum < bestSum) bestSum = sum, best = dy;
    }
    return best;
}

TEST_F(RaceFraming, EachBackEndFramesTheRacerFromItsOwnChaseCamera) {
    // Behind racer 0 on the grid, near the ground: the software camera 768 / 4 units back and 112
    // up; the 3D device's 256 more quarter units back and 64 + 64 higher.
    struct Case {
        bool with3D;
        double back, up;
    };
    const Case cases[] = {{false, 192, 112}, {true, 256, 240}};
    int heights[2] = {}, horizons[2] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.with3D ? "3D device" : "software");
        const Framing f = Frame(c.with3D, SettleOwnCamera);
        const double x = f.racerX, ground = f.racerGround, z = f.racerZ;
        EXPECT_NEAR(std::hypot(f.camera.x / 4096.0 - x, f.camera.z / 4096.0 - z), c.back, 2);
        EXPECT_NEAR(f.camera.y / 4096.0 - ground, c.up, 2);

        // The horizon row both back ends draw the sky and sea down to is the projection's, within
        // a row for the float rounding of the angle.
        EXPECT_NEAR(f.horizonRow, HorizonRow(f.camera, f.view), 1);

        // The racer is drawn where its vertices were projected (the 3D device places an edge up to
        // a pixel differently from the software fillers), centred on the column where the racer's
        // position projects, its feet reaching a little below that point's row (the model's legs
        // end a few units under its position).
        ASSERT_LT(f.racer.left, f.racer.right) << "racer 0 is not in the frame";
        const int edge = c.with3D ? 1 : 0;
        EXPECT_NEAR(f.racer.left, f.projected.left, edge);
        EXPECT_NEAR(f.racer.right, f.projected.right, edge);
        EXPECT_NEAR(f.racer.top, f.projected.top, edge);
        EXPECT_NEAR(f.racer.bottom, f.projected.bottom, edge);
        const ScreenPoint feet = Project(f.camera, f.view, x, ground, z);
        EXPECT_NEAR((f.racer.left + f.racer.right) / 2.0, feet.column, 3);
        EXPECT_GT(f.racer.bottom, feet.row);
        EXPECT_LT(f.racer.bottom, feet.row + 0.1 * f.racer.Height());
        heights[c.with3D] = f.racer.Height(), horizons[c.with3D] = f.horizonRow;
    }
    // What a player sees: with the 3D device the racer stands smaller and the horizon lies above the
    // view. The racer's height shrinks with the camera's distance and its steeper look down.
    EXPECT_LT(heights[1], 0.65 * heights[0]);
    EXPECT_GT(heights[1], 0.45 * heights[0]);
    EXPECT_GT(horizons[0], 0);
    EXPECT_LT(horizons[1], 0);
}

TEST_F(RaceFraming, BothBackEndsProjectOneCameraAlike) {
    // From either back end's chase camera, the 3D device draws the racer over the same pixels as the
    // software back end, to within a pixel at each edge, and its sky at the same rows: the horizon
    // row is the same, and where the sky is in view (the software camera's) the skies line up to
    // within two rows (the 3D device's sky strips are inset by a texel of the 128-texel band at
    // top and bottom and filtered, which moves their rows by up to two pixels against the software
    // sky's).
    for (void (*place)() : {SettleSoftwareCamera, SettleDeviceCamera}) {
        SCOPED_TRACE(place == SettleSoftwareCamera ? "software camera" : "3D device's camera");
        const Framing software = Frame(false, place);
        const Framing device = Frame(true, place);
        ASSERT_LT(software.racer.left, software.racer.right) << "racer 0 is not in the software frame";
        EXPECT_EQ(device.horizonRow, software.horizonRow);
        EXPECT_NEAR(device.racer.left, software.racer.left, 1);
        EXPECT_NEAR(device.racer.right, software.racer.right, 1);
        EXPECT_NEAR(device.racer.top, software.racer.top, 1);
        EXPECT_NEAR(device.racer.bottom, software.racer.bottom, 1);
        if (software.horizonRow > 60) {
            EXPECT_LE(std::abs(SkyShift(software.frame, device.frame, width_, software.horizonRow)), 2);
        }
    }
}

} // namespace
