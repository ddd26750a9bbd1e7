// The back end drawing the frames and the screen format.
#pragma once

constexpr int RENDER_D3D = 1;
constexpr int RENDER_SOFT = 2;

// From process start, put back by a reset.
struct ScreenState {
    int RenderMode = RENDER_SOFT;
    int SWIDTH = 640;
    int SHEIGHT = 480;
    int SBPP = 16;
    int TWIDTH = 640;   // back-buffer pitch in pixels
    int TWIDTH2 = 1280; // two rows
};
extern ScreenState screenState;

inline constexpr auto& RenderMode = screenState.RenderMode;
// The software back end draws this frame (else the 3D device).
inline bool Soft() {
    return RenderMode == RENDER_SOFT;
}
inline constexpr auto& SWIDTH = screenState.SWIDTH;
inline constexpr auto& SHEIGHT = screenState.SHEIGHT;
inline constexpr auto& SBPP = screenState.SBPP;
inline constexpr auto& TWIDTH = screenState.TWIDTH;
inline constexpr auto& TWIDTH2 = screenState.TWIDTH2;
