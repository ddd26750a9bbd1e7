// Joysticks through SDL's joystick interface (raw axes and buttons, so the game's own per-pad
// button maps apply) and the window focus for the input devices.
#pragma once
#include <cstdint>

#include "platform/os/input.h"
#include "platform/os/input_source.h"

struct _SDL_Joystick;

namespace plat::sdl {

// An SDL axis (-32768 .. 32767) in the joystick record's range 0..65535.
int32_t JoystickAxisFromSdl(int16_t value);
// An SDL hat position as a point of view: hundredths of a degree clockwise from up, or centred.
uint32_t JoystickPovFromSdlHat(uint8_t hat);

class SdlInput : public InputSource {
  public:
    static constexpr int MAX_JOYSTICKS = 16;
    ~SdlInput() override;

    // Opens joysticks that were plugged in since the last count and drops those pulled out.
    int JoystickCount() override;
    bool JoystickAt(int index, JoystickInfo& info) override;
    bool PollJoystick(const Guid& instance) override;
    bool ReadJoystick(const Guid& instance, JoystickState& state) override;

  private:
    struct Pad {
        _SDL_Joystick* joystick = nullptr;
        int32_t id = -1; // SDL's instance id
        JoystickInfo info;
    };
    Pad* Find(const Guid& instance);

    bool initialised_ = false;
    Pad pads_[MAX_JOYSTICKS];
    int count_ = 0;
};

} // namespace plat::sdl
