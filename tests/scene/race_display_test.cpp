// Time readouts, the mini-map and the wrong-way warning: the glyph cells of a time in each style,
// clamped times, the map point of a racer per course, the markers' order and the ghost's blink,
// and the warning frame by frame with its sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include "core/batch_state.h"
#include "core/pause_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "core/sound_state.h"
#include "platform/os/window.h"
#include "race/race_state.h"
#include "race/sound.h"
#include "raster/polygon_tables.h"
#include "raster/raster_state.h"
#include "scene/race_display.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/scene/course_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/sound_fixture.h"

namespace {

// Sprites the software back end drew at once, as (x, y, u, v) of their first corner.
std::vector<std::array<int32_t, 4>> DrawnNow;
void RecordSprite(const DrawListPrim* prim) {
    DrawnNow.push_back({prim->v[0].x, prim->v[0].y, prim->v[0].U >> 16, prim->v[0].V >> 16});
}

constexpr int HUD = 9, HUD2 = 10; // the race display pages of the fixture

// The course view of the drawing tests (one virtual pixel is half a screen pixel) with the race
// display pages set and the immediate sprites recorded.
class RaceDisplay : public course_testing::BatchTest {
  protected:
    void SetUp() override {
        BatchTest::SetUp();
        TPageRoles[TPAGEROLE_RACEDISPLAY] = HUD;
        TPageRoles[TPAGEROLE_RACEDISPLAY2] = HUD2;
        // A repeated set-up keeps the table the test found.
        if (pRender != &recorder_) saved_ = pRender;
        recorder_ = PolygonFunctionTable{};
        recorder_.Sprite3D = RecordSprite;
        pRender = &recorder_;
        DrawnNow.clear();
        for (Player& p : Players) p = Player{};
        RACERCOUNT = 5, VIEWCOUNT = 1, SplitSideBySide = 0;
        RaceCounters[CYCLE2] = 0;
        GameSettings.GhostOn = 0;
    }
    void TearDown() override {
        pRender = saved_;
        DrawnNow.clear();
        BatchTest::TearDown();
    }
    // The cells (u, v) of the sprites linked into the order table, in drawing order.
    std::vector<std::array<int32_t, 2>> LinkedCells() const {
        std::vector<std::array<int32_t, 2>> out;
        for (const DrawListPrim* prim : Linked()) out.push_back({prim->v[0].U >> 16, prim->v[0].V >> 16});
        std::sort(out.begin(), out.end());
        return out;
    }
    PolygonFunctionTable* saved_ = nullptr;
    PolygonFunctionTable recorder_{};
};

std::vector<std::array<int32_t, 2>> Cells(std::vector<std::array<int32_t, 2>> cells) {
    std::sort(cells.begin(), cells.end());
    return cells;
}

TEST_F(RaceDisplay, LargeTimesInEachStyleAndClamped) {
    struct Case {
        int32_t t;
        int style;
        std::vector<std::array<int32_t, 2>> cells; // digits, then the two separators
    } cases[] = {
        {0,
         TIMESTYLE_NORMAL,
         {{0, 136}, {0, 136}, {0, 136}, {0, 136}, {0, 136}, {0, 136}, {80, 136}, {80, 136}}},
        {0,
         TIMESTYLE_DASHES,
         {{177, 146}, {177, 146}, {177, 146}, {177, 146}, {177, 146}, {177, 146}, {80, 136}, {80, 136}}},
        // 3600 + 754 ticks: 01:12:56 in the record colour, 86 texels on.
        {3600 + 754,
         TIMESTYLE_RECORD,
         {{86, 136}, {94, 136}, {94, 136}, {102, 136}, {126, 136}, {134, 136}, {166, 136}, {166, 136}}},
        {-1,
         TIMESTYLE_NORMAL,
         {{0, 136}, {0, 136}, {0, 136}, {0, 136}, {0, 136}, {0, 136}, {80, 136}, {80, 136}}},
        // 100 minutes and more show 99:59:98.
        {100 * 3600,
         TIMESTYLE_NORMAL,
         {{72, 136}, {72, 136}, {40, 136}, {72, 136}, {72, 136}, {64, 136}, {80, 136}, {80, 136}}},
    };
    for (const Case& c : cases) {
        Restart();
        S3D_DrawTime(100, 50, 32, c.t, c.style);
        EXPECT_EQ(LinkedCells(), Cells(c.cells)) << c.t << " style " << c.style;
        for (const DrawListPrim* prim : Linked()) {
            EXPECT_EQ(BucketOf(prim), 32);
            EXPECT_EQ(prim->page, HUD2);
        }
    }
    // Dashes sit 14 rows down, 6 high; the separators keep their place.
    Restart();
    S3D_DrawTime(100, 50, 32, 0, TIMESTYLE_DASHES);
    std::vector<std::array<int32_t, 2>> corners;
    for (const DrawListPrim* prim : Linked()) corners.push_back({prim->v[0].x, prim->v[0].y});
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, (std::vector<std::array<int32_t, 2>>{
                           {50, 32}, {58, 32}, {67, 25}, {70, 32}, {78, 32}, {87, 25}, {90, 32}, {98, 32}}));
}

