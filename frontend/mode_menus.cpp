// The main menu, the time-attack menu and the multiplayer mode menu: a row of entry icons with a
// sliding cursor, the selected entry's caption and its scene object spinning above them.
#include "core/cdaudio.h"
#include "core/frontend_words.h"
#include "core/screen_state.h"
#include "data/data_state.h"
#include "frontend/input.h"
#include "frontend/screen_frame.h"
#include "frontend/screens.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "scene/section_models.h"

namespace {

// The main menu: grand prix, time attack, multiplayer, network play (never offered), options.
constexpr int MODE_ENTRIES = 5;
constexpr int MODE_NETWORK_ENTRY = 3;
constexpr int MODE_OPTIONS_ENTRY = 4;
constexpr int32_t ModeSlotX[MODE_ENTRIES] = {20, 92, 164, 200, 236};
constexpr int32_t ModeSlotModel[MODE_ENTRIES] = {10, 5, 21, 21, 23};

constexpr int TIME_ATTACK_ENTRIES = 4;
constexpr int32_t TimeAttackSlotX[TIME_ATTACK_ENTRIES] = {20, 92, 164, 236};
constexpr int32_t TimeAttackSlotModel[TIME_ATTACK_ENTRIES] = {6, 7, 8, 9};

constexpr int MULTI_MODE_ENTRIES = 2;
constexpr int32_t MultiModeSlotX[MULTI_MODE_ENTRIES] = {88, 168};
constexpr int32_t MultiModeSlotModel[MULTI_MODE_ENTRIES] = {22, 8};

// The menu codes character select goes back to.
constexpr int32_t RETURN_MODE_MENU = 3, RETURN_TIME_ATTACK_MENU = 6, RETURN_MULTIPLAYER_MENU = 7;

constexpr int32_t ICON_Y = 356, CURSOR_Y = 332;
constexpr int32_t MODEL_DEPTH = 1024;

// The layout of a menu's sprites: caption column, icon and cursor cells, depths.
struct MenuLook {
    int32_t captionU;
    float captionZ;
    int32_t iconW;
    float iconZ;
    int32_t cursorW;
    int32_t cursorU, cursorV, cursorTW;
    int cursorBucketLift;
    float cursorZ;
};
constexpr MenuLook MODE_LOOK = {0, 10.0f, 112, 500.0f, 128, 192, 192, 64, 2, 490.0f};
constexpr MenuLook SUBMENU_LOOK = {64, 25.0f, 128, 200.0f, 144, 160, 0, 72, 1, 180.0f};

void DrawCursor(const MenuLook& look) {
    DrawSheetSprite(2 * (ScreenWork.cursorX - 4), CURSOR_Y, look.cursorW, 128, look.cursorU, look.cursorV,
                    look.cursorTW, 64, DistanceFadeSteps[8] - look.cursorBucketLift, look.cursorZ);
}

void DrawEntryModel(const int32_t* models) {
    const VisObjRecord* o = &VisObj[models[ScreenWork.cursor]];
    if (RenderMode == RENDER_SOFT)
        S3D_DrawSectionModel(0, 0, MODEL_DEPTH, 0, ScreenWork.modelAngle, 0, o, 0, 0, 0);
    else
        D3D_DrawSectionModel(0, 0, MODEL_DEPTH, 0, ScreenWork.modelAngle, 0, o, 0, 0, 0);
}

void DrawModeMenu() {
    DrawMenuBanner();
    DrawMenuCaption(MODE_LOOK.captionU, ScreenWork.cursor, MODE_LOOK.captionZ);
    for (int e = 0; e < MODE_NETWORK_ENTRY; ++e)
        DrawSheetSprite(2 * ModeSlotX[e], ICON_Y, MODE_LOOK.iconW, 96, 56 * e, 160, 56, 48,
                        DistanceFadeSteps[8], MODE_LOOK.iconZ);
    DrawSheetSprite(2 * ModeSlotX[MODE_OPTIONS_ENTRY], ICON_Y, MODE_LOOK.iconW, 96, 0, 208, 56, 48,
                    DistanceFadeSteps[8], MODE_LOOK.iconZ);
    DrawCursor(MODE_LOOK);
    DrawEntryModel(ModeSlotModel);
}

void DrawSubmenu(int entries, const int32_t* slotX, const int32_t* models) {
    DrawMenuBanner();
    DrawMenuCaption(SUBMENU_LOOK.captionU, ScreenWork.cursor, SUBMENU_LOOK.captionZ);
    for (int e = 0; e < entries; ++e)
        DrawSheetSprite(2 * slotX[e], ICON_Y, SUBMENU_LOOK.iconW, 96, 0, 64 + 48 * e, 64, 48,
                        DistanceFadeSteps[8], SUBMENU_LOOK.iconZ);
    DrawCursor(SUBMENU_LOOK);
    DrawEntryModel(models);
}

// The loop all three menus share once they are set up.
int RunMenu(const ScreenTableEntry& screen, const MenuCursorRules& rules, void (*draw)()) {
    for (;;) {
        BeginScreenFrame();
        KeepMenuMusic();
        if (StepScreenFade()) return PendingResult;
        ReadAnyPad();
        if (FadeState == 0) MenuCursorInput(rules);
        SlideMenuCursor(screen.cursorSpeed);
        SpinMenuModel();
        ScreenFunctionKeys();
        BeginMenuDrawing();
        draw();
        if (FinishMenuDrawing()) return SCREEN_LOST;
        EndScreenFrame();
    }
}

// A kept cursor outside the menu's entries (or on the skipped one) starts on the first entry.
int32_t KeptCursor(int32_t slot, int32_t highest, int32_t skipped = -1) {
    const int32_t c = FrontEndState[slot];
    return c < 0 || c > highest || c == skipped ? 0 : c;
}

} // namespace

