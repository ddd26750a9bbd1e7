// The scene build's drawers in their fixed order per mode and back end, and the software frames'
// lock, skip and row passes on the headless display with injected faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/frontend_words.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/tables.h"
#include "frontend/frontend_state.h"
#include "net/net_state.h"
#include "platform/calllog.h"
#include "platform/os/display_host.h"
#include "platform/os/events.h"
#include "platform/os/headless/headless_display.h"
#include "race/race_state.h"
#include "raster/polygon_tables.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/support/device_fixture.h"

namespace {

using plat::headless::DeviceCallKind;

class SceneFrame : public device_testing::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        list_.assign(DRAWLIST_SIZE, DrawListPrim{});
        DrawList = list_.data();
        DrawListCapacity = DRAWLIST_SIZE;
        DrawListCount = 0;
        InitSineTables();
        Course = COURSE_ISLAND, SubMode = SUB_RACE, GameMode = MODE_GRANDPRIX, PodiumCounter = 0,
        PlaybackKind = PLAYBACK_LIVE, SkipDraw = 0;
        RACERCOUNT = 5, VIEWCOUNT = 1, NetworkGame = NetworkLobbyGame = 0, NetPlayerSlot = 0;
        FadeLevel = 0, FrameCounter = 100, ScreenClearFrames = 0, LevelLoaded = 1;
        GameSettings.Interlace = 0, GameSettings.PixelDouble = 0;
        FrontEndState[FE_INTERLACEFILL] = 0;
        Handshake4 = plat::CreateEvent(true, true, "Handshake4");
    }
    void TearDown() override {
        plat::CloseEvent(Handshake4);
        Handshake4 = nullptr;
        std::fill(std::begin(OrderTable), std::end(OrderTable), nullptr); // they point into list_
        DrawList = nullptr;
        DrawListCapacity = 0;
        OrderTableBase = nullptr;
        FrameBufferPtr = nullptr;
        plat::StopCallLog();
        DeviceTest::TearDown();
    }
    // The display device on the default machine, with or without its 3D device, and the screen laid
    // out for its back buffer with the given views.
    void Open(bool with3D, int views = 1) {
        ASSERT_EQ(Create(plat::DefaultDisplayMachine(with3D)), 1);
        SWIDTH = d3dappi.RenderSize.cx, SHEIGHT = d3dappi.RenderSize.cy;
        InitPolygonPointers();
        VIEWCOUNT = views;
        GameSettings.ViewSize = 4, GameSettings.SplitMode = 1;
        SetScreenDimensions();
        SetViewSize();
        SetMainViewport();
        SetPlayerViewports();
        SetDrawDistance(1023);
    }
    // The drawers the call log recorded, by name; the parts that the racer and course passes draw
    // themselves are left out.
    static std::vector<std::string> Drawers() {
        static const std::vector<std::string> inner = {
            "DrawRacerTag",  "DrawRacerEffectSprite", "DrawSpeedTrail", "DrawRacerIcon", "DrawRacerShadow",
            "DrawCharacter", "DrawPlayerNames",       "DrawRing",       "DrawMiniMap"};
        std::vector<std::string> names;
        for (const std::string& s : plat::CallLog())
            // The 3D device's race display runs the wrong-way warning itself.
            if ((s.starts_with("S3D_Draw") || s.starts_with("D3D_Draw")) && s != "D3D_DrawWarning" &&
                std::find(inner.begin(), inner.end(), s.substr(4)) == inner.end())
                names.push_back(s);
        return names;
    }
    static bool Signalled(plat::EventHandle e) {
        return plat::WaitForSingleObject(e, 0) == plat::WAIT_OBJECT_0;
    }
    // Fills the whole back buffer with one 16-bit value.
    static void FillBackBuffer(uint16_t value) {
        plat::SurfaceDesc desc;
        ASSERT_EQ(d3dappi.lpBackBuffer->Lock(nullptr, &desc, 0, nullptr), 0);
        for (int y = 0; y < desc.height; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(desc.pixels) + y * desc.pitch);
            std::fill_n(row, desc.width, value);
        }
        d3dappi.lpBackBuffer->Unlock(nullptr);
    }
    static uint16_t BackBufferPixel(int x, int y) {
        plat::SurfaceDesc desc;
        EXPECT_EQ(d3dappi.lpBackBuffer->Lock(nullptr, &desc, 0, nullptr), 0);
        uint16_t p;
        std::memcpy(&p, static_cast<uint8_t*>(desc.pixels) + y * desc.pitch + 2 * x, 2);
        d3dappi.lpBackBuffer->Unlock(nullptr);
        return p;
    }

    std::vector<DrawListPrim> list_;
};

