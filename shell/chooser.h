// The renderer chooser shown at start-up when a 3D device exists: its own 640 x 480 display, two
// entries drawn with the software sprite fillers from texture page 0.
#pragma once
#include <cstdint>

// The back end the player chose (RENDER_SOFT or RENDER_D3D), or 0 when the chooser could not open
// its display or show a frame. The 3D device is preselected and is taken after 60 seconds without
// input. RenderMode is as on entry when it returns.
int SwitchDriverScreen();
// Draws one frame of the chooser into ChooserBack.
void DrawSwitchScreen();
// One sprite at (x, y), w x h in 640 x 480 units of the current view, from the texel rectangle
// (u, v, tw, th) of page 0.
void DrawSwitchSprite(int x, int y, int w, int h, int u, int v, int tw, int th);
