// The shared screen frame, run through a small screen built from it: two entries side by side,
// the banner, the highlighted entry's caption and its spinning model over the tinted backdrop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/frontend_words.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "frontend/fkeys.h"
#include "frontend/input.h"
#include "frontend/screen_frame.h"
#include "platform/os/files.h"
#include "platform/os/headless/headless_display.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "scene/section_models.h"
#include "shell/shell_state.h"
#include "tests/support/screen_harness.h"

namespace {

using plat::headless::DisplayCall;
using testing_support::ScreenBackEnd;
using testing_support::ScreenRun;

constexpr int32_t FIXTURE_SLOT_X[2] = {100, 220};
constexpr int FIXTURE_RETURN_CODE = 7;
constexpr int FIXTURE_FIRST_MODEL = 5;
constexpr float FIXTURE_CAPTION_Z = 900.0f;
constexpr int32_t FIXTURE_MODEL_DEPTH = 768;
constexpr int32_t FIXTURE_MODEL_TILT = 3840;

int32_t& FixtureCursor() {
    return FrontEndState[FE_MULTIPLAYERMENU];
}

void DrawFixtureModel() {
    // The model stands under the cursor: 320-wide units to view units at its depth.
    const int32_t x = (ScreenWork.cursorX * 2 - 320) * FIXTURE_MODEL_DEPTH / 512;
    const VisObjRecord* model = &VisObj[FIXTURE_FIRST_MODEL + ScreenWork.cursor];
    if (RenderMode == RENDER_SOFT)
        S3D_DrawSectionModel(x, 40, FIXTURE_MODEL_DEPTH, FIXTURE_MODEL_TILT, ScreenWork.modelAngle, 0, model,
                             0, 0, 0);
    else
        D3D_DrawSectionModel(x, 40, FIXTURE_MODEL_DEPTH, FIXTURE_MODEL_TILT, ScreenWork.modelAngle, 0, model,
                             0, 0, 0);
}

int FixtureScreen() {
    const ScreenTableEntry& screen = ScreenTable[SCREENID_MULTIPLAYER_MODE];
    const int32_t cursor = std::clamp(FixtureCursor(), 0, 1);
    SetUpMenuScreen(screen, cursor, FIXTURE_SLOT_X[cursor]);
    const MenuCursorRules rules =
        MenuRulesFor(screen, 0, 1, FIXTURE_SLOT_X, &FixtureCursor(), FIXTURE_RETURN_CODE);
    for (;;) {
        BeginScreenFrame();
        KeepMenuMusic();
        if (StepScreenFade()) return PendingResult;
        ReadAnyPad();
        if (FadeState == 0) MenuCursorInput(rules);
        SlideMenuCursor(screen.cursorSpeed);
        SpinMenuModel();
        ScreenFunctionKeys();
        BeginMenuDrawing();
        DrawMenuBanner();
        DrawMenuCaption(0, ScreenWork.cursor, FIXTURE_CAPTION_Z);
        DrawFixtureModel();
        if (FinishMenuDrawing()) return SCREEN_LOST;
        EndScreenFrame();
    }
}

// The first frame after the fade-in, when input is taken.
constexpr int AFTER_FADE_IN = 40;
constexpr uint16_t ACCEPT = 0x0400, BACK = 0x0100, LEFT = 0x4000, RIGHT = 0x8000;

class ScreenFrame : public testing_support::ScreenTest {
  protected:
    // Pads at the given frames (relative to AFTER_FADE_IN), nothing between.
    void PadsAt(const std::vector<std::pair<int, uint16_t>>& presses) { SetPresses(AFTER_FADE_IN, presses); }
};

TEST_F(ScreenFrame, InputRulesOfOneFrame) {
    struct Case {
        const char* what;
        int32_t startCursor;
        std::vector<std::pair<int, uint16_t>> presses;
        int result;
        int32_t kept;
        std::vector<int> sounds;
        int32_t returnMenu; // FE_RETURNMENU after the visit: 3 before, 7 after an accept
    };
    const Case cases[] = {
        {"accept", 1, {{0, ACCEPT}}, 2, 1, {SFX_MENU_ACCEPT}, 7},
        {"accept and back together go back, keeping the accepted cursor",
         1,
         {{0, ACCEPT | BACK}},
         SCREEN_BACK,
         1,
         {SFX_MENU_ACCEPT, SFX_MENU_BACK},
         7},
        {"accept and a move together keep the accepted entry",
         1,
         {{0, ACCEPT | LEFT}},
         2,
         1,
         {SFX_MENU_ACCEPT, SFX_MENU_MOVE},
         7},
        {"accept and a move while the cursor slides are ignored",
         1,
         {{0, LEFT}, {2, ACCEPT}, {4, RIGHT}, {60, ACCEPT}},
         1,
         0,
         {SFX_MENU_MOVE, SFX_MENU_ACCEPT},
         7},
        {"no move below the lowest entry", 0, {{0, LEFT}, {2, ACCEPT}}, 1, 0, {SFX_MENU_ACCEPT}, 7},
        // Back leaves the kept cursor as it was (here out of range, shown as entry 1).
        {"back", 5, {{0, BACK}}, SCREEN_BACK, 5, {SFX_MENU_BACK}, 3},
    };
    OpenScreens(ScreenBackEnd::Soft16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureCursor() = c.startCursor;
        FrontEndState[FE_RETURNMENU] = 3;
        PadsAt(c.presses);
        const ScreenRun run = RunScreen(FixtureScreen);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(FixtureCursor(), c.kept);
        EXPECT_EQ(run.sounds, c.sounds);
        EXPECT_EQ(FrontEndState[FE_RETURNMENU], c.returnMenu);
        // The screen came in from black and went out to it.
        ASSERT_GT(run.frames.size(), 2u);
        EXPECT_GT(run.frames.front().fadeLevel, -256);
        EXPECT_EQ(FadeLevel, -256);
    }
}

TEST_F(ScreenFrame, MusicIsAskedForEveryFrameWhileItIsOff) {
    OpenScreens(ScreenBackEnd::Soft16);
    GameSettings.CDMusic = 0;
    PadsAt({{0, BACK}});
    const ScreenRun run = RunScreen(FixtureScreen);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(FrontEndState[FE_MUSICTRACK], 5);
    // One PlayCD(5) a frame (the last frame returns before drawing), and nothing waited for it.
    ASSERT_FALSE(run.music.empty());
    EXPECT_EQ(run.music.size(), run.frames.size() + 1);
    EXPECT_TRUE(std::all_of(run.music.begin(), run.music.end(),
                            [](const std::string& m) { return m == "PlayCD(5)"; }));
}

TEST_F(ScreenFrame, AFunctionKeyHeldOnEntryDoesNotAct) {
    OpenScreens(ScreenBackEnd::Soft16);
    // F10 switches interlacing: held from the entry to well after the fade-in it does nothing; let
    // go and pressed again it acts once.
    HoldKey(DIK_F10, 0, AFTER_FADE_IN + 20);
    HoldKey(DIK_F10, AFTER_FADE_IN + 30, AFTER_FADE_IN + 32);
    int32_t beforeSecondPress = -1;
    AtFrame(AFTER_FADE_IN + 29, [&] { beforeSecondPress = GameSettings.Interlace; });
    PadsAt({{60, BACK}});
    const ScreenRun run = RunScreen(FixtureScreen);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(beforeSecondPress, 0);
    EXPECT_EQ(GameSettings.Interlace, 1);
}

TEST_F(ScreenFrame, WholeSecondsAreCountedAcrossTheClockWrap) {
    struct Case {
        uint32_t start, now;
        int32_t seconds;
    };
    const Case cases[] = {
        {1000, 1999, 0},       {1999, 2000, 1},       {1000, 31999, 30},        {1999, 32000, 31},
        {4294966000u, 500, 1}, {4294967000u, 295, 0}, {4294967295u, 30704, 31}, {4294960000u, 4294967295u, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WholeSecondsBetween(c.start, c.now), c.seconds) << c.start << " " << c.now;
}

TEST_F(ScreenFrame, TheIdleLimitFiresAtThirtyOneWholeSecondsAndNotAtTheWrap) {
    // The clock is set before anything plays, so no sound is mixed for the jump: the first visit
    // starts 9.5 s before the 32-bit millisecond clock wraps, the second one after it.
    Backend().AdvanceClock(4294967295u - 9500u - Backend().PeekClock());
    OpenScreens(ScreenBackEnd::Soft16);
    for (const char* visit : {"across the wrap", "after it"}) {
        SCOPED_TRACE(visit);
        // Most of the wait passes at once, the rest frame by frame.
        ClearInput();
        AtFrame(AFTER_FADE_IN, [&] { Backend().AdvanceClock(28000); });
        const ScreenRun run = RunScreen(FixtureScreen, 2000);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.result, SCREEN_IDLE);
        EXPECT_EQ(run.sounds, std::vector<int>{SFX_MENU_BACK});
        // The first frame of the fade-out is the first whose second count has moved on by 31.
        const auto out =
            std::find_if(run.frames.begin(), run.frames.end(),
                         [](const testing_support::ScreenFrameRecord& f) { return f.fadeState == 2; });
        ASSERT_NE(out, run.frames.end());
        ASSERT_NE(out, run.frames.begin());
        const uint32_t start = ScreenWork.idleStartMs;
        EXPECT_LE(WholeSecondsBetween(start, (out - 1)->clock), 31);
        EXPECT_GE(WholeSecondsBetween(start, out->clock), 31);
        EXPECT_LE(WholeSecondsBetween(start, out->clock), 32);
    }
    EXPECT_LT(Backend().PeekClock(), 4294967295u - 9500u); // the clock did wrap
}

TEST_F(ScreenFrame, AFailedFlipDestroysTheWindowAndEndsTheScreen) {
    OpenScreens(ScreenBackEnd::Soft16);
    plat::headless::InjectDisplayFault(DisplayCall::Flip, plat::DDERR_SURFACELOST, 1);
    const ScreenRun run = RunScreen(FixtureScreen);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, SCREEN_LOST);
    EXPECT_EQ(GameWindow, nullptr);
    EXPECT_FALSE(Backend().WindowOpen());
}

