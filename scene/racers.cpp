// Everything that belongs to the racers in one view: prize tag, shield or invincibility sprite,
// warp trail, character icon, shadow and model, then the network name labels. Both back ends take
// the same decisions; only the order of the calls differs.
#include "core/settings_state.h"
#include "platform/calllog.h"
#include "race/net_game.h"
#include "race/race_state.h"
#include "scene/scene.h"

namespace {

// A tag height or shield phase with this value suppresses the sprite even while the prize or
// shield is set.
constexpr int32_t NOTHING_SHOWN = 0x0FFFFFFF;
constexpr int32_t ABOVE_RACER = -0x29000; // 41 units above the racer, y growing downward
constexpr int32_t SINK_SHADOW_BACK = 0x60000;

struct RacerDrawers {
    void (*tag)(Player*, int32_t, int32_t);
    void (*effect)(Player*, int32_t, int32_t, int32_t);
    void (*trail)(int);
    void (*icon)(Player*, int32_t, int32_t);
    void (*shadow)(Player*);
    void (*character)(Player*);
    void (*names)();
};

// The entries are matched by position. The tag and icon drawers have the same signature, so
// swapping them would still compile.
constexpr RacerDrawers S3D_DRAWERS = {S3D_DrawRacerTag,   S3D_DrawRacerEffectSprite, S3D_DrawSpeedTrail,
                                      S3D_DrawRacerIcon,  S3D_DrawRacerShadow,       S3D_DrawCharacter,
                                      S3D_DrawPlayerNames};
constexpr RacerDrawers D3D_DRAWERS = {D3D_DrawRacerTag,   D3D_DrawRacerEffectSprite, D3D_DrawSpeedTrail,
                                      D3D_DrawRacerIcon,  D3D_DrawRacerShadow,       D3D_DrawCharacter,
                                      D3D_DrawPlayerNames};

bool ShowsTag(const Player& p) {
    return GameMode != MODE_TIMEATTACK && p.capsulePrize != 0 && p.tagHeight != NOTHING_SHOWN;
}
bool ShowsEffect(const Player& p) {
    // Any nonzero value counts: the sprite drawer takes a negative one as the shield and a
    // positive one as the invincibility timer.
    return GameMode != MODE_TIMEATTACK && p.shield != 0 && p.shieldPhase != NOTHING_SHOWN;
}
bool ShowsTrail(const Player& p) {
    return GameMode != MODE_TIMEATTACK && (p.warping != 0 || p.warpTrail != 0);
}
bool ShowsIcon(const Player& p) {
    // These are the types for which the icon drawer has a cell; the cycle counter makes the icon
    // blink.
    return (p.type < 3 || p.type == 9) && p.animSequence == 1 && p.visible != 0 && RaceCounters[CYCLE3] != 0;
}
bool ShowsShadow(const Player& p) {
    // At depth 0 the drawer shows the ordinary shadow. At SINK_SHADOW_BACK, which is past its
    // ripple threshold, it shows the ripple; at other depths nothing is drawn.
    return p.sinkDepth == 0 || p.sinkDepth == SINK_SHADOW_BACK;
}
// The time-attack ghost's model shows on every other frame.
bool ShowsCharacter(int i) {
    return !(i == 1 && GameSettings.GhostOn == 1 && RaceCounters[CYCLE2] != 0 &&
             GameMode == MODE_TIMEATTACK && SubMode < SUB_TAG && GhostLoaded != 0);
}

void DrawEffects(Player& p, int i, const RacerDrawers& d) {
    if (ShowsTag(p)) d.tag(&p, p.tagHeight, p.capsulePrize);
    // The phase squashes the bubble: 4 gives half sizes of 44 across and 52 up.
    if (ShowsEffect(p)) d.effect(&p, ABOVE_RACER, p.shield, p.shieldPhase);
    if (ShowsTrail(p)) d.trail(i);
}

void DrawRacers(int count, const RacerDrawers& d, bool shadowFirst) {
    // The clamp keeps the index inside Players; a count of zero or less draws no racer.
    if (count > PLAYERS) count = PLAYERS;
    for (int i = 0; i < count; ++i) {
        Player& p = Players[i];
        // Both orders finish with the racer's model.
        if (shadowFirst) {
            if (ShowsShadow(p)) d.shadow(&p);
            if (ShowsIcon(p)) d.icon(&p, ABOVE_RACER, p.type);
            DrawEffects(p, i, d);
        } else {
            DrawEffects(p, i, d);
            if (ShowsIcon(p)) d.icon(&p, ABOVE_RACER, p.type);
            if (ShowsShadow(p)) d.shadow(&p);
        }
        if (ShowsCharacter(i)) d.character(&p);
    }
    // The labels are drawn once, after the last racer, and do not depend on the count.
    if (NetworkGame || NetworkLobbyGame) d.names();
}

} // namespace

void S3D_DrawRacers(int count) {
    plat::LogCall("S3D_DrawRacers");
    DrawRacers(count, S3D_DRAWERS, false);
}

void D3D_DrawRacers(int count) {
    plat::LogCall("D3D_DrawRacers");
    DrawRacers(count, D3D_DRAWERS, true);
}
