// The mini-map: the course map in a corner of the view and a marker per racer, the view's own
// marker larger and on top.
#include "core/settings_state.h"
#include "core/tpage_state.h"
#include "platform/calllog.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/race_display.h"
#include "scene/scene.h"

namespace {

constexpr uint32_t SPRITE_COLOUR = 0xFFE0E0E0u;

// World units (x right, z up the map) to panel pixels, by course 1..5.
struct MapScale {
    int32_t xOffset, zOffset, divisor;
};
constexpr MapScale MAP_SCALES[COURSES] = {
    {11575, 10475, 116}, {11575, 10475, 116}, {11575, 10475, 116}, {13870, 12552, 139}, {17362, 15712, 174}};

// The panel's corner in the view.
void PanelOrigin(int32_t& px, int32_t& py) {
    if (VIEWCOUNT == 2 && SplitSideBySide == 0) {
        px = SubMode == SUB_RACE ? 16 : 432, py = 64;
    } else if (VIEWCOUNT == 2) {
        px = 128 - 2 * MiniMapOffsets[Course - 1][0];
        py = 320 - 2 * MiniMapOffsets[Course - 1][1];
    } else {
        px = 432, py = 304;
    }
}

// The ghost's marker blinks with the ghost in a forward or reverse time attack.
bool GhostHidden(int i) {
    return i == 1 && RaceCounters[CYCLE2] != 0 && GameSettings.GhostOn == 1 && GameMode == MODE_TIMEATTACK &&
           (SubMode == SUB_FORWARD || SubMode == SUB_REVERSE);
}

// Marker cell of a character on the second race display page; false for a type outside 0..9.
bool MarkerCell(const Player& p, int& u, int& v) {
    if (p.type < 0 || p.type >= CHARACTERS) return false;
    u = 128 + 16 * (p.type % 5), v = 80 + 16 * (p.type / 5);
    return true;
}

int RacersShown() {
    return RACERCOUNT < 0 ? 0 : RACERCOUNT > PLAYERS ? PLAYERS : RACERCOUNT;
}

template <class Sprite> void DrawMap(Player* racer, Sprite sprite) {
    if (!CourseKnown(Course)) return;
    int32_t px, py;
    PanelOrigin(px, py);
    const int page = TPageRoles[TPAGEROLE_RACEDISPLAY2];
    sprite(-1, px, py, 192, 160, page, 128, 0, 96, 80);
    const int own = int(racer - Players);
    for (int i = RacersShown() - 1; i >= 0; --i) {
        const Player& p = Players[i];
        int32_t mx = 0, my = 0;
        int u = 0, v = 0;
        if (i == own || GhostHidden(i) || !MarkerCell(p, u, v) || !MiniMapPoint(Course, p.x, p.z, mx, my))
            continue;
        sprite(i, px + mx - 8, py + my - 8, 16, 16, page, u, v, 16, 16);
    }
    int32_t mx = 0, my = 0;
    int u = 0, v = 0;
    if (MarkerCell(*racer, u, v) && MiniMapPoint(Course, racer->x, racer->z, mx, my))
        sprite(PLAYERS, px + mx - 10, py + my - 10, 20, 20, page, u, v, 16, 16);
}

} // namespace

bool MiniMapPoint(int course, int32_t x, int32_t z, int32_t& mx, int32_t& my) {
    if (!CourseKnown(course)) return false;
    const MapScale& s = MAP_SCALES[course - 1];
    mx = ((x >> 12) + s.xOffset) / s.divisor;
    my = (s.zOffset - (z >> 12)) / s.divisor;
    return true;
}

void S3D_DrawMiniMap(Player* racer) {
    plat::LogCall("S3D_DrawMiniMap");
    DrawMap(racer, [](int, int x, int y, int w, int h, int page, int u, int v, int tw, int th) {
        S3D_DrawSpriteNow(x, y, w, h, page, u, v, tw, th, 0);
    });
}

void D3D_DrawMiniMap(Player* racer) {
    plat::LogCall("D3D_DrawMiniMap");
    // One pass with depths: the panel at 10, racer i at 5 + i, the view's own marker at 4.
    DrawMap(racer, [](int who, int x, int y, int w, int h, int page, int u, int v, int tw, int th) {
        const float z = who < 0 ? 10.0f : who == PLAYERS ? 4.0f : 5.0f + float(who);
        D3D_AddSprite(x, y, z, w, h, page, u, v, tw, th, SPRITE_COLOUR);
    });
}
