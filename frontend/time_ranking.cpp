// The time ranking: the eight best times the progress record holds for one character on one
// course, with the character running in place and the course's model turning beside it. Left and
// right step through the selectable characters, up and down through the courses.
#include "frontend/time_ranking.h"

#include "core/cdaudio.h"
#include "core/frontend_words.h"
#include "core/screen_state.h"
#include "core/tpage_state.h"
#include "data/data_state.h"
#include "frontend/input.h"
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
#include "scene/race_display.h"
#include "scene/scene.h"
#include "scene/section_models.h"

namespace {

// Up raises the row and down lowers it, with no wrap at either end. The row indexes both
// per-course tables below, so another row needs an entry in each.
constexpr int32_t COURSE_ROWS = 5;
constexpr int32_t EMERALD_ROW = 4; // open only with the emerald course
constexpr int32_t LAST_CHARACTER = CHARACTERS - 1;
// Per course row: its column of the record tables and its model in the menu scene.
constexpr int32_t ROW_TABLE_INDEX[COURSE_ROWS] = {0, 1, 3, 2, 4};
// Models and record columns are numbered differently. Row 2, for instance, shows model 0 beside
// the times of column 3, so a change to the row order has to be made in both tables.
constexpr int32_t ROW_MODEL[COURSE_ROWS] = {2, 3, 0, 1, 4};
constexpr int32_t CHARACTER_Y[CHARACTERS] = {120, 120, 120, 120, 65, 120, 120, 120, 115, 120};
constexpr int32_t MODEL_X = 215, COURSE_MODEL_Y = -100, MODEL_Z = 512;
// A full turn is 4096 units, so 3904 is a tilt of -192, about 17 degrees.
constexpr int32_t CHARACTER_PITCH = 3904;

// The models behind the table: scene objects, their heights, their place and spacing of turn.
constexpr int RANKING_MODELS = 5;
constexpr int32_t RANKING_MODEL_OBJECT[RANKING_MODELS] = {10, 6, 7, 8, 9};
constexpr int32_t RANKING_MODEL_Y[RANKING_MODELS] = {450, 225, 0, -225, -450};
// Each model is turned 800 units further than the one before. The five start at 0, 800, 1600, 2400
// and 3200, spread nearly evenly over a turn of 4096.
constexpr int32_t RANKING_MODEL_X = -125, RANKING_MODEL_Z = 1280, RANKING_MODEL_TURN_GAP = 800;

struct RankingLine {
    int32_t table; // CharacterRecordTable
    int32_t labelV;
    int32_t y;
};
// Two lines may share one label picture: both lap bests use the strip at 0 and both race bests the
// one at 16. The table column, not the label, decides which time is read.
constexpr RankingLine LINES[] = {
    {CHAR_LAPBEST, 0, 24},       {CHAR_RACEBEST, 16, 64},    {CHAR_TALAPBEST, 0, 116},
    {CHAR_TARACEBEST, 16, 156},  {CHAR_TA1LAPBEST, 32, 206}, {CHAR_TA1RACEBEST, 48, 246},
    {CHAR_BALLOONBEST, 64, 316}, {CHAR_TAGBEST, 80, 404},
};
// Only the 3D device draws use these depths; the software sprites take other values in that place.
constexpr float LINE_Z = 500.0f, ARROW_Z = 750.0f;
constexpr uint32_t LINE_COLOUR = 0xFFE0E0E0u;

TimeRankingScreenState& W() {
    return RankingWork;
}

int Sheet() {
    return TPageRoles[TPAGEROLE_BACKDROP] + 1;
}

// The status array starts at 0 while the course number is one higher, hence the - 1.
bool EmeraldCourseOpen() {
    return ProgressRecord.CourseStatus[COURSE_EMERALD - 1] != 0;
}

int32_t TopRow() {
    return EmeraldCourseOpen() ? EMERALD_ROW : EMERALD_ROW - 1;
}

// The range test comes first and stops the lookup, so a saved or stepped number may be passed in
// unchecked.
bool Selectable(int32_t c) {
    return c >= 0 && c < CHARACTERS && ProgressRecord.CharacterStatus[c] == CHARSTATUS_SELECTABLE;
}

// The nearest selectable character below (step -1) or above (+1) c, or c itself when there is none.
int32_t NextSelectable(int32_t c, int32_t step) {
    // The search stops at the ends instead of wrapping. With 5 and 6 closed, a step of +1 from 4
    // gives 7. The step must not be 0, or the loop would not end.
    for (int32_t k = c + step; k >= 0 && k <= LAST_CHARACTER; k += step)
        if (Selectable(k)) return k;
    return c;
}

// Starts the fade and leaves the result in PendingResult; the screen loop returns it once
// StepScreenFade reports the end. Input is not called again meanwhile, as it needs FadeState 0.
void FadeOut(int32_t result) {
    PlaySfx(SFX_MENU_BACK, 0, 0, 0);
    PendingResult = result;
    FadeState = 2;
}

void Input() {
    TimeRankingScreenState& w = W();
    if (AnyPad & PAD_MENU_BACK) FadeOut(SCREEN_BACK);
    if (ScreenWork.idleSeconds > ScreenTable[SCREENID_TIME_RANKING].idleLimit) FadeOut(SCREEN_IDLE);

    const bool left = AnyPad & PAD_LEFT, right = AnyPad & PAD_RIGHT;
    if (w.sideLatch == 0) {
        int32_t c = w.character;
        if (left && !right)
            c = NextSelectable(w.character, -1);
        else if (right && !left)
            c = NextSelectable(w.character, 1);
        if (c != w.character) {
            w.character = c;
            PlaySfx(SFX_MENU_MOVE, 0, 0, 0);
            RestartIdleTime();
            SetRacerAnim(&Players[0], c, 0);
        }
    }
    // Set by any side press, moved or not, and cleared on a frame with neither held, so holding a
    // direction gives one step. Going straight from left to right without a free frame does not
    // move.
    w.sideLatch = left || right ? 1 : 0;

    const bool up = AnyPad & PAD_UP, down = AnyPad & PAD_DOWN;
    if (w.upDownLatch == 0) {
        int32_t r = w.row;
        if (down && !up && w.row > 0)
            r = w.row - 1;
        else if (up && !down && w.row < TopRow())
            r = w.row + 1;
        // Unlike the side latch, this one is set only by a real move. Pressing up on the top row
        // leaves it clear, and the idle time keeps running because only a change restarts it.
        if (r != w.row) {
            w.row = r;
            w.upDownLatch = 1;
            PlaySfx(SFX_MENU_MOVE, 0, 0, 0);
            RestartIdleTime();
        }
    }
    if (!up && !down) w.upDownLatch = 0;
}

void DrawLines() {
    const TimeRankingScreenState& w = W();
    const int32_t c = w.character >= 0 && w.character < CHARACTERS ? w.character : 0;
    const int32_t column = ROW_TABLE_INDEX[w.row >= 0 && w.row < COURSE_ROWS ? w.row : 0];
    for (const RankingLine& line : LINES) {
        // The records lie flat, with PROGRESS_COURSES entries for each table in turn. Both indexes
        // are clamped above, so a bad row or character reads entry 0 instead of memory outside the
        // array.
        const int32_t t = ProgressRecord.CharacterRecords[c][line.table * PROGRESS_COURSES + column];
        if (Soft()) {
            S3D_AddSprite(8, line.y, 0, 224, 32, Sheet(), 0, line.labelV, 112, 16, 0);
            S3D_DrawTime(308, line.y, 0, t, TIMESTYLE_NORMAL);
        } else {
            D3D_AddSprite(8, line.y, LINE_Z, 224, 32, Sheet(), 0, line.labelV, 112, 16, LINE_COLOUR);
            D3D_DrawTime(308, line.y, LINE_Z, t, TIMESTYLE_NORMAL);
        }
    }
}

void DrawModels(int32_t spin) {
    const TimeRankingScreenState& w = W();
    const int32_t row = w.row >= 0 && w.row < COURSE_ROWS ? w.row : 0;
    const VisObjRecord* course = &VisObj[ROW_MODEL[row]];
    Player* racer = &Players[0];
    // Course is shared state, set here only for the draws below and put back to 0 at the end of
    // the function.
    if (row == EMERALD_ROW) Course = COURSE_EMERALD;
    if (Soft()) {
        // 4095 - spin turns the course model against the character: at a spin of 1600 it stands at
        // 2495.
        S3D_DrawSectionModel(MODEL_X, COURSE_MODEL_Y, MODEL_Z, 0, 4095 - spin, 0, course, 0, 0, 4);
        S3D_DrawMenuCharacter(MODEL_X,
                              CHARACTER_Y[racer->type >= 0 && racer->type < CHARACTERS ? racer->type : 0],
                              MODEL_Z, CHARACTER_PITCH, spin, 0, racer, 0);
    } else {
        D3D_DrawSectionModel(MODEL_X, COURSE_MODEL_Y, MODEL_Z, 0, 4095 - spin, 0, course, 0, 0, 4);
        D3D_DrawMenuCharacter(MODEL_X,
                              CHARACTER_Y[racer->type >= 0 && racer->type < CHARACTERS ? racer->type : 0],
                              MODEL_Z, CHARACTER_PITCH, spin, 0, racer);
    }
    Course = 0;
}

} // namespace

