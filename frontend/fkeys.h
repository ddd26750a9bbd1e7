// Function keys: detail settings changed while the game runs.
#pragma once

// Scan codes of the function keys.
constexpr int DIK_F1 = 0x3B;
constexpr int DIK_F2 = 0x3C;
constexpr int DIK_F3 = 0x3D;
constexpr int DIK_F4 = 0x3E;
constexpr int DIK_F6 = 0x40;
constexpr int DIK_F7 = 0x41;
constexpr int DIK_F8 = 0x42;
constexpr int DIK_F9 = 0x43;
constexpr int DIK_F10 = 0x44;
constexpr int DIK_F11 = 0x57;
constexpr int DIK_F12 = 0x58;

// Once a race frame while no fade runs: draw distance, view size, interlace, translucency,
// subdivision, mini-map, lighting and frame skipping, each once per press.
void RaceFunctionKeys();
// Once a frame on every front-end screen: view size and interlace.
void MenuFunctionKeys();
// F8's screen grab is GrabScreen (scene/scene.h), made by every software frame.
