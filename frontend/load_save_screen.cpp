// The load and save screen: ten slots in a scrolling list, each showing the emeralds and the
// hidden characters its record holds, and three actions (save, load, reset) below. Everything but
// saving into an empty slot asks first, with no as the answer offered.
#include "frontend/load_save_screen.h"
#include "core/frontend_words.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/tpage_state.h"
#include "data/ghosts.h"
#include "data/progress.h"
#include "frontend/input.h"
#include "frontend/progress_slots.h"
#include "frontend/screen_frame.h"
#include "frontend/screens.h"
#include "race/racer_state.h"
#include "race/sound.h"
#include "raster/raster_state.h"
#include "scene/scene.h"

namespace {

enum SlotAction : int32_t { ACTION_SAVE, ACTION_LOAD, ACTION_RESET, ACTIONS };
// A question goes from none to asked to confirmed; saving into an empty slot skips asked. A
// confirmed one is not reset, so the rows stay dimmed while the screen fades out.
enum Question : int32_t { QUESTION_NONE, QUESTION_ASKED, QUESTION_CONFIRMED };
constexpr int32_t ANSWER_YES = 0, ANSWER_NO = 1;

constexpr int32_t ACTION_X[ACTIONS] = {47, 125, 203}; // 320-wide units
constexpr int32_t ROW_HEIGHT = 48;
constexpr int32_t CURSOR_SPEED = 4, SCROLL_SPEED = 5;
constexpr int32_t LAST_SLOT = SAVESLOTS - 1;
constexpr int SFX_QUESTION = 26;
// The kept cursor word has the action in its low 16 bits and the slot above: slot 3 with load is 3
// * 65536 + 1.
constexpr int32_t SLOT_WORD_SHIFT = 16;

constexpr int32_t BAND_TOP = 96, BAND_BOTTOM = 384; // the visible part of the list
// Two units of y per unit of scroll make ROW_SPACING twice ROW_HEIGHT, so the selected slot's row
// comes to rest at FIRST_ROW_Y. Change one with the other.
constexpr int32_t ROW_X = 88, FIRST_ROW_Y = 204, ROW_SPACING = 96;
constexpr int PRIM_DIM = PRIM_HALF;
constexpr uint32_t ROW_COLOUR = 0xFFE0E0E0u, DIM_COLOUR = 0xFF808080u;

// Emeralds in the order the row shows them: number, x and line (0 top, 1 bottom), cell u.
struct EmeraldIcon {
    int32_t emerald, x, line, u;
};
constexpr EmeraldIcon EMERALD_ICONS[PROGRESS_EMERALDS] = {
    {1, 96, 0, 86},   {4, 144, 0, 105}, {2, 192, 0, 124}, {0, 240, 0, 143},
    {3, 120, 1, 162}, {5, 168, 1, 181}, {6, 216, 1, 200}};
constexpr int32_t NO_EMERALD_U = 219, EMERALD_V = 165;
constexpr int32_t FIRST_HIDDEN_CHARACTER = 4, HIDDEN_CHARACTERS = 5;
constexpr int32_t CHARACTER_X[HIDDEN_CHARACTERS] = {284, 336, 388, 440, 492};
constexpr int32_t CHARACTER_U[HIDDEN_CHARACTERS] = {86, 110, 134, 158, 182};
constexpr int32_t NO_CHARACTER_U = 206, CHARACTER_V = 141;

LoadSaveScreenState& W() {
    return LoadSaveWork;
}

int Sheet() {
    return TPageRoles[TPAGEROLE_BACKDROP] + 1;
}

// The software renderer takes bucket and flags, the other takes z and colour, so a caller has to
// give both sets to look the same in each.
void Sprite(int x, int y, int w, int h, int u, int v, int tw, int th, int bucket, float z, int flags = 0,
            uint32_t colour = ROW_COLOUR) {
    if (Soft())
        S3D_AddSprite(x, y, bucket, w, h, Sheet(), u, v, tw, th, flags);
    else
        D3D_AddSprite(x, y, z, w, h, Sheet(), u, v, tw, th, colour);
}

int Bucket(int step) {
    return DistanceFadeSteps[step];
}

bool OnTargets() {
    return ScreenWork.cursorX == ScreenWork.targetX && W().scroll == W().targetScroll;
}

// Stops exactly on the target, which the equality tests in OnTargets and Input rely on. The cursor
// goes from 125 to 203 in 20 steps, 19 of 4 and a last one of 2.
void Approach(int32_t& value, int32_t target, int32_t speed) {
    if (value < target)
        value = value + speed < target ? value + speed : target;
    else if (value > target)
        value = value - speed > target ? value - speed : target;
}

void FadeOut(int32_t result, int sound) {
    PlaySfx(sound, 0, 0, 0);
    PendingResult = result;
    FadeState = 2;
}

void Moved() {
    PlaySfx(SFX_MENU_MOVE, 0, 0, 0);
    RestartIdleTime();
}

// All three actions leave with result 1, even a save that failed; only the sound tells that one
// apart. Ghost times are scanned again after a load or a reset, not after a save.
void RunConfirmedAction() {
    LoadSaveScreenState& w = W();
    int sound = SFX_MENU_ACCEPT;
    if (w.action == ACTION_LOAD) {
        LoadSlot(w.slot);
        ScanGhostTimes();
    } else if (w.action == ACTION_SAVE) {
        // A slot that could not be written keeps what it held, and says so.
        if (!SaveSlot(w.slot)) sound = SFX_MENU_BACK;
    } else {
        ResetProgressRecord();
        ScanGhostTimes();
    }
    PlaySfx(sound, 0, 0, 0);
    PendingResult = 1;
    FadeState = 2;
    FrontEndState[FE_LOADSAVECURSOR] = w.action + w.slot * (1 << SLOT_WORD_SHIFT);
}

void Input() {
    LoadSaveScreenState& w = W();
    ScreenWorkState& s = ScreenWork;
    const bool left = AnyPad & PAD_LEFT, right = AnyPad & PAD_RIGHT;
    const bool up = AnyPad & PAD_UP, down = AnyPad & PAD_DOWN;
    if (w.question == QUESTION_NONE) {
        // A new move waits until the cursor has arrived, so a held direction advances one action
        // per slide. The ends do not wrap.
        if (s.cursorX == s.targetX) {
            if (left && !right && w.action > ACTION_SAVE)
                w.action -= 1, Moved();
            else if (right && !left && w.action < ACTION_RESET)
                w.action += 1, Moved();
            s.targetX = ACTION_X[w.action];
        }
        // The list has its own test, so action and slot can change in the same frame.
        if (w.scroll == w.targetScroll) {
            if (up && !down && w.slot > 0)
                w.slot -= 1, Moved();
            else if (down && !up && w.slot < LAST_SLOT)
                w.slot += 1, Moved();
            w.targetScroll = ROW_HEIGHT * w.slot;
        }
    } else {
        // Needs no latch: yes lies left and no right, so a direction that is held has nothing more
        // to change.
        if (left && !right && w.answer == ANSWER_NO)
            w.answer = ANSWER_YES, Moved();
        else if (right && !left && w.answer == ANSWER_YES)
            w.answer = ANSWER_NO, Moved();
    }

    const bool accept = AnyPad & PAD_MENU_ACCEPT;
    // A press counts once, until the button is released. Without the latch, a held button would
    // open the question and in the next frame answer it with no.
    if (accept && w.acceptLatch == 0) {
        if (w.question == QUESTION_ASKED) {
            if (w.answer == ANSWER_NO) {
                w.question = QUESTION_NONE;
                PlaySfx(SFX_MENU_BACK, 0, 0, 0);
            } else {
                w.question = QUESTION_CONFIRMED;
            }
        } else if (w.question == QUESTION_NONE && OnTargets()) {
            // An empty slot has a null buffer. A move made above has already changed a target, so
            // accept in that same frame does not get here; the latch is still set, and the button
            // must be pressed anew.
            const bool empty = !SaveSlotBuffers[w.slot];
            if (w.action == ACTION_SAVE && empty) {
                w.question = QUESTION_CONFIRMED;
            } else if (w.action == ACTION_LOAD && empty) {
                // Nothing to load.
            } else {
                PlaySfx(SFX_QUESTION, 0, 0, 0);
                w.question = QUESTION_ASKED;
                w.answer = ANSWER_NO;
            }
        }
    }
    w.acceptLatch = accept ? 1 : 0;

    if (w.question == QUESTION_CONFIRMED) {
        RunConfirmedAction();
        // Returning here keeps back and the idle limit from replacing the result just set.
        return;
    }
    // Back leaves the screen even with the question open; answering no is what returns to the
    // list.
    if (AnyPad & PAD_MENU_BACK) FadeOut(SCREEN_BACK, SFX_MENU_BACK);
    if (ScreenWork.idleSeconds > ScreenTable[SCREENID_LOAD_SAVE].idleLimit)
        FadeOut(SCREEN_IDLE, SFX_MENU_BACK);
}

void DrawBar() {
    const LoadSaveScreenState& w = W();
    DrawMenuBanner();
    Sprite(0, 384, 1284, 66, 255, 0, 1, 33, Bucket(9) + 1, 1007.5f);
    for (int a = 0; a < ACTIONS; ++a)
        Sprite(94 + 156 * a, 398, 140, 40, 70 * a, 96, 70, 20, Bucket(9), 1007.0f);
    Sprite(2 * ScreenWork.cursorX - 2, 396, 144, 44, 180, 67, 72, 22, Bucket(9) - 1, 1006.0f);
    // This frame stays put while the list scrolls: it fits around a row at y 204.
    Sprite(82, 200, 476, 80, 0, 180, 238, 40, Bucket(9) - 3, 1006.0f);
    if (w.question != QUESTION_ASKED) return;
    if (w.action == ACTION_SAVE)
        Sprite(140, 190, 360, 50, 76, 116, 180, 25, Bucket(10), 1005.0f);
    else
        Sprite(140, 190, 360, 50, 0, 72, 180, 24, Bucket(10), 1005.0f);
    Sprite(176, 250, 140, 40, 160, 27, 70, 20, Bucket(10), 1005.0f);
    Sprite(324, 250, 140, 40, 160, 47, 70, 20, Bucket(10), 1005.0f);
    Sprite(w.answer == ANSWER_YES ? 174 : 322, 248, 144, 44, 180, 67, 72, 22, Bucket(10) - 1, 1004.0f);
}

} // namespace

