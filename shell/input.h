// Input devices.
#pragma once

// The default keys of the two keyboard sets.
void DefaultKeys();
// Opens the keyboard and joysticks; without them the game runs with no pads.
void InitDirectInput();
void CloseDirectInput();
// Writes the joystick maps to "joystick.inf".
void SavePadTypes();
