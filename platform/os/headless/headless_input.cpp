/*
 * Keeps a table of sixteen joystick slots that a script fills and the input devices read. The
 * Attach, Detach and Set calls address a slot by its place, while the InputSource overrides see
 * the attached slots alone, by running index or by instance identifier. Both sides share
 * joysticks_ directly, so a value set by the script is what the next ReadJoystick returns.
 */
#include "platform/os/headless/headless_input.h"

#include <cstdio>

#include "platform/fnv.h"

namespace plat::headless {

void HeadlessInput::AttachJoystick(int place, const std::string& name, int buttons, int axes, int povs) {
    Joystick* j = At(place);
    if (!j) return;
    *j = Joystick{};
    j->attached = true;
    // The instance stays the same for a place, like a joystick plugged into the same port.
    j->info.instance = MakeGuid(0x4A4F5900u | static_cast<uint32_t>(place), 0x4844, 0x4C53,
                                {'h', 'e', 'a', 'd', 'l', 'e', 's', 's'});
    j->info.product = MakeGuid(Fnv32(name), 0x5052, 0x4F44, {'j', 'o', 'y', 's', 't', 'i', 'c', 'k'});
    std::snprintf(j->info.name, sizeof j->info.name, "%s", name.c_str());
    // The counts are clamped to what JoystickState can hold, so asking for 40 buttons gives 32.
    // The setters check against these counts, which keeps their writes inside the record.
    j->info.buttons = buttons < 0 ? 0 : buttons > 32 ? 32 : buttons;
    j->info.axes = axes < 0 ? 0 : axes > 8 ? 8 : axes;
    j->info.povs = povs < 0 ? 0 : povs > 4 ? 4 : povs;
    // A fresh state has its axes at 0, which is one end of the range; 32767 is the middle of
    // 0..65535.
    for (int a = 0; a < j->info.axes; ++a) *JoystickAxis(j->state, a) = 32767;
    for (uint32_t& pov : j->state.rgdwPOV) pov = POV_CENTRED;
}

// Leaves info and state in the slot; the flag alone hides it from listing and lookup.
void HeadlessInput::DetachJoystick(int place) {
    if (Joystick* j = At(place)) j->attached = false;
}

void HeadlessInput::SetJoystickAxis(int place, int axis, int32_t value) {
    Joystick* j = At(place);
    if (!j || axis < 0 || axis >= j->info.axes) return;
    *JoystickAxis(j->state, axis) = value < 0 ? 0 : value > 65535 ? 65535 : value;
}

void HeadlessInput::SetJoystickButton(int place, int button, bool down) {
    Joystick* j = At(place);
    if (!j || button < 0 || button >= j->info.buttons) return;
    j->state.rgbButtons[button] = down ? 0x80 : 0;
}

void HeadlessInput::SetJoystickPov(int place, int pov, uint32_t hundredthsOfDegree) {
    Joystick* j = At(place);
    if (!j || pov < 0 || pov >= j->info.povs) return;
    j->state.rgdwPOV[pov] = hundredthsOfDegree;
}

int HeadlessInput::JoystickCount() {
    int n = 0;
    for (const Joystick& j : joysticks_) n += j.attached;
    return n;
}

// The index counts attached joysticks, not places: with places 2 and 5 in use, index 1 gives place
// 5.
bool HeadlessInput::JoystickAt(int index, JoystickInfo& info) {
    for (const Joystick& j : joysticks_) {
        if (!j.attached) continue;
        if (index-- == 0) {
            info = j.info;
            return true;
        }
    }
    return false;
}

HeadlessInput::Joystick* HeadlessInput::Find(const Guid& instance) {
    for (Joystick& j : joysticks_)
        if (j.attached && j.info.instance == instance) return &j;
    return nullptr;
}

// The setters write the state at once, so there is nothing to refresh and polling just reports
// presence.
bool HeadlessInput::PollJoystick(const Guid& instance) {
    return Find(instance) != nullptr;
}

bool HeadlessInput::ReadJoystick(const Guid& instance, JoystickState& state) {
    Joystick* j = Find(instance);
    if (!j) return false;
    state = j->state;
    return true;
}

} // namespace plat::headless
