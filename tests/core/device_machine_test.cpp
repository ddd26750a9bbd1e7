// Machine examination: driver, device, mode and texture-format records and the choice of back end.
#include <gtest/gtest.h>

#include <string>

#include "core/app_state.h"
#include "core/machine.h"
#include "core/screen_state.h"
#include "platform/os/window.h"
#include "shell/shell_state.h"
#include "tests/support/device_fixture.h"

using namespace plat;
using device_testing::DeviceTest;
using device_testing::GuidOf;
using device_testing::SecondaryCard;

namespace {

// Walks neighbouring pairs with the comparison that the examination's order is judged by. Equal
// neighbours pass, and so does a list of no modes or one, so a caller that needs a filled table
// has to check ModeCount as well.
bool Sorted(const DDDriverRecord& dd) {
    for (int i = 1; i < dd.ModeCount; ++i)
        if (CompareDisplayModes(dd.Modes[i - 1], dd.Modes[i]) > 0) return false;
    return true;
}

// The null test comes first, so a PC.Mode that was never set fails the expectation and does not
// crash the run.
bool IsMode(const DisplayModeRecord* m, int w, int h, int bpp) {
    return m && m->width == w && m->height == h && m->bpp == bpp;
}

} // namespace

class MachineExamination : public DeviceTest {};

TEST_F(MachineExamination, NoDeviceGivesTheSoftwareRenderer) {
    // Starts from the opposite back end, so the RENDER_SOFT below can only come from the
    // examination itself.
    RenderMode = RENDER_D3D;
    ASSERT_EQ(Examine(DefaultDisplayMachine(false)), 1);
    EXPECT_EQ(RenderMode, RENDER_SOFT);
    EXPECT_EQ(PC.NativeSoftware, 1);
    EXPECT_EQ(PC.Fullscreen, 1);
    EXPECT_EQ(PC.D3D, nullptr);
    ASSERT_EQ(PC.DDCount, 1);
    // PC.DD points into the record table inside PC. It is not a copy, and the same holds for
    // PC.D3D and the Devices table of the chosen driver.
    EXPECT_EQ(PC.DD, &PC.ddinfo[0]);
    const DDDriverRecord& dd = PC.ddinfo[0];
    EXPECT_EQ(dd.IsDefault, 1);
    EXPECT_EQ(dd.Valid, 1);
    EXPECT_EQ(dd.IsHardware, 0); // the primary display driver never counts as hardware
    EXPECT_EQ(dd.Guid, Guid{});
    EXPECT_STREQ(dd.Name, "display");
    EXPECT_STREQ(dd.Description, "Primary Display Driver");
    EXPECT_EQ(dd.TexVidMemTotal, 16u << 20);
    EXPECT_EQ(dd.ModeCount, 16);
    EXPECT_TRUE(Sorted(dd));
    EXPECT_TRUE(IsMode(PC.Mode, 320, 240, 16));
    // Every object of the examination is gone, its window too, and no quit message is left over.
    EXPECT_EQ(dd.DDDevice, nullptr);
    EXPECT_EQ(dd.D3DDevice, nullptr);
    EXPECT_EQ(hWndMain, nullptr);
    WindowMessage m;
    EXPECT_EQ(GetMessage(&m), -1);
}

// The mode asked for depends on the back end: with a hardware device it is 640 x 480 x 16, while
// the software renderer in the test above gets 320 x 240 x 16 from its machine.
TEST_F(MachineExamination, AHardwareDeviceGivesTheThreeDBackEnd) {
    ASSERT_EQ(Examine(DefaultDisplayMachine(true)), 1);
    EXPECT_EQ(RenderMode, RENDER_D3D);
    EXPECT_EQ(PC.NativeSoftware, 0);
    EXPECT_EQ(PC.DD, &PC.ddinfo[0]);
    ASSERT_EQ(PC.D3D, &PC.ddinfo[0].Devices[0]);
    EXPECT_TRUE(IsMode(PC.Mode, 640, 480, 16));
    const D3DDeviceRecord& d = *PC.D3D;
    EXPECT_EQ(d.Valid, 1);
    EXPECT_EQ(d.IsHardware, 1);
    EXPECT_EQ(d.TextureFlag, 1);
    EXPECT_EQ(d.ZBufferFlag, 1);
    EXPECT_EQ(d.Guid, DefaultDevice3D().guid);
    EXPECT_EQ(d.Desc.zBufferBitDepths, DDBD_16);
    EXPECT_EQ(d.FormatCount, 0); // formats come with the device's creation
    EXPECT_EQ(PC.ddinfo[0].Has3D, 1);
}

