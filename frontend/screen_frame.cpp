/*
 * Supplies the shared steps from which a front-end screen builds its modal loop, plus the table
 * that parameterises them. A set-up call resets ScreenWork, loads the pictures and starts a
 * fade-in; after that the fade, cursor and drawing steps run once a frame. They communicate
 * through globals: input stores an outcome in PendingResult and sets FadeState to 2, and the
 * screen keeps drawing until the fade step reports black. Drawing splits on Soft() between an
 * ordered draw list and the 3D device, and the begin and finish calls must be paired.
 * InitOptionStuff has to run before menu pictures are loaded, because it assigns the backdrop page
 * from which sheet pages are counted.
 */
#include "frontend/screen_frame.h"

#include "core/app_state.h"
#include "core/cdaudio.h"
#include "core/d3dapp.h"
#include "core/d3dbatch.h"
#include "core/frontend_words.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "data/characters.h"
#include "data/data_state.h"
#include "data/shading.h"
#include "data/texture_readers.h"
#include "data/track.h"
#include "frontend/backdrop.h"
#include "frontend/fkeys.h"
#include "frontend/frames.h"
#include "frontend/input.h"
#include "frontend/option_pages.h"
#include "platform/calllog.h"
#include "platform/os/timer.h"
#include "platform/os/window.h"
#include "race/sound.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "raster/screen_passes.h"
#include "raster/texture_pages.h"
#include "scene/scene.h"

// clang-format off
const ScreenTableEntry ScreenTable[SCREENID_COUNT] = {
    // name, tint, sheets, music, CD track, idle limit and result, fade step, cursor speed, first result
    {"KobuLogoScreen", ScreenTint::None, {0, 0, 0}, {"bin\\titles\\kobulogo.raw"},
     ScreenMusic::Unchanged, 0, 3, 1, 12, 0, 1},
    {"QuenwickLogoScreen", ScreenTint::None, {0, 0, 0}, {"bin\\titles\\qwlogo.raw"},
     ScreenMusic::Unchanged, 0, 3, 1, 12, 0, 1},
    {"TitleScreen", ScreenTint::None, {0, 0, 0}, {},
     ScreenMusic::PlaysOnce, CD_TITLE, 45, 2, 8, 0, PENDING_NONE},
    {"ModeSelectScreen", ScreenTint::Fixed, {0, 255, 0}, {"bin\\option\\smode00.raw"},
     ScreenMusic::Loops, CD_MENU, 30, SCREEN_IDLE, 0, 4, 1},
    {"TimeAttackModeSelectScreen", ScreenTint::Fixed, {255, 0, 0}, {"bin\\option\\stamod00.raw"},
     ScreenMusic::Loops, CD_MENU, 30, SCREEN_IDLE, 0, 4, -1},
    {"MultiPlayerScreen", ScreenTint::Fixed, {255, 127, 63}, {"bin\\option\\mp00.raw"},
     ScreenMusic::Loops, CD_MENU, 0, 0, 0, 0, 1},
    {"MultiPlayerModeSelectScreen", ScreenTint::Fixed, {0, 0, 255}, {"bin\\option\\smpmod00.raw"},
     ScreenMusic::Loops, CD_MENU, 30, SCREEN_IDLE, 0, 4, -1},
    {"CharacterSelectScreen", ScreenTint::Fixed, {0, 0, 255}, {"bin\\option\\schar00.raw"},
     ScreenMusic::Loops, CD_MENU, 30, SCREEN_IDLE, 0, 3, -1},
    {"CourseSelectScreen", ScreenTint::Fixed, {255, 0, 255},
     {"bin\\option\\scrse00.raw", "bin\\option\\scrse01.raw"},
     ScreenMusic::Loops, CD_MENU, 30, SCREEN_IDLE, 0, 4, -1},
    {"LoadSaveScreen", ScreenTint::Fixed, {128, 64, 255}, {"bin\\option\\load00.raw"},
     ScreenMusic::Loops, CD_MENU, 30, SCREEN_IDLE, 0, 4, 0},
    {"TimeRankingScreen", ScreenTint::Fixed, {128, 64, 32}, {"bin\\option\\rank00.raw"},
     ScreenMusic::Loops, CD_MENU, 180, SCREEN_IDLE, 0, 0, 1},
    {"OptionsScreen", ScreenTint::Fixed, {64, 96, 128},
     {"bin\\option\\opt00.raw", "bin\\option\\opt01.raw", "bin\\option\\ctrl00.raw"},
     ScreenMusic::Stopped, 0, 60, 1, 0, 0, 1},
    {"NetworkScreen", ScreenTint::Fixed, {64, 32, 128}, {"bin\\option\\net00.raw"},
     ScreenMusic::Loops, CD_MENU, 180, SCREEN_IDLE, 0, 0, 0},
    {"ResultsScreen", ScreenTint::ByRace, {0, 0, 0}, {"bin\\result\\res00.raw"},
     ScreenMusic::PlaysOnce, CD_RESULTS, 180, 2, 8, 4, SCREEN_IDLE},
    {"EmeraldResultsScreen", ScreenTint::Fixed, {127, 255, 255},
     {"bin\\result\\em00.raw", "bin\\result\\em01.raw"},
     ScreenMusic::ByPlace, CD_EMERALD_WIN, 6, 1, 12, 0, 1},
    {"EndCreditsSequence", ScreenTint::None, {0, 0, 0}, {},
     ScreenMusic::PlaysOnce, CD_ENDING, 4, 1, 12, 0, 1},
};
// clang-format on

