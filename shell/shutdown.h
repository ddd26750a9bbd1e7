// The orderly exit, the Alt+F4 exit and the frees they share.
#pragma once

// Saves the settings and the joystick maps, restores the autorun policy, releases everything in
// its fixed order and ends the process with exit code 0. A second call ends the process at once.
[[noreturn]] void ShutDown();
// The Alt+F4 exit (also taken when the player closes the window): ShutDown, except while the
// renderer chooser runs, when only what exists then is torn down and nothing is saved.
[[noreturn]] void QuitZarvoR();
void FreeTrackArrays();
// Releases the renderer chooser's back buffer, front buffer and display object, in that order.
void ReleaseChooserDisplay();
void FreeTextures();
