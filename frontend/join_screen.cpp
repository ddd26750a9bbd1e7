// The join screen: during a 12-second countdown each player joins with the jump button of a
// controller of its own; the count of joined players is the result.
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/tpage_state.h"
#include "frontend/input.h"
#include "frontend/screen_frame.h"
#include "frontend/screens.h"
#include "platform/os/timer.h"
#include "platform/os/window.h"
#include "race/racer_state.h"
#include "race/sound.h"
#include "raster/raster_state.h"
#include "scene/scene.h"

namespace {

constexpr int32_t JOIN_SECONDS = 12;
constexpr int MAX_JOINED = 4;
constexpr float LABEL_Z = 500.0f;
constexpr uint32_t SPRITE_COLOUR = 0xFFE0E0E0u;

// The join screen's working words: the players joined so far (the count AssignPad is given and
// returns) and the countdown's last whole second.
int32_t& JoinCount() {
    return ScreenWork.extra[0];
}
int32_t& LastElapsed() {
    return ScreenWork.extra[1];
}

struct PadLabel {
    int32_t code, v;
};
constexpr PadLabel PAD_LABELS[] = {{0, 64},        {1, 82},        {0x10000, 100},
                                   {0x10001, 118}, {0x10002, 136}, {0x10003, 154}};

struct Centre {
    int32_t x, y;
};
// The label centres of the joined players in 320 x 240 units, laid out as their race views will be.
void JoinLayout(int count, Centre (&c)[MAX_JOINED]) {
    if (count <= 1)
        c[0] = {160, 120};
    else if (count == 2 && GameSettings.SplitMode == 1)
        c[0] = {100, 120}, c[1] = {220, 120};
    else if (count == 2)
        c[0] = {160, 84}, c[1] = {160, 156};
    else
        c[0] = {100, 84}, c[1] = {220, 84}, c[2] = {100, 156}, c[3] = {220, 156};
}

void AddSprite(int x, int y, int w, int h, int page, int u, int v, int tw, int th) {
    if (RenderMode == RENDER_SOFT)
        S3D_AddSprite(x, y, 0, w, h, page, u, v, tw, th, 0);
    else
        D3D_AddSprite(x, y, LABEL_Z, w, h, page, u, v, tw, th, SPRITE_COLOUR);
}

void DrawJoined() {
    Centre c[MAX_JOINED] = {};
    const int count = JoinCount() < 0 ? 0 : JoinCount() > MAX_JOINED ? MAX_JOINED : JoinCount();
    JoinLayout(count, c);
    const int sheet = TPageRoles[TPAGEROLE_BACKDROP] + 1;
    for (int i = 0; i < count; ++i) {
        AddSprite(2 * (c[i].x - 64), 2 * (c[i].y - 20), 256, 36, sheet, 0, 136 + 18 * i, 128, 18);
        DrawPadTypeLabel(2 * (c[i].x - 64), 2 * (c[i].y + 1), JoinPadCodes[i]);
    }
}

// The seconds left, "10" for the first two seconds, from the icon page's digits.
void DrawCountdown(int32_t elapsed) {
    int32_t n = 11 - elapsed;
    n = n < 0 ? 0 : n > 10 ? 10 : n;
    const int icons = TPageRoles[37];
    AddSprite(288, 384, 32, 64, icons, 86 + 8 * (n / 10), 136, 8, 16);
    AddSprite(320, 384, 32, 64, icons, 86 + 8 * (n % 10), 136, 8, 16);
}

} // namespace

void DrawPadTypeLabel(int x, int y, int32_t code) {
    for (const PadLabel& l : PAD_LABELS)
        if (l.code == code) AddSprite(x, y, 256, 36, TPageRoles[TPAGEROLE_BACKDROP] + 1, 128, l.v, 128, 18);
}

int MultiPlayerScreen() {
    const ScreenTableEntry& screen = ScreenTable[SCREENID_MULTIPLAYER_JOIN];
    SetUpMenuScreen(screen, 0, 0);
    JoinCount() = 0;
    LastElapsed() = 0;
    for (int i = 0; i < MAX_JOINED; ++i) Players[i].pad = nullptr;
    for (;;) {
        BeginScreenFrame();
        const int32_t elapsed = ScreenWork.idleSeconds < JOIN_SECONDS ? ScreenWork.idleSeconds : JOIN_SECONDS;
        if (elapsed < JOIN_SECONDS && FadeState == 0 && elapsed != LastElapsed())
            PlaySfx(SFX_MENU_MOVE, 0, 0, 0);
        LastElapsed() = elapsed;
        KeepMenuMusic();
        if (StepScreenFade()) return PendingResult;
        JoinCount() = AssignPad(JoinCount());
        if (FadeState == 0) {
            if (elapsed == JOIN_SECONDS) {
                PlaySfx(JoinCount() > 1 ? SFX_MENU_ACCEPT : SFX_MENU_BACK, 0, 0, 0);
                PendingResult = JoinCount();
                FadeState = 2;
            }
            if (AnyPad & PAD_MENU_BACK) {
                PlaySfx(SFX_MENU_BACK, 0, 0, 0);
                PendingResult = SCREEN_BACK;
                FadeState = 2;
            }
        }
        ScreenFunctionKeys();
        BeginMenuDrawing();
        DrawMenuBanner();
        DrawJoined();
        DrawCountdown(elapsed);
        if (FinishMenuDrawing()) return SCREEN_LOST;
        EndScreenFrame();
    }
}
