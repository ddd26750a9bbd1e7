/*
 * Polls the keyboard and the joysticks and folds their state into PadWords: the two keyboard sets
 * fill entries 0 and 1, joystick i fills entry 2 + i. GetPads rebuilds the words on each call, and
 * ReadAnyPad, AssignPad and ReadNetPad run it before they look at one. A joined player keeps a
 * pointer into PadWords, not a copy, so the next GetPads updates that player without a new
 * assignment.
 */
#include "frontend/input.h"

#include <cstring>

#include "core/app_state.h"
#include "core/frontend_words.h"
#include "core/pause_state.h"
#include "data/data_state.h"
#include "data/keys.h"
#include "frontend/frontend_state.h"
#include "platform/calllog.h"
#include "platform/run_config.h"
#include "race/fixed.h"
#include "race/nearest.h"
#include "race/net_game.h"
#include "race/race_state.h"
#include "race/sound.h"

namespace {

// The pad bit of each key-map entry, in key-map order.
constexpr uint16_t kKeyBits[KEYMAP_KEYS] = {0x0800, 0x4000, 0x8000, 0x1000, 0x2000,
                                            0x0400, 0x0100, 0x0008, 0x0080, 0x0040};

// The join sound of the first to fourth player.
constexpr int32_t kJoinSfx[4] = {28, 27, 35, 34};

constexpr uint8_t DIK_LMENU = 0x38, DIK_RMENU = 0xB8, DIK_F4 = 0x3E;

// Either bit will do. The keyboard can produce just 0x0400, since kKeyBits holds no 0x0200.
bool JoinPressed(uint16_t w) {
    return (w & 0x0600) != 0;
}

// The run's own driver (ZARVOR_AUTODRIVE): the local racer heads for a point a little ahead on the
// course's centre line at a moderate speed, so that a network race of scripted machines finishes.
constexpr int32_t AUTODRIVE_LOOKAHEAD = 4;   // position points
constexpr int32_t AUTODRIVE_DEADZONE = 24;   // 4096 a turn
constexpr int32_t AUTODRIVE_SPEED = 0x20000; // forward speed it keeps to

// Steers by the angle between the racer's heading and a point on the course, and returns 0 during
// the countdown, after the race or without position points.
uint16_t AutoDrivePad() {
    const int32_t slot = NetPlayerSlot >= 0 && NetPlayerSlot < NETSLOTS ? NetPlayerSlot : 0;
    const Player& r = Players[slot];
    if (Countdown != 0 || RaceEndCode != 0 || PodiumCounter != 0 || positionnum <= 0 || !PositionPoints)
        return 0;
    const int32_t p = FindNearest3D(PositionPoints, r.x >> 12, -r.y >> 12, r.z >> 12, positionnum);
    // The modulo carries the look-ahead over the end of the list: with 100 points and the nearest
    // at 98, the target is point 2.
    const TrackPoint& t = PositionPoints[(p + AUTODRIVE_LOOKAHEAD) % positionnum];
    const int32_t d = AngleDelta(AngleOf(int64_t{t.x} - (r.x >> 12), int64_t{t.z} - (r.z >> 12)), r.heading);
    uint16_t w = r.forwardSpeed < AUTODRIVE_SPEED ? PAD_UP : 0;
    if (d < -AUTODRIVE_DEADZONE) w |= PAD_LEFT;
    if (d > AUTODRIVE_DEADZONE) w |= PAD_RIGHT;
    return w;
}

} // namespace

void DefaultKeys() {
    plat::LogCall("DefaultKeys");
    std::memcpy(KeyMaps, DEFAULT_KEYS, sizeof KeyMaps);
}

void ReadKeyboard() {
    std::memset(KeyState, 0, sizeof KeyState);
    if (!KeyboardDevice) return;
    if (plat::InputFailed(KeyboardDevice->GetDeviceState(sizeof KeyState, KeyState))) {
        // A failed read may have left part of the buffer written, so it is cleared again; the
        // reacquired device is read at the next call.
        std::memset(KeyState, 0, sizeof KeyState);
        KeyboardDevice->Acquire();
    }
}

uint16_t JoystickPadWord(const plat::JoystickState& s, const PadType& type) {
    uint16_t w = 0;
    // An axis from 0x6000 to 0xA000 counts as centred and gives no direction.
    if (s.lX < 0x6000) w |= PAD_LEFT;
    if (s.lX > 0xA000) w |= PAD_RIGHT;
    if (s.lY < 0x6000) w |= PAD_UP;
    if (s.lY > 0xA000) w |= PAD_DOWN;
    const int buttons = type.nbuttons < PADTYPE_BUTTONS ? type.nbuttons : PADTYPE_BUTTONS;
    for (int b = 0; b < buttons; ++b)
        if (s.rgbButtons[b] & 0x80) w |= type.map[b];
    if (type.nbuttons < 4) w |= PAD_FEWBUTTONS;
    // The button map can set this bit too, which is how a pad with four or more buttons reaches
    // the last branch below.
    if (w & PAD_FEWBUTTONS) {
        // Few buttons: steering fully to one side also presses that shoulder.
        const bool left = (w & PAD_LEFT) != 0, right = (w & PAD_RIGHT) != 0;
        if (left && !right)
            w |= PAD_LSHOULDER;
        else if (right && !left)
            w |= PAD_RSHOULDER;
        else if (type.nbuttons > 3)
            w |= PAD_LSHOULDER | PAD_RSHOULDER;
    }
    return w;
}

