// Globals of the software rasteriser: the software primitive, the screen and view layout and the
// current view the drawers clip to, the filler tables, the row edge table, the light ramps, the
// frame buffer, the sea picture and the 8-bit palette tables.
#pragma once
#include <cstdint>

#include "data/data_state.h"
#include "platform/devices/display.h"

// One corner of a software primitive.
struct DrawListVertex {
    int32_t x, y;    // screen column and row
    int32_t R, G, B; // light, 8.13 fixed point
    int32_t U, V;    // texels, 16.16
};

// The software primitive, linked into the order table's depth buckets.
struct DrawListPrim {
    DrawListVertex v[4];
    DrawListPrim* next;
    uint16_t flags;
    uint8_t page;
};

// Flag bits of a DrawListPrim as the rasteriser reads them.
constexpr uint16_t PRIM_QUAD = 0x0001;
constexpr uint16_t PRIM_KEY = 0x0008;  // skip colour-key texels
constexpr uint16_t PRIM_HALF = 0x0010; // sprites: 50% translucent
constexpr uint16_t PRIM_ADD = 0x0020;
constexpr uint16_t PRIM_LIT = 0x0040;
constexpr uint16_t PRIM_SUB = 0x1000;
constexpr uint16_t PRIM_SPRITE = 0x8000;
constexpr int PRIM_LEVEL_SHIFT = 9; // translucency level (flags >> 9) & 3
constexpr int PrimLevel(uint16_t flags) {
    return (flags >> PRIM_LEVEL_SHIFT) & 3;
}

// One screen rectangle with its projection.
struct ViewportRecord {
    int32_t left, top, right, bottom; // inclusive pixel edges
    int32_t focal;
    int32_t scaleX, scaleY;
    int32_t centreX, centreY;
    int32_t width, height;
    int32_t clipLeft10, clipRight10; // 22.10
    int32_t clipLeft16, clipRight16; // 16.16
    int32_t rowGap, rowGap2;
    int32_t orderTableOffset;
};

constexpr int VIEWPORT_COUNT = 6; // 0..3 players, 4 main view, 5 whole screen
constexpr int ORDERTABLE_BUCKETS = 1024;

// Copies a view record into the current-view globals above (the order table stays as it is): the
// one writer of the current view.
void LoadViewGlobals(const ViewportRecord& r);

// One view's camera as the scene build and the ground drawer read it.
struct ViewCameraRecord {
    int32_t x, y, z;    // 20.12, y the height (upward)
    int32_t ix, iy, iz; // the same in whole units
    int32_t pitch, yaw; // 12-bit angles
    int32_t spare;
    int32_t viewX, viewY, viewZ; // 4.12 view direction
    float fx, fy, fz, fpitch, fyaw;
    float fspare;
    int32_t rotation[4][4]; // 4.12, rows 0..2 used
    float frotation[4][4];
};

// Per view: the horizon row and the sky panorama column at the view's left edge.
struct SkyView {
    int32_t horizonRow;
    int32_t skyScroll;
};
constexpr int SKYVIEW_COUNT = 4;

// --- Filler tables -------------------------------------------------------------------------------

using PrimFiller = void (*)(const DrawListPrim* prim);
using FlatQuadFiller = void (*)(const DrawListVertex* v0, const DrawListVertex* v1, const DrawListVertex* v2,
                                const DrawListVertex* v3, uint32_t colour);
using SkyFiller = void (*)(const SkyView* view);
using PlayfieldFiller = void (*)(int32_t firstRow, int32_t rowCount);

// Fifteen drawing functions in their fixed slot order, one table per pixel depth.
struct PolygonFunctionTable {
    PrimFiller Sprite3D;                    // 0
    FlatQuadFiller DrawFlatQuad;            // 1
    PrimFiller DrawPolyAdd;                 // 2
    PrimFiller DrawPolySub;                 // 3
    PrimFiller DrawPolyGouraud;             // 4
    PrimFiller DrawPolyGouraudQuarter;      // 5
    PrimFiller DrawPolyGouraudHalf;         // 6
    PrimFiller DrawPolyGouraudThreeQuarter; // 7
    PrimFiller DrawPolyTex;                 // 8
    PrimFiller DrawPolyTexQuarter;          // 9
    PrimFiller DrawPolyTexHalf;             // 10
    PrimFiller DrawPolyTexThreeQuarter;     // 11
    SkyFiller DrawSky;                      // 12
    SkyFiller DrawSea;                      // 13
    PlayfieldFiller DrawPlayfield;          // 14
};