// Four drivers are offered: the primary at 0, two hardware cards at 1 and 2, and a card without
// hardware at 3. Each later hardware card with 3D replaces the earlier choice, so record 2 wins
// over both the primary and card 1.
TEST_F(MachineExamination, TheLastSecondaryThreeDCardIsChosen) {
    DisplayMachineConfig m = DefaultDisplayMachine(true);
    m.drivers.push_back(SecondaryCard(1, 8u << 20));
    m.drivers.push_back(SecondaryCard(2, 8u << 20));
    DisplayDriverConfig noHardware = SecondaryCard(3, 8u << 20);
    // This card is last in the list, so it would be chosen if position alone decided. It stays in
    // the table as record 3 but is not counted as hardware.
    noHardware.caps.caps |= DDCAPS_NOHARDWARE;
    m.drivers.push_back(noHardware);
    ASSERT_EQ(Examine(m), 1);
    ASSERT_EQ(PC.DDCount, 4);
    EXPECT_EQ(PC.DD, &PC.ddinfo[2]);
    EXPECT_EQ(PC.ddinfo[2].IsHardware, 1);
    EXPECT_EQ(PC.ddinfo[2].Guid, GuidOf(2));
    EXPECT_STREQ(PC.ddinfo[2].Name, "card2");
    EXPECT_EQ(PC.ddinfo[3].IsHardware, 0);
    EXPECT_EQ(PC.ddinfo[0].IsDefault, 1);
    EXPECT_EQ(PC.ddinfo[2].IsDefault, 0);
    EXPECT_EQ(PC.D3D, &PC.ddinfo[2].Devices[0]);
    EXPECT_EQ(PC.D3D->Guid, GuidOf(10));
    EXPECT_EQ(RenderMode, RENDER_D3D);
}

// Secondary cards fall into three groups by texture memory: 1.5 MB is dropped, 3 MB is kept but
// marked low, and 4 MB is kept unmarked. The primary has only 1 MB here, yet it is neither dropped
// nor marked.
TEST_F(MachineExamination, SecondaryCardsWithLittleTextureMemory) {
    DisplayMachineConfig m = DefaultDisplayMachine(false);
    m.drivers[0].caps.videoMemoryTotal = 1u << 20; // the primary driver is never left out
    m.drivers.push_back(SecondaryCard(1, 1536u << 10));
    m.drivers.push_back(SecondaryCard(2, 3u << 20));
    m.drivers.push_back(SecondaryCard(3, 4u << 20));
    ASSERT_EQ(Examine(m), 1);
    ASSERT_EQ(PC.DDCount, 3);
    EXPECT_EQ(PC.ddinfo[0].LowVideoMemory, 0);
    // A dropped driver leaves no gap. Card 2 moves up into record 1 and card 3 into record 2, so a
    // record's index is not the driver's place in the reported list.
    EXPECT_STREQ(PC.ddinfo[1].Name, "card2");
    EXPECT_EQ(PC.ddinfo[1].TexVidMemFree, 3u << 20);
    EXPECT_EQ(PC.ddinfo[1].LowVideoMemory, 1);
    EXPECT_STREQ(PC.ddinfo[2].Name, "card3");
    EXPECT_EQ(PC.ddinfo[2].LowVideoMemory, 0);
    EXPECT_EQ(PC.ddinfo[3].Valid, 0);
    EXPECT_EQ(PC.DD, &PC.ddinfo[2]);
}

TEST_F(MachineExamination, AModeListLongerThanTheTableKeepsTheFirstReported) {
    DisplayMachineConfig m = DefaultDisplayMachine(false);
    m.drivers[0].modes.clear();
    // Widths fall from 1000 to 851 while the depth alternates, 16 bits for even i and 8 for odd.
    // The reported order is thus far from the sorted one, and it shows whether the list is cut
    // before or after sorting.
    for (int i = 0; i < 150; ++i) m.drivers[0].modes.push_back({1000 - i, 200 + i % 3, i % 2 ? 8 : 16});
    ASSERT_EQ(Examine(m), 1);
    const DDDriverRecord& dd = PC.ddinfo[0];
    ASSERT_EQ(dd.ModeCount, DISPLAYMODE_COUNT);
    EXPECT_TRUE(Sorted(dd));
    // The entries kept are i = 0 to 127, with widths 1000 down to 873. Had the list been sorted
    // before it was cut, the narrower modes from the end of the report would appear here.
    for (int i = 0; i < dd.ModeCount; ++i) EXPECT_GT(dd.Modes[i].width, 1000 - 128) << i;
    // No 320 x 240 x 16: the first sorted mode, the narrowest 8-bit one.
    EXPECT_TRUE(IsMode(PC.Mode, 1000 - 127, 200 + 127 % 3, 8));
}

