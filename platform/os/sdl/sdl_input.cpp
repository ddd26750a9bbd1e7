/*
 * Keeps a table of open SDL joysticks and translates their readings into the joystick record.
 * JoystickCount does the discovery: it starts SDL's joystick subsystem on first use, drops pads
 * that have gone and opens new ones. The other calls only look in that table, so a pad is unknown
 * until a count has found it. A found pad stays open until a later count sees it detached or the
 * object is destroyed.
 */
#include "platform/os/sdl/sdl_input.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>

namespace plat::sdl {

int32_t JoystickAxisFromSdl(int16_t value) {
    // Shifts the signed range up by half: -32768 becomes 0, a centred 0 becomes 32768 and 32767
    // becomes 65535.
    return static_cast<int32_t>(value) + 32768;
}

uint32_t JoystickPovFromSdlHat(uint8_t hat) {
    // Diagonals are single combined values in SDL, so right with down matches one case and gives
    // 13500. The centre and impossible pairs such as up with down fall to the default.
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return POV_CENTRED;
    }
}

SdlInput::~SdlInput() {
    // Handles are closed while the subsystem is still up. SDL counts subsystem starts, so quitting
    // is done only if this object made one.
    for (int i = 0; i < count_; ++i) SDL_JoystickClose(pads_[i].joystick);
    count_ = 0;
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

int SdlInput::JoystickCount() {
    if (!initialised_) {
        // A failed start leaves initialised_ false, so the next count tries again.
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return 0;
        initialised_ = true;
    }
    SDL_JoystickUpdate();
    // Pulled out: closed and dropped, the others keep their order.
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        if (SDL_JoystickGetAttached(pads_[i].joystick)) {
            // kept never passes i, so the copy is safe in place: with pads 0, 1, 2 and pad 1
            // pulled out, pad 2 moves to slot 1.
            pads_[kept++] = pads_[i];
        } else {
            SDL_JoystickClose(pads_[i].joystick);
        }
    }
    count_ = kept;
    // Plugged in: added in SDL's order.
    for (int d = 0, n = SDL_NumJoysticks(); d < n && count_ < MAX_JOYSTICKS; ++d) {
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(d);
        bool known = false;
        // The device index d can shift as devices come and go, so open pads are recognised by
        // instance id instead.
        for (int i = 0; i < count_ && !known; ++i) known = pads_[i].id == id;
        if (known) continue;
        SDL_Joystick* joy = SDL_JoystickOpen(d);
        if (!joy) continue;
        Pad& p = pads_[count_];
        p = Pad{};
        p.joystick = joy;
        p.id = id;
        SDL_JoystickGUID guid = SDL_JoystickGetGUID(joy);
        static_assert(sizeof guid.data == sizeof(Guid));
        std::memcpy(p.info.product.bytes, guid.data, sizeof guid.data);
        // Two joysticks of one model differ in the last bytes of their instance identifier.
        int twin = 0;
        // count_ does not yet include the new pad, so it never counts itself. The first of a model
        // gets 0x80 mixed into byte 14, a second one 0x81.
        for (int i = 0; i < count_; ++i) twin += pads_[i].info.product == p.info.product;
        p.info.instance = p.info.product;
        p.info.instance.bytes[14] ^= static_cast<uint8_t>(0x80 | twin);
        const char* name = SDL_JoystickName(joy);
        std::snprintf(p.info.name, sizeof p.info.name, "%s", name ? name : "Joystick");
        int axes = SDL_JoystickNumAxes(joy), buttons = SDL_JoystickNumButtons(joy),
            hats = SDL_JoystickNumHats(joy);
        // ReadJoystick uses these limits as loop bounds when it fills the state record, so they
        // must not exceed its room.
        p.info.axes = axes < 0 ? 0 : axes > 8 ? 8 : axes;
        p.info.buttons = buttons < 0 ? 0 : buttons > 32 ? 32 : buttons;
        p.info.povs = hats < 0 ? 0 : hats > 4 ? 4 : hats;
        ++count_;
    }
    return count_;
}

bool SdlInput::JoystickAt(int index, JoystickInfo& info) {
    if (index < 0 || index >= count_) return false;
    info = pads_[index].info;
    return true;
}

SdlInput::Pad* SdlInput::Find(const Guid& instance) {
    for (int i = 0; i < count_; ++i)
        if (pads_[i].info.instance == instance) return &pads_[i];
    return nullptr;
}

bool SdlInput::PollJoystick(const Guid& instance) {
    Pad* p = Find(instance);
    if (!p) return false;
    SDL_JoystickUpdate();
    return SDL_JoystickGetAttached(p->joystick);
}

bool SdlInput::ReadJoystick(const Guid& instance, JoystickState& state) {
    Pad* p = Find(instance);
    if (!p || !SDL_JoystickGetAttached(p->joystick)) return false;
    // Clearing first leaves axes and buttons the pad lacks at their defaults rather than at old
    // readings.
    state = JoystickState{};
    for (int a = 0; a < p->info.axes; ++a)
        *JoystickAxis(state, a) = JoystickAxisFromSdl(SDL_JoystickGetAxis(p->joystick, a));
    for (int h = 0; h < 4; ++h)
        state.rgdwPOV[h] =
            h < p->info.povs ? JoystickPovFromSdlHat(SDL_JoystickGetHat(p->joystick, h)) : POV_CENTRED;
    for (int b = 0; b < p->info.buttons; ++b)
        state.rgbButtons[b] = SDL_JoystickGetButton(p->joystick, b) ? 0x80 : 0;
    return true;
}

} // namespace plat::sdl
