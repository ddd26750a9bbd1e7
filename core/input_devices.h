// The input devices: opening and closing the keyboard and up to four joysticks, and the joystick
// button maps kept in "joystick.inf".
#pragma once
#include <cstdint>

#include "platform/bytes.h"

// Opens the keyboard and joysticks; without them the game runs with no pads.
void InitDirectInput();
void CloseDirectInput();

// The joystick maps: the template in all four records, "joystick.inf" over them, and the records
// of attached joysticks whose product names differ put back to the template.
void DefaultPadTypes();
void LoadPadTypes();
// Reads up to four 282-byte records from r over PadTypes; the records read whole stay. Returns
// how many were read.
int ReadPadTypes(plat::ByteReader& r);
// Writes the four records to "joystick.inf".
void SavePadTypes();
void MatchPadTypes();
