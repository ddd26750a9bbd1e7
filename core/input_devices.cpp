/*
 * Opens the keyboard and joysticks through the input system and keeps one button map per joystick
 * slot, stored in a file. InitDirectInput sets default maps, lays the file's records over them,
 * opens the devices and finally matches the maps to the joysticks found. Enumeration only notes
 * identifiers and names; OpenJoystick then creates each device. A stored device pointer means
 * something must be released, while the present flags mean that the device was acquired and can be
 * used. CloseDirectInput undoes the opening but leaves the maps alone.
 */
#include "core/input_devices.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/errors.h"
#include "core/pad_state.h"
#include "platform/calllog.h"
#include "platform/os/files.h"

namespace {

constexpr const char* kPadTypesFile = "joystick.inf";

// Cuts a long name to leave room for the terminator and zeroes the rest, so no old bytes reach the
// saved file. Both names that MatchPadTypes compares are cut this way.
void CopyName(char (&dst)[PADTYPE_NAME], const char* src) {
    size_t n = 0;
    while (n < PADTYPE_NAME - 1 && src[n]) ++n;
    std::memcpy(dst, src, n);
    std::memset(dst + n, 0, PADTYPE_NAME - n);
}

bool EnumJoystick(const plat::InputDeviceInstance* device, void*) {
    // Tested before the writes, so a further call with full tables cannot write past them. The
    // count must be zero when enumeration starts.
    if (JoystickEnumCount >= JOYSTICKS) return false;
    JoystickGuids[JoystickEnumCount] = device->guidInstance;
    CopyName(JoystickNames[JoystickEnumCount], device->productName);
    JoystickEnumCount += 1;
    return JoystickEnumCount < JOYSTICKS;
}

bool CountButton(const plat::InputObjectInstance*, void* context) {
    *static_cast<int32_t*>(context) += 1;
    return true;
}

void OpenKeyboard() {
    plat::InputDevice* dev = nullptr;
    if (plat::InputFailed(DInput->CreateDevice(plat::GUID_SYSKEYBOARD, &dev, nullptr))) return;
    // Stored before the remaining steps so that CloseDirectInput releases the device even if one
    // of them fails. KeyboardPresent is set only after it has been acquired.
    KeyboardDevice = dev;
    if (plat::InputFailed(dev->SetDataFormat(&plat::KEYBOARD_DATA_FORMAT))) return;
    if (plat::InputFailed(dev->SetCooperativeLevel(GameWindow, plat::INPUT_COOP_NONEXCLUSIVE |
                                                                   plat::INPUT_COOP_FOREGROUND)))
        return;
    if (plat::InputFailed(dev->Acquire())) return;
    KeyboardPresent = 1;
}

// A joystick keeps its enumeration slot, so the present ones may have gaps: if the first has two
// buttons and the second has eight, only slot 1 is present and JoystickCount is 1.
void OpenJoystick(int i) {
    plat::InputDevice* created = nullptr;
    if (plat::InputFailed(DInput->CreateDevice(JoystickGuids[i], &created, nullptr))) return;
    void* second = nullptr;
    int32_t r = created->QueryInterface(plat::IID_INPUT_DEVICE2, &second);
    // The queried interface holds its own reference, so the first one is released whether or not
    // the query worked.
    created->Release();
    if (plat::InputFailed(r) || !second) return;
    plat::InputDevice* dev = static_cast<plat::InputDevice*>(second);
    JoystickDevices[i] = dev;
    int32_t buttons = 0;
    dev->EnumObjects(CountButton, &buttons, plat::INPUT_OBJ_PSHBUTTON);
    JoystickButtons[i] = buttons;
    if (buttons < 3) return; // too few buttons to race with
    if (plat::InputFailed(dev->SetDataFormat(&plat::JOYSTICK_DATA_FORMAT))) return;
    if (plat::InputFailed(
            dev->SetCooperativeLevel(GameWindow, plat::INPUT_COOP_EXCLUSIVE | plat::INPUT_COOP_FOREGROUND)))
        return;
    if (plat::InputFailed(dev->Acquire())) return;
    JoystickPresent[i] = 1;
    JoystickCount += 1;
}

} // namespace

// Each joystick starts with the record of its own slot. This must run before LoadPadTypes, which
// leaves slots without a whole record untouched.
void DefaultPadTypes() {
    for (int i = 0; i < JOYSTICKS; ++i) {
        PadTypes[i] = PadTypeTemplate;
        JoystickPadType[i] = i;
    }
}

// Stops before a partial record: 600 bytes hold two records of 282, and the remaining 36 bytes are
// not read.
int ReadPadTypes(plat::ByteReader& r) {
    int read = 0;
    for (int i = 0; i < JOYSTICKS && r.Remaining() >= PADTYPE_BYTES; ++i) {
        PadType t;
        r.Read(t.name, PADTYPE_NAME);
        // A name without its terminator is cut at the record's end.
        t.name[PADTYPE_NAME - 1] = '\0';
        for (uint16_t& m : t.map) m = r.U16();
        t.nbuttons = r.U16();
        // No more buttons are taken into account than the map has.
        if (t.nbuttons > PADTYPE_BUTTONS) t.nbuttons = PADTYPE_BUTTONS;
        PadTypes[i] = t;
        read += 1;
    }
    return read;
}