// The four modes sort to 640 x 400 x 8, 640 x 480 x 8, 800 x 600 x 16 and 1024 x 768 x 16. The
// first of them becomes PC.Mode, and the lack of 640 x 480 x 16 does not send the choice back to
// the software renderer.
TEST_F(MachineExamination, WithoutTheWantedModeTheLowestSortedModeIsChosen) {
    DisplayMachineConfig m = DefaultDisplayMachine(true);
    m.drivers[0].modes = {{800, 600, 16}, {640, 480, 8}, {1024, 768, 16}, {640, 400, 8}};
    ASSERT_EQ(Examine(m), 1);
    EXPECT_EQ(RenderMode, RENDER_D3D);
    EXPECT_TRUE(IsMode(PC.Mode, 640, 400, 8));
    EXPECT_TRUE(IsMode(&PC.ddinfo[0].Modes[3], 1024, 768, 16));
}

// A device counts as hardware by its hardware description, and that description is also the one
// recorded unless it is empty, when the emulation description takes its place. The three devices
// separate these two decisions.
TEST_F(MachineExamination, DevicesThatAreNotTakenAsHardware) {
    DisplayMachineConfig m = DefaultDisplayMachine(true);
    Device3DConfig noTL = DefaultDevice3D();
    noTL.hardware.deviceCaps = 0; // no transformed-and-lit drawing
    // With texture support removed from the emulation side, the TextureFlag of 1 checked below has
    // to come from the hardware description.
    noTL.emulation.textureCaps = 0;
    Device3DConfig emulated = DefaultDevice3D();
    emulated.hardware = DeviceDesc{};
    emulated.emulation.colourModel = D3DCOLOR_RGB;
    emulated.emulation.zBufferBitDepths = DDBD_24;
    Device3DConfig noCapsField = DefaultDevice3D();
    // Clears the bit that says deviceCaps is filled in. The zero in deviceCaps then means unknown,
    // unlike the reported zero of noTL.
    noCapsField.hardware.fields &= ~D3DDD_DEVCAPS;
    noCapsField.hardware.deviceCaps = 0;
    m.drivers[0].devices = {noTL, emulated, noCapsField};
    ASSERT_EQ(Examine(m), 1);
    const DDDriverRecord& dd = PC.ddinfo[0];
    ASSERT_EQ(dd.DeviceCount, 3);
    EXPECT_EQ(dd.Devices[0].IsHardware, 0);
    EXPECT_EQ(dd.Devices[0].Desc.colourModel, D3DCOLOR_RGB); // keeps the hardware description
    EXPECT_EQ(dd.Devices[0].TextureFlag, 1);
    EXPECT_EQ(dd.Devices[1].IsHardware, 0);
    EXPECT_EQ(dd.Devices[1].Desc.zBufferBitDepths, DDBD_24); // the emulation description
    EXPECT_EQ(dd.Devices[1].TextureFlag, 0);
    // Capabilities that are not reported are not held against the device.
    EXPECT_EQ(dd.Devices[2].IsHardware, 1);
    EXPECT_EQ(PC.D3D, &dd.Devices[2]);

    // Without the third device no hardware is left, so the final examination has to end in
    // software although the driver still lists two devices.
    m.drivers[0].devices = {noTL, emulated};
    ASSERT_EQ(Examine(m), 0) << "the examination window's class is registered once per run";
    // Clears the registered window class, without which a second examination in the same run
    // returns 0 before it chooses anything.
    ResetWindowState();
    ASSERT_EQ(Examine(m), 1);
    EXPECT_EQ(RenderMode, RENDER_SOFT);
    EXPECT_EQ(PC.D3D, nullptr);
}

