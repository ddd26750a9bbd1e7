// Software rasteriser globals and calls that start-up, the game flow and shutdown use.
// Temporary header: these declarations move into the rasteriser's own headers when they land.
#pragma once
#include <cstdint>

constexpr int SOFTTPAGE_COUNT = 32;
constexpr int TPAGEROLES_SIZE = 45; // roles sit at indices 32..44

// Software texture pages in the screen depth (bytes, allocated with new[]): at 8 bits all 32 are
// pieces of the one block TPageArea8; at 15 and 16 bits each page is its own block.
extern uint8_t* TPageArea8;
extern uint8_t* SoftTPages[SOFTTPAGE_COUNT];
// Which page number plays which role in the current scene.
extern int32_t TPageRoles[TPAGEROLES_SIZE];

// The screen fade: FadeLevel -256 black .. 0 clear.
extern int32_t FadeLevel;
extern int32_t FadeState;
extern int32_t FadeStep;
// Coming software frames in which the whole back buffer is cleared first.
extern int32_t ScreenClearFrames;

// The built-in palette of the logo screens: 256 entries of red, green, blue.
extern const uint8_t LogoPalette[768];

void InitColourRamps();
void InitPolygonPointers();
void ResetPolygonFunctionPointers();
void Allocate8BitTextureArea();
void InstallPalette(const uint8_t* palette, int mode);
void ClosePaletteStuff();