void GetPads() {
    for (uint16_t& w : PadWords) w = 0;
    if (KeyboardPresent) {
        ReadKeyboard();
        for (int k = 0; k < 2; ++k)
            for (int e = 0; e < KEYMAP_KEYS; ++e) {
                const int32_t code = KeyMaps[k][e];
                // Codes from the key file outside the keyboard's 256 scan codes match no key.
                if (code >= 0 && code < 256 && KeyState[code]) PadWords[k] |= kKeyBits[e];
            }
    }
    for (int i = 0; i < JOYSTICKS; ++i) {
        if (!JoystickPresent[i] || !JoystickDevices[i]) continue;
        plat::InputDevice* dev = JoystickDevices[i];
        if (plat::InputFailed(dev->Poll())) dev->Acquire();
        if (plat::InputFailed(dev->GetDeviceState(plat::JOYSTICK_STATE_SIZE, &JoystickState[i])))
            dev->Acquire();
        // A pad type out of range falls back to the joystick's own index.
        const int t = JoystickPadType[i] >= 0 && JoystickPadType[i] < JOYSTICKS ? JoystickPadType[i] : i;
        PadWords[2 + i] = JoystickPadWord(JoystickState[i], PadTypes[t]);
    }
    // Alt+F4, except in the frame right after a software mode change.
    if (FrontEndState[FE_ALTF4COOLDOWN] != 0) {
        FrontEndState[FE_ALTF4COOLDOWN] -= 1;
    } else if ((KeyState[DIK_LMENU] || KeyState[DIK_RMENU]) && KeyState[DIK_F4]) {
        if (QuitProgram) QuitProgram();
    }
}

uint16_t ReadAnyPad() {
    GetPads();
    uint16_t any = 0;
    for (uint16_t w : PadWords) any |= w;
    AnyPad = any;
    return AnyPad;
}

// Compares addresses, so two pads with the same buttons down still count as different.
int IsPadAssigned(const uint16_t* pad) {
    for (int p = 0; p < 4; ++p)
        if (Players[p].pad == pad) return 1;
    return 0;
}

// Joins at most one player a call, joysticks before keyboard sets; a second press in the same
// frame is taken by the next call if still held. With p = 1 and joystick 2 pressed, Players[1]
// gets &PadWords[4] and code 0x10002, and the result is 2.
int AssignPad(int p) {
    ReadAnyPad();
    if (p >= 4) return 4;
    if (p < 0) return p;
    for (int j = 0; j < JOYSTICKS; ++j) {
        const uint16_t* pad = &PadWords[2 + j];
        if (!JoinPressed(*pad) || IsPadAssigned(pad)) continue;
        Players[p].pad = pad;
        PlaySfx(kJoinSfx[p], 0, 0, 0);
        JoinPadCodes[p] = 0x10000 + j;
        return p + 1;
    }
    for (int k = 0; k < 2; ++k) {
        const uint16_t* pad = &PadWords[k];
        if (!JoinPressed(*pad) || IsPadAssigned(pad)) continue;
        Players[p].pad = pad;
        PlaySfx(kJoinSfx[p], 0, 0, 0);
        JoinPadCodes[p] = k;
        return p + 1;
    }
    return p;
}

uint16_t MirrorPadWord(uint16_t w) {
    const uint16_t steer = w & (PAD_LEFT | PAD_RIGHT);
    // The XOR swaps a lone bit for its partner. Without the test, a word with neither direction
    // would come out with both.
    if (steer == PAD_LEFT || steer == PAD_RIGHT) w ^= PAD_LEFT | PAD_RIGHT;
    const uint16_t shoulders = w & (PAD_LSHOULDER | PAD_RSHOULDER);
    if (shoulders == PAD_LSHOULDER || shoulders == PAD_RSHOULDER) w ^= PAD_LSHOULDER | PAD_RSHOULDER;
    return w;
}

uint16_t ReadNetPad() {
    GetPads();
    uint16_t w = 0;
    for (uint16_t p : PadWords) w |= p;
    if (MirrorMode) w = MirrorPadWord(w);
    if (plat::Config().autoDrive) w |= AutoDrivePad(); // in the racers' own left and right
    // Above 60 all input is dropped; from 60 down to 1 just the masked bits pass.
    if (Countdown > 60)
        w = 0;
    else if (Countdown > 0)
        w &= PAD_COUNTDOWN_MASK;
    return static_cast<uint16_t>(w | 0x0006);
}
