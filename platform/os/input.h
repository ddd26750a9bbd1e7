// The keyboard and joysticks, shaped like the device calls the game makes: an input system creates
// devices by identifier, lists the attached joysticks with their product names, and each device is
// given a data format and a cooperative level, acquired, polled and read into a fixed record. The
// keyboard reads as 256 bytes by scan code (0x80 = down); a joystick as a JoystickState with its
// axes in 0..65535 and up to 32 button bytes. Results are 32-bit codes, negative on failure.
#pragma once
#include <cstdint>

#include "platform/devices/device_guid.h"
#include "platform/os/window.h"

namespace plat {

struct JoystickInfo;

// Results.
constexpr int32_t INPUT_OK = 0;
constexpr int32_t INPUT_NOEFFECT = 1; // success that changed nothing (already acquired, not polled ...)
constexpr int32_t INPUT_ERR_GENERIC = static_cast<int32_t>(0x80004005);
constexpr int32_t INPUT_ERR_NOINTERFACE = static_cast<int32_t>(0x80004002);
constexpr int32_t INPUT_ERR_INVALIDPARAM = static_cast<int32_t>(0x80070057);
constexpr int32_t INPUT_ERR_OTHERAPPHASPRIO = static_cast<int32_t>(0x80070005);
constexpr int32_t INPUT_ERR_NOTACQUIRED = static_cast<int32_t>(0x8007000C);
constexpr int32_t INPUT_ERR_INPUTLOST = static_cast<int32_t>(0x8007001E);
constexpr int32_t INPUT_ERR_ACQUIRED = static_cast<int32_t>(0x800700AA);
constexpr int32_t INPUT_ERR_OLDVERSION = static_cast<int32_t>(0x8007047E);
constexpr int32_t INPUT_ERR_BETAVERSION = static_cast<int32_t>(0x80070481);
constexpr int32_t INPUT_ERR_DEVICENOTREG = static_cast<int32_t>(0x80040154);
constexpr int32_t INPUT_ERR_NOAGGREGATION = static_cast<int32_t>(0x80040110);
constexpr bool InputFailed(int32_t result) {
    return result < 0;
}

// The interface version the game asks for; 0x0300 .. 0x0500 are accepted.
constexpr uint32_t INPUT_VERSION = 0x0500;

// Device kinds (low byte of InputDeviceInstance::devType) and enumeration flags.
constexpr uint32_t INPUT_DEVTYPE_ALL = 0;
constexpr uint32_t INPUT_DEVTYPE_MOUSE = 2; // none are offered
constexpr uint32_t INPUT_DEVTYPE_KEYBOARD = 3;
constexpr uint32_t INPUT_DEVTYPE_JOYSTICK = 4;
constexpr uint32_t INPUT_ENUM_ATTACHEDONLY = 1;

// Cooperative levels: one of exclusive and non-exclusive, one of foreground and background. A
// foreground device is lost whenever the window loses the focus and must be acquired again.
constexpr uint32_t INPUT_COOP_EXCLUSIVE = 0x1;
constexpr uint32_t INPUT_COOP_NONEXCLUSIVE = 0x2;
constexpr uint32_t INPUT_COOP_FOREGROUND = 0x4;
constexpr uint32_t INPUT_COOP_BACKGROUND = 0x8;

// Object kinds for EnumObjects (0 lists all).
constexpr uint32_t INPUT_OBJ_ALL = 0;
constexpr uint32_t INPUT_OBJ_ABSAXIS = 0x2;
constexpr uint32_t INPUT_OBJ_AXIS = 0x3;
constexpr uint32_t INPUT_OBJ_PSHBUTTON = 0x4;
constexpr uint32_t INPUT_OBJ_BUTTON = 0xC;
constexpr uint32_t INPUT_OBJ_POV = 0x10;
constexpr uint32_t InputObjectInstanceOf(uint32_t type) {
    return (type >> 8) & 0xFFFF;
}

// Well-known identifiers: the system keyboard, and the two device interfaces (the second adds Poll;
// every device here offers both).
extern const Guid GUID_SYSKEYBOARD;
extern const Guid IID_INPUT_DEVICE;
extern const Guid IID_INPUT_DEVICE2;

// A joystick as the game reads it: the record of the standard joystick data format, 80 bytes.
struct JoystickState {
    int32_t lX = 0, lY = 0, lZ = 0;    // axes, 0..65535 (0 where the joystick has none)
    int32_t lRx = 0, lRy = 0, lRz = 0; // rotation axes
    int32_t rglSlider[2] = {};
    uint32_t rgdwPOV[4] = {};    // hundredths of a degree clockwise from up; 0xFFFFFFFF centred or absent
    uint8_t rgbButtons[32] = {}; // 0x80 while pressed
};
static_assert(sizeof(JoystickState) == 80);
constexpr uint32_t JOYSTICK_STATE_SIZE = 80;
constexpr uint32_t KEYBOARD_STATE_SIZE = 256;
constexpr uint32_t POV_CENTRED = 0xFFFFFFFFu;
constexpr int JOYSTICK_AXES = 8;

// Axis a of the record: 0 X, 1 Y, 2 Z, 3..5 the rotations, 6 and 7 the sliders; null past them.
inline int32_t* JoystickAxis(JoystickState& s, int a) {
    int32_t* axes[JOYSTICK_AXES] = {&s.lX,  &s.lY,  &s.lZ,           &s.lRx,
                                    &s.lRy, &s.lRz, &s.rglSlider[0], &s.rglSlider[1]};
    return a >= 0 && a < JOYSTICK_AXES ? axes[a] : nullptr;
}

// The two data formats a device can be given.
struct InputDataFormat {
    uint32_t dataSize; // bytes of the state record
    uint32_t devType;  // the device kind it fits
};
extern const InputDataFormat KEYBOARD_DATA_FORMAT;
extern const InputDataFormat JOYSTICK_DATA_FORMAT;

struct InputDeviceInstance {
    Guid guidInstance;
    Guid guidProduct;
    uint32_t devType = 0;
    char instanceName[260] = {};
    char productName[260] = {};
};
// Return true to go on with the next device, false to stop.
using InputDeviceCallback = bool (*)(const InputDeviceInstance* device, void* context);

struct InputObjectInstance {
    uint32_t offset = 0; // byte offset of the object in the state record
    uint32_t type = 0;   // kind | instance << 8
    char name[260] = {};
};
using InputObjectCallback = bool (*)(const InputObjectInstance* object, void* context);

class InputDevice {
  public:
    uint32_t AddRef();
    // Unacquires and frees the device with its last reference; returns the references left.
    uint32_t Release();
    // Either device interface gives the same device with one more reference.
    int32_t QueryInterface(const Guid& iid, void** object);

