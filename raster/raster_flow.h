// Software rasteriser globals and calls that start-up, the game flow and shutdown use.
// Temporary header: these declarations move into the rasteriser's own headers when they land.
#pragma once
#include <array>
#include <cstdint>

constexpr int SOFTTPAGE_COUNT = 32;
constexpr int TPAGEROLES_FIRST = 32;
constexpr int TPAGEROLES_END = 45; // the role words follow the page numbers
constexpr int PALETTE_BYTES = 768;

// Software texture pages in the screen depth (allocated with calloc): at 8 bits all 32 point into
// the one block TPageArea8; at 15 and 16 bits each page is its own block.
extern uint8_t* TPageArea8;
extern uint8_t* SoftTPages[SOFTTPAGE_COUNT];
// Which page number plays which role in the current scene.
extern int32_t TPageRoles[TPAGEROLES_END];

// Pixel (0, 0) of the locked software back buffer.
extern uint8_t* FrameBufferPtr;

// The screen fade: FadeLevel -256 black .. 0 clear.
extern int32_t FadeLevel;
extern int32_t FadeState;
extern int32_t FadeStep;
// Coming software frames in which the whole back buffer is cleared first.
extern int32_t ScreenClearFrames;

// The built-in palette of the logo screens: 256 entries of red, green, blue.
extern const std::array<uint8_t, PALETTE_BYTES> LogoPalette;

void InitColourRamps();
void InitPolygonPointers();
void ResetPolygonFunctionPointers();
void Allocate8BitTextureArea();
// Releases the page storage at either depth and empties every page entry.
void FreeSoftTPages();
void InstallPalette(const uint8_t* palette, uint32_t flags);
void ClosePaletteStuff();