// The row's middle, y + 36, decides how much of the frame is drawn: all of it inside the band, one
// half when less than 64 units outside, nothing beyond. With slot 2 selected and at rest, rows 0
// to 4 lie at y 12, 108, 204, 300 and 396: rows 1 to 3 are whole, row 0 shows its lower half and
// row 4 its upper half.
void S3D_DrawSaveSlot(int slot, int y) {
    if (slot < 0 || slot >= SAVESLOTS) return;
    const ProgressRecordBlock* record = SaveSlotBuffers[slot].get();
    const int dim = W().dim;
    const int frame = Bucket(8), icons = Bucket(8) - 1;
    if (y + 36 >= BAND_TOP && y + 36 <= BAND_BOTTOM)
        Sprite(ROW_X, y, 464, 72, 0, 220, 232, 36, frame, 0, dim);
    else if (y + 36 > BAND_BOTTOM && y + 36 < BAND_BOTTOM + 64)
        Sprite(ROW_X, y, 464, 36, 0, 220, 232, 18, frame, 0, dim);
    else if (y + 36 > BAND_TOP - 64 && y + 36 < BAND_TOP)
        Sprite(ROW_X, y + 36, 464, 36, 0, 238, 232, 18, frame, 0, dim);
    for (const EmeraldIcon& e : EMERALD_ICONS) {
        const int iy = e.line == 0 ? y + 6 : y + 38;
        // Icons are drawn whole or not at all; one that reaches into the band is kept.
        if (iy + 30 < BAND_TOP || iy >= BAND_BOTTOM) continue;
        const bool owned = record && record->EmeraldStatus[e.emerald] != 0;
        S3D_AddSprite(e.x, iy, icons, 38, 30, Sheet(), owned ? e.u : NO_EMERALD_U, EMERALD_V, 19, 15,
                      owned ? dim : PRIM_DIM);
    }
    if (y + 60 >= BAND_TOP && y + 12 < BAND_BOTTOM)
        for (int k = 0; k < HIDDEN_CHARACTERS; ++k) {
            // Any nonzero status shows an emerald, but a character must have exactly the
            // selectable status.
            const bool owned =
                record && record->CharacterStatus[FIRST_HIDDEN_CHARACTER + k] == CHARSTATUS_SELECTABLE;
            S3D_AddSprite(CHARACTER_X[k], y + 12, icons, 48, 48, Sheet(),
                          owned ? CHARACTER_U[k] : NO_CHARACTER_U, CHARACTER_V, 24, 24,
                          owned ? dim : PRIM_DIM);
        }
    if (!record && y + 52 >= BAND_TOP && y + 20 < BAND_BOTTOM)
        S3D_AddSprite(304, y + 20, Bucket(8) - 2, 32, 32, Sheet(), 160, 0, 16, 16, PRIM_ADD);
}

