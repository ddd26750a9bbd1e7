/*
 * Implements reference-counted input devices on top of whatever InputSource the current backend
 * offers. CreateInputSystem gives an InputSystem, which lists devices and creates them by
 * identifier; a device then needs a data format before Acquire, and must be acquired before Poll
 * or GetDeviceState. A lost focus, a vanished joystick or a missing source clears acquired_, after
 * which the caller has to acquire again. Most calls also consult InjectedFault once their
 * arguments have passed, and return its code if it is not zero.
 */
#include "platform/os/input.h"

#include <cstdio>
#include <cstring>

#include "platform/os/backend.h"
#include "platform/os/input_source.h"
#include "platform/os/peripheral_faults.h"
#include "platform/scancodes.h"

namespace plat {

const Guid GUID_SYSKEYBOARD = MakeGuid(0x4B455942, 0x4F41, 0x5244, {'s', 'y', 's', 't', 'e', 'm', 0, 0});
const Guid IID_INPUT_DEVICE = MakeGuid(0x494E5044, 0x4556, 0x0001, {'i', 'n', 'p', 'u', 't', 0, 0, 0});
// Differs from IID_INPUT_DEVICE in the third field alone; QueryInterface accepts either and hands
// out the same object.
const Guid IID_INPUT_DEVICE2 = MakeGuid(0x494E5044, 0x4556, 0x0002, {'i', 'n', 'p', 'u', 't', 0, 0, 0});
const InputDataFormat KEYBOARD_DATA_FORMAT = {KEYBOARD_STATE_SIZE, INPUT_DEVTYPE_KEYBOARD};
const InputDataFormat JOYSTICK_DATA_FORMAT = {JOYSTICK_STATE_SIZE, INPUT_DEVTYPE_JOYSTICK};

namespace {

// Looked up afresh on each use instead of being kept in the device, so a device can outlive its
// backend; callers must handle null.
InputSource* Source() {
    if (!HasBackend()) return nullptr;
    return CurrentBackend().Input();
}

void CopyName(char (&dst)[260], const char* src) {
    std::snprintf(dst, sizeof dst, "%s", src ? src : "");
}

// Axis names and record offsets in the order the joystick record holds them.
constexpr const char* kAxisNames[8] = {"X Axis",     "Y Axis",     "Z Axis", "X Rotation",
                                       "Y Rotation", "Z Rotation", "Slider", "Slider"};

// Offers one object to the callback if its kind shares a bit with the filter: INPUT_OBJ_AXIS (0x3)
// lets INPUT_OBJ_ABSAXIS (0x2) through. An object filtered out returns true without a call. The
// enumeration loops watch stopped, not the return value.
bool EnumOne(InputObjectCallback callback, void* context, uint32_t kinds, uint32_t kind, uint32_t instance,
             uint32_t offset, const char* name, bool* stopped) {
    if (kinds != INPUT_OBJ_ALL && (kinds & kind) == 0) return true;
    InputObjectInstance obj;
    obj.offset = offset;
    // The instance sits above the kind byte: button 5 becomes 0x4 | 5 << 8 = 0x504, from which
    // InputObjectInstanceOf gets 5 back.
    obj.type = kind | instance << 8;
    CopyName(obj.name, name);
    if (!callback(&obj, context)) {
        *stopped = true;
        return false;
    }
    return true;
}

} // namespace

// --- devices ------------------------------------------------------------------------------------

InputDevice::InputDevice(uint32_t devType, const Guid& instance, int unit, const JoystickInfo* info)
    : devType_(devType), instance_(instance), unit_(unit) {
    // The keyboard passes null and keeps zero counts. The clamps hold the counts to the record's
    // room, which the loops in GetDeviceState and EnumObjects rely on.
    if (info) {
        axes_ = info->axes < 0 ? 0 : info->axes > 8 ? 8 : info->axes;
        buttons_ = info->buttons < 0 ? 0 : info->buttons > 32 ? 32 : info->buttons;
        povs_ = info->povs < 0 ? 0 : info->povs > 4 ? 4 : info->povs;
    }
}

uint32_t InputDevice::AddRef() {
    return ++refs_;
}

uint32_t InputDevice::Release() {
    if (--refs_ > 0) return refs_;
    acquired_ = false;
    delete this;
    return 0;
}

// The result is cleared before the identifier is checked, so a failure past the null test leaves
// the caller with null and no reference to release.
int32_t InputDevice::QueryInterface(const Guid& iid, void** object) {
    if (!object) return INPUT_ERR_INVALIDPARAM;
    *object = nullptr;
    if (int32_t fault = InjectedFault(PeripheralCall::InputQueryInterface, unit_)) return fault;
    if (!(iid == IID_INPUT_DEVICE) && !(iid == IID_INPUT_DEVICE2)) return INPUT_ERR_NOINTERFACE;
    AddRef();
    *object = this;
    return INPUT_OK;
}

int32_t InputDevice::SetDataFormat(const InputDataFormat* format) {
    if (!format || format->devType != devType_) return INPUT_ERR_INVALIDPARAM;
    if (acquired_) return INPUT_ERR_ACQUIRED;
    if (int32_t fault = InjectedFault(PeripheralCall::InputSetDataFormat, unit_)) return fault;
    // Keeps the pointer, not a copy, so the format must live as long as the device uses it.
    format_ = format;
    return INPUT_OK;
}

// Takes exactly one flag of each pair: equal bools mean both or neither were given. For example
// 0x6 (non-exclusive, foreground) passes with a window, while 0x3 fails for naming both access
// modes and no focus mode. The window is tested for null but not stored; focus is followed through
// the InputSource.
int32_t InputDevice::SetCooperativeLevel(WindowHandle window, uint32_t flags) {
    bool exclusive = flags & INPUT_COOP_EXCLUSIVE, nonexclusive = flags & INPUT_COOP_NONEXCLUSIVE;
    bool foreground = flags & INPUT_COOP_FOREGROUND, background = flags & INPUT_COOP_BACKGROUND;
    if (exclusive == nonexclusive || foreground == background) return INPUT_ERR_INVALIDPARAM;
    if (flags & ~0xFu) return INPUT_ERR_INVALIDPARAM;
    // Only a background, non-exclusive device may do without a window.
    if (!window && (exclusive || foreground)) return INPUT_ERR_INVALIDPARAM;
    if (acquired_) return INPUT_ERR_ACQUIRED;
    if (int32_t fault = InjectedFault(PeripheralCall::InputSetCooperativeLevel, unit_)) return fault;
    coop_ = flags;
    return INPUT_OK;
}

// Comparing the loss counter catches a focus that went away and came back between two calls. If it
// stood at 2 on Acquire and the window lost and regained focus, it is now 3, and the device counts
// as lost although HasInputFocus is true. A background device skips all of this.
bool InputDevice::FocusLost() {
    if (!(coop_ & INPUT_COOP_FOREGROUND)) return false;
    InputSource* src = Source();
    return !src || !src->HasInputFocus() || src->FocusLosses() != focusLossesAtAcquire_;
}

int32_t InputDevice::Acquire() {
    if (!format_) return INPUT_ERR_INVALIDPARAM;
    if (acquired_ && !FocusLost()) return INPUT_NOEFFECT;
    // Cleared before the checks below, so a failed attempt to regain a lost device leaves it
    // unacquired.
    acquired_ = false;
    if (int32_t fault = InjectedFault(PeripheralCall::InputAcquire, unit_)) return fault;
    InputSource* src = Source();
    if (!src) return INPUT_ERR_GENERIC;
    if ((coop_ & INPUT_COOP_FOREGROUND) && !src->HasInputFocus()) return INPUT_ERR_OTHERAPPHASPRIO;
    // The read is a presence test and its contents are dropped; a joystick unplugged since
    // CreateDevice cannot be acquired.
    if (devType_ == INPUT_DEVTYPE_JOYSTICK) {
        JoystickState probe;
        if (!src->ReadJoystick(instance_, probe)) return INPUT_ERR_INPUTLOST;
    }
    acquired_ = true;
    // The baseline for FocusLost; without it a device reacquired after a loss would at once count
    // as lost again.
    focusLossesAtAcquire_ = src->FocusLosses();
    return INPUT_OK;
}

int32_t InputDevice::Unacquire() {
    if (!acquired_) return INPUT_NOEFFECT;
    acquired_ = false;
    return INPUT_OK;
}

// Moves no data to the caller; GetDeviceState does that. Focus is checked before the device kind,
// so a foreground keyboard can report INPUT_ERR_INPUTLOST here too. An injected fault returns
// without giving up the acquisition.
int32_t InputDevice::Poll() {
    if (!acquired_) return INPUT_ERR_NOTACQUIRED;
    if (FocusLost()) {
        acquired_ = false;
        return INPUT_ERR_INPUTLOST;
    }
    if (int32_t fault = InjectedFault(PeripheralCall::InputPoll, unit_)) return fault;
    if (devType_ != INPUT_DEVTYPE_JOYSTICK) return INPUT_NOEFFECT;
    InputSource* src = Source();
    if (!src || !src->PollJoystick(instance_)) {
        acquired_ = false;
        return INPUT_ERR_INPUTLOST;
    }
    return INPUT_OK;
}

int32_t InputDevice::GetDeviceState(uint32_t size, void* data) {
    if (!data) return INPUT_ERR_INVALIDPARAM;
    if (!acquired_) return INPUT_ERR_NOTACQUIRED;
    // The caller's size must equal the format's exactly, since the branches below write a whole
    // record: 256 bytes for the keyboard, 80 for a joystick.
    if (!format_ || size != format_->dataSize) return INPUT_ERR_INVALIDPARAM;
    if (FocusLost()) {
        acquired_ = false;
        return INPUT_ERR_INPUTLOST;
    }
    if (int32_t fault = InjectedFault(PeripheralCall::InputGetDeviceState, unit_)) return fault;
    InputSource* src = Source();
    if (!src) {
        acquired_ = false;
        return INPUT_ERR_INPUTLOST;
    }
    if (devType_ == INPUT_DEVTYPE_KEYBOARD) {
        const uint8_t* keys = CurrentBackend().KeyboardState();
        uint8_t* out = static_cast<uint8_t*>(data);
        // Keeps just the down bit, so other bits the backend has in a key's byte do not reach the
        // caller.
        for (int i = 0; i < 256; ++i) out[i] = keys[i] & 0x80;
        return INPUT_OK;
    }
    JoystickState state;
    if (!src->ReadJoystick(instance_, state)) {
        acquired_ = false;
        return INPUT_ERR_INPUTLOST;
    }
    // Objects this joystick does not have read as absent, whatever the backend left there.
    for (int a = axes_; a < JOYSTICK_AXES; ++a) *JoystickAxis(state, a) = 0;
    for (int p = povs_; p < 4; ++p) state.rgdwPOV[p] = POV_CENTRED;
    // Reduces each existing button to 0x80 or 0 and clears those from buttons_ up.
    for (int b = 0; b < 32; ++b) state.rgbButtons[b] = b < buttons_ ? (state.rgbButtons[b] & 0x80) : 0;
    std::memcpy(data, &state, sizeof state);
    return INPUT_OK;
}

// A callback that stops the listing is no failure: the result is still INPUT_OK.
int32_t InputDevice::EnumObjects(InputObjectCallback callback, void* context, uint32_t kinds) {
    if (!callback) return INPUT_ERR_INVALIDPARAM;
    if (int32_t fault = InjectedFault(PeripheralCall::InputEnumObjects, unit_)) return fault;
    bool stopped = false;
    if (devType_ == INPUT_DEVTYPE_KEYBOARD) {
        // Code 0 is left out, and so are codes without a name. The scan code serves as both
        // instance and offset, as the keyboard record is indexed by it.
        for (int code = 1; code < 256 && !stopped; ++code)
            if (const char* name = ScanCodeName(static_cast<uint8_t>(code)))
                EnumOne(callback, context, kinds, INPUT_OBJ_PSHBUTTON, code, code, name, &stopped);
        return INPUT_OK;
    }
    // The offsets here and below follow the layout of JoystickState: eight 4-byte axes fill 0..31,
    // four hats 32..47, and buttons start at 48. Hat 1 is thus at 36 and button 31 at 79, the last
    // byte. Changing the record means changing these numbers.
    for (int a = 0; a < axes_ && !stopped; ++a)
        EnumOne(callback, context, kinds, INPUT_OBJ_ABSAXIS, a, 4 * a, kAxisNames[a], &stopped);
    for (int p = 0; p < povs_ && !stopped; ++p)
        EnumOne(callback, context, kinds, INPUT_OBJ_POV, p, 32 + 4 * p, "Hat Switch", &stopped);
    for (int b = 0; b < buttons_ && !stopped; ++b) {
        char name[32];
        std::snprintf(name, sizeof name, "Button %d", b);
        EnumOne(callback, context, kinds, INPUT_OBJ_PSHBUTTON, b, 48 + b, name, &stopped);
    }
    return INPUT_OK;
}

// --- the system -----------------------------------------------------------------------------------

uint32_t InputSystem::AddRef() {
    return ++refs_;
}

uint32_t InputSystem::Release() {
    if (--refs_ > 0) return refs_;
    delete this;
    return 0;
}

// Hands the caller a device holding one reference, to be given back with Release.
int32_t InputSystem::CreateDevice(const Guid& guid, InputDevice** device, void* outer) {
    if (!device) return INPUT_ERR_INVALIDPARAM;
    *device = nullptr;
    if (outer) return INPUT_ERR_NOAGGREGATION;
    InputSource* src = Source();
    if (!src) return INPUT_ERR_DEVICENOTREG;
    if (guid == GUID_SYSKEYBOARD) {
        if (int32_t fault = InjectedFault(PeripheralCall::InputCreateDevice, KEYBOARD_UNIT)) return fault;
        *device = new InputDevice(INPUT_DEVTYPE_KEYBOARD, guid, KEYBOARD_UNIT, nullptr);
        return INPUT_OK;
    }
    JoystickInfo info;
    // The list index becomes the unit number for fault injection. Later reads go by the
    // identifier, so they still find the right joystick if the index shifts when another is
    // unplugged.
    for (int i = 0, n = src->JoystickCount(); i < n; ++i) {
        if (!src->JoystickAt(i, info) || !(info.instance == guid)) continue;
        if (int32_t fault = InjectedFault(PeripheralCall::InputCreateDevice, i)) return fault;
        *device = new InputDevice(INPUT_DEVTYPE_JOYSTICK, guid, i, &info);
        return INPUT_OK;
    }
    return INPUT_ERR_DEVICENOTREG;
}

int32_t InputSystem::EnumDevices(uint32_t devType, InputDeviceCallback callback, void* context,
                                 uint32_t flags) {
    // INPUT_ENUM_ATTACHEDONLY is accepted but changes nothing, as the list holds attached devices
    // with or without it.
    if (!callback || (flags & ~INPUT_ENUM_ATTACHEDONLY)) return INPUT_ERR_INVALIDPARAM;
    if (devType != INPUT_DEVTYPE_ALL && devType != INPUT_DEVTYPE_KEYBOARD &&
        devType != INPUT_DEVTYPE_JOYSTICK && devType != INPUT_DEVTYPE_MOUSE)
        return INPUT_ERR_INVALIDPARAM;
    if (int32_t fault = InjectedFault(PeripheralCall::InputEnumDevices, ANY_UNIT)) return fault;
    InputSource* src = Source();
    // No source means an empty list, not an error. A request for mice likewise passes the checks
    // and ends without a callback.
    if (!src) return INPUT_OK;
    if (devType == INPUT_DEVTYPE_ALL || devType == INPUT_DEVTYPE_KEYBOARD) {
        InputDeviceInstance kb;
        kb.guidInstance = kb.guidProduct = GUID_SYSKEYBOARD;
        kb.devType = INPUT_DEVTYPE_KEYBOARD;
        CopyName(kb.instanceName, "Keyboard");
        CopyName(kb.productName, "Keyboard");
        // Stopping at the keyboard ends the whole listing, so the joysticks are not offered.
        if (!callback(&kb, context)) return INPUT_OK;
    }
    if (devType == INPUT_DEVTYPE_ALL || devType == INPUT_DEVTYPE_JOYSTICK) {
        JoystickInfo info;
        for (int i = 0, n = src->JoystickCount(); i < n; ++i) {
            if (!src->JoystickAt(i, info)) continue;
            InputDeviceInstance joy;
            joy.guidInstance = info.instance;
            joy.guidProduct = info.product;
            joy.devType = INPUT_DEVTYPE_JOYSTICK;
            CopyName(joy.instanceName, info.name);
            CopyName(joy.productName, info.name);
            if (!callback(&joy, context)) break;
        }
    }
    return INPUT_OK;
}

int32_t CreateInputSystem(void* instance, uint32_t version, InputSystem** system, void* outer) {
    (void)instance;
    if (!system) return INPUT_ERR_INVALIDPARAM;
    *system = nullptr;
    if (outer) return INPUT_ERR_NOAGGREGATION;
    // Both ends of the range are refused with their own code: 0x0700 gives INPUT_ERR_OLDVERSION,
    // 0x0200 gives INPUT_ERR_BETAVERSION.
    if (version > INPUT_VERSION) return INPUT_ERR_OLDVERSION;
    if (version < 0x0300) return INPUT_ERR_BETAVERSION;
    if (int32_t fault = InjectedFault(PeripheralCall::InputCreate, ANY_UNIT)) return fault;
    if (!Source()) return INPUT_ERR_GENERIC;
    *system = new InputSystem();
    return INPUT_OK;
}

} // namespace plat