TEST_F(RaceDisplay, TheDeviceAndTheImmediateReadoutsUseTheSameCells) {
    D3D_DrawTime(100, 50, 500.0f, 0, TIMESTYLE_DASHES);
    ASSERT_EQ(VerticeCount[HUD2], 32);
    int dashes = 0;
    for (int k = 0; k < 32; k += 4) {
        const float z = 1.0f / Vertice[HUD2][k].rhw;
        dashes += std::abs(z - 500.0f) < 0.01f;
        if (std::abs(z - 500.0f) > 0.01f) {
            EXPECT_NEAR(z, 10.0f, 0.001f);
        }
    }
    EXPECT_EQ(dashes, 6) << "dashes at the caller's depth, separators at 10";

    S3D_DrawTimeNow(0, 0, 3600, TIMESTYLE_NORMAL);
    ASSERT_EQ(DrawnNow.size(), 8u);
    EXPECT_EQ(DrawnNow[1][2], 8) << "minutes 01";
}

TEST_F(RaceDisplay, LapTimesWithTheRecordMark) {
    // 3600 ticks with the record bit: 01:00:00 in the record colour (64 texels on).
    D3D_DrawLapTime(0, 0, 3600 | (1 << 24));
    ASSERT_EQ(VerticeCount[HUD2], 32);
    std::vector<int> us;
    for (int k = 0; k < 32; k += 4) us.push_back(int(Vertice[HUD2][k].tu * 256.0f + 0.5f));
    EXPECT_EQ(us, (std::vector<int>{64, 70, 64, 64, 64, 64, 124, 124}));
    S3D_DrawLapTime(0, 0, 3600);
    ASSERT_EQ(DrawnNow.size(), 8u);
    EXPECT_EQ(DrawnNow[1][2], 6);
    EXPECT_EQ(DrawnNow[6][2], 60);
}

TEST_F(RaceDisplay, MapPointsByCourse) {
    struct Case {
        int course;
        int32_t x, z, mx, my;
    } cases[] = {
        {1, 0, 0, 99, 90},
        {3, -11575 << 12, 10475 << 12, 0, 0},
        {4, 1000 << 12, -1000 << 12, 106, 97},
        {5, -100 << 12, 100 << 12, 99, 89},
    };
    for (const Case& c : cases) {
        int32_t mx = -1, my = -1;
        ASSERT_TRUE(MiniMapPoint(c.course, c.x, c.z, mx, my));
        EXPECT_EQ(mx, c.mx) << c.course;
        EXPECT_EQ(my, c.my) << c.course;
    }
    int32_t mx, my;
    EXPECT_FALSE(MiniMapPoint(0, 0, 0, mx, my));
    EXPECT_FALSE(MiniMapPoint(6, 0, 0, mx, my));
    Course = 6;
    S3D_DrawMiniMap(&Players[0]);
    D3D_DrawMiniMap(&Players[0]);
    EXPECT_TRUE(DrawnNow.empty());
    EXPECT_EQ(VerticeCount[HUD2], 0);
}

TEST_F(RaceDisplay, MarkersFarToNearWithTheOwnOnTopAndTheGhostBlinking) {
    Course = 1;
    for (int i = 0; i < PLAYERS; ++i) Players[i].type = int16_t(2 * i), Players[i].x = (100 * i) << 12;
    S3D_DrawMiniMap(&Players[0]);
    // Panel, racers 4, 3, 2, 1, then the view's own.
    ASSERT_EQ(DrawnNow.size(), 6u);
    EXPECT_EQ(DrawnNow[0][2], 128);
    EXPECT_EQ(DrawnNow[1][2], 128 + 16 * 3) << "character 8";
    EXPECT_EQ(DrawnNow[1][3], 96);
    EXPECT_EQ(DrawnNow[5][2], 128) << "the own marker last";

    GameMode = MODE_TIMEATTACK, SubMode = SUB_FORWARD;
    for (int ghost : {0, 1})
        for (int cycle : {0, 1}) {
            DrawnNow.clear();
            GameSettings.GhostOn = ghost;
            RaceCounters[CYCLE2] = cycle;
            S3D_DrawMiniMap(&Players[0]);
            EXPECT_EQ(DrawnNow.size(), ghost && cycle ? 5u : 6u) << ghost << cycle;
        }
    GameSettings.GhostOn = 1;
    RaceCounters[CYCLE2] = 0;
    D3D_DrawMiniMap(&Players[2]);
    ASSERT_EQ(VerticeCount[HUD2], 24);
    std::vector<float> depths;
    for (int k = 0; k < 24; k += 4) depths.push_back(1.0f / Vertice[HUD2][k].rhw);
    EXPECT_EQ(depths, (std::vector<float>{10, 9, 8, 6, 5, 4})) << "panel, racers 4, 3, 1, 0, own";

    Restart();
    Course = 1;
    Players[3].type = 10; // a peer's character outside the table has no marker
    S3D_DrawMiniMap(&Players[0]);
    EXPECT_EQ(DrawnNow.size(), 5u);
}