const std::vector<std::string> SOFT_PRODUCERS = {
    "S3D_DrawRacers",         "S3D_DrawTrack",         "S3D_DrawPickupEffects",
    "S3D_DrawRacerParticles", "S3D_DrawObjectShadows", "S3D_DrawGroundDecals",
    "S3D_DrawWeatherPass",    "S3D_DrawFootprints",    "S3D_DrawParticles"};

std::vector<std::string> Repeat(const std::vector<std::string>& v, int times) {
    std::vector<std::string> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), v.begin(), v.end());
    return out;
}

} // namespace

TEST_F(SceneFrame, SoftwareProducersRunInTheirOrderPerMode) {
    Open(false, 2);
    plat::StartCallLog();
    BuildScene();
    EXPECT_EQ(Drawers(), Repeat(SOFT_PRODUCERS, 2));

    // Emerald course, balloon hunt, podium and an attract demo: items, no decals, weather or
    // footprints, and the emblem in the first view only.
    Course = COURSE_EMERALD, SubMode = SUB_BALLOONS, PodiumCounter = 1, PlaybackKind = PLAYBACK_DEMO;
    plat::StartCallLog();
    BuildScene();
    const std::vector<std::string> view = {
        "S3D_DrawRacers",         "S3D_DrawTrack",         "S3D_DrawItems",    "S3D_DrawPickupEffects",
        "S3D_DrawRacerParticles", "S3D_DrawObjectShadows", "S3D_DrawParticles"};
    std::vector<std::string> expected = view;
    expected.push_back("S3D_DrawEmblemModel");
    expected.insert(expected.end(), view.begin(), view.end());
    EXPECT_EQ(Drawers(), expected);
    // A skipped frame shows no emblem.
    SkipDraw = 1;
    plat::StartCallLog();
    BuildScene();
    EXPECT_EQ(Drawers(), Repeat(view, 2));
}

TEST_F(SceneFrame, EachViewFillsItsOwnOrderTableAndCachesAreCleared) {
    Open(false, 4);
    // Last frame's matrices, which no racer of this frame may use.
    for (Player& p : Players)
        p.renderCache.rootValid = 1, p.renderCache.rootMatrix[0] = 777, p.renderCache.limbValid[17] = 1;
    for (int v = 0; v < 4; ++v) OrderTable[v * ORDERTABLE_BUCKETS + 5] = &list_[v];
    BuildScene();
    for (int v = 0; v < 4; ++v) EXPECT_EQ(OrderTable[v * ORDERTABLE_BUCKETS + 5], nullptr) << v;
    for (const Player& p : Players) {
        EXPECT_TRUE(p.renderCache.rootValid == 0 || p.renderCache.rootMatrix[0] != 777);
        EXPECT_EQ(p.renderCache.limbValid[17], 0);
    }
    // The main view is current for the frame's 2D drawing; the last view's camera stays.
    EXPECT_EQ(ViewWidth, SWIDTH);
    EXPECT_EQ(CurrentView, 3);

    // Network play draws the local slot's view alone, full size.
    NetworkGame = 1, NetPlayerSlot = 2, VIEWCOUNT = 1;
    SetPlayerViewports();
    plat::StartCallLog();
    BuildScene();
    EXPECT_EQ(Drawers(), SOFT_PRODUCERS);
    EXPECT_EQ(CurrentView, 2);
    plat::StartCallLog();
    EXPECT_EQ(S3D_RenderFrame(), 1);
    EXPECT_EQ(Drawers(), (std::vector<std::string>{"S3D_DrawWarning", "S3D_DrawHUD", "S3D_DrawOverlay"}));
}

TEST_F(SceneFrame, SoftwareFrameDrawsEveryViewAndItsRaceDisplay) {
    Open(false, 3);
    BuildScene();
    FillBackBuffer(0xFFFF);
    plat::StartCallLog();
    EXPECT_EQ(S3D_RenderFrame(), 1);
    EXPECT_EQ(Drawers(),
              (std::vector<std::string>{"S3D_DrawWarning", "S3D_DrawHUD", "S3D_DrawWarning", "S3D_DrawHUD",
                                        "S3D_DrawWarning", "S3D_DrawHUD", "S3D_DrawOverlay"}));
    EXPECT_TRUE(Signalled(Handshake4));
    EXPECT_EQ(FrameBufferPtr, nullptr);
    // The empty fourth quarter is blacked.
    EXPECT_EQ(BackBufferPixel(SWIDTH * 3 / 4, SHEIGHT * 3 / 4), 0);
    // Demos and replays show no race display.
    PlaybackKind = PLAYBACK_REPLAY;
    plat::StartCallLog();
    S3D_RenderFrame();
    EXPECT_EQ(Drawers(), (std::vector<std::string>{"S3D_DrawOverlay"}));
}

