// Character select: one to four players each slide a marker along a row of nine portraits and
// confirm a character; the chosen characters spin on a stage above the row. When every player has
// confirmed, the computer racers get theirs and the screen fades out.
#include "core/frontend_words.h"
#include "core/pad_state.h"
#include "core/screen_state.h"
#include "core/tpage_state.h"
#include "data/characters.h"
#include "data/data_state.h"
#include "frontend/backdrop.h"
#include "frontend/racepads.h"
#include "frontend/racer_anim.h"
#include "frontend/screen_frame.h"
#include "frontend/screens.h"
#include "race/animation.h"
#include "race/blinks.h"
#include "race/race_state.h"
#include "race/racer_shading.h"
#include "race/sound.h"
#include "raster/raster_state.h"
#include "scene/menu_character.h"
#include "scene/scene.h"
#include "scene/scene_state.h"

namespace {

constexpr int SLOTS = 9;
constexpr int32_t CharSlotX[SLOTS] = {10, 44, 78, 112, 146, 180, 214, 248, 282};

// Computer racers take characters in this order when player 1 has chosen one of the variants.
constexpr int CPU_PICKS = 10;
constexpr int32_t CpuPickOrder[CPU_PICKS] = {9, 7, 5, 6, 8, 0, 2, 1, 4, 3};

// Stage x of each player before the division by 3, by player count.
constexpr int32_t CharModelX[CHARSELECT_PLAYERS][CHARSELECT_PLAYERS] = {
    {0, 0, 0, 0}, {-220, 220, 0, 0}, {-370, 0, 370, 0}, {-450, -150, 150, 450}};
constexpr int32_t CharModelY[CHARACTERS] = {0, 0, 0, 0, -55, -15, -8, -15, 0, -10};

constexpr int32_t SUPER_CHARACTER = 9;     // the super form of character 0, shown on slot 0
constexpr int32_t FIRST_VARIANT = 5;       // characters from here on are the later unlocks
constexpr int32_t FIRST_LOCKABLE_SLOT = 4; // slots below are never hidden
constexpr int32_t SWITCH_FULL = 40;        // slot 0's portrait row when it shows the super form
constexpr int32_t SWITCH_STEP = 2;
constexpr int32_t CURSOR_SPEED = 3;
constexpr int32_t MODEL_TURN = 32;
constexpr int32_t MODEL_PITCH = 3840;
constexpr int32_t PLAYER_BUCKET_BIAS = 64;

constexpr int SEQ_IDLE = 2, SEQ_CHEER = 6;

// The texture flip-books of characters 5, 7 and 8 stand still in this column while the menu shows
// them: the model's first flip-book polygon and the count of them.
struct MenuFlipBook {
    int character, first, count;
};
constexpr MenuFlipBook MENU_FLIPBOOKS[] = {{5, 48, 4}, {7, 28, 4}, {8, 56, 8}};
constexpr int32_t FLIPBOOK_MENU_COLUMN = 160 << 16;

// Sheet cells (texels) and where they are drawn (640 x 480 space).
constexpr int32_t PORTRAIT_TW = 28, PORTRAIT_TH = 40;
constexpr int32_t PORTRAIT_Y = 360, PORTRAIT_W = 56, PORTRAIT_H = 80;
struct Cell {
    int32_t u, v;
};
constexpr Cell PORTRAIT_CELLS[SLOTS] = {{172, 0},  {172, 80}, {172, 120}, {172, 160}, {200, 0},
                                        {200, 40}, {200, 80}, {200, 120}, {200, 160}};
constexpr int32_t HIDDEN_U = 228;
constexpr Cell LOCK_SOFT_FIRST = {200, 200}; // over slot 4
constexpr Cell LOCK_SOFT = {228, 160};
constexpr Cell LOCK_DEVICE = {228, 200};
constexpr int32_t MARKER_TW = 34, MARKER_TH = 72, MARKER_V = 64;
constexpr int32_t MARKER_Y = 328, MARKER_W = 68, MARKER_H = 144;
constexpr int SPRITE_ADDITIVE = 0x20;
constexpr float PORTRAIT_Z = 200.0f, LOCK_Z = 190.0f, MARKER_Z = 180.0f;
constexpr uint32_t SPRITE_COLOUR = 0xFFE0E0E0u;

constexpr int FADE_STEP_ROW = 8;

int32_t Status(int32_t character) {
    return character >= 0 && character < CHARACTERS ? ProgressRecord.CharacterStatus[character] : 0;
}

bool Selectable(int32_t character) {
    return Status(character) == CHARSTATUS_SELECTABLE;
}

int32_t& Confirmed(int i) {
    return FrontEndState[FE_CONFIRMED + i];
}

int PresentPlayers() {
    return PLAYERCOUNT < 1 ? 1 : PLAYERCOUNT > CHARSELECT_PLAYERS ? CHARSELECT_PLAYERS : PLAYERCOUNT;
}

// A kept slot or character outside its range starts again from the player's own.
int32_t InRange(int32_t value, int32_t highest, int32_t fallback) {
    return value < 0 || value > highest ? fallback : value;
}

void FreezeMenuFlipBooks() {
    for (const MenuFlipBook& f : MENU_FLIPBOOKS) {
        const CharacterModel& m = CharacterModels[f.character];
        const int32_t first = m.firstPolygon + f.first;
        if (f.first + f.count > m.polygonCount || first < 0 || first + f.count > MODELPOLYGON_CAPACITY)
            continue;
        // The rows stay where they are: only the column moves.
        ScrollQuadUVs(&ModelPolygons[first], f.count, FLIPBOOK_MENU_COLUMN, 0, 0);
    }
}

// The player goes back to choosing: its idle pose restarts.
void Unconfirm(int i) {
    Player& p = Players[i];
    Confirmed(i) = 0;
    p.playedSequence = p.animSequence;
    p.animSequence = SEQ_IDLE;
}

void SetUpCharacterSelect() {
    FreezeMenuFlipBooks();
    const int count = PresentPlayers();
    for (int i = 0; i < CHARSELECT_PLAYERS; ++i) Confirmed(i) = i < count ? 0 : 1;
    SetUpMenuScreen(ScreenTable[SCREENID_CHARACTER_SELECT], 0, 0);
    for (int i = 0; i < PLAYERS; ++i) Players[i].type = int16_t(i);
    if (FrontEndState[FE_TENTHCHARACTER] != 0 && ProgressRecord.CharacterStatus[SUPER_CHARACTER] == 0)
        FrontEndState[FE_TENTHCHARACTER] = 0;
    // Only a single player who comes back finds the stored choice; otherwise each starts on its own.
    for (int i = 0; i < count; ++i) {
        int32_t& cursor = FrontEndState[FE_CHARCURSORS + i];
        int32_t& choice = FrontEndState[FE_CHOSENCHARACTERS + i];
        const bool keep =
            Selectable(choice) && FrontEndState[FE_PLAYERCOUNT] == PLAYERCOUNT && PLAYERCOUNT == 1;
        cursor = keep ? InRange(cursor, SLOTS - 1, i) : i;
        if (!keep) choice = i;
        if (choice == 0 && FrontEndState[FE_TENTHCHARACTER] != 0) choice = SUPER_CHARACTER;
    }
    CharacterSelectState& s = CharacterSelect;
    s = CharacterSelectState{};
    s.switchValue = s.switchTarget = FrontEndState[FE_TENTHCHARACTER] == 0 ? 0 : SWITCH_FULL;
    for (int i = 0; i < CHARSELECT_PLAYERS; ++i) {
        s.slot[i] = InRange(FrontEndState[FE_CHARCURSORS + i], SLOTS - 1, i);
        s.cursorX[i] = s.targetX[i] = s.drawnX[i] = CharSlotX[s.slot[i]];
    }
    for (int i = 0; i < count; ++i) {
        Player& p = Players[i];
        SetRacerAnim(&p, InRange(FrontEndState[FE_CHOSENCHARACTERS + i], CHARACTERS - 1, i), SEQ_IDLE);
        p.playedSequence = SEQ_IDLE;
    }
    FrontEndState[FE_PLAYERCOUNT] = PLAYERCOUNT;
}

// Racers 1..4 outside split-screen games: the first five characters without player 1's, or, when
// player 1 has a variant, the pick order without player 1's, without locked variants and, in
// tag, without character 0 once the super form races.
void ChooseComputerCharacters() {
    const int32_t first = Players[0].type;
    if (first < FIRST_VARIANT) {
        int racer = 1;
        for (int32_t c = 0; c < FIRST_VARIANT && racer < PLAYERS; ++c)
            if (c != first) Players[racer++].type = int16_t(c);
        return;
    }
    bool superInTag = false;
    int k = 0;
    for (int racer = 1; racer < PLAYERS; ++racer) {
        while (k < CPU_PICKS) {
            int32_t e = CpuPickOrder[k++];
            if (e == first) continue;
            if (e >= FIRST_VARIANT && !Selectable(e)) continue;
            if (e == 0 && superInTag) continue;
            // The super form of character 0 races without character 0 itself.
            if (first == SUPER_CHARACTER && e == 0 && k < CPU_PICKS) e = CpuPickOrder[k++];
            Players[racer].type = int16_t(e);
            if (e == SUPER_CHARACTER && SubMode == SUB_TAG) superInTag = true;
            break;
        }
    }
}

void ConfirmPlayers() {
    const int count = PresentPlayers();
    for (int i = 0; i < count; ++i) {
        const CharacterSelectState& s = CharacterSelect;
        const bool switchMoving = s.switchValue != 0 && s.switchValue != s.switchTarget;
        if (!(RacePads[i] & PAD_MENU_ACCEPT) || Confirmed(i) || s.cursorX[i] != s.targetX[i] ||
            (s.slot[i] == 0 && switchMoving))
            continue;
        bool taken = false;
        for (int j = 0; j < count; ++j)
            if (j != i && Confirmed(j) && Players[j].type == Players[i].type) taken = true;
        // A character someone has already confirmed needs the camera button as well.
        if (taken && !(RacePads[i] & PAD_CAMERA)) continue;
        Confirmed(i) = 1;
        Players[i].playedSequence = Players[i].animSequence;
        Players[i].animSequence = SEQ_CHEER;
        PlaySfx(SFX_MENU_ACCEPT, 0, 0, 0);
    }
}

bool AllConfirmed() {
    for (int i = 0; i < CHARSELECT_PLAYERS; ++i)
        if (Confirmed(i) != 1) return false;
    return true;
}

void FinishChoosing() {
    if (GameMode != MODE_MULTIPLAYER) ChooseComputerCharacters();
    for (int i = 0; i < CHARSELECT_PLAYERS; ++i) {
        FrontEndState[FE_CHARCURSORS + i] = CharacterSelect.slot[i];
        FrontEndState[FE_CHOSENCHARACTERS + i] = Players[i].type;
    }
    PendingResult = 1;
    FadeState = 2;
    FrontEndState[FE_TENTHCHARACTER] = CharacterSelect.switchValue;
}

void MovePlayer(int i) {
    CharacterSelectState& s = CharacterSelect;
    Player& p = Players[i];
    const uint16_t pad = RacePads[i];
    const bool up = pad & PAD_UP, down = pad & PAD_DOWN, left = pad & PAD_MENU_LEFT,
               right = pad & PAD_MENU_RIGHT;
    if (Selectable(SUPER_CHARACTER) && s.switchValue == s.switchTarget && s.slot[i] == 0) {
        bool flipped = false;
        if (up && !down && s.switchValue == SWITCH_FULL) {
            p.type = 0;
            s.switchTarget = 0;
            flipped = true;
        } else if (down && !up && s.switchValue == 0) {
            p.type = SUPER_CHARACTER;
            s.switchTarget = SWITCH_FULL;
            flipped = true;
        }
        if (flipped) {
            Unconfirm(i);
            RestartIdleTime();
        }
    }
    int32_t moved = -1;
    if (left && !right && s.slot[i] > 0) {
        for (int32_t n = s.slot[i] - 1; n >= 0 && moved < 0; --n)
            if (Selectable(n)) moved = n;
        if (moved >= 0)
            p.type = int16_t(moved == 0 && s.switchValue > SWITCH_FULL / 2 ? SUPER_CHARACTER : moved);
    }
    if (right && !left && s.slot[i] < SLOTS - 1) {
        for (int32_t n = s.slot[i] + 1; n < SLOTS && moved < 0; ++n)
            if (Selectable(n)) moved = n;
        if (moved >= 0) p.type = int16_t(moved);
    }
    if (moved >= 0) {
        s.slot[i] = moved;
        Unconfirm(i);
        PlaySfx(SFX_MENU_MOVE, 0, 0, 0);
        RestartIdleTime();
    }
    s.targetX[i] = CharSlotX[s.slot[i]];
}

void CharacterInput() {
    ConfirmPlayers();
    if (AllConfirmed()) FinishChoosing();
    if (AnyPad & PAD_MENU_BACK) {
        PlaySfx(SFX_MENU_BACK, 0, 0, 0);
        FadeState = 2;
        PendingResult = SCREEN_BACK;
    }
    const ScreenTableEntry& screen = ScreenTable[SCREENID_CHARACTER_SELECT];
    if (ScreenWork.idleSeconds > screen.idleLimit) {
        PlaySfx(SFX_MENU_BACK, 0, 0, 0);
        PendingResult = screen.idleResult;
        FadeState = 2;
    }
    if (FadeState != 0) return;
    for (int i = 0; i < PresentPlayers(); ++i)
        if (CharacterSelect.cursorX[i] == CharacterSelect.targetX[i]) MovePlayer(i);
}

int32_t Toward(int32_t from, int32_t to, int32_t step) {
    if (from < to) return from + step < to ? from + step : to;
    if (from > to) return from - step > to ? from - step : to;
    return from;
}

void SlideAndSpin() {
    CharacterSelectState& s = CharacterSelect;
    for (int i = 0; i < CHARSELECT_PLAYERS; ++i) {
        s.cursorX[i] = Toward(s.cursorX[i], s.targetX[i], CURSOR_SPEED);
        s.drawnX[i] = s.cursorX[i];
    }
    s.switchValue = Toward(s.switchValue, s.switchTarget, SWITCH_STEP);
    ScreenWork.modelAngle = (ScreenWork.modelAngle + MODEL_TURN) & 4095;
}

// Each chosen character plays its pose; a new character or pose starts its frame list again.
void AnimatePlayers() {
    UpdateBlinkTimers();
    for (int i = 0; i < PresentPlayers(); ++i) {
        Player& p = Players[i];
        if (p.type != CharacterSelect.typeAtStart[i] || p.animSequence != p.playedSequence)
            SetRacerAnim(&p, p.type, p.animSequence);
        StepRacerAnim(&p);
        p.playedSequence = p.animSequence;
    }
}

void AddSheetSprite(int32_t x, int32_t y, int32_t w, int32_t h, Cell c, int bucket, int flags, float z) {
    const int page = TPageRoles[TPAGEROLE_BACKDROP] + 1;
    if (Soft())
        S3D_AddSprite(x, y, bucket, w, h, page, c.u, c.v, PORTRAIT_TW, PORTRAIT_TH, flags);
    else
        D3D_AddSprite(x, y, z, w, h, page, c.u, c.v, PORTRAIT_TW, PORTRAIT_TH, SPRITE_COLOUR);
}

void DrawModels() {
    const int count = PresentPlayers();
    const int32_t z = 224 + 32 * count;
    for (int i = 0; i < count; ++i) {
        Player& p = Players[i];
        p.heading = ScreenWork.modelAngle;
        ShadeModelFixedLight(&p);
        const int32_t x = CharModelX[count - 1][i] / 3;
        const int32_t y = CharModelY[InRange(p.type, CHARACTERS - 1, 0)];
        if (Soft())
            S3D_DrawMenuCharacter(x, y, z, MODEL_PITCH, ScreenWork.modelAngle, 0, &p, PLAYER_BUCKET_BIAS * i);
        else
            D3D_DrawMenuCharacter(x, y, z, MODEL_PITCH, ScreenWork.modelAngle, 0, &p);
    }
}

void DrawPortraits() {
    const int row = DistanceFadeSteps[FADE_STEP_ROW];
    for (int k = 0; k < SLOTS; ++k) {
        Cell c = PORTRAIT_CELLS[k];
        if (k == 0)
            c.v = CharacterSelect.switchValue;
        else if (Status(k) == 0 && k >= FIRST_LOCKABLE_SLOT)
            c = {HIDDEN_U, PORTRAIT_TH * (k - FIRST_LOCKABLE_SLOT)};
        AddSheetSprite(2 * CharSlotX[k], PORTRAIT_Y, PORTRAIT_W, PORTRAIT_H, c, row, 0, PORTRAIT_Z);
    }
    for (int k = 1; k < SLOTS; ++k) {
        if (Selectable(k)) continue;
        if (Soft())
            AddSheetSprite(2 * CharSlotX[k], PORTRAIT_Y, PORTRAIT_W, PORTRAIT_H,
                           k == FIRST_LOCKABLE_SLOT ? LOCK_SOFT_FIRST : LOCK_SOFT, row - 1, SPRITE_ADDITIVE,
                           0);
        else
            AddSheetSprite(2 * CharSlotX[k], PORTRAIT_Y, PORTRAIT_W, PORTRAIT_H, LOCK_DEVICE, 0, 0, LOCK_Z);
    }
}

// Player 1's marker lies on top; a confirmed player's marker blinks, two frames on, two off.
void DrawMarkers() {
    const int page = TPageRoles[TPAGEROLE_BACKDROP] + 1;
    for (int i = CHARSELECT_PLAYERS - 1; i >= 0; --i) {
        if (i >= PresentPlayers()) continue;
        if (Confirmed(i) && ((FrameCounter >> 1) & 1) == 0) continue;
        const int32_t x = 2 * (CharacterSelect.drawnX[i] - 3);
        if (Soft())
            S3D_AddSprite(x, MARKER_Y, DistanceFadeSteps[FADE_STEP_ROW] - 2 - (CHARSELECT_PLAYERS - 1 - i),
                          MARKER_W, MARKER_H, page, MARKER_TW * i, MARKER_V, MARKER_TW, MARKER_TH, 0);
        else
            D3D_AddSprite(x, MARKER_Y, MARKER_Z, MARKER_W, MARKER_H, page, MARKER_TW * i, MARKER_V, MARKER_TW,
                          MARKER_TH, SPRITE_COLOUR);
    }
}

} // namespace

int CharacterSelectScreen() {
    SetUpCharacterSelect();
    for (;;) {
        BeginScreenFrame();
        KeepMenuMusic();
        if (StepScreenFade()) return PendingResult;
        for (int i = 0; i < CHARSELECT_PLAYERS; ++i) CharacterSelect.typeAtStart[i] = Players[i].type;
        ReadRacePads();
        if (FadeState == 0) CharacterInput();
        SlideAndSpin();
        AnimatePlayers();
        ScreenFunctionKeys();
        BeginScreenDrawing();
        DrawModels();
        DrawPortraits();
        DrawMenuBanner();
        DrawMarkers();
        if (Soft()) S3D_DrawMenuBackdrop();
        if (FinishMenuDrawing()) return SCREEN_LOST;
        EndScreenFrame();
    }
}
