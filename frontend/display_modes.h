// Display modes of the chosen driver and changes of resolution and colour depth while the game
// runs. FrontEndState[FE_DISPLAYMODE] holds the current mode's index, [50] and [51] the first and last index
// of the current depth up to 640 pixels wide, [48] the Alt+F4 cooldown after a change.
#pragma once

#include "platform/devices/display.h"

// The widest mode the options offer.
constexpr int MAX_OPTION_MODE_WIDTH = 640;

// The description of a full-screen primary surface with one back buffer.
plat::SurfaceDesc FlipChainDesc();

// FrontEndState[FE_DISPLAYMODE] := the index of (SWIDTH, SHEIGHT) at the current depth class, or 0.
void FindCurrentMode();
// FrontEndState[FE_FIRSTMODE] and [51]: the first and last mode of the current depth class up to 640 wide.
// With no such mode [51] is below [50].
void FindDepthRange();
// The mode (width, height) among the modes of depth (8 or 16) up to 640 wide, else the first mode
// of that depth; -1 when the driver lists no mode of that depth.
int FindResMatch(int width, int height, int depth);
// Steps to the next (+1) or previous (-1) mode of the current depth: 1 when the mode changed, 0
// when there was none to step to or the display could not be switched (the old mode stays).
int AdjustResolution(int direction);
// Software back end: -1 goes to 8 bits, +1 to 16. 1 when the depth changed, 0 when it was already
// there, on the 3D back end, or when the display could not be switched (the old mode stays).
int AdjustColourDepth(int direction);
// The software mode change: rebuilds the display objects, the flip chain, the palette and every
// depth-dependent table. 1, or 0 when the new mode could not be set up, in which case the old mode
// is set up again.
int S3D_SetResolution(int width, int height, int bpp);