namespace {

// The sheet cells every menu sheet carries: the banner halves across the top, captions below.
struct SheetCell {
    int32_t x, y, w, h; // in the 640 x 480 sprite space
    int32_t u, v, tw, th;
};
// The banner halves are stacked in the sheet, texel rows 0 to 31 and 32 to 63, but drawn side by
// side at twice their texel size.
constexpr SheetCell BANNER_LEFT = {0, 32, 320, 64, 0, 0, 160, 32};
constexpr SheetCell BANNER_RIGHT = {320, 32, 320, 64, 0, 32, 160, 32};
constexpr SheetCell CAPTION = {128, 288, 384, 32, 0, 64, 192, 16};
constexpr int32_t CAPTION_ROW_TEXELS = 16;
constexpr float BANNER_Z = 1000.0f;
constexpr uint32_t MENU_SPRITE_COLOUR = 0xFFE0E0E0u;
constexpr int BANNER_FADE_STEP = 12;

// A turn is 4096 steps, so the model comes round once in 128 frames.
constexpr int32_t MENU_MODEL_TURN = 32; // angle steps a frame
constexpr int32_t MENU_MODEL_DEPTH = 768;

// The menu scene's own roles beside the backdrop.
constexpr int ROLE_CHARACTER_PAGE_A = 34, ROLE_CHARACTER_PAGE_B = 35, ROLE_ICONS = 37, ROLE_MODELS = 39;
constexpr int MENU_CHARACTER_PAGE_A = 14, MENU_CHARACTER_PAGE_B = 15, MENU_ICON_PAGE = 16,
              MENU_MODEL_PAGE = 8;

// Sheets sit directly after the backdrop page: with the backdrop on page 17, sheets 0, 1 and 2 use
// pages 18, 19 and 20.
int SheetPage(int k) {
    return TPageRoles[TPAGEROLE_BACKDROP] + 1 + k;
}

// The parameters run v then u, the reverse of the order both AddSprite calls take. The software
// path sorts by bucket and ignores z; the 3D path uses z and ignores bucket.
void AddSheetSprite(const SheetCell& c, int32_t v, int32_t u, int bucket, float z) {
    if (Soft())
        S3D_AddSprite(c.x, c.y, bucket, c.w, c.h, SheetPage(0), u, v, c.tw, c.th, 0);
    else
        D3D_AddSprite(c.x, c.y, z, c.w, c.h, SheetPage(0), u, v, c.tw, c.th, MENU_SPRITE_COLOUR);
}

} // namespace

