// What a backend offers the input devices: the window focus and the attached joysticks. The
// keyboard state itself is Backend::KeyboardState().
#pragma once
#include <cstdint>

#include "platform/devices/device_guid.h"

namespace plat {

struct JoystickState; // platform/os/input.h

struct JoystickInfo {
    Guid instance;       // this joystick, stable while it stays plugged in the same place
    Guid product;        // its model
    char name[260] = {}; // product name, zero-terminated
    int axes = 0;        // at most 8: X, Y, Z, X rotation, Y rotation, Z rotation, two sliders
    int buttons = 0;     // at most 32 are reported
    int povs = 0;        // hat switches, at most 4
};

class InputSource {
  public:
    virtual ~InputSource() = default;
    // Fed from the window's focus events (a backend without any stays focused).
    void SetInputFocus(bool focused) {
        if (focused == focused_) return;
        focused_ = focused;
        if (!focused) ++focusLosses_;
        FocusChanged(focused);
    }
    // True while the game window has the input focus. FocusLosses counts every loss so far.
    bool HasInputFocus() const { return focused_; }
    uint32_t FocusLosses() const { return focusLosses_; }
    // The attached joysticks in a stable order (the order they were found in).
    virtual int JoystickCount() = 0;
    virtual bool JoystickAt(int index, JoystickInfo& info) = 0;
    // Refreshes a joystick's state; false when it is gone.
    virtual bool PollJoystick(const Guid& instance) = 0;
    // Its state in the joystick record layout (axes 0..65535); false when it is gone.
    virtual bool ReadJoystick(const Guid& instance, JoystickState& state) = 0;

  protected:
    // After the focus changed.
    virtual void FocusChanged(bool focused) { (void)focused; }

  private:
    // Focused until the window says otherwise: a window manager that never reports focus must
    // not leave the keyboard unreadable.
    bool focused_ = true;
    uint32_t focusLosses_ = 0;
};

} // namespace plat