void DrawRankingArrows() {
    const TimeRankingScreenState& w = W();
    struct Arrow {
        bool lit;
        int sx, sy, su, dx, dy, du;
        uint32_t dim;
    };
    // The order is left, right, down, up. A move counts as possible by the same tests Input uses,
    // so a change to the limits must reach both. The two renderers take their arrow pictures from
    // different places on the sheet.
    const Arrow arrows[4] = {
        {NextSelectable(w.character, -1) != w.character, 464, 148, 200, 464, 148, 184, 0x60808080u},
        {NextSelectable(w.character, 1) != w.character, 552, 148, 152, 552, 148, 136, 0x60808080u},
        {w.row > 0, 506, 400, 176, 508, 400, 160, 0x60808080u},
        {w.row < TopRow(), 506, 232, 128, 508, 232, 112, 0x60A0A0A0u},
    };
    for (const Arrow& a : arrows) {
        if (Soft())
            S3D_AddSprite(a.sx, a.sy, DistanceFadeSteps[8], 48, 48, Sheet(), a.su, 0, 24, 24,
                          a.lit ? PRIM_ADD : PRIM_SUB);
        else
            D3D_AddSprite(a.dx, a.dy, ARROW_Z, 48, 48, Sheet(), a.du, 232, 24, 24,
                          a.lit ? 0xC0E0E0E0u : a.dim);
    }
}

