// The renderer chooser shown at start-up when a 3D device exists.
#pragma once

// The back end the player chose (RENDER_SOFT or RENDER_D3D), or 0 when the chooser could not open
// its display.
int SwitchDriverScreen();
// Releases the chooser's back buffer, front buffer and display object, in that order.
void ReleaseChooserDisplay();