// The same layout as the software version, to be kept in step with it. Dimming is by colour here,
// and a missing emerald or character differs only by its cell, where the software version also
// draws it with PRIM_DIM.
void D3D_DrawSaveSlot(int slot, int y) {
    if (slot < 0 || slot >= SAVESLOTS) return;
    const ProgressRecordBlock* record = SaveSlotBuffers[slot].get();
    const uint32_t colour = W().dim ? DIM_COLOUR : ROW_COLOUR;
    const int page = Sheet();
    if (y + 36 >= BAND_TOP && y + 36 <= BAND_BOTTOM)
        D3D_AddSprite(ROW_X, y, 1010.0f, 464, 72, page, 0, 220, 232, 36, colour);
    else if (y + 36 > BAND_BOTTOM && y + 36 < BAND_BOTTOM + 64)
        D3D_AddSprite(ROW_X, y, 1010.0f, 464, 36, page, 0, 220, 232, 18, colour);
    else if (y + 36 > BAND_TOP - 64 && y + 36 < BAND_TOP)
        D3D_AddSprite(ROW_X, y + 36, 1010.0f, 464, 36, page, 0, 238, 232, 18, colour);
    for (const EmeraldIcon& e : EMERALD_ICONS) {
        const int iy = e.line == 0 ? y + 6 : y + 38;
        if (iy + 30 < BAND_TOP || iy >= BAND_BOTTOM) continue;
        const bool owned = record && record->EmeraldStatus[e.emerald] != 0;
        D3D_AddSprite(e.x, iy, 1009.0f, 38, 30, page, owned ? e.u : NO_EMERALD_U, EMERALD_V, 19, 15, colour);
    }
    if (y + 60 >= BAND_TOP && y + 12 < BAND_BOTTOM)
        for (int k = 0; k < HIDDEN_CHARACTERS; ++k) {
            const bool owned =
                record && record->CharacterStatus[FIRST_HIDDEN_CHARACTER + k] == CHARSTATUS_SELECTABLE;
            D3D_AddSprite(CHARACTER_X[k], y + 12, 1009.0f, 48, 48, page,
                          owned ? CHARACTER_U[k] : NO_CHARACTER_U, CHARACTER_V, 24, 24, colour);
        }
    if (!record && y + 52 >= BAND_TOP && y + 20 < BAND_BOTTOM)
        D3D_AddSprite(304, y + 20, 1008.0f, 32, 32, page, 176, 0, 16, 16, colour);
}

