// The pads: the keyboard and up to four joysticks, each reduced once a frame to a pad word.
#pragma once
#include <cstdint>

#include "core/input_devices.h"
#include "core/pad_state.h"
#include "platform/bytes.h"

// The default keys of the two keyboard sets.
void DefaultKeys();
// KeyState from the keyboard device (all up when it can't be read).
void ReadKeyboard();
// Rebuilds PadWords from every device; also the Alt+F4 exit.
void GetPads();
// The joystick pad word of one device state under a button map.
uint16_t JoystickPadWord(const plat::JoystickState& state, const PadType& type);
// GetPads, then AnyPad := the OR of PadWords.
uint16_t ReadAnyPad();
// 1 when one of the first four players is driven by that pad word.
int IsPadAssigned(const uint16_t* pad);
// The join step of the multiplayer join screen: p players joined so far, returns the new count.
int AssignPad(int p);
// The local pad word of a network race.
uint16_t ReadNetPad();
// Swaps left with right, and the two shoulders, when exactly one of each pair is down.
uint16_t MirrorPadWord(uint16_t w);