TEST_F(ScreenFrame, ABackBufferThatCannotBeLockedLeavesOnlyThatFrameUndrawn) {
    struct Case {
        const char* what;
        int32_t fault;
        int count;
        bool drawn;
    };
    const Case cases[] = {
        {"still drawing, then ready", plat::DDERR_WASSTILLDRAWING, 20, true},
        {"lost", plat::DDERR_SURFACELOST, 1, false},
        {"still drawing past the bound", plat::DDERR_WASSTILLDRAWING, 1 << 20, false},
    };
    constexpr int FAULTY = AFTER_FADE_IN + 5;
    OpenScreens(ScreenBackEnd::Soft16);
    PadsAt({{10, BACK}});
    const ScreenRun clean = RunScreen(FixtureScreen);
    ASSERT_NE(clean.frames[FAULTY].hash, clean.frames[FAULTY - 2].hash); // the sheet waves
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AtFrame(FAULTY, [&] { plat::headless::InjectDisplayFault(DisplayCall::Lock, c.fault, c.count); });
        AtFrame(FAULTY + 1, [] { plat::headless::ClearDisplayFaults(); });
        const ScreenRun run = RunScreen(FixtureScreen);
        ClearInput();
        PadsAt({{10, BACK}});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.result, SCREEN_BACK);
        ASSERT_EQ(run.frames.size(), clean.frames.size()); // every frame was flipped all the same
        // An undrawn frame shows the back buffer as it was: the picture of two frames before.
        EXPECT_EQ(run.frames[FAULTY].hash, clean.frames[c.drawn ? FAULTY : FAULTY - 2].hash);
        EXPECT_EQ(run.frames[FAULTY + 1].hash, clean.frames[FAULTY + 1].hash);
    }
}

