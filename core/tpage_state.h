// The texture pages: the RGB sources of the Direct3D pages, the software pages and the scene's page
// roles.
#pragma once
#include <cstdint>

// The Direct3D texture pages.
constexpr int TPAGE_COUNT = 52;

// RGB sources of the Direct3D texture pages: 256 rows of 768 bytes, allocated by CreateTPageBuffer.
constexpr int TPAGE_RGB_BYTES = 256 * 256 * 3;
struct TPageSizeRecord {
    int16_t width, height;
};

// Software texture pages and the scene's page roles.
constexpr int TPAGE_SIZE = 256; // texels a row and rows a page
constexpr int SOFTTPAGE_COUNT = 32;
constexpr int TPAGE8_BYTES = TPAGE_SIZE * TPAGE_SIZE;
constexpr int TPAGE16_BYTES = TPAGE_SIZE * TPAGE_SIZE * 2;
// The 8-bit block: 32 pages from its first 64 KB boundary, so it has room for one more boundary.
constexpr int TPAGEAREA8_BYTES = SOFTTPAGE_COUNT * TPAGE8_BYTES + TPAGE8_BYTES - 1;

// The page numbers of the scene's roles; they continue the page table's numbering, so the role
// words are entries TPAGEROLES_FIRST..TPAGEROLES_END-1 (effects 32, characters 34 and 35, ...).
constexpr int TPAGEROLES_FIRST = 32;
constexpr int TPAGEROLE_EFFECTS = 32;      // particles, rings, colour patches
constexpr int TPAGEROLE_EFFECTS2 = 33;     // the second effects page
constexpr int TPAGEROLE_CHARACTERA = 34;   // character page A
constexpr int TPAGEROLE_CHARACTERB = 35;   // character page B
constexpr int TPAGEROLE_RACEDISPLAY = 36;  // the race display
constexpr int TPAGEROLE_RACEDISPLAY2 = 37; // course map, number picture and weather strip
constexpr int TPAGEROLE_MODELS = 38;       // the built-in models
constexpr int TPAGEROLE_OBJECTS = 39;      // course objects
constexpr int TPAGEROLE_PICTURE = 40;      // the full-screen picture, first of six pages
constexpr int TPAGEROLE_BACKDROP = TPAGEROLE_PICTURE;
constexpr int TPAGEROLE_PARALLAX = 41;      // the sky panorama, first page
constexpr int TPAGEROLE_PARALLAXPAGES = 42; // how many pages the sky panorama takes (a count)
constexpr int TPAGEROLE_PLAYFIELD = 43;     // the ground tiles, two pages
constexpr int TPAGEROLE_NEXTFREE = 44;      // the first page no role uses
constexpr int TPAGEROLES_END = 45;

// From process start, put back by a reset.
struct TPageState {
    int32_t TPageRoles[TPAGEROLES_END] = {};
};
extern TPageState tpageState;

// Kept by a reset on purpose: the pages' buffers, which their own calls free. A Direct3D page's
// RGB source is null when the page has none; the size of its source picture goes with the buffer
// (a reset clears the size of a page without one). The software pages hold texels in the screen's
// format: 16-bit words at 15 and 16 bits, palette indices at 8 bits.
struct TPageKeptState {
    uint8_t* TPage[TPAGE_COUNT] = {};
    TPageSizeRecord TPageSize[TPAGE_COUNT] = {};
    uint8_t* SoftTPages[SOFTTPAGE_COUNT] = {};
    uint8_t* TPageArea8 = nullptr; // the allocation behind all 32 pages at 8 bits, null when none
};
extern TPageKeptState tpageKeptState;

inline constexpr auto& TPage = tpageKeptState.TPage;
inline constexpr auto& TPageSize = tpageKeptState.TPageSize;
inline constexpr auto& SoftTPages = tpageKeptState.SoftTPages;
inline constexpr auto& TPageArea8 = tpageKeptState.TPageArea8;
inline constexpr auto& TPageRoles = tpageState.TPageRoles;