// Without a front buffer there is nothing to flip and the frame counts as presented. After
// SCREEN_LOST the window handle is already null, so the caller must leave its loop.
int FlipSoftwareFrame() {
    if (!d3dappi.lpFrontBuffer) return 0;
    if (d3dappi.lpFrontBuffer->Flip(nullptr, plat::DDFLIP_WAIT) != 0) {
        plat::DestroyGameWindow(GameWindow);
        GameWindow = nullptr;
        return SCREEN_LOST;
    }
    return 0;
}

// Counts second boundaries crossed, not full seconds elapsed: from 1900 to 2100 ms gives 2 - 1 =
// 1.
int32_t WholeSecondsBetween(uint32_t startMs, uint32_t nowMs) {
    // The clock is unwrapped from the start: the milliseconds passed are the unsigned difference.
    const int64_t start = startMs;
    // The 32-bit subtraction carries the count over the wrap: start 4294967000 and now 704 differ
    // by 1000 ms, giving 4294968 - 4294967 = 1.
    const int64_t now = start + static_cast<uint32_t>(nowMs - startMs);
    return static_cast<int32_t>(now / 1000 - start / 1000);
}

// Moves only the start time; idleSeconds keeps its old value until the next BeginScreenFrame.
void RestartIdleTime() {
    ScreenWork.idleStartMs = plat::TimeGetTime();
}

// The tint is a separate argument, so a screen can pass a colour chosen at run time instead of the
// entry's tintRGB. The entry's tint kind is not consulted here.
void LoadScreenPictures(const ScreenTableEntry& screen, const int32_t tint[3]) {
    const int backdrop = TPageRoles[TPAGEROLE_BACKDROP];
    if (Soft()) {
        LoadTPageRAW(backdrop, "general\\zarvor.raw");
        S3D_TintBackdropPage(tint[0], tint[1], tint[2]);
        // Both bounds matter: a shorter list ends at its null, while the options screen fills all
        // three places and has no null.
        for (int k = 0; k < SCREEN_SHEETS_MAX && screen.sheets[k]; ++k)
            LoadTPageRAW(SheetPage(k), screen.sheets[k]);
        return;
    }
    DestroyLevelTPages();
    D3D_LoadTPageRGB(backdrop, "general\\zarvor.raw");
    D3D_TintBackdropPage(tint[0], tint[1], tint[2]);
    for (int k = 0; k < SCREEN_SHEETS_MAX && screen.sheets[k]; ++k)
        D3D_LoadTPageRGB(SheetPage(k), screen.sheets[k]);
    UpdateTPages();
    D3DGenerateMaterials();
}

void SetUpMenuScreen(const ScreenTableEntry& screen, int32_t cursor, int32_t cursorX) {
    plat::LogCall(screen.name);
    // Only looping entries write the music word; for other kinds it keeps its previous value.
    if (screen.music == ScreenMusic::Loops) FrontEndState[FE_MUSICTRACK] = screen.cdTrack;
    for (int k = 0; k < 3; ++k) BackdropTint[k] = screen.tintRGB[k];
    LoadScreenPictures(screen, BackdropTint);
    FrameCounter = 0;
    // This clears the whole work state, so the cursor, its x and the idle start must be set after
    // it.
    ScreenWork = ScreenWorkState{};
    FadeState = 1;
    ScreenWork.cursor = cursor;
    PendingResult = screen.firstPending;
    FunctionKeyLatch = 1;
    // Equal x values mean the cursor starts at rest and can accept or move as soon as the fade-in
    // ends.
    ScreenWork.cursorX = ScreenWork.targetX = cursorX;
    // Taken after the pictures are loaded, so loading time does not count as idle.
    RestartIdleTime();
}

void BeginScreenFrame() {
    plat::PeekMessageRemove(&AppMsg);
    FrameStartTime = plat::TimeGetTime();
    ScreenWork.idleSeconds = WholeSecondsBetween(ScreenWork.idleStartMs, plat::TimeGetTime());
}

void KeepMenuMusic() {
    if (CurrentCDTrack() != CD_MENU) PlayCD(CD_MENU);
}

// A leaving screen keeps running its frames while the level falls; -256 is the black end at which
// its loop returns.
bool StepScreenFade() {
    if (FadeState != 0) StepFade();
    return FadeLevel == -256;
}

