// The lobby's title pulses once every 64 frames: its brightness on both back ends at the start, the
// top, the way down and the bottom of the wave.
#include <gtest/gtest.h>

#include "core/batch_state.h"
#include "core/screen_state.h"
#include "core/tpage_state.h"
#include "data/data_state.h"
#include "net/lobby.h"
#include "raster/raster_state.h"
#include "scene/scene_state.h"
#include "tests/scene/course_fixture.h"

namespace {

constexpr int BACKDROP_PAGE = 20; // the lobby's sheet is the page after it

class LobbyTitle : public course_testing::BatchTest {
  protected:
    void SetUp() override {
        BatchTest::SetUp();
        TPageRoles[TPAGEROLE_BACKDROP] = BACKDROP_PAGE;
    }
    static int SheetPage() { return BACKDROP_PAGE + 1; }
};

TEST_F(LobbyTitle, BrightnessFollowsOneSineWaveOverSixtyFourFrames) {
    struct Case {
        int32_t frame;
        int32_t softLevel;     // each of R, G, B of the lit sprite, 8.13
        uint32_t deviceColour; // the 3D device's sprite colour
    } cases[] = {
        {0, 128 << 13, 0xFFC0C0C0u},  // sine 0
        {16, 221 << 13, 0xFFFCFCFCu}, // the top: a quarter turn
        {40, 63 << 13, 0xFF959595u},  // five eighths of a turn, on the way down
        {48, 35 << 13, 0xFF848484u},  // the bottom: three quarters of a turn
        {64 + 16, 221 << 13, 0xFFFCFCFCu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        Restart();
        RenderMode = RENDER_SOFT;
        FrameCounter = c.frame;
        DrawNetworkLobby(LOBBY_CONNECTION, 0);
        ASSERT_GT(DrawListCount, 0);
        const DrawListPrim& title = DrawList[0]; // the title is the layer's first sprite
        EXPECT_EQ(title.page, SheetPage());
        for (const DrawListVertex& v : title.v) {
            EXPECT_EQ(v.R, c.softLevel);
            EXPECT_EQ(v.G, c.softLevel);
            EXPECT_EQ(v.B, c.softLevel);
        }

        RenderMode = RENDER_D3D;
        DrawNetworkLobby(LOBBY_CONNECTION, 0);
        ASSERT_GE(VerticeCount[SheetPage()], 4);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(Vertice[SheetPage()][k].color, c.deviceColour) << k;
    }
}

} // namespace