TEST_F(SceneFrame, SoftwareFramesSurviveABusyOrLostBackBuffer) {
    Open(false);
    using plat::headless::DisplayCall;
    struct Case {
        const char* what;
        int32_t fault;
        int count;
        int drawn;
    };
    const Case cases[] = {
        {"busy for a while", plat::DDERR_WASSTILLDRAWING, 20, 1},
        {"busy for good", plat::DDERR_WASSTILLDRAWING, 1 << 20, 0},
        {"lost", plat::DDERR_SURFACELOST, 1, 0},
    };
    for (const Case& c : cases) {
        for (int menu = 0; menu < 2; ++menu) {
            SCOPED_TRACE(testing::Message() << c.what << (menu ? " menu" : " race"));
            plat::headless::InjectDisplayFault(DisplayCall::Lock, c.fault, c.count);
            plat::StartCallLog();
            EXPECT_EQ(menu ? S3D_RenderMenuFrame() : S3D_RenderFrame(), c.drawn);
            plat::headless::ClearDisplayFaults();
            EXPECT_EQ(LastResult, c.drawn ? 0 : c.fault);
            EXPECT_EQ(Drawers().empty(), !c.drawn || menu);
            EXPECT_TRUE(Signalled(Handshake4));
            EXPECT_EQ(FrameBufferPtr, nullptr);
            // The back buffer is free again for the next frame.
            EXPECT_EQ(S3D_RenderMenuFrame(), 1);
        }
    }
}

TEST_F(SceneFrame, AFailedFlipLeavesTheBackBufferUnlocked) {
    Open(false);
    EXPECT_EQ(S3D_RenderFrame(), 1);
    plat::headless::InjectDisplayFault(plat::headless::DisplayCall::Flip, plat::DDERR_SURFACELOST);
    EXPECT_EQ(d3dappi.lpFrontBuffer->Flip(nullptr, plat::DDFLIP_WAIT), plat::DDERR_SURFACELOST);
    EXPECT_EQ(S3D_RenderFrame(), 1);
    EXPECT_EQ(d3dappi.lpFrontBuffer->Flip(nullptr, plat::DDFLIP_WAIT), 0);
}

std::vector<int> SpritePages;
static void RecordSpritePage(const DrawListPrim* prim) {
    SpritePages.push_back(prim->page);
}

TEST_F(SceneFrame, SpritesDeeperThanAShortDrawDistanceAreStillDrawn) {
    Open(false);
    SetDrawDistance(255);
    PolygonFunctionTable table = *pRender;
    table.Sprite3D = RecordSpritePage;
    PolygonFunctionTable* const saved = pRender;
    pRender = &table;
    for (int menu = 0; menu < 2; ++menu) {
        SCOPED_TRACE(menu ? "menu frame" : "race frame");
        SetViewport(&Viewport[menu ? VIEWPORT_MAIN : 0]);
        DrawListCount = 0;
        S3D_ClearOrderTable();
        S3D_AddSprite(0, 0, 700, 64, 64, 1, 0, 0, 8, 8, 0);
        S3D_AddSprite(0, 0, 3, 64, 64, 2, 0, 0, 8, 8, 0);
        S3D_AddSprite(0, 0, ORDERTABLE_BUCKETS, 64, 64, 3, 0, 0, 8, 8, 0); // past the table: dropped
        S3D_AddSprite(0, 0, 1023, 64, 64, 4, 0, 0, 8, 8, 0);
        EXPECT_EQ(DrawListCount, 3);
        SpritePages.clear();
        if (menu)
            EXPECT_EQ(S3D_RenderMenuFrame(), 1);
        else {
            // No race display, and the playback label blinked off.
            PlaybackKind = 2, TickRate = 30, FrameCounter = 20;
            EXPECT_EQ(S3D_RenderFrame(), 1);
        }
        EXPECT_EQ(SpritePages, (std::vector<int>{4, 1, 2})) << "farthest first";
    }
    pRender = saved;
}