TEST_F(MachineExamination, TablesStopAtTheirCapacityAndNamesAreCut) {
    DisplayMachineConfig m = DefaultDisplayMachine(true);
    m.drivers[0].name = std::string(100, 'n');
    // One character too many for the field: 64 characters are cut to 63, which leaves room for the
    // terminator.
    m.drivers[0].description = std::string(64, 'd');
    for (uint8_t id = 1; id <= 4; ++id) m.drivers.push_back(SecondaryCard(id, 8u << 20));
    // These seven follow the default device already in the list, which makes eight offered.
    // "device 4" is therefore found at index 5, and its name keeps 8 + 55 = 63 characters.
    for (int i = 0; i < 7; ++i) {
        Device3DConfig d = DefaultDevice3D();
        // Gives each device its own guid, so that no two entries are identical.
        d.guid.bytes[0] = static_cast<uint8_t>(i);
        d.name = "device " + std::to_string(i) + std::string(80, 'x');
        m.drivers[0].devices.push_back(d);
    }
    ASSERT_EQ(Examine(m), 1);
    EXPECT_EQ(PC.DDCount, DDDRIVER_COUNT);
    EXPECT_STREQ(PC.ddinfo[3].Name, "card3");
    EXPECT_EQ(std::string(PC.ddinfo[0].Name), std::string(63, 'n'));
    EXPECT_EQ(std::string(PC.ddinfo[0].Description), std::string(63, 'd'));
    EXPECT_EQ(PC.ddinfo[0].DeviceCount, D3DDEVICE_COUNT);
    EXPECT_EQ(std::string(PC.ddinfo[0].Devices[5].Name), ("device 4" + std::string(80, 'x')).substr(0, 63));
}

TEST_F(MachineExamination, DriversThatCantBeOpenedAreLeftOut) {
    DisplayMachineConfig m = DefaultDisplayMachine(false);
    m.drivers.push_back(SecondaryCard(1, 8u << 20));
    // The fault hits the primary, which is opened first. Card 1 then takes record 0, so that
    // record is not certain to be the primary display.
    headless::InjectDisplayFault(headless::DisplayCall::CreateDisplay, E_FAIL);
    ASSERT_EQ(Examine(m), 1);
    ASSERT_EQ(PC.DDCount, 1);
    EXPECT_STREQ(PC.ddinfo[0].Name, "card1");

    // Without its 3D side a driver still counts, with no devices.
    ResetWindowState();
    headless::InjectDisplayFault(headless::DisplayCall::GetGraphics3D, E_NOINTERFACE, 2);
    ASSERT_EQ(Examine(m), 1);
    // Card 1 is a 3D card, but with its 3D interface refused it has no device to offer, and the
    // software renderer is chosen.
    EXPECT_EQ(PC.DDCount, 2);
    EXPECT_EQ(PC.ddinfo[1].DeviceCount, 0);
    EXPECT_EQ(RenderMode, RENDER_SOFT);
}

TEST_F(MachineExamination, NothingIsChosenWhenTheWindowClassCantBeRegistered) {
    // Takes the class name that the examination registers for its own window, so its registration
    // fails. The examination gives up before it looks at drivers, and RenderMode keeps the value
    // it had.
    ASSERT_TRUE(RegisterWindowClass("Examining Machine", &DefWindowProc));
    RenderMode = RENDER_D3D;
    EXPECT_EQ(Examine(DefaultDisplayMachine(true)), 0);
    EXPECT_EQ(PC.DDCount, 0);
    EXPECT_EQ(PC.DD, nullptr);
    EXPECT_EQ(RenderMode, RENDER_D3D);
}

// Counting starts at the lowest set bit and stops at the first clear one, so 0x0F0F gives 4 and
// not 8. The two ends are covered as well: an empty mask gives 0 and a full one gives 32.
TEST(MaskBits, LowestRunOfSetBits) {
    struct Case {
        uint32_t mask;
        int bits;
    } cases[] = {{0, 0},      {0xF800, 5},     {0x07E0, 6}, {0x03E0, 5},     {0x001F, 5},
                 {0x8000, 1}, {0xFF000000, 8}, {0x0F0F, 4}, {0xFFFFFFFF, 32}};
    for (const Case& c : cases) EXPECT_EQ(MaskBitCount(c.mask), c.bits) << std::hex << c.mask;
}

TEST(DisplayModeOrder, ByDepthThenWidthThenHeight) {
    // Depth outweighs size: the larger 8-bit mode comes before the smaller 16-bit one. Width is
    // compared only at equal depth, and height only at equal width.
    EXPECT_EQ(CompareDisplayModes({640, 480, 8}, {320, 200, 16}), -1);
    EXPECT_EQ(CompareDisplayModes({640, 480, 16}, {320, 200, 16}), 1);
    EXPECT_EQ(CompareDisplayModes({640, 400, 16}, {640, 480, 16}), -1);
    EXPECT_EQ(CompareDisplayModes({640, 480, 16}, {640, 480, 16}), 0);
}
