// Pieces of the race display that the front-end screens share: the race time in large digits and
// the lap time in small ones, the mini-map with a marker per racer, and the wrong-way warning.
// Positions are in the view's 640 x 480 virtual space; cells lie on the race display pages.
#pragma once
#include <cstdint>

struct Player;

// Large readout styles.
constexpr int TIMESTYLE_DASHES = 0;
constexpr int TIMESTYLE_NORMAL = 1;
constexpr int TIMESTYLE_RECORD = 2;

// The largest time a readout shows, 99:59:98; negative times show 00:00:00.
constexpr int32_t TIME_SHOWN_MAX = 99 * 3600 + 59 * 60 + 59;

// A race time t (1/60 s) as MM:SS:HH, 112 x 32 at (x, y).
void S3D_DrawTime(int x, int y, int bucket, int32_t t, int style);
void D3D_DrawTime(int x, int y, float z, int32_t t, int style);
// The software race display draws at once, after the order table.
void S3D_DrawTimeNow(int x, int y, int32_t t, int style);
// A lap time word (bits 0..23 the time, a non-zero top byte a record lap), 80 x 16 at (x, y).
void S3D_DrawLapTime(int x, int y, int32_t word);
void D3D_DrawLapTime(int x, int y, int32_t word);

// The mini-map panel of the view's racer and every racer's marker on it.
void S3D_DrawMiniMap(Player* racer);
void D3D_DrawMiniMap(Player* racer);
// The point of a world position (20.12) on the panel of course 1..5, in virtual pixels from the
// panel's corner; false for another course.
bool MiniMapPoint(int course, int32_t x, int32_t z, int32_t& mx, int32_t& my);

// The wrong-way warning of the view's racer: watches its progress, sounds and shows the sign.
void D3D_DrawWarning(Player* racer);

// A line of at most count lobby glyphs (ended by GLYPH_END) in the name labels' font of the race
// display's second page, LABEL_TEXT_HEIGHT high from (x, y); its width in the 640 x 480 space.
constexpr int LABEL_TEXT_HEIGHT = 22;
int LabelTextWidth(const int32_t* glyphs, int count);
void S3D_DrawLabelText(int x, int y, int bucket, const int32_t* glyphs, int count);
void S3D_DrawLabelTextNow(int x, int y, const int32_t* glyphs, int count);
void D3D_DrawLabelText(int x, int y, float z, const int32_t* glyphs, int count);
