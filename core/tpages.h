// The texture page manager.
#pragma once
#include <cstdint>

#include "platform/devices/display.h"

struct TextureFormatRecord;

// States of a texture page.
constexpr uint8_t D3DTEXTURE_STATUS_NONE = 0;
constexpr uint8_t D3DTEXTURE_STATUS_LOADED = 1;
constexpr uint8_t D3DTEXTURE_STATUS_SYSMEM = 2;
constexpr uint8_t D3DTEXTURE_STATUS_GETHANDLE = 3;
constexpr uint8_t D3DTEXTURE_STATUS_READY = 4;
constexpr uint8_t D3DTEXTURE_STATUS_KEEP = 5;
constexpr uint8_t D3DTEXTURE_STATUS_DESTROY = 6;

// Format requests of a page.
constexpr uint8_t TPAGEFORMAT_PALETTIZED8 = 1;
constexpr uint8_t TPAGEFORMAT_RGB16 = 2;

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

// Uploads page i into a device texture: 1, or 0 with what was made released again. *inVideoMemory
// tells where the device put the texture.
int LoadTPageTexture(int i, bool* inVideoMemory);
// The texture format of the chosen device that page i's request maps to, or null.
const TextureFormatRecord* ChooseTPageFormat(int i);
// A new surface of the given format and caps holding page i's pixels, with its palette and colour
// key; null when the page has no pixels or the surface can't be made.
plat::Surface* FillTextureSurface(plat::Display* dd, int i, const plat::SurfaceDesc* format, uint32_t caps);
// 1 when page i's texture gives a handle, else 0.
int GetTPageHandle(int i);

// Destroys every page, or those from the scene's picture page up.
void DestroyAllTPages();
void DestroyLevelTPages();
// Brightens a rectangle of an RGB page buffer, leaving the key colour alone.
void D3D_HackTPageBrightness(uint8_t* pixels, int x, int y, int w, int h);
