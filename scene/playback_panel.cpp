// The overlay over the whole screen, after every view: the blinking label of attract demos and
// replays, or the pause panel with its title and three entries, the chosen one highlighted.
// Positions are in the main view's 640 x 480 virtual space.
#include "core/app_state.h"
#include "core/pause_state.h"
#include "core/tpage_state.h"
#include "platform/calllog.h"
#include "raster/raster_state.h"
#include "scene/scene.h"

namespace {

constexpr uint32_t SPRITE_COLOUR = 0xFFE0E0E0u;
constexpr float PANEL_Z = 5.0f; // the label and the panel
constexpr float ENTRY_Z = 4.0f; // the title and entries, over the panel

constexpr int PAUSE_ENTRIES = 3; // continue, restart, quit
constexpr int ENTRY_ROW_NORMAL = 50, ENTRY_ROW_SELECTED = 61;

// The label shows for the first half of every second.
bool LabelShown() {
    return TickRate > 0 && FrameCounter % TickRate < TickRate / 2;
}

template <class Sprite> void DrawOverlay(Sprite sprite) {
    if (PlaybackKind != PLAYBACK_LIVE) {
        if (LabelShown()) sprite(226, 214, 188, 52, PANEL_Z, 162, 24, 94, 26);
        return;
    }
    if (!Paused) return;
    sprite(224, 192, 192, 128, PANEL_Z, 160, 104, 96, 64);
    sprite(266, 180, 108, 26, ENTRY_Z, 120, 194, 54, 13);
    for (int k = 0; k < PAUSE_ENTRIES; ++k) {
        // A cursor outside the entries highlights none.
        const int v = k == PauseSelection ? ENTRY_ROW_SELECTED : ENTRY_ROW_NORMAL;
        sprite(254, 220 + 24 * k, 132, 22, ENTRY_Z, 50 + 66 * k, v, 66, 11);
    }
}

} // namespace

void S3D_DrawOverlay() {
    plat::LogCall("S3D_DrawOverlay");
    const int page = TPageRoles[TPAGEROLE_RACEDISPLAY];
    DrawOverlay([page](int x, int y, int w, int h, float, int u, int v, int tw, int th) {
        S3D_DrawSpriteNow(x, y, w, h, page, u, v, tw, th, 0);
    });
}

void D3D_DrawOverlay() {
    plat::LogCall("D3D_DrawOverlay");
    const int page = TPageRoles[TPAGEROLE_RACEDISPLAY];
    DrawOverlay([page](int x, int y, int w, int h, float z, int u, int v, int tw, int th) {
        D3D_AddSprite(x, y, z, w, h, page, u, v, tw, th, SPRITE_COLOUR);
    });
}