// --- Edge table ----------------------------------------------------------------------------------

// One end of a row's span: x in 22.10 with the half-pixel bias, texel coordinates 16.16, light 8.13.
struct EdgeEnd {
    int32_t x;
    int32_t U;
    int32_t V;
    int32_t R;
    int32_t G;
    int32_t B;
};

// One screen row: the leftmost and rightmost edge crossing the polygon fillers collected. The
// ground spans use the same records with whole-pixel x and keep 1/z of both ends in the last two.
struct EdgeRecord {
    int32_t used; // 0: no edge has crossed this row yet
    EdgeEnd left;
    EdgeEnd right;
    float leftIz;
    float rightIz;
};

constexpr int EDGETABLE_ROWS = 768; // the tallest screen the fillers draw

// --- Light ramps of the 15- and 16-bit lit fillers -----------------------------------------------

// Each entry holds a channel already shifted into its place in the pixel, so one red, one green
// and one blue entry add up to a pixel. The index is the texel's channel plus the light level.
// Red and blue use 64 entries and green 128 at 16 bits; every array has 128 so that a texel with
// the top bit set (a 16-bit page drawn at 15 bits) still indexes inside its ramp.
constexpr int COLOURRAMP_ENTRIES = 128;
struct ColourRampSet {
    uint16_t red[COLOURRAMP_ENTRIES];
    uint16_t green[COLOURRAMP_ENTRIES];
    uint16_t blue[COLOURRAMP_ENTRIES];
};
constexpr int COLOURRAMP_SETS = 4; // 0 plain light, 1..3 scaled for the translucency levels

// --- 8-bit palette tables ------------------------------------------------------------------------

struct PaletteColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};
constexpr int PALETTE_ENTRIES = 256;
constexpr int PALETTE_BYTES = PALETTE_ENTRIES * 3;
constexpr int INVERSECOLOUR_BYTES = 32768;
constexpr int PALETTELIGHT_BYTES = 131072;
constexpr int PALETTEPAIR_BYTES = 65536; // blend, add and sub tables: screen x 256 + source

// --- Ground plane --------------------------------------------------------------------------------

// One corner of a view's ground rectangle. The view and screen fields after viewZ are valid only
// while viewZ >= 1.
struct PlayfieldVertex {
    float worldX, worldZ; // world units; the ground lies at height 0
    float u, v;           // 1.0 = the full width or height of PlayfieldMap
    float viewX, viewY, viewZ;
    float screenX;
    int32_t screenY;
    float invZ;
    float uOverZ, vOverZ;
};
struct PlayfieldQuad {
    PlayfieldVertex corner[4];
};
constexpr int PLAYFIELDQUAD_COUNT = 4;

// --- Iris wipe -----------------------------------------------------------------------------------

// Points 0..31 the inner ring (radius 400), 32..63 the outer ring (radius 500), x then y.
constexpr int IRISRING_POINTS = 64;
extern const int32_t IrisRingPoints[IRISRING_POINTS][2];

// --- State objects -------------------------------------------------------------------------------

// From process start, put back by a reset.
struct RasterState {
    int32_t ScreenCentreX = 0, ScreenCentreY = 0;
    int32_t MainViewLeft = 0, MainViewTop = 0, MainViewWidth = 0, MainViewHeight = 0;
    int32_t SplitSideBySide = 1;
    ViewportRecord Viewport[VIEWPORT_COUNT]{};

