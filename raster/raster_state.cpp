/*
 * Holds the rasteriser's shared state in three objects, split by what resets them, and copies a
 * view's record into the globals that drawing clips to. A view has to be loaded before anything is
 * drawn in it, because those globals keep the previous view's values until then.
 */
#include "raster/raster_state.h"

#include "core/start_values.h"

constinit RasterState rasterState;
constinit RasterRunState rasterRunState;
// Left out of ResetRasterState because it holds owning pointers; overwriting them with null would
// leak the blocks.
constinit RasterKeptState rasterKeptState;

void LoadViewGlobals(const ViewportRecord& r) {
    ViewClipLeft = r.left;
    // Derived here rather than stored in the record: left column 320 becomes byte offset 640 at
    // two bytes a pixel.
    ViewClipLeft2 = 2 * r.left;
    ViewClipTop = r.top;
    ViewClipRight = r.right;
    ViewClipBottom = r.bottom;
    // The fixed-point edges are copied as stored, so whoever fills the record must keep them in
    // step with left and right.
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

void ResetRasterState() {
    ResetToStart(rasterState, rasterRunState);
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
