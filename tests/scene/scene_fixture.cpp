/*
 * Gives each scene test a known global drawing state and takes it down afterwards. SetUp points
 * DrawList at the fixture's own list_, empties the order table and calls LayOut, which stores the
 * sizes and settings before the layout functions read them.
 */
#include "tests/scene/scene_fixture.h"

#include <algorithm>
#include <iterator>

#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/tables.h"
#include "net/net_state.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "shell/shell_state.h"

namespace scene_testing {

void SceneTest::SetUp() {
    InitSineTables();
    RenderMode = RENDER_SOFT;
    NetworkGame = NetworkLobbyGame = 0;
    FlashFrames = 0;
    std::fill(std::begin(FlashRGB), std::end(FlashRGB), 0);
    list_.assign(DRAWLIST_SIZE, DrawListPrim{});
    DrawList = list_.data();
    DrawListCapacity = DRAWLIST_SIZE;
    DrawListCount = 0;
    std::fill(std::begin(OrderTable), std::end(OrderTable), nullptr);
    SetDrawDistance(1023);
    LayOut(640, 480);
}

void SceneTest::TearDown() {
    std::fill(std::begin(OrderTable), std::end(OrderTable), nullptr); // they point into list_
    // list_ is destroyed with the fixture, so no global may keep pointing into it.
    DrawList = nullptr;
    DrawListCapacity = DrawListCount = 0;
    OrderTableBase = nullptr;
    GameSettings.ViewSize = 4;
}

void SceneTest::LayOut(int width, int height, int viewCount, int splitMode, int viewSize) {
    SWIDTH = width, SHEIGHT = height, TWIDTH = width;
    VIEWCOUNT = viewCount;
    GameSettings.SplitMode = splitMode;
    GameSettings.ViewSize = viewSize;
    SetScreenDimensions();
    SetViewSize();
    SetMainViewport();
    SetPlayerViewports();
    // The main view is made current last, so a test starts drawing there whatever the view count.
    SetViewport(&Viewport[VIEWPORT_MAIN]);
}

} // namespace scene_testing