    // The current view, copied from a Viewport record.
    int32_t ViewClipLeft = 0, ViewClipTop = 0, ViewClipRight = 0, ViewClipBottom = 0;
    int32_t ViewClipLeft10 = 0, ViewClipRight10 = 0, ViewClipLeft16 = 0, ViewClipRight16 = 0;
    int32_t ViewWidth = 0, ViewHeight = 0;
    int32_t ViewCentreX = 0, ViewCentreY = 0;
    int32_t ViewFocal = 0, ViewScaleX = 0, ViewScaleY = 0;
    int32_t ViewRowGap = 0, ViewRowGap2 = 0;
    // Twice the current view's left column: the byte offset of its left edge in a 16-bit row.
    int32_t ViewClipLeft2 = 0;

    // The current view's block of order-table heads, and the primitive the screen passes draw at
    // once.
    DrawListPrim** OrderTableBase = nullptr;
    DrawListPrim ImmediatePrim{};

    SkyView SkyViews[SKYVIEW_COUNT]{};
    EdgeRecord EdgeTable[EDGETABLE_ROWS]{};
    // True when the 15- and 16-bit fillers may hand whole blocks of eight pixels to the
    // processor's vector unit (the results are the same either way). InitColourRamps sets it from
    // the processor.
    bool WideSpanFill = false;
    // With WideSpanFill, whether the ground spans may pick texels with the 512-bit permutes where the
    // processor has them (the same pixels either way; a test turns it off to check the other path).
    bool WideGroundPermutes = true;
    ColourRampSet ColourRamps[COLOURRAMP_SETS]{};

    // Pixel (0, 0) of the locked back buffer; rows TWIDTH pixels apart, one byte a pixel at 8 bits
    // and two at 15 and 16. Valid while a software frame routine holds the lock.
    uint8_t* FrameBufferPtr = nullptr;

    // Coming software frames in which the whole back buffer is cleared first.
    int32_t ScreenClearFrames = 0;

    // The sea picture in Parallax2 is ready to draw; per panorama row of it, the depth scale of
    // that row (built beside the sea picture).
    int32_t Parallax2Ready = 0;
    float SeaDepthTable[PARALLAX_MAXHEIGHT]{};

    PaletteColour PaletteRGB[PALETTE_ENTRIES]{}; // the working palette; entry 0 is always black
    plat::PALETTEENTRY pal[PALETTE_ENTRIES]{};   // the entries the display palette is set from

    PlayfieldQuad PlayfieldQuads[PLAYFIELDQUAD_COUNT]{};
    // The first and last screen row of the ground in the current view, set by its scan.
    int32_t PlayfieldFirstRow = 0;
    int32_t PlayfieldLastRow = 0;
};
extern RasterState rasterState;

// What a race sets up: put back by every new race (ResetRaceState) and by a reset.
struct RasterRunState {
    // The screen fade: FadeLevel -256 black .. 0 clear; FadeState 0 none, 1 fading in, 2 fading out.
    int32_t FadeLevel = 0;
    int32_t FadeState = 0;
    int32_t FadeStep = 0;
};
extern RasterRunState rasterRunState;

// Blocks with their owners, kept by a reset on purpose: the palette tables are freed and cleared
// by FreePaletteTables, the 8-bit display palette is the display's, and the sea picture stays
// allocated from one panorama to the next.
struct RasterKeptState {
    // The sea picture (bytes, allocated with new[]), null when none.
    uint8_t* Parallax2 = nullptr;
    plat::Palette* ZarvoRPalette = nullptr; // the display palette of the 8-bit modes
    uint8_t* InverseColourTable = nullptr;
    uint8_t* PaletteLightTable = nullptr;
    uint8_t* BlendTables[4] = {nullptr, nullptr, nullptr, nullptr}; // by translucency level 1..3
    uint8_t* AddTable = nullptr;
    uint8_t* SubTable = nullptr;
};
extern RasterKeptState rasterKeptState;