TEST_F(ScreenFrame, TheMenuSceneSetUp) {
    OpenScreens(ScreenBackEnd::Soft16, false);
    FrontEndState[FE_MUSICTRACK] = 5;
    FlashFrames = 3;
    plat::ClearOpenedPaths();
    InitOptionStuff();
    const std::vector<std::string> expected = {
        "bin\\option\\option3.bin", "ruin\\ruin00.raw",      "ruin\\ruin03.raw",
        "ruin\\ruin01.raw",         "factory\\fact00.raw",   "factory\\fact01.raw",
        "factory\\fact02.raw",      "island\\island01.raw",  "island\\island04.raw",
        "island\\island03.raw",     "island\\island02.raw",  "city\\city02.raw",
        "city\\city00.raw",         "emerald\\cas00.raw",    "bin\\option\\option00.raw",
        "general\\player00.raw",    "general\\player01.raw", "general\\icon01.raw"};
    std::vector<std::string> opened = plat::OpenedPaths();
    // The scene and its pages come first, in this order; the shade tables follow.
    ASSERT_GE(opened.size(), expected.size());
    opened.resize(expected.size());
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(Course, 0);
    EXPECT_EQ(TPageRoles[34], 14);
    EXPECT_EQ(TPageRoles[35], 15);
    EXPECT_EQ(TPageRoles[37], 16);
    EXPECT_EQ(TPageRoles[TPAGEROLE_BACKDROP], 17);
    EXPECT_EQ(TPageRoles[39], 8);
    ASSERT_GT(TRACKOBJECTCOUNT, 0);
    for (int32_t i = 0; i < TRACKOBJECTCOUNT; ++i) {
        const VisObjRecord& o = VisObj[i];
        EXPECT_EQ(o.type, 2);
        EXPECT_EQ(std::vector<int32_t>({o.x, o.y, o.z, o.pivotX, o.pivotY, o.pivotZ}),
                  std::vector<int32_t>({0, 0, 768, 0, 0, 768}));
        EXPECT_EQ(o.angleX | o.angleY | o.angleZ, 0);
    }
    EXPECT_EQ(FrontEndState[FE_MUSICTRACK], -1);
    EXPECT_EQ(FlashFrames, 0);
}

