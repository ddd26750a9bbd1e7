// SDL's physical key codes as the game's keyboard scan codes.
#pragma once
#include <cstdint>

namespace plat::sdl {

// The scan code of an SDL scancode; 0 for a key the game's keyboard state has no place for.
uint8_t ScanCodeFromSdl(int sdlScancode);
// The scan code of the key SDL calls by that name ("Keypad 7", "Right Alt"); 0 when unknown.
uint8_t ScanCodeFromSdlName(const char* name);
// SDL scancodes run from 0 to this count - 1.
int SdlScancodeCount();

} // namespace plat::sdl