    int32_t SetDataFormat(const InputDataFormat* format);
    int32_t SetCooperativeLevel(WindowHandle window, uint32_t flags);
    int32_t Acquire();
    int32_t Unacquire();
    // Joysticks refresh their state; the keyboard needs no polling (INPUT_NOEFFECT).
    int32_t Poll();
    // Copies the state record; size must be the data format's size.
    int32_t GetDeviceState(uint32_t size, void* data);
    int32_t EnumObjects(InputObjectCallback callback, void* context, uint32_t kinds);

  private:
    friend class InputSystem;
    InputDevice(uint32_t devType, const Guid& instance, int unit, const JoystickInfo* info);
    ~InputDevice() = default;
    bool FocusLost();

    uint32_t refs_ = 1;
    uint32_t devType_;
    Guid instance_;
    int unit_;
    int axes_ = 0, buttons_ = 0, povs_ = 0;
    const InputDataFormat* format_ = nullptr;
    uint32_t coop_ = INPUT_COOP_NONEXCLUSIVE | INPUT_COOP_BACKGROUND;
    bool acquired_ = false;
    uint32_t focusLossesAtAcquire_ = 0;
};

class InputSystem {
  public:
    uint32_t AddRef();
    uint32_t Release();
    // The system keyboard or an attached joystick by its instance identifier.
    int32_t CreateDevice(const Guid& guid, InputDevice** device, void* outer);
    // Lists attached devices of a kind (the keyboard first, then the joysticks in their order).
    int32_t EnumDevices(uint32_t devType, InputDeviceCallback callback, void* context, uint32_t flags);

  private:
    friend int32_t CreateInputSystem(void*, uint32_t, InputSystem**, void*);
    InputSystem() = default;
    ~InputSystem() = default;
    uint32_t refs_ = 1;
};

// Creates the input system. Fails when the backend has no input, or the version is not offered.
int32_t CreateInputSystem(void* instance, uint32_t version, InputSystem** system, void* outer);

} // namespace plat
