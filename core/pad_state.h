// The pads: the input devices and their pad words, the joystick button maps, the race pads and the
// recorded pad stream.
#pragma once
#include <cstdint>

#include "platform/os/input.h"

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

extern const PadType PadTypeTemplate;

constexpr int RACEPADS = 4;
constexpr int PADBUFFER_SIZE = 32768;

// From process start, put back by a reset.
struct PadState {
    uint16_t PadWords[PADWORDS] = {};
    uint8_t KeyState[256] = {}; // by scan code, non-zero while down; read by GetPads
    int32_t KeyMaps[2][KEYMAP_KEYS] = {};
    PadType PadTypes[JOYSTICKS] = {};
    plat::Guid JoystickGuids[JOYSTICKS] = {};
    char JoystickNames[JOYSTICKS][PADTYPE_NAME] = {};
    int32_t JoystickPadType[JOYSTICKS] = {};

    // The recorded pad stream.
    uint16_t PadBuffer[PADBUFFER_SIZE] = {};
};
extern PadState padState;

// What a race sets up: put back by every new race (ResetRaceState) and by a reset.
struct PadRunState {
    uint16_t AnyPad = 0;
    uint16_t RacePads[RACEPADS] = {};
};
extern PadRunState padRunState;

// Kept by a reset on purpose: the input system and its devices, which closing the input system
// releases, and what was read from them.
struct PadKeptState {
    plat::InputSystem* DInput = nullptr;
    plat::InputDevice* KeyboardDevice = nullptr;
    int32_t KeyboardPresent = 0;
    plat::InputDevice* JoystickDevices[JOYSTICKS] = {};
    int32_t JoystickButtons[JOYSTICKS] = {};
    int32_t JoystickPresent[JOYSTICKS] = {};
    plat::JoystickState JoystickState[JOYSTICKS] = {};
    int32_t JoystickCount = 0;
    int32_t JoystickEnumCount = 0;
};
extern PadKeptState padKeptState;

inline constexpr auto& PadWords = padState.PadWords;
inline constexpr auto& AnyPad = padRunState.AnyPad;
inline constexpr auto& KeyState = padState.KeyState;
inline constexpr auto& KeyMaps = padState.KeyMaps;
inline constexpr auto& PadTypes = padState.PadTypes;
inline constexpr auto& DInput = padKeptState.DInput;
inline constexpr auto& KeyboardDevice = padKeptState.KeyboardDevice;
inline constexpr auto& KeyboardPresent = padKeptState.KeyboardPresent;
inline constexpr auto& JoystickGuids = padState.JoystickGuids;
inline constexpr auto& JoystickNames = padState.JoystickNames;
inline constexpr auto& JoystickDevices = padKeptState.JoystickDevices;
inline constexpr auto& JoystickButtons = padKeptState.JoystickButtons;
inline constexpr auto& JoystickPresent = padKeptState.JoystickPresent;
inline constexpr auto& JoystickState = padKeptState.JoystickState;
inline constexpr auto& JoystickPadType = padState.JoystickPadType;
inline constexpr auto& JoystickCount = padKeptState.JoystickCount;
inline constexpr auto& JoystickEnumCount = padKeptState.JoystickEnumCount;
inline constexpr auto& RacePads = padRunState.RacePads;
inline constexpr auto& PadBuffer = padState.PadBuffer;
