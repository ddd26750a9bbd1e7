// Scripted joysticks and window focus for the headless backend. Joysticks sit at fixed places
// 0..15; the attached ones are listed in the order of their places.
#pragma once
#include <cstdint>
#include <string>

#include "platform/os/input.h"
#include "platform/os/input_source.h"

namespace plat::headless {

class HeadlessInput : public InputSource {
  public:
    static constexpr int MAX_JOYSTICKS = 16;

    // Plugs a joystick in at a place (replacing one already there), all its controls at rest:
    // axes centred, buttons up, hats centred.
    void AttachJoystick(int place, const std::string& name, int buttons, int axes = 2, int povs = 0);
    void DetachJoystick(int place);
    // Axis 0 X, 1 Y, 2 Z, 3..5 rotations, 6 and 7 sliders; the value is clamped to 0..65535.
    void SetJoystickAxis(int place, int axis, int32_t value);
    // Buttons beyond the joystick's count do not exist and are ignored.
    void SetJoystickButton(int place, int button, bool down);
    void SetJoystickPov(int place, int pov, uint32_t hundredthsOfDegree);
    int JoystickCount() override;
    bool JoystickAt(int index, JoystickInfo& info) override;
    bool PollJoystick(const Guid& instance) override;
    bool ReadJoystick(const Guid& instance, JoystickState& state) override;

  private:
    struct Joystick {
        bool attached = false;
        JoystickInfo info;
        JoystickState state;
    };
    Joystick* Find(const Guid& instance);
    Joystick* At(int place) { return place >= 0 && place < MAX_JOYSTICKS ? &joysticks_[place] : nullptr; }

    Joystick joysticks_[MAX_JOYSTICKS];
};

} // namespace plat::headless