void LoadPadTypes() {
    std::vector<uint8_t> bytes;
    std::string refused;
    constexpr size_t WHOLE = JOYSTICKS * PADTYPE_BYTES;
    // A failure without a reason is passed over silently, one with a reason is reported, and both
    // leave the maps as they were.
    if (!plat::ReadWholeFile(kPadTypesFile, bytes, WHOLE, &refused)) {
        if (!refused.empty())
            ReportReadRefusal("the joystick map", kPadTypesFile, refused,
                              "every joystick keeps its default buttons");
        return;
    }
    plat::ByteReader r(bytes);
    const int read = ReadPadTypes(r);
    if (bytes.size() < WHOLE) {
        // The count read is also the number of the last joystick, counted from one, that got its
        // map from the file.
        const std::string rest = read == 0 ? std::string("every joystick keeps its default buttons")
                                           : "the joysticks after joystick " + std::to_string(read) +
                                                 " keep their default buttons";
        ReportReadRefusal("the joystick map", kPadTypesFile, ShortFileReason(bytes.size(), WHOLE),
                          rest.c_str());
    }
}

// The order of name, map and button count must match ReadPadTypes.
void SavePadTypes() {
    plat::LogCall("SavePadTypes");
    plat::ByteWriter w;
    for (const PadType& t : PadTypes) {
        w.Write(t.name, PADTYPE_NAME);
        for (uint16_t m : t.map) w.U16(m);
        w.U16(t.nbuttons);
    }
    static_assert(JOYSTICKS * PADTYPE_BYTES == 1128, "joystick.inf is four 282-byte records");
    // A failure keeps the old file and changes nothing else: it is only reported.
    std::string why;
    if (!plat::WriteWholeFile(kPadTypesFile, w.Bytes().data(), w.Size(), &why))
        ReportWriteFailure("the joystick map", kPadTypesFile, why,
                           "the joystick buttons go back to the last saved ones at the next start");
}

// A matching name keeps the player's map. A different joystick gets its own name and button count
// with the template's map, and the file changes only when SavePadTypes runs. Slots without a
// usable joystick keep their record.
void MatchPadTypes() {
    for (int i = 0; i < JOYSTICKS; ++i) {
        if (!JoystickPresent[i]) continue;
        PadType& t = PadTypes[i];
        if (std::strcmp(JoystickNames[i], t.name) == 0) continue;
        CopyName(t.name, JoystickNames[i]);
        std::memcpy(t.map, PadTypeTemplate.map, sizeof t.map);
        t.nbuttons = static_cast<uint16_t>(JoystickButtons[i]);
    }
}

// Clears the device pointers without releasing them, so devices from an earlier call must be
// closed first. The maps are loaded even when no input system can be created.
void InitDirectInput() {
    plat::LogCall("InitDirectInput");
    DefaultPadTypes();
    LoadPadTypes();

    KeyboardPresent = 0;
    for (int i = 0; i < JOYSTICKS; ++i) {
        JoystickPresent[i] = 0;
        JoystickDevices[i] = nullptr;
        JoystickButtons[i] = 0;
        JoystickState[i] = {};
    }
    JoystickCount = 0;
    JoystickEnumCount = 0;
    KeyboardDevice = nullptr;

    plat::InputSystem* system = nullptr;
    if (plat::InputFailed(plat::CreateInputSystem(AppInstance, plat::INPUT_VERSION, &system, nullptr))) {
        DInput = nullptr;
        return;
    }
    DInput = system;
    OpenKeyboard();

    if (plat::InputFailed(DInput->EnumDevices(plat::INPUT_DEVTYPE_JOYSTICK, EnumJoystick, nullptr,
                                              plat::INPUT_ENUM_ATTACHEDONLY)))
        return;
    for (int i = 0; i < JoystickEnumCount; ++i) OpenJoystick(i);
    // Comes last because it needs the names, button counts and present flags gathered above.
    MatchPadTypes();
}

// Devices are released before the system that created them. Clearing DInput makes a second call do
// nothing.
void CloseDirectInput() {
    plat::LogCall("CloseDirectInput");
    if (!DInput) return;
    if (KeyboardDevice) {
        KeyboardDevice->Unacquire();
        KeyboardDevice->Release();
        KeyboardDevice = nullptr;
    }
    for (int i = 0; i < JOYSTICKS; ++i) {
        // Tests the pointer, not the present flag, so that a joystick rejected during opening is
        // released as well.
        if (!JoystickDevices[i]) continue;
        JoystickDevices[i]->Unacquire();
        JoystickDevices[i]->Release();
        JoystickDevices[i] = nullptr;
        JoystickPresent[i] = 0;
    }
    KeyboardPresent = 0;
    JoystickCount = 0;
    DInput->Release();
    DInput = nullptr;
}
