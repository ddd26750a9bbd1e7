/*
 * Tests of the input layer in two parts: pure conversions from SDL's key names, axis values and
 * hat bits, and whole devices driven through the headless backend. The device tests share the
 * InputTest fixture, which creates a window, makes the input system on first use and releases what
 * it opened at the end. A test plants state through Backend(), such as keys, joysticks, focus or
 * planned failures, and then reads it back through the device interface. A device goes through
 * creation, data format, cooperative level and acquisition, in that order, before reads are
 * expected to work.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/os/input.h"
#include "platform/os/sdl/sdl_input.h"
#include "platform/os/sdl/sdl_keys.h"
#include "platform/os/window.h"
#include "platform/scancodes.h"
#include "tests/support/harness.h"

using namespace plat;

// Looks keys up by SDL's own key names, then walks SDL's scancodes by number to see which codes
// can be reached at all. The two halves catch different slips: a key mapped to the wrong code, and
// a code that no key gives.
TEST(SdlKeys, StandardAndExtendedKeysMapToTheirScanCodes) {
    struct Case {
        const char* sdlName;
        uint8_t code;
    };
    const Case cases[] = {
        {"Escape", DIK_ESCAPE},
        {"A", DIK_A},
        {"Z", DIK_Z},
        {"1", DIK_1},
        {"0", DIK_0},
        {"Return", DIK_RETURN},
        {"Space", DIK_SPACE},
        {"Tab", DIK_TAB},
        {"Backspace", DIK_BACK},
        {"Left Shift", DIK_LSHIFT},
        {"Right Shift", DIK_RSHIFT},
        {"Left Ctrl", DIK_LCONTROL},
        {"Right Ctrl", DIK_RCONTROL},
        {"Left Alt", DIK_LMENU},
        {"Right Alt", DIK_RMENU},
        {"F1", DIK_F1},
        {"F4", DIK_F4},
        {"F10", DIK_F10},
        {"F11", DIK_F11},
        {"F12", DIK_F12},
        {"Up", DIK_UP},
        {"Down", DIK_DOWN},
        {"Left", DIK_LEFT},
        {"Right", DIK_RIGHT},
        {"Home", DIK_HOME},
        {"End", DIK_END},
        {"PageUp", DIK_PRIOR},
        {"PageDown", DIK_NEXT},
        {"Insert", DIK_INSERT},
        {"Delete", DIK_DELETE},
        {"Keypad 0", DIK_NUMPAD0},
        {"Keypad 1", DIK_NUMPAD1},
        {"Keypad 2", DIK_NUMPAD2},
        {"Keypad 3", DIK_NUMPAD3},
        {"Keypad 5", DIK_NUMPAD5},
        {"Keypad 9", DIK_NUMPAD9},
        {"Keypad +", DIK_ADD},
        {"Keypad -", DIK_SUBTRACT},
        {"Keypad *", DIK_MULTIPLY},
        {"Keypad /", DIK_DIVIDE},
        {"Keypad Enter", DIK_NUMPADENTER},
        {"Keypad .", DIK_DECIMAL},
        {"Numlock", DIK_NUMLOCK},
        {"ScrollLock", DIK_SCROLL},
        {"CapsLock", DIK_CAPITAL},
        {"PrintScreen", DIK_SYSRQ},
        {"Pause", DIK_PAUSE},
        {"Left GUI", DIK_LWIN},
        {"Right GUI", DIK_RWIN},
        {"`", DIK_GRAVE},
        {"\\", DIK_BACKSLASH},
        {"-", DIK_MINUS},
        {"=", DIK_EQUALS},
        {"[", DIK_LBRACKET},
        {"]", DIK_RBRACKET},
        {";", DIK_SEMICOLON},
        {"'", DIK_APOSTROPHE},
        {",", DIK_COMMA},
        {".", DIK_PERIOD},
        {"/", DIK_SLASH},
        {"F13", DIK_F13},
        {"Keypad =", DIK_NUMPADEQUALS},
    };
    for (const Case& c : cases) EXPECT_EQ(sdl::ScanCodeFromSdlName(c.sdlName), c.code) << c.sdlName;
    // SDL's X11 driver renames the application key "Menu" once video has started in the process, and
    // the name stays so after SDL quits: the key keeps its scan code under either name.
    EXPECT_TRUE(sdl::ScanCodeFromSdlName("Application") == DIK_APPS ||
                sdl::ScanCodeFromSdlName("Menu") == DIK_APPS);

    // Every named scan code is reachable from some SDL key, except the keys of keyboards SDL does
    // not describe.
    std::set<int> reached;
    // Several SDL keys may give the same code, so a set is enough: only whether a code turns up
    // matters, not how often.
    for (int s = 0; s < sdl::SdlScancodeCount(); ++s) reached.insert(sdl::ScanCodeFromSdl(s));
    // Codes in this set are merely skipped below. Nothing checks that they are unreachable, so a
    // mapping added for one of them would not fail the test.
    const std::set<int> noSdlKey = {DIK_CIRCUMFLEX, DIK_AT, DIK_COLON,    DIK_UNDERLINE,
                                    DIK_KANJI,      DIK_AX, DIK_UNLABELED};
    // Numbers without a name are passed over, so a newly named code must either get an SDL key or
    // be added to the exceptions above.
    for (int code = 1; code < 256; ++code)
        if (ScanCodeName(static_cast<uint8_t>(code)) && !noSdlKey.count(code)) {
            EXPECT_TRUE(reached.count(code)) << ScanCodeName(static_cast<uint8_t>(code));
        }
}

// Checks the shift from SDL's signed axis range to the unsigned one of the record, and from hat
// bits to angles.
TEST(SdlJoystick, AxesAndHatsMapToTheRecordRanges) {
    struct AxisCase {
        int16_t sdl;
        int32_t value;
    };
    // The result is the SDL value plus 32768: -32768 gives 0, -8192 gives 24576 and 32767 gives
    // 65535. The sum needs more than 16 signed bits, hence the int32_t result.
    for (AxisCase c : {AxisCase{-32768, 0}, {-1, 32767}, {0, 32768}, {32767, 65535}, {-8192, 24576}})
        EXPECT_EQ(sdl::JoystickAxisFromSdl(c.sdl), c.value) << c.sdl;
    struct HatCase {
        uint8_t hat;
        uint32_t pov;
    };
    // SDL's hat is a bit mask with up 1, right 2, down 4 and left 8, and the angle is in
    // hundredths of a degree clockwise from up. So 0x03, up and right, is 4500, and 0x09, up and
    // left, is 31500. Up itself is angle 0, which is why a centred hat needs a value of its own.
    for (HatCase c : {HatCase{0x00, POV_CENTRED},
                      {0x01, 0},
                      {0x03, 4500},
                      {0x02, 9000},
                      {0x06, 13500},
                      {0x04, 18000},
                      {0x0C, 22500},
                      {0x08, 27000},
                      {0x09, 31500}})
        EXPECT_EQ(sdl::JoystickPovFromSdlHat(c.hat), c.pov) << int(c.hat);
}

namespace {

// An input system on the headless backend, with the window the foreground devices need.
class InputTest : public testing_support::HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        window_ = CreateGameWindow("BackBuffer", "BackBuffer");
    }
    // Undoes the set-up in reverse: devices go before the system that made them, and both before
    // the window that foreground devices were given. Each entry of devices_ stands for one
    // reference, so a test that adds a device must not also drop that reference itself.
    void TearDown() override {
        for (InputDevice* d : devices_) d->Release();
        if (system_) system_->Release();
        DestroyGameWindow(window_);
        HeadlessTest::TearDown();
    }
    // Created on the first call and shared for the rest of the test, so a test can plan a failure
    // of CreateInputSystem, or use it up, before the fixture makes its own. The check is an EXPECT
    // because gtest's ASSERT macros return void and cannot stand in a function with a result.
    InputSystem* System() {
        if (!system_) {
            EXPECT_EQ(CreateInputSystem(nullptr, INPUT_VERSION, &system_, nullptr), INPUT_OK);
        }
        return system_;
    }
    // Created, formatted, given a foreground level and acquired, as the game sets its devices up.
    InputDevice* Open(const Guid& guid, bool keyboard, uint32_t exclusive = INPUT_COOP_EXCLUSIVE) {
        InputDevice* d = nullptr;
        EXPECT_EQ(System()->CreateDevice(guid, &d, nullptr), INPUT_OK);
        if (!d) return nullptr;
        // Recorded before the remaining steps, so TearDown releases the device even if one of them
        // fails.
        devices_.push_back(d);
        EXPECT_EQ(d->SetDataFormat(keyboard ? &KEYBOARD_DATA_FORMAT : &JOYSTICK_DATA_FORMAT), INPUT_OK);
        EXPECT_EQ(d->SetCooperativeLevel(window_, (keyboard ? INPUT_COOP_NONEXCLUSIVE : exclusive) |
                                                      INPUT_COOP_FOREGROUND),
                  INPUT_OK);
        EXPECT_EQ(d->Acquire(), INPUT_OK);
        return d;
    }
    struct Listed {
        std::vector<std::string> names;
        std::vector<Guid> guids;
        size_t stopAfter = 100;
    };
    // Collects names and identifiers in the order the system lists them. The callback captures
    // nothing and reaches its result through ctx; its return value says whether to go on. With
    // stopAfter 2 it returns true after the first joystick (1 < 2) and false after the second.
    Listed Joysticks(size_t stopAfter = 100) {
        Listed l;
        l.stopAfter = stopAfter;
        auto collect = [](const InputDeviceInstance* d, void* ctx) {
            Listed& into = *static_cast<Listed*>(ctx);
            into.names.push_back(d->productName);
            into.guids.push_back(d->guidInstance);
            return into.names.size() < into.stopAfter;
        };
        EXPECT_EQ(System()->EnumDevices(INPUT_DEVTYPE_JOYSTICK, collect, &l, INPUT_ENUM_ATTACHEDONLY),
                  INPUT_OK);
        return l;
    }
    // The index is a position in the current listing, not the place a joystick is attached at. The
    // two agree only while the places are filled from 0 without gaps. An index past the end gives
    // null.
    InputDevice* OpenJoystick(int index) {
        Listed l = Joysticks();
        return index < static_cast<int>(l.guids.size()) ? Open(l.guids[index], false) : nullptr;
    }
    static int CountButtons(InputDevice* d) {
        int n = 0;
        auto count = [](const InputObjectInstance*, void* ctx) {
            ++*static_cast<int*>(ctx);
            return true;
        };
        EXPECT_EQ(d->EnumObjects(count, &n, INPUT_OBJ_PSHBUTTON), INPUT_OK);
        return n;
    }

    WindowHandle window_ = nullptr;
    InputSystem* system_ = nullptr;
    std::vector<InputDevice*> devices_;
};

} // namespace

// The state is a 256-byte array indexed by scan code, with 0x80 for a key that is down and 0
// otherwise. A is pressed and released before the read and so reads 0: the state shows what is
// held now, not what happened in between.
TEST_F(InputTest, KeyboardReadsTheKeysByScanCode) {
    InputDevice* kb = Open(GUID_SYSKEYBOARD, true);
    ASSERT_NE(kb, nullptr);
    Backend().SetKey(DIK_RMENU, true);
    Backend().SetKey(DIK_NUMPADENTER, true);
    Backend().SetKey(DIK_A, true);
    Backend().SetKey(DIK_A, false);
    uint8_t keys[256];
    ASSERT_EQ(kb->GetDeviceState(sizeof keys, keys), INPUT_OK);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(keys[c], (c == DIK_RMENU || c == DIK_NUMPADENTER) ? 0x80 : 0) << c;
    EXPECT_EQ(kb->Poll(), INPUT_NOEFFECT); // the keyboard needs no polling
    EXPECT_EQ(kb->GetDeviceState(80, keys), INPUT_ERR_INVALIDPARAM);
    // An acquired device refuses a new data format; a second Acquire is not an error but reports
    // that nothing changed.
    EXPECT_EQ(kb->SetDataFormat(&KEYBOARD_DATA_FORMAT), INPUT_ERR_ACQUIRED);
    EXPECT_EQ(kb->Acquire(), INPUT_NOEFFECT);
}

TEST_F(InputTest, ReadsFailWithoutTheFocusUntilAcquiredAgain) {
    InputDevice* kb = Open(GUID_SYSKEYBOARD, true);
    ASSERT_NE(kb, nullptr);
    Backend().SetKey(DIK_SPACE, true);
    uint8_t keys[256];
    ASSERT_EQ(kb->GetDeviceState(256, keys), INPUT_OK);

    Backend().SetInputFocus(false);
    // The first read after the loss reports INPUTLOST and leaves the device unacquired, so the
    // second reports NOTACQUIRED. A caller sees the loss itself only once.
    EXPECT_EQ(kb->GetDeviceState(256, keys), INPUT_ERR_INPUTLOST);
    EXPECT_EQ(kb->GetDeviceState(256, keys), INPUT_ERR_NOTACQUIRED);
    EXPECT_EQ(kb->Acquire(), INPUT_ERR_OTHERAPPHASPRIO);
    Backend().SetInputFocus(true);
    // Getting the focus back does not acquire the device again; that takes an explicit Acquire.
    // The key held all along then reads as down without a new press.
    EXPECT_EQ(kb->GetDeviceState(256, keys), INPUT_ERR_NOTACQUIRED);
    ASSERT_EQ(kb->Acquire(), INPUT_OK);
    ASSERT_EQ(kb->GetDeviceState(256, keys), INPUT_OK);
    EXPECT_EQ(keys[DIK_SPACE], 0x80);

    // A focus lost and won back between two reads still loses the device once.
    Backend().SetInputFocus(false);
    Backend().SetInputFocus(true);
    EXPECT_EQ(kb->GetDeviceState(256, keys), INPUT_ERR_INPUTLOST);
    EXPECT_EQ(kb->Acquire(), INPUT_OK);

    // A background device does not care about the focus.
    InputDevice* bg = nullptr;
    ASSERT_EQ(System()->CreateDevice(GUID_SYSKEYBOARD, &bg, nullptr), INPUT_OK);
    devices_.push_back(bg);
    ASSERT_EQ(bg->SetDataFormat(&KEYBOARD_DATA_FORMAT), INPUT_OK);
    // A background device may have no window, whereas a foreground level with a null window is
    // refused, as the test of bad arguments shows.
    ASSERT_EQ(bg->SetCooperativeLevel(nullptr, INPUT_COOP_NONEXCLUSIVE | INPUT_COOP_BACKGROUND), INPUT_OK);
    ASSERT_EQ(bg->Acquire(), INPUT_OK);
    Backend().SetInputFocus(false);
    EXPECT_EQ(bg->GetDeviceState(256, keys), INPUT_OK);

    // Focus changes reach the message queue too.
    int activations = 0;
    WindowMessage m;
    while (PeekMessageRemove(&m)) activations += m.message == MSG_ACTIVATEAPP;
    // One message for each SetInputFocus call above: lost, won, lost, won, lost.
    EXPECT_EQ(activations, 5);
}

// Joysticks are attached as 3, 0, 1 but listed as 0, 1, 3, so the order comes from the place and
// not from the time of plugging in.
TEST_F(InputTest, JoysticksAreListedInPlaceOrderWithTheirNames) {
    Backend().AttachJoystick(3, "Pad at three", 10);
    Backend().AttachJoystick(0, "Pad at zero", 4);
    Backend().AttachJoystick(1, "Pad at one", 6);
    Listed all = Joysticks();
    EXPECT_EQ(all.names, (std::vector<std::string>{"Pad at zero", "Pad at one", "Pad at three"}));
    EXPECT_EQ(Joysticks(2).names.size(), 2u); // the callback stops the listing

    // The keyboard is listed with every kind or its own, never with the joysticks.
    int keyboards = 0;
    auto countKeyboards = [](const InputDeviceInstance* d, void* ctx) {
        *static_cast<int*>(ctx) += d->devType == INPUT_DEVTYPE_KEYBOARD;
        return true;
    };
    ASSERT_EQ(System()->EnumDevices(INPUT_DEVTYPE_ALL, countKeyboards, &keyboards, 0), INPUT_OK);
    ASSERT_EQ(System()->EnumDevices(INPUT_DEVTYPE_KEYBOARD, countKeyboards, &keyboards, 0), INPUT_OK);
    // Both listings add to the same counter, one keyboard each.
    EXPECT_EQ(keyboards, 2);

    // Unplugged and plugged in again at the same place, a joystick keeps its identifier.
    Backend().DetachJoystick(1);
    EXPECT_EQ(Joysticks().names.size(), 2u);
    Backend().AttachJoystick(1, "Pad at one", 6);
    EXPECT_EQ(Joysticks().guids, all.guids);
    // Index 1 is the joystick at place 1, as places 0, 1 and 3 are filled. Its identifier stays
    // known to the caller after unplugging, but no device can be made from it.
    Guid gone = all.guids[1];
    Backend().DetachJoystick(1);
    InputDevice* d = nullptr;
    EXPECT_EQ(System()->CreateDevice(gone, &d, nullptr), INPUT_ERR_DEVICENOTREG);
}

// Covers joysticks with none up to more buttons than the record holds. One with 40 buttons counts
// as 32, the number of button bytes checked in the state.
TEST_F(InputTest, ButtonCountsAndJoysticksWithFewButtons) {
    const int counts[] = {0, 2, 3, 4, 10, 32, 40};
    for (int place = 0; place < 7; ++place) Backend().AttachJoystick(place, "Pad", counts[place]);
    for (int i = 0; i < 7; ++i) {
        // Places 0 to 6 are all filled, so i serves both as the position in the listing and as the
        // place given to the backend.
        InputDevice* d = OpenJoystick(i);
        ASSERT_NE(d, nullptr);
        int expected = counts[i] > 32 ? 32 : counts[i];
        EXPECT_EQ(CountButtons(d), expected) << counts[i];
        // Buttons a joystick does not have are never down, whatever is pressed.
        for (int b = 0; b < 32; ++b) Backend().SetJoystickButton(i, b, true);
        JoystickState s;
        ASSERT_EQ(d->Poll(), INPUT_OK);
        ASSERT_EQ(d->GetDeviceState(sizeof s, &s), INPUT_OK);
        for (int b = 0; b < 32; ++b)
            EXPECT_EQ(s.rgbButtons[b], b < expected ? 0x80 : 0) << counts[i] << " " << b;
    }
}

TEST_F(InputTest, JoystickStateCarriesAxesButtonsAndHats) {
    // Eight buttons, three axes and one hat; the axes are numbered 0 to 2, so axis 3 below does
    // not exist.
    Backend().AttachJoystick(0, "Stick", 8, 3, 1);
    InputDevice* d = OpenJoystick(0);
    ASSERT_NE(d, nullptr);
    JoystickState s;
    ASSERT_EQ(d->GetDeviceState(sizeof s, &s), INPUT_OK);
    EXPECT_EQ(s.lX, 32767); // at rest: centred
    EXPECT_EQ(s.lY, 32767);
    EXPECT_EQ(s.rgdwPOV[0], POV_CENTRED);

    Backend().SetJoystickAxis(0, 0, 0);
    Backend().SetJoystickAxis(0, 1, 70000); // clamped
    Backend().SetJoystickAxis(0, 2, 0x6000);
    Backend().SetJoystickAxis(0, 3, 100); // an axis it does not have
    Backend().SetJoystickButton(0, 2, true);
    Backend().SetJoystickPov(0, 0, 9000);
    ASSERT_EQ(d->GetDeviceState(sizeof s, &s), INPUT_OK);
    EXPECT_EQ(s.lX, 0);
    EXPECT_EQ(s.lY, 65535);
    EXPECT_EQ(s.lZ, 0x6000);
    // Setting the missing axis had no effect: lRx reads 0, neither the 100 that was set nor the
    // centre value of an axis at rest.
    EXPECT_EQ(s.lRx, 0);
    EXPECT_EQ(s.rgbButtons[2], 0x80);
    EXPECT_EQ(s.rgbButtons[1], 0);
    EXPECT_EQ(s.rgdwPOV[0], 9000u);
    EXPECT_EQ(s.rgdwPOV[1], POV_CENTRED);

    // Objects: three axes, one hat, eight buttons, at their offsets in the record.
    struct Seen {
        std::vector<uint32_t> offsets;
    } seen;
    // The filter lets through axes and hats but not buttons, hence four offsets: X, Y and Z at 0,
    // 4 and 8, and the first hat at 32.
    auto collect = [](const InputObjectInstance* o, void* ctx) {
        static_cast<Seen*>(ctx)->offsets.push_back(o->offset);
        return true;
    };
    ASSERT_EQ(d->EnumObjects(collect, &seen, INPUT_OBJ_AXIS | INPUT_OBJ_POV), INPUT_OK);
    EXPECT_EQ(seen.offsets, (std::vector<uint32_t>{0, 4, 8, 32}));
}

TEST_F(InputTest, InjectedFailuresFailTheirCallAndRecover) {
    Backend().AttachJoystick(0, "First", 10);
    Backend().AttachJoystick(1, "Second", 10);
    // A failure is planned for one kind of call, with an optional count and unit. Without a count
    // it is used up by one call: the listing fails once below, and Joysticks() then succeeds. A
    // count of -1 keeps failing, as the two Acquire calls on the second joystick show.
    FaultPlan& faults = Backend().Faults();

    faults.Fail(PeripheralCall::InputCreate, INPUT_ERR_GENERIC);
    InputSystem* s = nullptr;
    EXPECT_EQ(CreateInputSystem(nullptr, INPUT_VERSION, &s, nullptr), INPUT_ERR_GENERIC);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(CreateInputSystem(nullptr, 0x0700, &s, nullptr), INPUT_ERR_OLDVERSION);

    // This must come after the InputCreate failure has been used up, because System() creates the
    // fixture's own input system on its first call here.
    faults.Fail(PeripheralCall::InputCreateDevice, INPUT_ERR_DEVICENOTREG, 1, KEYBOARD_UNIT);
    InputDevice* kb = nullptr;
    EXPECT_EQ(System()->CreateDevice(GUID_SYSKEYBOARD, &kb, nullptr), INPUT_ERR_DEVICENOTREG);

    faults.Fail(PeripheralCall::InputEnumDevices, INPUT_ERR_GENERIC);
    auto never = [](const InputDeviceInstance*, void*) { return true; };
    EXPECT_EQ(System()->EnumDevices(INPUT_DEVTYPE_JOYSTICK, never, nullptr, 0), INPUT_ERR_GENERIC);

    // Only the second joystick fails to be acquired.
    faults.Fail(PeripheralCall::InputAcquire, INPUT_ERR_OTHERAPPHASPRIO, -1, 1);
    Listed l = Joysticks();
    InputDevice* first = Open(l.guids[0], false);
    InputDevice* second = nullptr;
    ASSERT_EQ(System()->CreateDevice(l.guids[1], &second, nullptr), INPUT_OK);
    devices_.push_back(second);
    ASSERT_EQ(second->SetDataFormat(&JOYSTICK_DATA_FORMAT), INPUT_OK);
    EXPECT_EQ(second->Acquire(), INPUT_ERR_OTHERAPPHASPRIO);
    EXPECT_EQ(second->Acquire(), INPUT_ERR_OTHERAPPHASPRIO);

    // A failed poll or read leaves the record as it was; the next read works again.
    JoystickState st;
    Backend().SetJoystickButton(0, 0, true);
    ASSERT_EQ(first->GetDeviceState(sizeof st, &st), INPUT_OK);
    faults.Fail(PeripheralCall::InputPoll, INPUT_ERR_INPUTLOST, 1, 0);
    faults.Fail(PeripheralCall::InputGetDeviceState, INPUT_ERR_INPUTLOST, 1, 0);
    // The button is released before the failing calls, so a record still showing 0x80 proves that
    // the failed read did not write to it.
    Backend().SetJoystickButton(0, 0, false);
    EXPECT_EQ(first->Poll(), INPUT_ERR_INPUTLOST);
    EXPECT_EQ(first->GetDeviceState(sizeof st, &st), INPUT_ERR_INPUTLOST);
    EXPECT_EQ(st.rgbButtons[0], 0x80);
    // No Acquire is needed here: a planned INPUTLOST fails its call without taking the device
    // away, unlike a real loss of focus or an unplugged joystick.
    EXPECT_EQ(first->Poll(), INPUT_OK);
    ASSERT_EQ(first->GetDeviceState(sizeof st, &st), INPUT_OK);
    EXPECT_EQ(st.rgbButtons[0], 0);
}

// The Poll that finds the joystick gone also drops the acquisition, so the later read says
// NOTACQUIRED rather than INPUTLOST. Once the joystick is back at its place, the same device
// object works again after Acquire alone, with no new data format or level.
TEST_F(InputTest, AnUnpluggedJoystickIsLostUntilItComesBack) {
    Backend().AttachJoystick(0, "Stick", 4);
    InputDevice* d = OpenJoystick(0);
    ASSERT_NE(d, nullptr);
    Backend().DetachJoystick(0);
    JoystickState s;
    EXPECT_EQ(d->Poll(), INPUT_ERR_INPUTLOST);
    EXPECT_EQ(d->Acquire(), INPUT_ERR_INPUTLOST);
    EXPECT_EQ(d->GetDeviceState(sizeof s, &s), INPUT_ERR_NOTACQUIRED);
    Backend().AttachJoystick(0, "Stick", 4);
    EXPECT_EQ(d->Acquire(), INPUT_OK);
    EXPECT_EQ(d->GetDeviceState(sizeof s, &s), INPUT_OK);
}

TEST_F(InputTest, CallsOutOfOrderOrWithBadArgumentsAreRefused) {
    Backend().AttachJoystick(0, "Stick", 4);
    Guid guid = Joysticks().guids[0];
    InputDevice* d = nullptr;
    ASSERT_EQ(System()->CreateDevice(guid, &d, nullptr), INPUT_OK);
    devices_.push_back(d);
    JoystickState s;
    EXPECT_EQ(d->Acquire(), INPUT_ERR_INVALIDPARAM); // no data format yet
    EXPECT_EQ(d->GetDeviceState(sizeof s, &s), INPUT_ERR_NOTACQUIRED);
    EXPECT_EQ(d->Poll(), INPUT_ERR_NOTACQUIRED);
    EXPECT_EQ(d->SetDataFormat(&KEYBOARD_DATA_FORMAT), INPUT_ERR_INVALIDPARAM);
    // A level must name exactly one of exclusive and nonexclusive, say foreground or background,
    // and have a window when it is foreground. The three refused calls break these rules one at a
    // time.
    EXPECT_EQ(d->SetCooperativeLevel(window_,
                                     INPUT_COOP_EXCLUSIVE | INPUT_COOP_NONEXCLUSIVE | INPUT_COOP_FOREGROUND),
              INPUT_ERR_INVALIDPARAM);
    EXPECT_EQ(d->SetCooperativeLevel(window_, INPUT_COOP_EXCLUSIVE), INPUT_ERR_INVALIDPARAM);
    EXPECT_EQ(d->SetCooperativeLevel(nullptr, INPUT_COOP_EXCLUSIVE | INPUT_COOP_FOREGROUND),
              INPUT_ERR_INVALIDPARAM);
    ASSERT_EQ(d->SetDataFormat(&JOYSTICK_DATA_FORMAT), INPUT_OK);
    // Acquiring succeeds although every level so far was refused: the data format is required, the
    // cooperative level is not.
    ASSERT_EQ(d->Acquire(), INPUT_OK);
    // The size must match the record of the format that was set, so the keyboard's 256 bytes are
    // refused for a joystick.
    EXPECT_EQ(d->GetDeviceState(256, &s), INPUT_ERR_INVALIDPARAM);
    EXPECT_EQ(d->GetDeviceState(sizeof s, nullptr), INPUT_ERR_INVALIDPARAM);
    EXPECT_EQ(d->SetCooperativeLevel(window_, INPUT_COOP_EXCLUSIVE | INPUT_COOP_FOREGROUND),
              INPUT_ERR_ACQUIRED);
    EXPECT_EQ(d->Unacquire(), INPUT_OK);
    EXPECT_EQ(d->Unacquire(), INPUT_NOEFFECT);

    // Either device interface is the same device with one more reference.
    void* second = nullptr;
    ASSERT_EQ(d->QueryInterface(IID_INPUT_DEVICE2, &second), INPUT_OK);
    EXPECT_EQ(second, d);
    // QueryInterface raised the count to 2, and this Release brings it back to 1. The reference
    // that remains is the one in devices_, which TearDown drops.
    EXPECT_EQ(d->Release(), 1u);
    // An unknown interface also clears the output pointer, which still held the device from the
    // query before.
    EXPECT_EQ(d->QueryInterface(MakeGuid(1, 2, 3, {}), &second), INPUT_ERR_NOINTERFACE);
    EXPECT_EQ(second, nullptr);
}