// The warning in a live race on the headless sound device, with effect 1 loaded.
class WrongWay : public testing_support::SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        Backend().CaptureAudio(true);
        InitDirectSound();
        saved_ = pRender;
        recorder_.Sprite3D = RecordSprite;
        pRender = &recorder_;
        DrawnNow.clear();
        ViewClipLeft = ViewClipTop = 0, ViewClipRight = 639, ViewClipBottom = 479;
        ViewScaleX = ViewScaleY = 512;
        GameMode = MODE_GRANDPRIX, SubMode = SUB_RACE, VIEWCOUNT = 1, PodiumCounter = 0, Paused = 0;
        racer = Players[0] = Player{};
        racer.progress = racer.bestProgress = 40 * POINT;
    }
    void TearDown() override {
        pRender = saved_;
        DrawnNow.clear();
        SoundTest::TearDown();
        Players[0] = Player{};
    }
    // One drawn frame: whether the sign showed and the effect started.
    std::pair<bool, bool> Frame() {
        DrawnNow.clear();
        StopSfx(1);
        S3D_DrawWarning(&Players[0]);
        // The effect runs on once the output has mixed a little.
        Backend().AdvanceClock(5);
        uint32_t play = 0;
        SfxBuffers[1]->GetCurrentPosition(&play, nullptr);
        return {!DrawnNow.empty(), play != 0};
    }
    static constexpr uint32_t POINT = 0x200000;
    PolygonFunctionTable* saved_ = nullptr;
    PolygonFunctionTable recorder_{};
    Player& racer = Players[0];
};

TEST_F(WrongWay, DrivingBackSoundsAndShowsTheSignInBumps) {
    ASSERT_EQ(SfxLoaded[1], 1);
    racer.progress = 32 * POINT; // eight route points back
    std::vector<int> shown;
    int sounds = 0;
    for (int f = 0; f < 60; ++f) {
        const auto [sign, sound] = Frame();
        shown.push_back(sign);
        sounds += sound;
        if (f == 0 || f == 23) {
            EXPECT_TRUE(sound) << "a bump at frame " << f;
        }
    }
    std::vector<int> want(17, 1);
    want.insert(want.end(), 6, 0);
    want.insert(want.end(), 26, 1); // from 41 down to 16
    want.insert(want.end(), 6, 0);
    want.insert(want.end(), 5, 1);
    EXPECT_EQ(shown, want);
    EXPECT_EQ(sounds, 3);
    EXPECT_EQ(racer.bestProgress, racer.progress + 0xE00001);
    ASSERT_EQ(DrawnNow.size(), 1u);
    EXPECT_EQ(DrawnNow[0], (std::array<int32_t, 4>{264, 16, 64, 184})) << "the sign and its cell";
}

TEST_F(WrongWay, APutBackRacerTakesItsNewPlaceAndPausingFreezesTheSign) {
    racer.progress = 15 * POINT; // twenty-five points back
    EXPECT_EQ(Frame(), (std::pair{false, false}));
    EXPECT_EQ(racer.bestProgress, 15 * POINT);
    EXPECT_EQ(racer.warningCounter, 0);

    racer.progress = 5 * POINT;
    racer.bestProgress = 13 * POINT;
    EXPECT_EQ(Frame(), (std::pair{true, true}));
    Paused = 1;
    const int16_t counter = racer.warningCounter;
    for (int f = 0; f < 5; ++f) EXPECT_EQ(Frame(), (std::pair{true, false}));
    EXPECT_EQ(racer.warningCounter, counter);

    Paused = 0;
    racer.warningCounter = 0;
    for (auto [mode, sub, warned] : {std::tuple{MODE_MULTIPLAYER, SUB_RACE, true},
                                     {MODE_MULTIPLAYER, SUB_BALLOONS, false},
                                     {MODE_TIMEATTACK, SUB_FORWARD, false}}) {
        GameMode = mode, SubMode = sub;
        racer.warningCounter = 0;
        racer.bestProgress = 13 * POINT;
        EXPECT_EQ(Frame().first, warned) << mode << " " << sub;
    }
    // On the podium only the software one runs.
    GameMode = MODE_GRANDPRIX, SubMode = SUB_RACE;
    PodiumCounter = 1;
    racer.warningCounter = 0;
    racer.bestProgress = 13 * POINT;
    D3D_DrawWarning(&racer);
    EXPECT_EQ(racer.warningCounter, 0);
    EXPECT_EQ(Frame().first, true);
}

} // namespace
