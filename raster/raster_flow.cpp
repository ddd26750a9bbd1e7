#include "raster/raster_flow.h"

#include <cstdlib>

#include "platform/calllog.h"

uint8_t* TPageArea8 = nullptr;
uint8_t* SoftTPages[SOFTTPAGE_COUNT];
int32_t TPageRoles[TPAGEROLES_END];
uint8_t* FrameBufferPtr = nullptr;
int32_t FadeLevel = 0;
int32_t FadeState = 0;
int32_t FadeStep = 0;
int32_t ScreenClearFrames = 0;

// Not yet built: the logo palette's colours.
const std::array<uint8_t, PALETTE_BYTES> LogoPalette = {};

void InitColourRamps() {
    // Not yet built: the colour ramps.
    plat::LogCall("InitColourRamps");
}

void InitPolygonPointers() {
    // Not yet built: the polygon function tables.
    plat::LogCall("InitPolygonPointers");
}

void ResetPolygonFunctionPointers() {
    // Not yet built: the translucency slots of the function tables.
    plat::LogCall("ResetPolygonFunctionPointers");
}

void Allocate8BitTextureArea() {
    // Not yet built: the 8-bit page area.
    plat::LogCall("Allocate8BitTextureArea");
}

void FreeSoftTPages() {
    if (TPageArea8) {
        // The 8-bit entries point into the block and own nothing.
        for (uint8_t*& entry : SoftTPages) entry = nullptr;
        std::free(TPageArea8);
        TPageArea8 = nullptr;
        return;
    }
    for (uint8_t*& entry : SoftTPages) {
        std::free(entry);
        entry = nullptr;
    }
}

void InstallPalette(const uint8_t*, uint32_t) {
    // Not yet built: the 8-bit palette tables.
    plat::LogCall("InstallPalette");
}

void ClosePaletteStuff() {
    // Not yet built: releasing the palette tables.
    plat::LogCall("ClosePaletteStuff");
}
