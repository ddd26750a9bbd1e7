// The back end drawing the frames and the screen format.
#pragma once

constexpr int RENDER_D3D = 1;
constexpr int RENDER_SOFT = 2;

extern int RenderMode;
// The software back end draws this frame (else the 3D device).
inline bool Soft() {
    return RenderMode == RENDER_SOFT;
}
extern int SWIDTH;
extern int SHEIGHT;
extern int SBPP;
extern int TWIDTH;  // back-buffer pitch in pixels
extern int TWIDTH2; // two rows
