// Fixtures for the device framework tests: configured headless machines, the examination and the
// creation of the display device on them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/d3dapp.h"
#include "core/machine.h"
#include "core/machine_state.h"
#include "platform/os/display_host.h"
#include "tests/support/display_fixture.h"

namespace device_testing {

// A headless display and the shell's state at its start values; the framework is destroyed after
// each test.
class DeviceTest : public display_testing::DisplayTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Configures the machine and examines it: ExamineMachine's result.
    int Examine(const plat::DisplayMachineConfig& machine);
    // Examines the machine, opens the game window and creates the display device in the chosen
    // mode (or the given one): CreateD3DApp's result.
    int Create(const plat::DisplayMachineConfig& machine, const DisplayModeRecord* mode = nullptr);
    // The display as start-up opens it, for a test that draws: the device on the default machine
    // (with or without 3D hardware) in 640 x 480 at `bpp` bits, the render size, the shared tables,
    // the screen layout and main viewport and, at 8 bits, the texture area and the logo palette.
    void OpenDisplay(bool with3D, int bpp);
    // Builds the scene of the views as they stand and shows it: the software back end renders
    // and flips, the 3D device shows its back buffer. Returns the frame shown.
    const std::vector<uint32_t>& ShowSceneFrame();
    // Opens the game window that the framework works on.
    void OpenGameWindow();
    // Creates the device on the machine already examined.
    int CreateAgain();

    std::vector<std::string> BoxTexts();
    // Video memory free on the given driver of the machine.
    uint32_t FreeVideoMemory(const plat::Guid* driver = nullptr);
    // A 256 x 256 16-bit texture surface for a page, as the page manager keeps one.
    void GiveTPageSurface(int page);
};

// A secondary display driver with 3D hardware, the default modes and one hardware 3D device.
plat::DisplayDriverConfig SecondaryCard(uint8_t id, uint32_t videoMemory);
plat::Guid GuidOf(uint8_t id);

} // namespace device_testing
