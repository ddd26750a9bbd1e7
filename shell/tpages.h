// The texture page manager.
#pragma once
#include <cstdint>

// States of a texture page.
constexpr uint8_t D3DTEXTURE_STATUS_NONE = 0;
constexpr uint8_t D3DTEXTURE_STATUS_LOADED = 1;
constexpr uint8_t D3DTEXTURE_STATUS_SYSMEM = 2;
constexpr uint8_t D3DTEXTURE_STATUS_GETHANDLE = 3;
constexpr uint8_t D3DTEXTURE_STATUS_READY = 4;
constexpr uint8_t D3DTEXTURE_STATUS_KEEP = 5;
constexpr uint8_t D3DTEXTURE_STATUS_DESTROY = 6;

// Takes every requested page to its next state until none changes; on the 3D back end then
// restores lost surfaces. Returns 1.
int UpdateTPages();
// On the 3D back end: every page but the kept ones is destroyed and the kept ones lose their
// device objects.
void ReleaseTPageTextures();
void ResetTPages();
void FreeTPageBuffers();
// Allocates the RGB source of page i when it has none; an existing buffer keeps its contents.
// False when the page number is out of range or the buffer cannot be had.
bool CreateTPageBuffer(int i);