MenuCursorRules MenuRulesFor(const ScreenTableEntry& screen, int32_t lowest, int32_t highest,
                             const int32_t* slotX, int32_t* keptCursor, int32_t returnCode) {
    return {lowest, highest, slotX, keptCursor, returnCode, screen.idleLimit, screen.idleResult, -1, true};
}

// The tests are not exclusive, and a later one overwrites PendingResult: accept and back together
// return SCREEN_BACK, although keptCursor and the return menu have already been written.
void MenuCursorInput(const MenuCursorRules& rules) {
    ScreenWorkState& w = ScreenWork;
    const bool atRest = w.cursorX == w.targetX;
    if ((AnyPad & PAD_MENU_ACCEPT) && atRest) {
        PlaySfx(SFX_MENU_ACCEPT, 0, 0, 0);
        // Results count from 1, so cursor 0 returns 1. The value is taken before any move made
        // further down in the same frame.
        PendingResult = w.cursor + 1;
        if (rules.keptCursor) *rules.keptCursor = w.cursor;
        if (rules.returnCode) FrontEndState[FE_RETURNMENU] = rules.returnCode;
        FadeState = 2;
    }
    if (AnyPad & PAD_MENU_BACK) {
        PlaySfx(SFX_MENU_BACK, 0, 0, 0);
        PendingResult = SCREEN_BACK;
        FadeState = 2;
    }
    // The comparison is strict: a limit of 30 fires when the count reaches 31. A move in that same
    // frame comes too late to prevent it.
    if (rules.idleLimit > 0 && w.idleSeconds > rules.idleLimit) {
        PlaySfx(SFX_MENU_BACK, 0, 0, 0);
        PendingResult = rules.idleResult;
        FadeState = 2;
    }
    // Moves wait until the slide has ended, so a held direction advances one entry per slide.
    if (!atRest) return;
    const bool left = AnyPad & PAD_MENU_LEFT, right = AnyPad & PAD_MENU_RIGHT;
    int32_t step = 0;
    if (left && !right && w.cursor > rules.lowest)
        step = -1;
    else if (right && !left && w.cursor < rules.highest)
        step = 1;
    if (step != 0) {
        w.cursor += step;
        // The range was checked before this second step, so a skipped entry must lie strictly
        // between lowest and highest. With range 0 to 2 and entry 1 skipped, right takes 0 to 2.
        if (w.cursor == rules.skipped) w.cursor += step;
        PlaySfx(SFX_MENU_MOVE, 0, 0, 0);
        if (rules.movesRestartIdle) RestartIdleTime();
    }
    // slotX starts at the lowest entry: with lowest 1, cursor 2 reads slotX[1].
    if (rules.slotX && w.cursor >= rules.lowest && w.cursor <= rules.highest)
        w.targetX = rules.slotX[w.cursor - rules.lowest];
}

// The last step is clamped to land exactly, since MenuCursorInput tests for equality: from 100 to
// 110 at speed 4 the x goes 104, 108, 110. A speed of 0 never closes a gap.
void SlideMenuCursor(int32_t speed) {
    ScreenWorkState& w = ScreenWork;
    if (w.cursorX < w.targetX)
        w.cursorX = w.cursorX + speed < w.targetX ? w.cursorX + speed : w.targetX;
    else if (w.cursorX > w.targetX)
        w.cursorX = w.cursorX - speed > w.targetX ? w.cursorX - speed : w.targetX;
}

void SpinMenuModel() {
    ScreenWork.modelAngle = (ScreenWork.modelAngle + MENU_MODEL_TURN) & 4095;
}

void ScreenFunctionKeys() {
    if (FadeState == 0) MenuFunctionKeys();
}

void BeginScreenDrawing() {
    if (Soft()) {
        DrawListCount = 0;
        S3D_ClearOrderTable();
        return;
    }
    D3D_OpenFrame();
    D3D_BeginFrame();
}

// SCREEN_LOST can come only from the software path; the 3D path returns 0 every time.
int FinishScreenDrawing() {
    if (Soft()) {
        S3D_RenderMenuFrame();
        return FlipSoftwareFrame();
    }
    D3D_EndFrame();
    D3DAppShowBackBuffer(); // a lost surface is restored there; the result is not needed
    return 0;
}

