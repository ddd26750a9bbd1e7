/*
 * Checks how key and joystick states become pad words, how players join with a device, and how
 * joystick records are stored and read back. The device tests attach joysticks to the simulated
 * back end, call InitDirectInput and then poll; words 0 and 1 of the pad array belong to the two
 * keyboard sets and joystick n has word n + 2. The other tests pass states or bytes straight to
 * the conversion functions and open no device.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/app_state.h"
#include "core/frontend_words.h"
#include "frontend/frontend_state.h"
#include "frontend/input.h"
#include "platform/bytes.h"
#include "platform/calllog.h"
#include "platform/os/window.h"
#include "platform/scancodes.h"
#include "race/race_state.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"

namespace {

class InputDevices : public testing_support::HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        DefaultKeys();
        // A null pad means the player has no device yet, which the joining test relies on.
        for (Player& p : Players) p.pad = nullptr;
        for (int32_t& w : FrontEndState) w = 0;
        MirrorMode = 0;
        Countdown = 0;
        GameWindow = plat::CreateGameWindow("BackBuffer", "BackBuffer");
    }
    void TearDown() override {
        // The devices are closed while the window still exists, in the reverse order of opening.
        CloseDirectInput();
        plat::DestroyGameWindow(GameWindow);
        GameWindow = nullptr;
        HeadlessTest::TearDown();
    }
    void Key(uint8_t code, bool down) { Backend().SetKey(code, down); }
    void ReleaseAllKeys() {
        // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would
        // never end.
        for (int c = 0; c < 256; ++c) Backend().SetKey(static_cast<uint8_t>(c), false);
    }
};

// A copy of the default record, so the button count is the one thing that differs between cases.
PadType Template(uint16_t buttons) {
    PadType t = PadTypeTemplate;
    t.nbuttons = buttons;
    return t;
}

// 32767 is the middle of an axis that runs from 0 to 65535, well inside the dead zone.
plat::JoystickState Centred() {
    plat::JoystickState s;
    s.lX = s.lY = 32767;
    return s;
}

} // namespace

TEST_F(InputDevices, BothKeyboardSetsGiveTheirPadBits) {
    InitDirectInput();
    ASSERT_EQ(KeyboardPresent, 1);
    // Entry e of both key sets stands for the same bit: 0x1C in set 1 and 0x0F in set 2 both give
    // 0x0800.
    const uint16_t bits[KEYMAP_KEYS] = {0x0800, 0x4000, 0x8000, 0x1000, 0x2000,
                                        0x0400, 0x0100, 0x0008, 0x0080, 0x0040};
    const uint8_t set1[KEYMAP_KEYS] = {0x1C, 0xCB, 0xCD, 0xC8, 0xD0, 0x39, 0x1E, 0x2C, 0x2D, 0x02};
    const uint8_t set2[KEYMAP_KEYS] = {0x0F, 0x4F, 0x51, 0x4C, 0x50, 0x52, 0x4E, 0x31, 0x32, 0x03};
    for (int e = 0; e < KEYMAP_KEYS; ++e) {
        // Without this the keys of earlier entries would still be down and add their bits to the
        // word.
        ReleaseAllKeys();
        Key(set1[e], true);
        GetPads();
        EXPECT_EQ(PadWords[0], bits[e]) << "set 1 entry " << e;
        EXPECT_EQ(PadWords[1], 0) << "set 1 entry " << e;
        ReleaseAllKeys();
        Key(set2[e], true);
        // ReadAnyPad polls the devices itself: word 1 below is up to date with no GetPads in
        // between.
        EXPECT_EQ(ReadAnyPad(), bits[e]) << "set 2 entry " << e;
        EXPECT_EQ(PadWords[1], bits[e]) << "set 2 entry " << e;
    }
    EXPECT_EQ(PadWords[6], 0);
}

// The dead zone runs from 0x6000 to 0xA000 with both ends included, so 0x5FFF is the first value
// to the left and 0xA001 the first to the right. Each axis is judged by itself, which is why a
// corner gives two bits.
TEST(JoystickPadWord, AxisThresholdsAndButtons) {
    struct Case {
        int32_t x, y;
        uint16_t expected;
    } cases[] = {
        {0x6000, 0x6000, 0},
        {0x5FFF, 32767, PAD_LEFT},
        {0xA001, 32767, PAD_RIGHT},
        {0xA000, 0xA000, 0},
        {32767, 0x5FFF, PAD_UP},
        {32767, 0xA001, PAD_DOWN},
        {0, 65535, PAD_LEFT | PAD_DOWN},
    };
    for (const Case& c : cases) {
        plat::JoystickState s = Centred();
        s.lX = c.x, s.lY = c.y;
        EXPECT_EQ(JoystickPadWord(s, Template(10)), c.expected) << c.x << "," << c.y;
    }
    plat::JoystickState s = Centred();
    s.rgbButtons[0] = 0x80; // both jump bits
    s.rgbButtons[8] = 0x80; // start
    EXPECT_EQ(JoystickPadWord(s, Template(10)), 0x0600 | 0x0800);
    // Buttons beyond the record's count are not taken into account.
    EXPECT_EQ(JoystickPadWord(s, Template(5)), 0x0600);
}

TEST(JoystickPadWord, FewButtonsPressShouldersWithTheSteering) {
    plat::JoystickState s = Centred();
    // With fewer than four buttons the marker bit is there even when the stick is centred and
    // nothing is pressed.
    EXPECT_EQ(JoystickPadWord(s, Template(3)), PAD_FEWBUTTONS);
    s.lX = 0;
    EXPECT_EQ(JoystickPadWord(s, Template(3)), PAD_FEWBUTTONS | PAD_LEFT | PAD_LSHOULDER);
    s.lX = 65535;
    EXPECT_EQ(JoystickPadWord(s, Template(3)), PAD_FEWBUTTONS | PAD_RIGHT | PAD_RSHOULDER);
    // Four buttons or more: no few-buttons bit and no shoulders from the stick.
    EXPECT_EQ(JoystickPadWord(s, Template(4)), PAD_RIGHT);
}

TEST_F(InputDevices, TwoButtonJoystickIsNotUsedThreeButtonOneIs) {
    Backend().AttachJoystick(0, "Two Button", 2);
    Backend().AttachJoystick(1, "Three Button", 3);
    InitDirectInput();
    EXPECT_EQ(JoystickPresent[0], 0);
    EXPECT_EQ(JoystickPresent[1], 1);
    EXPECT_EQ(JoystickCount, 1);
    EXPECT_STREQ(PadTypes[1].name, "Three Button");
    EXPECT_EQ(PadTypes[1].nbuttons, 3);
    // The skipped joystick keeps its slot: the count is 1, yet the usable one is still joystick 1
    // and reports in word 3, while word 2 stays 0.
    Backend().SetJoystickAxis(1, 0, 0);
    GetPads();
    EXPECT_EQ(PadWords[3], PAD_FEWBUTTONS | PAD_LEFT | PAD_LSHOULDER);
    EXPECT_EQ(PadWords[2], 0);
}

TEST_F(InputDevices, JoystickRecordsSurviveWhenNamesMatchAndResetWhenSwapped) {
    Backend().AttachJoystick(0, "Pad A", 6);
    Backend().AttachJoystick(1, "Pad B", 8);
    InitDirectInput();
    PadTypes[0].map[0] = 0x0800;
    PadTypes[1].map[1] = 0x0040;
    SavePadTypes();
    CloseDirectInput();
    // Four records of 282 bytes: a 260-byte name, ten 16-bit button entries and a 16-bit count.
    EXPECT_EQ(testing_support::ReadBytes(HostPath("joystick.inf")).size(), 1128u);

    InitDirectInput();
    EXPECT_EQ(PadTypes[0].map[0], 0x0800);
    EXPECT_EQ(PadTypes[1].map[1], 0x0040);
    EXPECT_EQ(PadTypes[1].nbuttons, 8);
    CloseDirectInput();

    // With the two devices swapped, neither slot's name matches its saved record. Each slot then
    // takes the template's map and the new device's name and count; the saved maps do not follow
    // their names to the other slot.
    Backend().AttachJoystick(0, "Pad B", 8);
    Backend().AttachJoystick(1, "Pad A", 6);
    InitDirectInput();
    EXPECT_STREQ(PadTypes[0].name, "Pad B");
    EXPECT_EQ(PadTypes[0].map[0], PadTypeTemplate.map[0]);
    EXPECT_EQ(PadTypes[0].nbuttons, 8);
    EXPECT_EQ(PadTypes[1].map[1], PadTypeTemplate.map[1]);
    EXPECT_EQ(PadTypes[1].nbuttons, 6);
}

TEST(PadTypesReader, ShortAndBadRecordsStayInRange) {
    // The defaults go in first, so record 1 has known contents to keep when its bytes run out.
    DefaultPadTypes();
    plat::ByteWriter w;
    // Record 0: a name that fills all 260 bytes, no terminator, and a button count over the map.
    w.Fill('N', PADTYPE_NAME);
    for (int b = 0; b < PADTYPE_BUTTONS; ++b) w.U16(0x1000);
    w.U16(500);
    // Record 1 cut short.
    w.Fill('x', 100);
    plat::ByteReader r(w.Bytes());
    // The result counts whole records, so the one cut short is left out.
    EXPECT_EQ(ReadPadTypes(r), 1);
    // The last byte of the name gives way to the terminator, which leaves 259 characters. The
    // count of 500 is likewise cut to the size of the map.
    EXPECT_EQ(std::strlen(PadTypes[0].name), static_cast<size_t>(PADTYPE_NAME - 1));
    EXPECT_EQ(PadTypes[0].nbuttons, PADTYPE_BUTTONS);
    EXPECT_EQ(PadTypes[0].map[9], 0x1000);
    EXPECT_STREQ(PadTypes[1].name, PadTypeTemplate.name); // the defaults stay
}

TEST_F(InputDevices, JoinOrderIsJoysticksThenKeyboardSetOneThenTwo) {
    Backend().AttachJoystick(0, "Pad", 10);
    InitDirectInput();
    // All three devices press at once, so the order in which AssignPad hands them out is its own.
    // It returns the number of players after the call, or its argument unchanged when no free
    // device is pressing.
    Key(0x39, true);                         // set 1 jump
    Key(0x52, true);                         // set 2 jump
    Backend().SetJoystickButton(0, 2, true); // jump 2
    EXPECT_EQ(AssignPad(0), 1);
    EXPECT_EQ(Players[0].pad, &PadWords[2]);
    EXPECT_EQ(JoinPadCodes[0], 0x10000);
    EXPECT_EQ(AssignPad(1), 2);
    EXPECT_EQ(Players[1].pad, &PadWords[0]);
    EXPECT_EQ(JoinPadCodes[1], 0);
    EXPECT_EQ(AssignPad(2), 3);
    EXPECT_EQ(Players[2].pad, &PadWords[1]);
    EXPECT_EQ(JoinPadCodes[2], 1);
    EXPECT_EQ(AssignPad(3), 3); // every pressing device is taken
    EXPECT_EQ(AssignPad(4), 4);
    plat::StopCallLog();
}

// Steering and shoulders are two separate pairs. A pair with one side down swaps sides, a pair
// with both down stays as it is, and other bits such as up pass through.
TEST(MirrorPadWord, SwapsOnlyWhenOneOfAPairIsDown) {
    EXPECT_EQ(MirrorPadWord(PAD_LEFT), PAD_RIGHT);
    EXPECT_EQ(MirrorPadWord(PAD_RIGHT | PAD_LSHOULDER), PAD_LEFT | PAD_RSHOULDER);
    EXPECT_EQ(MirrorPadWord(PAD_LEFT | PAD_RIGHT), PAD_LEFT | PAD_RIGHT);
    EXPECT_EQ(MirrorPadWord(PAD_LSHOULDER | PAD_RSHOULDER | PAD_UP), PAD_LSHOULDER | PAD_RSHOULDER | PAD_UP);
}

TEST_F(InputDevices, NetPadIsMirroredMaskedAndMarked) {
    InitDirectInput();
    Key(0xCB, true); // left
    Key(0x39, true); // jump
    MirrorMode = 1;
    Countdown = 0;
    EXPECT_EQ(ReadNetPad(), PAD_RIGHT | 0x0400 | 0x0006);
    Countdown = 30;
    // While the countdown runs, steering and jump are both masked out although the keys are still
    // down; the 0x0006 mark remains.
    EXPECT_EQ(ReadNetPad(), 0x0006);
    Countdown = 61;
    EXPECT_EQ(ReadNetPad(), 0x0006);
}

TEST_F(InputDevices, AltF4IsIgnoredRightAfterAModeChange) {
    InitDirectInput();
    Key(0x38, true);
    Key(0x3E, true);
    // One frame of cooldown: GetPads counts it down to 0, and the empty log shows that the held
    // Alt and F4 set nothing off in that frame.
    FrontEndState[FE_ALTF4COOLDOWN] = 1;
    plat::StartCallLog();
    GetPads(); // the cooldown frame
    EXPECT_EQ(FrontEndState[FE_ALTF4COOLDOWN], 0);
    EXPECT_TRUE(plat::CallLog().empty());
    plat::StopCallLog();
}

TEST_F(InputDevices, KeyboardReadFailureGivesAnEmptyFrame) {
    InitDirectInput();
    Key(0x1C, true);
    // The failure applies to one read. That frame must be empty, and the next one sees the key
    // again without a new press.
    Backend().Faults().Fail(plat::PeripheralCall::InputGetDeviceState, plat::INPUT_ERR_INPUTLOST);
    GetPads();
    EXPECT_EQ(PadWords[0], 0);
    GetPads();
    EXPECT_EQ(PadWords[0], PAD_START);
}