inline constexpr auto& ScreenCentreX = rasterState.ScreenCentreX;
inline constexpr auto& ScreenCentreY = rasterState.ScreenCentreY;
inline constexpr auto& MainViewLeft = rasterState.MainViewLeft;
inline constexpr auto& MainViewTop = rasterState.MainViewTop;
inline constexpr auto& MainViewWidth = rasterState.MainViewWidth;
inline constexpr auto& MainViewHeight = rasterState.MainViewHeight;
inline constexpr auto& SplitSideBySide = rasterState.SplitSideBySide;
inline constexpr auto& Viewport = rasterState.Viewport;
inline constexpr auto& ViewClipLeft = rasterState.ViewClipLeft;
inline constexpr auto& ViewClipTop = rasterState.ViewClipTop;
inline constexpr auto& ViewClipRight = rasterState.ViewClipRight;
inline constexpr auto& ViewClipBottom = rasterState.ViewClipBottom;
inline constexpr auto& ViewClipLeft10 = rasterState.ViewClipLeft10;
inline constexpr auto& ViewClipRight10 = rasterState.ViewClipRight10;
inline constexpr auto& ViewClipLeft16 = rasterState.ViewClipLeft16;
inline constexpr auto& ViewClipRight16 = rasterState.ViewClipRight16;
inline constexpr auto& ViewWidth = rasterState.ViewWidth;
inline constexpr auto& ViewHeight = rasterState.ViewHeight;
inline constexpr auto& ViewCentreX = rasterState.ViewCentreX;
inline constexpr auto& ViewCentreY = rasterState.ViewCentreY;
inline constexpr auto& ViewFocal = rasterState.ViewFocal;
inline constexpr auto& ViewScaleX = rasterState.ViewScaleX;
inline constexpr auto& ViewScaleY = rasterState.ViewScaleY;
inline constexpr auto& ViewRowGap = rasterState.ViewRowGap;
inline constexpr auto& ViewRowGap2 = rasterState.ViewRowGap2;
inline constexpr auto& ViewClipLeft2 = rasterState.ViewClipLeft2;
inline constexpr auto& OrderTableBase = rasterState.OrderTableBase;
inline constexpr auto& ImmediatePrim = rasterState.ImmediatePrim;
inline constexpr auto& SkyViews = rasterState.SkyViews;
inline constexpr auto& EdgeTable = rasterState.EdgeTable;
inline constexpr auto& WideSpanFill = rasterState.WideSpanFill;
inline constexpr auto& WideGroundPermutes = rasterState.WideGroundPermutes;
inline constexpr auto& ColourRamps = rasterState.ColourRamps;
inline constexpr auto& FrameBufferPtr = rasterState.FrameBufferPtr;
inline constexpr auto& FadeLevel = rasterRunState.FadeLevel;
inline constexpr auto& FadeState = rasterRunState.FadeState;
inline constexpr auto& FadeStep = rasterRunState.FadeStep;
inline constexpr auto& ScreenClearFrames = rasterState.ScreenClearFrames;
inline constexpr auto& Parallax2Ready = rasterState.Parallax2Ready;
inline constexpr auto& SeaDepthTable = rasterState.SeaDepthTable;
inline constexpr auto& PaletteRGB = rasterState.PaletteRGB;
inline constexpr auto& pal = rasterState.pal;
inline constexpr auto& PlayfieldQuads = rasterState.PlayfieldQuads;
inline constexpr auto& PlayfieldFirstRow = rasterState.PlayfieldFirstRow;
inline constexpr auto& PlayfieldLastRow = rasterState.PlayfieldLastRow;
inline constexpr auto& Parallax2 = rasterKeptState.Parallax2;
inline constexpr auto& ZarvoRPalette = rasterKeptState.ZarvoRPalette;
inline constexpr auto& InverseColourTable = rasterKeptState.InverseColourTable;
inline constexpr auto& PaletteLightTable = rasterKeptState.PaletteLightTable;
inline constexpr auto& BlendTables = rasterKeptState.BlendTables;
inline constexpr auto& AddTable = rasterKeptState.AddTable;
inline constexpr auto& SubTable = rasterKeptState.SubTable;

// Every value of the raster state back to the one the program starts with. The blocks kept beside
// it are freed by their owners first (FreeSoftTPages, FreePaletteTables); the 8-bit display
// palette is the display's. The sea picture stays allocated, marked not ready.
void ResetRasterState();