TEST_F(SceneFrame, InterlaceRowsAreBlackedInTheFirstFramesAndOnRequest) {
    Open(false);
    struct Case {
        int32_t interlace, frame, request;
        bool blacked;
        int32_t requestAfter;
    };
    const Case cases[] = {{1, 7, 0, true, 0}, {1, 8, 0, false, 0}, {0, 0, 0, false, 0}, {0, 100, 2, true, 1}};
    for (const Case& c : cases) {
        GameSettings.Interlace = c.interlace, FrameCounter = c.frame,
        FrontEndState[FE_INTERLACEFILL] = c.request;
        FillBackBuffer(0x1234);
        DrawListCount = 0;
        S3D_ClearOrderTable();
        EXPECT_EQ(S3D_RenderMenuFrame(), 1);
        EXPECT_EQ(BackBufferPixel(10, 1), c.blacked ? 0 : 0x1234) << c.interlace << " " << c.frame;
        EXPECT_EQ(BackBufferPixel(10, 0), 0x1234);
        EXPECT_EQ(FrontEndState[FE_INTERLACEFILL], c.requestAfter);
    }
}

TEST_F(SceneFrame, Direct3DSceneBuildPerMode) {
    Open(true, 2);
    TPageRoles[TPAGEROLE_CHARACTERA] = 20;
    d3dappi.TPageStatus[20] = 4;
    plat::headless::StartDeviceCallLog();
    plat::StartCallLog();
    FadeLevel = -100;
    BuildScene();
    const std::vector<std::string> view = {
        "D3D_DrawSky",           "D3D_DrawSea",          "D3D_DrawPlayfield",     "D3D_DrawHUD",
        "D3D_DrawRacers",        "D3D_DrawTrack",        "D3D_DrawPickupEffects", "D3D_DrawRacerParticles",
        "D3D_DrawObjectShadows", "D3D_DrawGroundDecals", "D3D_DrawWeatherPass",   "D3D_DrawFootprints",
        "D3D_DrawParticles"};
    std::vector<std::string> expected = Repeat(view, 2);
    expected.push_back("D3D_DrawOverlay");
    EXPECT_EQ(Drawers(), expected);

    // Scenes: the clear, the iris, one a view and the dividers with the overlay; bilinear sky and
    // sea in every view, point sampling after them; the device viewport follows the views.
    int scenes = 0, ends = 0;
    std::vector<uint32_t> filters;
    std::vector<int32_t> viewportWidths;
    for (const auto& call : plat::headless::DeviceCallLog()) {
        if (call.kind == DeviceCallKind::BeginScene) ++scenes;
        if (call.kind == DeviceCallKind::EndScene) ++ends;
        if (call.kind == DeviceCallKind::SetRenderState && call.a == plat::D3DRENDERSTATE_TEXTUREMAG)
            filters.push_back(call.b);
        if (call.kind == DeviceCallKind::SetViewport)
            viewportWidths.push_back(call.rect.right - call.rect.left);
    }
    EXPECT_EQ(scenes, 5);
    EXPECT_EQ(ends, 5);
    const uint32_t N = plat::D3DFILTER_NEAREST, L = plat::D3DFILTER_LINEAR;
    // Every scene start sets point sampling; each view switches to bilinear and back.
    EXPECT_EQ(filters, (std::vector<uint32_t>{N, N, N, L, N, N, L, N, N}));
    const int32_t half = SWIDTH / 2;
    EXPECT_EQ(viewportWidths, (std::vector<int32_t>{SWIDTH, SWIDTH, half, half, SWIDTH}));
    plat::headless::StopDeviceCallLog();

    // The emerald course has no sea and no ground; a demo shows the emblem in the first view and
    // no race display; a course not loaded has no ground either.
    Course = COURSE_EMERALD, PlaybackKind = PLAYBACK_DEMO, FadeLevel = 0;
    plat::StartCallLog();
    BuildScene();
    std::vector<std::string> emerald = {
        "D3D_DrawSky",           "D3D_DrawRacers",         "D3D_DrawTrack",
        "D3D_DrawPickupEffects", "D3D_DrawRacerParticles", "D3D_DrawObjectShadows",
        "D3D_DrawFootprints",    "D3D_DrawParticles"};
    expected = emerald;
    expected.push_back("D3D_DrawEmblemModel");
    expected.insert(expected.end(), emerald.begin(), emerald.end());
    expected.push_back("D3D_DrawOverlay");
    EXPECT_EQ(Drawers(), expected);
    Course = COURSE_ISLAND, PlaybackKind = PLAYBACK_LIVE, LevelLoaded = 0, VIEWCOUNT = 1;
    plat::StartCallLog();
    BuildScene();
    const std::vector<std::string> unloaded = Drawers();
    EXPECT_EQ(std::count(unloaded.begin(), unloaded.end(), "D3D_DrawPlayfield"), 0);
    EXPECT_EQ(std::count(unloaded.begin(), unloaded.end(), "D3D_DrawSea"), 1);
}
