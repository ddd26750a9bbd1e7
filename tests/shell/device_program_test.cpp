// The program opens its display device in the back end the machine offers and presents through it.
#include <gtest/gtest.h>

#include <vector>

#include "core/framework_state.h"
#include "core/screen_state.h"
#include "platform/os/display_host.h"
#include "platform/os/headless/headless.h"
#include "platform/os/headless/headless_display.h"
#include "shell/shell_state.h"
#include "tests/support/program_fixture.h"

using testing_support::ProgramTest;

class DeviceProgram : public ProgramTest {
  protected:
    // Starts the program on the machine, which the player leaves after a few frames. With a 3D
    // device the player first accepts the renderer chooser's preselected entry.
    void RunOn(const plat::DisplayMachineConfig& machine, bool throughChooser) {
        plat::headless::ResetDisplay();
        plat::headless::ConfigureDisplayMachine(machine);
        std::vector<plat::headless::ScriptEvent> script;
        uint64_t closeFrame = 4;
        if (throughChooser) {
            plat::headless::ScriptEvent accept;
            accept.frame = 1;
            accept.code = 0x39; // space: accept
            accept.down = true;
            script.push_back(accept);
            accept.frame = 40;
            accept.down = false;
            script.push_back(accept);
            closeFrame = 70;
        }
        plat::headless::ScriptEvent close;
        close.frame = closeFrame;
        close.close = true;
        script.push_back(close);
        Backend().SetScript(script);
        ASSERT_EQ(RunWinMain().exitCode, 0);
    }
    void Check(bool with3D, int renderMode, int width, int height, const char* title);
    void TearDown() override {
        plat::headless::ResetDisplay();
        ProgramTest::TearDown();
    }
};

// The program in the back end the machine offers.
void DeviceProgram::Check(bool with3D, int renderMode, int width, int height, const char* title) {
    RunOn(plat::DefaultDisplayMachine(with3D), with3D);
    EXPECT_EQ(RenderMode, renderMode);
    EXPECT_EQ(SWIDTH, width);
    EXPECT_EQ(SHEIGHT, height);
    // The frames were cleared and flipped by the display device.
    EXPECT_GE(plat::headless::DisplayCallCount(plat::headless::DisplayCall::Flip), 3u);
    if (with3D) {
        EXPECT_GE(plat::headless::DisplayCallCount(plat::headless::DisplayCall::Clear), 3u);
    }
    const std::vector<uint32_t>& frame = Backend().LastFrame();
    EXPECT_EQ(Backend().LastFrameWidth(), width);
    EXPECT_EQ(Backend().LastFrameHeight(), height);
    bool black = !frame.empty();
    for (uint32_t p : frame) black = black && p == 0;
    EXPECT_TRUE(black);
    EXPECT_EQ(Backend().Title(), title);
    // The orderly exit released the display device.
    EXPECT_EQ(d3dappi.lpDD, nullptr);
    EXPECT_EQ(d3dappi.lpFrontBuffer, nullptr);
}

TEST_F(DeviceProgram, OpensItsDisplayInTheSoftwareBackEnd) {
    Check(false, RENDER_SOFT, 320, 240, "BackBuffer");
}

TEST_F(DeviceProgram, OpensItsDisplayInTheThreeDBackEnd) {
    Check(true, RENDER_D3D, 640, 480, "ZarvoR by Quenwick");
}
