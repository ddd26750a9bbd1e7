// Time readouts: M M : S S : H H, two digits each of minutes, seconds and hundredths.
#include <algorithm>

#include "core/tpage_state.h"
#include "raster/raster_state.h"
#include "scene/race_display.h"
#include "scene/scene.h"

namespace {

// Splits a tick count into six digits and lays them out as sprites from the second race display
// page. The two layout templates hold all positions and texture cells, and each public function
// passes in a small callback that sends the sprites to the ordered software list, straight to the
// software screen or to the 3D device. A change to a layout therefore reaches all of its renderers
// at once.
constexpr int32_t TICKS_PER_SECOND = 60;
constexpr int32_t LAPWORD_TIME = 0xFFFFFF;
constexpr uint32_t SPRITE_COLOUR = 0xFFE0E0E0u;
constexpr float GLYPH_Z = 10.0f;

// The six digits of a time, held to what two digits a field can show.
struct Digits {
    int d[6];
};
// 4000 ticks are 66 seconds and 40 ticks, so m = 1, s % 60 = 6 and h = 4000 / 60 = 66, shown as
// 01:06:66. Division rounds down, so the hundredths stop at 98. Negative times show as zero.
Digits TimeDigits(int32_t t) {
    t = std::clamp(t, 0, TIME_SHOWN_MAX);
    const int32_t s = t / TICKS_PER_SECOND, m = s / 60, h = (t % TICKS_PER_SECOND) * 100 / TICKS_PER_SECOND;
    return {{m / 10, m % 10, (s % 60) / 10, (s % 60) % 10, h / 10, h % 10}};
}

int Hud2Page() {
    return TPageRoles[TPAGEROLE_RACEDISPLAY2];
}

// The large readout: digits 16 wide, separators 6 wide, dashes for style 0.
template <class Emit> void LargeTime(int x, int y, int32_t t, int style, Emit emit) {
    // The record digits are a second set 86 texels to the right: digit 3 is read from u = 24
    // normally and from u = 110 for a record.
    const int o = style == TIMESTYLE_RECORD ? 86 : 0;
    const Digits g = TimeDigits(t);
    constexpr int DIGIT_X[6] = {0, 16, 40, 56, 80, 96};
    const int page = Hud2Page();
    for (int k = 0; k < 6; ++k) {
        if (style == TIMESTYLE_DASHES)
            emit(x + DIGIT_X[k], y + 14, 16, 6, page, 177, 146, 8, 3, true);
        else
            emit(x + DIGIT_X[k], y, 16, 32, page, 8 * g.d[k] + o, 136, 8, 16, false);
    }
    for (int sx : {34, 74}) emit(x + sx, y, 6, 32, page, 80 + o, 136, 3, 16, false);
}

// The small lap readout.
template <class Emit> void SmallTime(int x, int y, int32_t word, Emit emit) {
    // The top byte only selects the glyph set and the low 24 bits hold the time. 0x01000FA0 shows
    // 4000 ticks in the set 64 texels to the right. The unsigned cast keeps the shift from
    // spreading a sign bit.
    const int o = (uint32_t(word) >> 24) != 0 ? 64 : 0;
    const Digits g = TimeDigits(word & LAPWORD_TIME);
    constexpr int DIGIT_X[6] = {0, 12, 28, 40, 56, 68};
    const int page = Hud2Page();
    for (int k = 0; k < 6; ++k) emit(x + DIGIT_X[k], y, 12, 16, page, 6 * g.d[k] + o, 128, 6, 8);
    for (int sx : {24, 52}) emit(x + sx, y, 4, 16, page, 60 + o, 128, 2, 8);
}

} // namespace

void S3D_DrawTime(int x, int y, int bucket, int32_t t, int style) {
    LargeTime(x, y, t, style,
              [&](int gx, int gy, int w, int h, int page, int u, int v, int tw, int th, bool) {
                  S3D_AddSprite(gx, gy, bucket, w, h, page, u, v, tw, th, 0);
              });
}

void D3D_DrawTime(int x, int y, float z, int32_t t, int style) {
    LargeTime(x, y, t, style,
              [&](int gx, int gy, int w, int h, int page, int u, int v, int tw, int th, bool dash) {
                  // The caller's z applies to the dashes alone; digits and separators use the
                  // fixed depth.
                  D3D_AddSprite(gx, gy, dash ? z : GLYPH_Z, w, h, page, u, v, tw, th, SPRITE_COLOUR);
              });
}

void S3D_DrawTimeNow(int x, int y, int32_t t, int style) {
    LargeTime(x, y, t, style,
              [&](int gx, int gy, int w, int h, int page, int u, int v, int tw, int th, bool) {
                  S3D_DrawSpriteNow(gx, gy, w, h, page, u, v, tw, th, 0);
              });
}

void S3D_DrawLapTime(int x, int y, int32_t word) {
    SmallTime(x, y, word, [&](int gx, int gy, int w, int h, int page, int u, int v, int tw, int th) {
        S3D_DrawSpriteNow(gx, gy, w, h, page, u, v, tw, th, 0);
    });
}

void D3D_DrawLapTime(int x, int y, int32_t word) {
    SmallTime(x, y, word, [&](int gx, int gy, int w, int h, int page, int u, int v, int tw, int th) {
        D3D_AddSprite(gx, gy, GLYPH_Z, w, h, page, u, v, tw, th, SPRITE_COLOUR);
    });
}