void InitLoadSaveScreen() {
    LoadSaveScreenState& w = W();
    SetUpMenuScreen(ScreenTable[SCREENID_LOAD_SAVE], 0, ACTION_X[ACTION_LOAD]);
    w = LoadSaveScreenState{};
    w.action = ACTION_LOAD;
    // The action starts on load whatever the kept word says; only the slot is taken over from it.
    int32_t slot = FrontEndState[FE_LOADSAVECURSOR] >> SLOT_WORD_SHIFT;
    w.slot = slot < 0 ? 0 : slot > LAST_SLOT ? LAST_SLOT : slot;
    FrontEndState[FE_LOADSAVECURSOR] = w.action + w.slot * (1 << SLOT_WORD_SHIFT);
    // Both are set, so the list opens on the slot without scrolling to it.
    w.scroll = w.targetScroll = ROW_HEIGHT * w.slot;
    PendingResult = SCREEN_BACK;
    w.question = QUESTION_NONE;
    // Starts latched, so an accept button still held from the previous screen does nothing until
    // released.
    w.acceptLatch = 1;
    // The buffers read here are freed on both ways out of LoadSaveScreen.
    ReadSaveSlots();
    FunctionKeyLatch = 1;
    RestartIdleTime();
}

int LoadSaveScreen() {
    InitLoadSaveScreen();
    for (;;) {
        BeginScreenFrame();
        KeepMenuMusic();
        if (StepScreenFade()) {
            FreeSaveSlots();
            return PendingResult;
        }
        ReadAnyPad();
        if (FadeState == 0) Input();
        Approach(ScreenWork.cursorX, ScreenWork.targetX, CURSOR_SPEED);
        Approach(W().scroll, W().targetScroll, SCROLL_SPEED);
        ScreenFunctionKeys();
        // Set after Input and before the rows are drawn, since they read it.
        W().dim = W().question != QUESTION_NONE ? PRIM_DIM : 0;

        BeginMenuDrawing();
        DrawBar();
        for (int j = 0; j < SAVESLOTS; ++j) {
            const int y = FIRST_ROW_Y + ROW_SPACING * j - 2 * W().scroll;
            if (Soft())
                S3D_DrawSaveSlot(j, y);
            else
                D3D_DrawSaveSlot(j, y);
        }
        if (FinishMenuDrawing()) {
            FreeSaveSlots();
            return SCREEN_LOST;
        }
        EndScreenFrame();
    }
}
