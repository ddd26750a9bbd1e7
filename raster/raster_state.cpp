#include "raster/raster_state.h"

#include <algorithm>
#include <iterator>

int32_t ScreenCentreX = 0, ScreenCentreY = 0;
int32_t MainViewLeft = 0, MainViewTop = 0, MainViewWidth = 0, MainViewHeight = 0;
int32_t SplitSideBySide = 1;
ViewportRecord Viewport[VIEWPORT_COUNT];

int32_t ViewClipLeft = 0, ViewClipTop = 0, ViewClipRight = 0, ViewClipBottom = 0;
int32_t ViewClipLeft10 = 0, ViewClipRight10 = 0, ViewClipLeft16 = 0, ViewClipRight16 = 0;
int32_t ViewWidth = 0, ViewHeight = 0;
int32_t ViewCentreX = 0, ViewCentreY = 0;
int32_t ViewFocal = 0, ViewScaleX = 0, ViewScaleY = 0;
int32_t ViewRowGap = 0, ViewRowGap2 = 0;
int32_t ViewClipLeft2 = 0;

void LoadViewGlobals(const ViewportRecord& r) {
    ViewClipLeft = r.left;
    ViewClipLeft2 = 2 * r.left;
    ViewClipTop = r.top;
    ViewClipRight = r.right;
    ViewClipBottom = r.bottom;
    ViewClipLeft10 = r.clipLeft10;
    ViewClipRight10 = r.clipRight10;
    ViewClipLeft16 = r.clipLeft16;
    ViewClipRight16 = r.clipRight16;
    ViewWidth = r.width;
    ViewHeight = r.height;
    ViewCentreX = r.centreX;
    ViewCentreY = r.centreY;
    ViewFocal = r.focal;
    ViewScaleX = r.scaleX;
    ViewScaleY = r.scaleY;
    ViewRowGap = r.rowGap;
    ViewRowGap2 = r.rowGap2;
}

DrawListPrim** OrderTableBase = nullptr;
DrawListPrim ImmediatePrim;

SkyView SkyViews[SKYVIEW_COUNT];

EdgeRecord EdgeTable[EDGETABLE_ROWS];
bool WideSpanFill = false;
ColourRampSet ColourRamps[COLOURRAMP_SETS];

uint8_t* FrameBufferPtr = nullptr;

int32_t FadeLevel = 0;
int32_t FadeState = 0;
int32_t FadeStep = 0;
int32_t ScreenClearFrames = 0;

PaletteColour PaletteRGB[PALETTE_ENTRIES];
plat::PALETTEENTRY pal[PALETTE_ENTRIES];
plat::Palette* ZarvoRPalette = nullptr;
uint8_t* InverseColourTable = nullptr;
uint8_t* PaletteLightTable = nullptr;
uint8_t* BlendTables[4] = {nullptr, nullptr, nullptr, nullptr};
uint8_t* AddTable = nullptr;
uint8_t* SubTable = nullptr;

uint8_t* Parallax2 = nullptr;
int32_t Parallax2Ready = 0;
float SeaDepthTable[PARALLAX_MAXHEIGHT];

PlayfieldQuad PlayfieldQuads[PLAYFIELDQUAD_COUNT];
int32_t PlayfieldFirstRow = 0;
int32_t PlayfieldLastRow = 0;

void ResetRasterState() {
    ScreenCentreX = ScreenCentreY = 0;
    MainViewLeft = MainViewTop = MainViewWidth = MainViewHeight = 0;
    SplitSideBySide = 1;
    std::fill(std::begin(Viewport), std::end(Viewport), ViewportRecord{});
    ViewClipLeft = ViewClipTop = ViewClipRight = ViewClipBottom = 0;
    ViewClipLeft10 = ViewClipRight10 = ViewClipLeft16 = ViewClipRight16 = 0;
    ViewWidth = ViewHeight = ViewCentreX = ViewCentreY = 0;
    ViewFocal = ViewScaleX = ViewScaleY = ViewRowGap = ViewRowGap2 = ViewClipLeft2 = 0;
    OrderTableBase = nullptr;
    ImmediatePrim = DrawListPrim{};
    std::fill(std::begin(SkyViews), std::end(SkyViews), SkyView{});
    std::fill(std::begin(EdgeTable), std::end(EdgeTable), EdgeRecord{});
    WideSpanFill = false;
    std::fill(std::begin(ColourRamps), std::end(ColourRamps), ColourRampSet{});
    FrameBufferPtr = nullptr;
    FadeLevel = FadeState = FadeStep = 0;
    ScreenClearFrames = 0;
    std::fill(std::begin(PaletteRGB), std::end(PaletteRGB), PaletteColour{});
    std::fill(std::begin(pal), std::end(pal), plat::PALETTEENTRY{});
    std::fill(std::begin(PlayfieldQuads), std::end(PlayfieldQuads), PlayfieldQuad{});
    PlayfieldFirstRow = PlayfieldLastRow = 0;
    // The sea picture stays allocated, marked not ready.
    Parallax2Ready = 0;
    std::fill(std::begin(SeaDepthTable), std::end(SeaDepthTable), 0.0f);
}

// Point k of a ring lies k x 11.25 degrees counter-clockwise from straight up.
const int32_t IrisRingPoints[IRISRING_POINTS][2] = {
    {0, 400},  {-78, 392},  {-153, 369},  {-222, 332},  {-282, 282},  {-332, 222},  {-369, 153},  {-392, 78},
    {-399, 0}, {-392, -78}, {-369, -153}, {-332, -222}, {-282, -282}, {-222, -332}, {-153, -369}, {-78, -392},
    {0, -399}, {78, -392},  {153, -369},  {222, -332},  {282, -282},  {332, -222},  {369, -153},  {392, -78},
    {399, 0},  {392, 78},   {369, 153},   {332, 222},   {282, 282},   {222, 332},   {153, 369},   {78, 392},
    {0, 500},  {-97, 490},  {-191, 461},  {-277, 415},  {-353, 353},  {-415, 277},  {-461, 191},  {-490, 97},
    {-499, 0}, {-490, -97}, {-461, -191}, {-415, -277}, {-353, -353}, {-277, -415}, {-191, -461}, {-97, -490},
    {0, -499}, {97, -490},  {191, -461},  {277, -415},  {353, -353},  {415, -277},  {461, -191},  {490, -97},
    {499, 0},  {490, 97},   {461, 191},   {415, 277},   {353, 353},   {277, 415},   {191, 461},   {97, 490},
};
