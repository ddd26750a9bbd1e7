// The 3D device's iris wipe, quad by quad at each fade level, and the split-screen divider bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/app_state.h"
#include "core/batch_state.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/tables.h"
#include "core/tpages.h"
#include "platform/os/display_host.h"
#include "platform/os/headless/headless_display.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/support/device_fixture.h"

namespace {

constexpr int FLAT_PAGE = 20;

class Transitions : public device_testing::DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        InitSineTables();
        std::copy(std::begin(TPageRoles), std::end(TPageRoles), std::begin(roles_));
        TPageRoles[TPAGEROLE_CHARACTERA] = FLAT_PAGE;
        std::fill(std::begin(VerticeCount), std::end(VerticeCount), 0);
        std::fill(std::begin(IndexCount), std::end(IndexCount), 0);
    }
    void TearDown() override {
        std::copy(std::begin(roles_), std::end(roles_), std::begin(TPageRoles));
        DeviceTest::TearDown();
    }
    // A software layout of the given screen; the current view is the main view.
    static void LayOut(int width, int height, int views, int splitMode) {
        RenderMode = RENDER_SOFT;
        SWIDTH = width, SHEIGHT = height, TWIDTH = width, VIEWCOUNT = views;
        GameSettings.ViewSize = 4, GameSettings.SplitMode = splitMode;
        SetScreenDimensions();
        SetViewSize();
        SetMainViewport();
        SetPlayerViewports();
        SetViewport(&Viewport[VIEWPORT_MAIN]);
    }
    // The bars queued on the flat page, each as (left, top, right, bottom).
    static std::vector<std::vector<float>> Bars() {
        std::vector<std::vector<float>> bars;
        for (int q = 0; q < VerticeCount[FLAT_PAGE]; q += 4) {
            const plat::TLVertex* v = &Vertice[FLAT_PAGE][q];
            bars.push_back({v[0].sx, v[0].sy, v[2].sx, v[2].sy});
            EXPECT_EQ(v[1].sx, v[2].sx);
            EXPECT_EQ(v[3].sy, v[2].sy);
            EXPECT_FLOAT_EQ(v[0].sz, 5.1f / FarZFloat);
        }
        return bars;
    }

    int32_t roles_[TPAGEROLES_END] = {};
};

} // namespace

TEST_F(Transitions, IrisQuadsPerFadeLevel) {
    ASSERT_EQ(Create(plat::DefaultDisplayMachine(true)), 1);
    LayOut(640, 480, 1, 1);
    TotalFrames = 0;
    // Without its page the iris is not drawn at all, not even its scene.
    d3dappi.TPageStatus[FLAT_PAGE] = D3DTEXTURE_STATUS_LOADED;
    plat::headless::StartDeviceCallLog();
    FadeLevel = -256;
    D3D_DrawIrisWipe();
    EXPECT_TRUE(plat::headless::DeviceCallLog().empty());

    d3dappi.TPageStatus[FLAT_PAGE] = D3DTEXTURE_STATUS_READY;
    struct Case {
        int32_t fade;
        uint32_t quads;
    };
    // At -1 the inner ring still lies round the view's corners; from -219 it has closed.
    const Case cases[] = {{-1, 0}, {-219, 32}, {-256, 32}};
    for (const Case& c : cases) {
        FadeLevel = c.fade;
        plat::headless::ClearDeviceCallLog();
        D3D_DrawIrisWipe();
        uint32_t vertices = 0, scenes = 0;
        for (const auto& call : plat::headless::DeviceCallLog()) {
            if (call.kind == plat::headless::DeviceCallKind::DrawIndexedPrimitive) vertices += call.a;
            if (call.kind == plat::headless::DeviceCallKind::BeginScene) ++scenes;
        }
        EXPECT_EQ(vertices, 4 * c.quads) << c.fade;
        EXPECT_EQ(scenes, 1u);
    }
    // Early in the fade the ring crosses the view's corners only: some quads are drawn, not all.
    FadeLevel = -48;
    plat::headless::ClearDeviceCallLog();
    D3D_DrawIrisWipe();
    uint32_t vertices = 0;
    for (const auto& call : plat::headless::DeviceCallLog())
        if (call.kind == plat::headless::DeviceCallKind::DrawIndexedPrimitive) vertices += call.a;
    EXPECT_GT(vertices, 0u);
    EXPECT_LT(vertices, 128u);
    plat::headless::StopDeviceCallLog();
}

TEST_F(Transitions, DividerBarsPerLayout) {
    d3dappi.TPageStatus[FLAT_PAGE] = D3DTEXTURE_STATUS_READY;
    struct Case {
        int width, height, views, splitMode;
        std::vector<std::vector<float>> bars;
    };
    const Case cases[] = {
        {640, 480, 2, 0, {{0, 238, 640, 241}}},
        {320, 240, 2, 0, {{0, 119, 320, 120}}},
        {640, 480, 2, 1, {{318, 0, 321, 480}}},
        {320, 240, 2, 1, {{159, 0, 160, 240}}},
        {640, 480, 3, 1, {{0, 238, 640, 241}, {318, 0, 321, 480}}},
        {640, 480, 4, 0, {{0, 238, 640, 241}, {318, 0, 321, 480}}},
        {640, 480, 1, 1, {}},
    };
    for (const Case& c : cases) {
        LayOut(c.width, c.height, c.views, c.splitMode);
        VerticeCount[FLAT_PAGE] = IndexCount[FLAT_PAGE] = 0;
        D3D_DrawViewDividers();
        EXPECT_EQ(Bars(), c.bars) << c.width << "x" << c.height << " views " << c.views;
    }
    // The bars span the screen even when the view size is smaller.
    LayOut(640, 480, 4, 1);
    GameSettings.ViewSize = 0;
    SetViewSize();
    SetMainViewport();
    VerticeCount[FLAT_PAGE] = 0;
    D3D_DrawViewDividers();
    EXPECT_EQ(Bars(), (std::vector<std::vector<float>>{{0, 238, 640, 241}, {318, 0, 321, 480}}));
    // Without the page no bar.
    d3dappi.TPageStatus[FLAT_PAGE] = D3DTEXTURE_STATUS_NONE;
    VerticeCount[FLAT_PAGE] = 0;
    D3D_DrawViewDividers();
    EXPECT_EQ(VerticeCount[FLAT_PAGE], 0);
}
