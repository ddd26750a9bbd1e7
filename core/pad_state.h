// The pads: the input devices and their pad words, the joystick button maps, the race pads and the
// recorded pad stream.
#pragma once
#include <cstdint>

#include "platform/input.h"

// Input devices and pad words.
constexpr int PADWORDS = 7;     // [0] keyboard set 1, [1] set 2, [2..5] joysticks 0..3, [6] always 0
constexpr int KEYMAP_KEYS = 10; // START, LEFT, RIGHT, UP, DOWN, JUMP, ACCEL, L, R, CAMERA
constexpr int JOYSTICKS = 4;
constexpr int PADTYPE_NAME = 260;
constexpr int PADTYPE_BUTTONS = 10;
constexpr int PADTYPE_BYTES = 282;
constexpr uint16_t PAD_FEWBUTTONS = 0x0004;
constexpr uint16_t PAD_NETMARK = 0x0002;
constexpr uint16_t PAD_COUNTDOWN_MASK = 0x3957; // what passes while the countdown runs

// A joystick's button map, also the record of "joystick.inf".
struct PadType {
    char name[PADTYPE_NAME];       // product name, zero-terminated
    uint16_t map[PADTYPE_BUTTONS]; // the pad bits buttons 0..9 set
    uint16_t nbuttons;             // buttons taken into account
};

extern uint16_t PadWords[PADWORDS];
extern uint16_t AnyPad;
extern uint8_t KeyState[256]; // by scan code, non-zero while down; read by GetPads
extern int32_t KeyMaps[2][KEYMAP_KEYS];
extern PadType PadTypes[JOYSTICKS];
extern const PadType PadTypeTemplate;
extern plat::InputSystem* DInput;
extern plat::InputDevice* KeyboardDevice;
extern int32_t KeyboardPresent;
extern plat::Guid JoystickGuids[JOYSTICKS];
extern char JoystickNames[JOYSTICKS][PADTYPE_NAME];
extern plat::InputDevice* JoystickDevices[JOYSTICKS];
extern int32_t JoystickButtons[JOYSTICKS];
extern int32_t JoystickPresent[JOYSTICKS];
extern plat::JoystickState JoystickState[JOYSTICKS];
extern int32_t JoystickPadType[JOYSTICKS];
extern int32_t JoystickCount;
extern int32_t JoystickEnumCount;

// Race pads and the recorded pad stream.
extern uint16_t RacePads[4];
constexpr int PADBUFFER_SIZE = 32768;
extern uint16_t PadBuffer[PADBUFFER_SIZE];
