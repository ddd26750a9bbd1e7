// The wrong-way warning: the racer's progress along the route against its high-water mark. A racer
// more than seven route points behind its best gets a bump of the warning timer (with a sound) and
// its mark pulled to seven points and a little ahead, so that every frame it keeps going back
// bumps again; one put back more than twenty points (a reset) just takes its new place as the mark.
#include "core/pause_state.h"
#include "core/tpage_state.h"
#include "platform/calllog.h"
#include "race/race_state.h"
#include "race/sound.h"
#include "raster/raster_state.h"
#include "scene/race_display.h"
#include "scene/scene.h"

namespace {

constexpr int SFX_WRONGWAY = 1;
constexpr uint32_t BEHIND_WARN = 0xE00000;   // seven route points
constexpr uint32_t BEHIND_RESET = 0x2800000; // twenty route points
constexpr int16_t WARNING_BUMP = 32;
constexpr int16_t WARNING_SHOWN = 15; // the sign shows above this
constexpr int16_t WARNING_REARM = 10; // a new bump below this
constexpr uint32_t SPRITE_COLOUR = 0xFFE0E0E0u;

bool WarnedRace() {
    return GameMode == MODE_GRANDPRIX || (GameMode == MODE_MULTIPLAYER && SubMode == SUB_RACE);
}

template <class Sign> void Warn(Player* racer, Sign sign) {
    const uint32_t p = racer->progress, best = racer->bestProgress;
    // Unsigned, as the progress keys are.
    if (p + BEHIND_WARN < best) {
        if (p + BEHIND_RESET < best) {
            racer->bestProgress = p;
        } else {
            racer->bestProgress = p + BEHIND_WARN + 1;
            if (racer->warningCounter < WARNING_REARM) {
                if (!Paused) PlaySfx(SFX_WRONGWAY, 0, 0, 0);
                racer->warningCounter = int16_t(racer->warningCounter + WARNING_BUMP);
            }
        }
    }
    if (racer->warningCounter > WARNING_SHOWN) {
        const bool sideBySide = VIEWCOUNT == 2 && SplitSideBySide != 0;
        sign(sideBySide ? 104 : 264, sideBySide ? 164 : 16, 112, 52, TPageRoles[TPAGEROLE_RACEDISPLAY], 64,
             184, 56, 26);
    }
    if (racer->warningCounter > 0 && !Paused) racer->warningCounter = int16_t(racer->warningCounter - 1);
}

} // namespace

void S3D_DrawWarning(Player* racer) {
    plat::LogCall("S3D_DrawWarning");
    // The software one runs on the podium too.
    if (!WarnedRace()) return;
    Warn(racer, [](int x, int y, int w, int h, int page, int u, int v, int tw, int th) {
        S3D_DrawSpriteNow(x, y, w, h, page, u, v, tw, th, 0);
    });
}

void D3D_DrawWarning(Player* racer) {
    plat::LogCall("D3D_DrawWarning");
    if (!WarnedRace() || PodiumCounter != 0) return;
    Warn(racer, [](int x, int y, int w, int h, int page, int u, int v, int tw, int th) {
        D3D_AddSprite(x, y, 10.0f, w, h, page, u, v, tw, th, SPRITE_COLOUR);
    });
}
