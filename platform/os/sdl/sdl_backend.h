// The SDL2 backend: a real desktop-fullscreen window with the game's frame scaled to fit.
#pragma once
#include <memory>
#include <string>

#include "platform/os/backend.h"

namespace plat::sdl {
// Null when no display could be opened; error then says why.
std::unique_ptr<Backend> CreateSdlBackend(std::string* error);
// What the last window opened draws the 3D device with, as logged ("the 3D device draws through
// OpenGL ..." or "... in software (why)").
std::string& LastDrawingReport();
// Puts a key event into SDL's event queue as the keyboard would, the key by SDL's name for it
// ("Return", "Keypad 5"); the next message check reads it. False when SDL does not take it. For
// tests.
bool PushKeyEvent(const char* sdlKeyName, bool down);
} // namespace plat::sdl