void BeginMenuDrawing() {
    BeginScreenDrawing();
    if (Soft()) S3D_DrawMenuBackdrop();
}

// The 3D device draws its backdrop here, after the screen's own sprites, whereas the software
// backdrop was queued first in BeginMenuDrawing.
int FinishMenuDrawing() {
    if (!Soft()) D3D_DrawMenuBackdrop();
    return FinishScreenDrawing();
}

void EndScreenFrame() {
    TotalFrames += 1;
    FrameCounter += 1;
    // Measures from the time BeginScreenFrame stored, so both calls belong in every pass of the
    // loop.
    WaitFrameEnd(FrameStartTime);
}

void DrawMenuBanner() {
    const int bucket = DistanceFadeSteps[BANNER_FADE_STEP];
    AddSheetSprite(BANNER_LEFT, BANNER_LEFT.v, BANNER_LEFT.u, bucket, BANNER_Z);
    AddSheetSprite(BANNER_RIGHT, BANNER_RIGHT.v, BANNER_RIGHT.u, bucket, BANNER_Z);
}

void DrawSheetSprite(int32_t x, int32_t y, int32_t w, int32_t h, int32_t u, int32_t v, int32_t tw, int32_t th,
                     int bucket, float z) {
    AddSheetSprite({x, y, w, h, u, v, tw, th}, v, u, bucket, z);
}

// Caption rows are 16 texels apart starting at v 64, so row 2 is read from v 96.
void DrawMenuCaption(int32_t u, int32_t row, float z) {
    AddSheetSprite(CAPTION, CAPTION.v + CAPTION_ROW_TEXELS * row, u, 0, z);
}

void PlaceScreenObjects(int32_t depth) {
    // Objects beyond the capacity of VisObj are left unplaced.
    for (int32_t i = 0; i < TRACKOBJECTCOUNT && i < VISOBJ_CAPACITY; ++i) {
        VisObjRecord& o = VisObj[i];
        o.type = VISOBJ_MOVABLE;
        o.x = o.pivotX = 0;
        o.y = o.pivotY = 0;
        o.z = o.pivotZ = depth;
        o.angleX = o.angleY = o.angleZ = 0;
    }
}

void InitOptionStuff() {
    plat::LogCall("InitOptionStuff");
    if (Soft() && SBPP == 8) InstallPalette(MenuPalette.data(), PALETTE_BUILD_ALL);
    Course = 0;
    LoadTrack3("bin\\option\\option3.bin");
    // Needs the model file loaded first, as it places that file's objects.
    PlaceScreenObjects(MENU_MODEL_DEPTH);
    if (!Soft()) DestroyAllTPages();
    for (int k = 0; k < OPTION_PAGE_FILES; ++k) {
        const OptionPageFile& f = OptionPageFiles[k];
        if (Soft())
            LoadTPageRAW(f.page, f.name);
        else
            D3D_LoadTPageRGB(f.page, f.name);
    }
    TPageRoles[ROLE_CHARACTER_PAGE_A] = MENU_CHARACTER_PAGE_A;
    TPageRoles[ROLE_CHARACTER_PAGE_B] = MENU_CHARACTER_PAGE_B;
    TPageRoles[ROLE_ICONS] = MENU_ICON_PAGE;
    // SheetPage and LoadScreenPictures read this role, so it must be set before any menu sets up
    // its pictures.
    TPageRoles[TPAGEROLE_BACKDROP] = MENU_BACKDROP_PAGE;
    TPageRoles[ROLE_MODELS] = MENU_MODEL_PAGE;
    SetBalloonModelTPage();
    SetEmeraldModelTPage();
    SetCharacterTPages();
    // No track is chosen yet; SetUpMenuScreen replaces this for a looping menu.
    FrontEndState[FE_MUSICTRACK] = -1;
    FlashFrames = 0;
    LoadCharacterGouraudTables();
    TintCharacterGouraudTables(0, 0, 0);
    TintTrackGourauds(96, 96, 96);
}