// The software frame queues the backdrop behind the banner, the caption in front and the model;
// the 3D device draws the backdrop last, after the batches of the sprites and the model.
TEST_F(ScreenFrame, WhatAFrameQueues) {
    OpenScreens(ScreenBackEnd::Soft16);
    PadsAt({{0, BACK}});
    ScreenRun run = RunScreen(FixtureScreen);
    ASSERT_TRUE(run.finished);
    const testing_support::ScreenFrameRecord& f = run.frames[AFTER_FADE_IN - 5];
    ASSERT_FALSE(f.buckets.empty());
    const int backdropBucket = (DistanceFadeSteps[8] + DistanceFadeSteps[7]) / 2;
    int backdrop = 0, banner = 0, caption = 0, model = 0;
    for (const auto& [bucket, prims] : f.buckets)
        for (int i : prims) {
            const DrawListPrim& p = f.prims[size_t(i)];
            if (bucket == backdropBucket && p.page == 17)
                ++backdrop;
            else if (bucket == DistanceFadeSteps[12] && p.page == 18)
                ++banner;
            else if (bucket == 0 && p.page == 18)
                ++caption;
            else if (p.flags & PRIM_LIT)
                ++model;
        }
    EXPECT_EQ(backdrop, 49);
    EXPECT_EQ(banner, 2);
    EXPECT_EQ(caption, 1);
    EXPECT_GT(model, 0);
    // Higher buckets are drawn first: the sheet lies behind the banner.
    EXPECT_GT(backdropBucket, DistanceFadeSteps[12]);
}

} // namespace

namespace {

// The fraction of pixels brighter than dark grey.
double LitShare(const std::vector<uint32_t>& xrgb) {
    size_t lit = 0;
    for (uint32_t p : xrgb)
        if (((p >> 16) & 0xFF) > 16 || ((p >> 8) & 0xFF) > 16 || (p & 0xFF) > 16) ++lit;
    return double(lit) / double(xrgb.size());
}

class ScreenFrameBackEnds : public ScreenFrame, public ::testing::WithParamInterface<ScreenBackEnd> {};

// From black to the full picture and back: the iris on the 3D device and at 15 and 16 bits, the
// palette at 8. ZARVOR_SCREEN_FRAMES=DIR keeps the frames for review.
TEST_P(ScreenFrameBackEnds, TheScreenFadesInAndOut) {
    OpenScreens(GetParam());
    keepPictures = true;
    FixtureCursor() = 1;
    PadsAt({{10, ACCEPT}});
    const ScreenRun run = RunScreen(FixtureScreen);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, 2);
    ASSERT_GT(run.pictures.size(), size_t(AFTER_FADE_IN + 20));
    EXPECT_LT(LitShare(run.pictures.front()), 0.02);
    // The sheet keeps its darkest level (the name pressed into it) black at every depth.
    EXPECT_GT(LitShare(run.pictures[AFTER_FADE_IN]), 0.8);
    EXPECT_LT(LitShare(run.pictures.back()), 0.02);
    // The sheet waves and the model spins: no two frames at rest are alike.
    EXPECT_NE(run.frames[AFTER_FADE_IN].hash, run.frames[AFTER_FADE_IN + 1].hash);
}

INSTANTIATE_TEST_SUITE_P(, ScreenFrameBackEnds,
                         ::testing::Values(ScreenBackEnd::Soft8, ScreenBackEnd::Soft15, ScreenBackEnd::Soft16,
                                           ScreenBackEnd::Device3D),
                         [](const auto& param) { return testing_support::BackEndName(param.param); });

} // namespace
