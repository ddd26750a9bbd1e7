// A reviewed screen of the ten characters as the front-end screens draw them: loaded from the
// sample data, set to the standing (2) and podium (6, 7) poses and stepped a few frames, turned
// and tilted as the menus pass them, drawn by the menu drawer on the software back end at 16 and
// 8 bits and on the 3D device. Each frame is compared with its reference image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/d3dapp.h"
#include "core/d3dbatch.h"
#include "core/frontend_words.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "core/tpages.h"
#include "frontend/frontend_state.h"
#include "frontend/racer_anim.h"
#include "platform/os/display_host.h"
#include "race/animation.h"
#include "race/race_state.h"
#include "race/racer_shading.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "raster/screen_passes.h"
#include "raster/texture_pages.h"
#include "scene/menu_character.h"
#include "scene/scene.h"
#include "shell/gameflow.h"
#include "shell/shell_state.h"
#include "shell/winmain.h"
#include "tests/support/device_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/harness.h"

namespace {

constexpr int POSES[3] = {2, 6, 7}; // standing, placed and not placed on the podium
constexpr int POSE_PITCH[3] = {3840, 3712, 3904};
constexpr int POSE_YAW[3] = {1024, 3072, 1536}; // the two faces, then three eighths of a turn
constexpr int STEPS = 12;                       // frames stepped into each pose
constexpr int DEPTH = 400;

// Compares a frame with its reference image under tests/golden/menu/, pixel for pixel: the
// headless back ends are exact.
void ExpectMenuGolden(const std::string& name, const std::vector<uint32_t>& xrgb, int w, int h) {
    testing_support::ExpectGolden("menu/" + name, xrgb, w, h);
}

class MenuCharacterScreen : public device_testing::DeviceTest {
  protected:
    void TearDown() override {
        FreeSoftTPages();
        DeviceTest::TearDown();
    }

    // The display in the given mode with the models and the island's pages loaded (the character
    // pages among them), then the view the menus use; returns the frame of the ten characters.
    const std::vector<uint32_t>& DrawCharacters(bool with3D, int bpp) {
        testing_support::LinkProgramInto(folder_.Path());
        DefaultGameSettings();
        OpenDisplay(with3D, bpp);
        Course = 1, GameMode = 0, SubMode = 0, PlaybackKind = 0;
        PLAYERCOUNT = 1, RACERCOUNT = 5, VIEWCOUNT = 1;
        GameSettings.WeatherMode = 1;
        RunFlowStage(STAGE_RACE_SETUP); // loads the pages and, at 8 bits, the course palette
        while (FadeState != 0) StepFade();
        GameSettings.Interlace = 0;
        FrontEndState[11] = 0;
        ResetFrontEndView();

        if (RenderMode == RENDER_D3D) {
            UpdateTPages();
            D3DAppClearBackBuffer();
            D3D_BeginFrame();
        } else {
            DrawListCount = 0;
            S3D_ClearOrderTable();
        }
        // Ten columns, one row per pose, drawn one character after the other.
        Player& racer = Players[0];
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < CHARACTERS; ++c) {
                racer = Player{};
                SetRacerAnim(&racer, c, POSES[row]);
                for (int k = 0; k < STEPS + 3 * c; ++k) StepRacerAnim(&racer);
                ShadeModelFixedLight(&racer);
                AnimateCharUVsMenu(c);
                const int x = (2 * c - 9) * DEPTH * 32 / ViewScaleX;
                const int y = (1 - row) * DEPTH * 150 / ViewScaleY - 20;
                if (RenderMode == RENDER_D3D)
                    D3D_DrawMenuCharacter(x, y, DEPTH, POSE_PITCH[row], POSE_YAW[row], 0, &racer);
                else
                    S3D_DrawMenuCharacter(x, y, DEPTH, POSE_PITCH[row], POSE_YAW[row], 0, &racer, 0);
            }
        if (RenderMode == RENDER_D3D) {
            D3D_EndFrame();
            D3DAppShowBackBuffer();
        } else {
            ScreenClearFrames = 1;
            EXPECT_EQ(S3D_RenderMenuFrame(), 1);
            EXPECT_EQ(d3dappi.lpFrontBuffer->Flip(nullptr, plat::DDFLIP_WAIT), 0);
        }
        return Backend().LastFrame();
    }
};

TEST_F(MenuCharacterScreen, SoftwareSixteenBits) {
    const auto& frame = DrawCharacters(false, 16);
    ExpectMenuGolden("characters_soft16", frame, Backend().LastFrameWidth(), Backend().LastFrameHeight());
}

TEST_F(MenuCharacterScreen, SoftwareEightBits) {
    const auto& frame = DrawCharacters(false, 8);
    ExpectMenuGolden("characters_soft8", frame, Backend().LastFrameWidth(), Backend().LastFrameHeight());
}

TEST_F(MenuCharacterScreen, Direct3D) {
    const auto& frame = DrawCharacters(true, 16);
    ExpectMenuGolden("characters_d3d", frame, Backend().LastFrameWidth(), Backend().LastFrameHeight());
}

} // namespace