int ModeSelectScreen() {
    const ScreenTableEntry& screen = ScreenTable[SCREENID_MODE_SELECT];
    // The track goes on when it is playing for the menus already (back from a submenu); after the
    // menu scene set-up or the options screen it starts again.
    const bool keepTrack = CurrentCDTrack() == CD_MENU && FrontEndState[FE_MUSICTRACK] == CD_MENU;
    const int32_t cursor = KeptCursor(FE_MODEMENU, MODE_ENTRIES - 1, MODE_NETWORK_ENTRY);
    SetUpMenuScreen(screen, cursor, ModeSlotX[cursor]);
    if (!keepTrack) PlayCD(CD_MENU);
    MenuCursorRules rules =
        MenuRulesFor(screen, 0, MODE_ENTRIES - 1, ModeSlotX, &FrontEndState[FE_MODEMENU], RETURN_MODE_MENU);
    rules.skipped = MODE_NETWORK_ENTRY;
    return RunMenu(screen, rules, DrawModeMenu);
}

int TimeAttackModeSelectScreen() {
    const ScreenTableEntry& screen = ScreenTable[SCREENID_TIME_ATTACK_MODE];
    Course = 0;
    const int32_t cursor = KeptCursor(FE_TIMEATTACKMENU, TIME_ATTACK_ENTRIES - 1);
    SetUpMenuScreen(screen, cursor, TimeAttackSlotX[cursor]);
    const MenuCursorRules rules = MenuRulesFor(screen, 0, TIME_ATTACK_ENTRIES - 1, TimeAttackSlotX,
                                               &FrontEndState[FE_TIMEATTACKMENU], RETURN_TIME_ATTACK_MENU);
    return RunMenu(screen, rules,
                   [] { DrawSubmenu(TIME_ATTACK_ENTRIES, TimeAttackSlotX, TimeAttackSlotModel); });
}

int MultiPlayerModeSelectScreen() {
    const ScreenTableEntry& screen = ScreenTable[SCREENID_MULTIPLAYER_MODE];
    const int32_t cursor = KeptCursor(FE_MULTIPLAYERMENU, MULTI_MODE_ENTRIES - 1);
    SetUpMenuScreen(screen, cursor, MultiModeSlotX[cursor]);
    MenuCursorRules rules = MenuRulesFor(screen, 0, MULTI_MODE_ENTRIES - 1, MultiModeSlotX,
                                         &FrontEndState[FE_MULTIPLAYERMENU], RETURN_MULTIPLAYER_MENU);
    // Its idle limit counts from the entry, however the player moves.
    rules.movesRestartIdle = false;
    return RunMenu(screen, rules,
                   [] { DrawSubmenu(MULTI_MODE_ENTRIES, MultiModeSlotX, MultiModeSlotModel); });
}