void S3D_DrawRankingModels() {
    // One turn takes 128 frames, at 32 units a frame. On frame 10 the base angle is 320, and model
    // 2 stands at 320 + 1600 = 1920.
    const int32_t a = (FrameCounter & 0x7F) * 32;
    for (int k = 0; k < RANKING_MODELS; ++k)
        S3D_DrawSectionModel(RANKING_MODEL_X, RANKING_MODEL_Y[k], RANKING_MODEL_Z, 0,
                             (a + RANKING_MODEL_TURN_GAP * k) & 0xFFF, 0, &VisObj[RANKING_MODEL_OBJECT[k]], 0,
                             0, 2);
}

void D3D_DrawRankingModels() {
    const int32_t a = (FrameCounter & 0x7F) * 32;
    for (int k = 0; k < RANKING_MODELS; ++k)
        D3D_DrawSectionModel(RANKING_MODEL_X, RANKING_MODEL_Y[k], RANKING_MODEL_Z, 0,
                             (a + RANKING_MODEL_TURN_GAP * k) & 0xFFF, 0, &VisObj[RANKING_MODEL_OBJECT[k]], 0,
                             0, 2);
}

int TimeRankingScreen() {
    const ScreenTableEntry& screen = ScreenTable[SCREENID_TIME_RANKING];
    if (CurrentCDTrack() != CD_MENU) PlayCD(CD_MENU);
    SetUpMenuScreen(screen, 0, 0);
    TimeRankingScreenState& w = W();
    w = TimeRankingScreenState{};
    w.row = FrontEndState[FE_RANKINGROW];
    // A saved emerald row falls back to 0 when that course is not open in the current progress
    // record.
    if (w.row < 0 || w.row > EMERALD_ROW || (w.row == EMERALD_ROW && !EmeraldCourseOpen())) w.row = 0;
    w.character = FrontEndState[FE_RANKINGCHARACTER];
    if (!Selectable(w.character)) w.character = 0;
    // Both latches start set, so a direction still held from the previous screen does nothing
    // until it is let go.
    w.sideLatch = w.upDownLatch = 1;
    PendingResult = 1;
    SetRacerAnim(&Players[0], w.character, 0);

    for (;;) {
        BeginScreenFrame();
        KeepMenuMusic();
        if (StepScreenFade()) {
            // The choice is saved only on this way out; the return for a lost screen below leaves
            // the earlier values.
            FrontEndState[FE_RANKINGROW] = w.row;
            FrontEndState[FE_RANKINGCHARACTER] = w.character;
            return PendingResult;
        }
        ReadAnyPad();
        if (FadeState == 0) Input();

        UpdateBlinkTimers();
        ShadeModelFixedLight(&Players[0]);
        StepRacerAnim(&Players[0]);
        AnimateCharUVsMenu(Players[0].type);
        // The 256 frames of 16 units make one full turn, so the step from 4080 back to 0 does not
        // show.
        const int32_t spin = (FrameCounter & 0xFF) * 16;
        Players[0].heading = spin;
        StepPhaseCounters();
        ScreenFunctionKeys();

        BeginMenuDrawing();
        if (Soft())
            S3D_DrawRankingModels();
        else
            D3D_DrawRankingModels();
        DrawLines();
        DrawRankingArrows();
        DrawModels(spin);
        if (FinishMenuDrawing()) return SCREEN_LOST;
        EndScreenFrame();
    }
}
