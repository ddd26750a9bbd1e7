// Course select: a row of five course icons with a sliding cursor, the selected course's name and
// a spinning preview of it that the player tilts with up and down. A won course shows an animated
// mark on both sides of the preview; the emerald course is locked until it has been opened.
#include "core/cdaudio.h"
#include "core/core_state.h"
#include "core/frontend_words.h"
#include "core/screen_state.h"
#include "core/tpage_state.h"
#include "data/data_state.h"
#include "frontend/input.h"
#include "frontend/screen_frame.h"
#include "frontend/screens.h"
#include "race/race_state.h"
#include "race/sound.h"
#include "raster/raster_state.h"
#include "raster/screen_passes.h"
#include "scene/scene.h"
#include "scene/scene_state.h"
#include "scene/section_models.h"

namespace {

constexpr int POSITIONS = 5;
constexpr int EMERALD_POSITION = 4;
constexpr int LAST_OPEN_POSITION = 3; // the cursor stops here while the emerald course is closed
constexpr int32_t EMERALD_COURSE = 5;
// The list shows island, city, ruin, factory, emerald.
constexpr int32_t CourseByPosition[POSITIONS] = {1, 2, 4, 3, 5};
constexpr int32_t CourseSlotX[POSITIONS] = {12, 72, 132, 192, 252};
constexpr int32_t CoursePreviewObject[POSITIONS] = {2, 3, 0, 1, 4};

constexpr int32_t TILT_START = 256, TILT_MIN = 1, TILT_MAX = 672, TILT_STEP = 8;
constexpr int32_t MODEL_TURN = 16;

// Sheet cells (texels) and where they are drawn (640 x 480 space).
constexpr int32_t CAPTION_U = 0;
constexpr float CAPTION_Z = 25.0f;
constexpr int32_t CURSOR_Y = 336, CURSOR_SIZE = 128, CURSOR_U = 0, CURSOR_V = 192, CURSOR_TEXELS = 64;
constexpr float CURSOR_Z = 180.0f;
constexpr int32_t ICON_Y = 360, ICON_W = 112, ICON_H = 96, ICON_U = 200, ICON_TW = 56, ICON_TH = 48;
constexpr float ICON_Z = 280.0f;
constexpr int32_t LOCK_U = 144, LOCK_V_SOFT = 192, LOCK_V_DEVICE = 144;
constexpr int SPRITE_ADDITIVE = 0x20;
// The won mark: 32 frames of 32 x 40 texels, 8 to a row, on the screen's second sheet; one copy
// runs forward on the left of the preview, one backward on the right.
constexpr int32_t MARK_FRAMES = 32, MARK_COLUMNS = 8, MARK_TW = 32, MARK_TH = 40;
constexpr int32_t MARK_LEFT_X = 96, MARK_RIGHT_X = 480, MARK_Y = 200, MARK_W = 64, MARK_H = 80;
constexpr float MARK_Z = 100.0f;
constexpr uint32_t SPRITE_COLOUR = 0xFFE0E0E0u;

constexpr int FADE_STEP_ROW = 8, FADE_STEP_BANNER = 12;

bool EmeraldClosed() {
    return ProgressRecord.CourseStatus[EMERALD_COURSE - 1] == 0;
}

int32_t StatusOfCourse(int32_t course) {
    return ProgressRecord.CourseStatus[course - 1];
}

void AddSprite(int32_t x, int32_t y, int32_t w, int32_t h, int sheet, int32_t u, int32_t v, int32_t tw,
               int32_t th, int bucket, int flags, float z) {
    const int page = TPageRoles[TPAGEROLE_BACKDROP] + 1 + sheet;
    if (Soft())
        S3D_AddSprite(x, y, bucket, w, h, page, u, v, tw, th, flags);
    else
        D3D_AddSprite(x, y, z, w, h, page, u, v, tw, th, SPRITE_COLOUR);
}

void SetUpCourseSelect() {
    int32_t& kept = FrontEndState[FE_COURSECURSOR];
    if (kept == EMERALD_POSITION && EmeraldClosed()) kept = 0;
    const int32_t cursor = kept < 0 || kept >= POSITIONS ? 0 : kept;
    SetUpMenuScreen(ScreenTable[SCREENID_COURSE_SELECT], cursor, CourseSlotX[cursor]);
    Course = 1;
    CoursePreviewTilt = TILT_START;
}

void CourseInput() {
    ScreenWorkState& w = ScreenWork;
    const bool atRest = w.cursorX == w.targetX;
    if ((AnyPad & PAD_MENU_ACCEPT) && atRest) {
        Course = CourseByPosition[w.cursor];
        PlaySfx(SFX_MENU_ACCEPT, 0, 0, 0);
        FadeState = 2;
        FrontEndState[FE_COURSECURSOR] = w.cursor;
        PendingResult = 1;
    }
    if (AnyPad & PAD_MENU_BACK) {
        PlaySfx(SFX_MENU_BACK, 0, 0, 0);
        PendingResult = SCREEN_BACK;
        FadeState = 2;
    }
    // The tilt neither waits for the cursor nor counts as activity.
    if (AnyPad & PAD_UP) CoursePreviewTilt += TILT_STEP;
    if (AnyPad & PAD_DOWN) CoursePreviewTilt -= TILT_STEP;
    CoursePreviewTilt = CoursePreviewTilt < TILT_MIN   ? TILT_MIN
                        : CoursePreviewTilt > TILT_MAX ? TILT_MAX
                                                       : CoursePreviewTilt;
    const ScreenTableEntry& screen = ScreenTable[SCREENID_COURSE_SELECT];
    if (w.idleSeconds > screen.idleLimit) {
        PlaySfx(SFX_MENU_BACK, 0, 0, 0);
        PendingResult = screen.idleResult;
        FadeState = 2;
    }
    if (!atRest) return;
    const bool left = AnyPad & PAD_MENU_LEFT, right = AnyPad & PAD_MENU_RIGHT;
    int32_t step = 0;
    if (left && !right && w.cursor > 0)
        step = -1;
    else if (right && !left && w.cursor < POSITIONS - 1 &&
             (w.cursor < LAST_OPEN_POSITION || !EmeraldClosed()))
        step = 1;
    if (step != 0) {
        w.cursor += step;
        PlaySfx(SFX_MENU_MOVE, 0, 0, 0);
        RestartIdleTime();
    }
    w.targetX = CourseSlotX[w.cursor];
}

void DrawWonMark() {
    const int32_t f = (FrameCounter >> 1) & (MARK_FRAMES - 1);
    const auto frame = [](int32_t n, int32_t x) {
        AddSprite(x, MARK_Y, MARK_W, MARK_H, 1, (n % MARK_COLUMNS) * MARK_TW, (n / MARK_COLUMNS) * MARK_TH,
                  MARK_TW, MARK_TH, DistanceFadeSteps[FADE_STEP_BANNER], 0, MARK_Z);
    };
    frame(f, MARK_LEFT_X);
    frame(MARK_FRAMES - 1 - f, MARK_RIGHT_X);
}

void DrawPreview() {
    const int32_t tilt = CoursePreviewTilt;
    const int32_t y = ((SinTable[(3 * tilt) & 4095] >> 2) * 1024) >> 15;
    const int32_t z = ((SinTable[(tilt & 4095) + 1024] >> 2) * 1024) >> 12;
    const VisObjRecord* o = &VisObj[CoursePreviewObject[ScreenWork.cursor]];
    if (Soft())
        S3D_DrawSectionModel(0, y, z, 4096 - tilt, ScreenWork.modelAngle, 0, o, 0, 0, 0);
    else
        D3D_DrawSectionModel(0, y, z, 4096 - tilt, ScreenWork.modelAngle, 0, o, 0, 0, 0);
}

void DrawCourseSelect() {
    const int32_t cursor = ScreenWork.cursor;
    const int row = DistanceFadeSteps[FADE_STEP_ROW];
    DrawMenuBanner();
    DrawMenuCaption(CAPTION_U, cursor, CAPTION_Z);
    AddSprite(2 * (ScreenWork.cursorX - 4), CURSOR_Y, CURSOR_SIZE, CURSOR_SIZE, 0, CURSOR_U, CURSOR_V,
              CURSOR_TEXELS, CURSOR_TEXELS, row - 2, 0, CURSOR_Z);
    if (StatusOfCourse(CourseByPosition[cursor]) == COURSESTATUS_WON) DrawWonMark();
    for (int p = 0; p < POSITIONS; ++p)
        AddSprite(2 * CourseSlotX[p], ICON_Y, ICON_W, ICON_H, 0, ICON_U, ICON_TH * p, ICON_TW, ICON_TH, row,
                  0, ICON_Z);
    if (EmeraldClosed()) {
        const int32_t x = 2 * CourseSlotX[EMERALD_POSITION];
        if (Soft())
            AddSprite(x, ICON_Y, ICON_W, ICON_H, 0, LOCK_U, LOCK_V_SOFT, ICON_TW, ICON_TH, row - 1,
                      SPRITE_ADDITIVE, 0);
        else
            AddSprite(x, ICON_Y, ICON_W, ICON_H, 0, LOCK_U, LOCK_V_DEVICE, ICON_TW, ICON_TH, 0, 0, ICON_Z);
    }
    // The preview is drawn as that course's object: the emerald course shimmers.
    Course = CourseByPosition[cursor];
    DrawPreview();
}

} // namespace

int CourseSelectScreen() {
    SetUpCourseSelect();
    for (;;) {
        BeginScreenFrame();
        KeepMenuMusic();
        if (FadeState != 0) StepFade();
        if (FadeLevel == -256) {
            if (PendingResult == 1) StopCD();
            return PendingResult;
        }
        ReadAnyPad();
        if (FadeState == 0) CourseInput();
        SlideMenuCursor(ScreenTable[SCREENID_COURSE_SELECT].cursorSpeed);
        ScreenWork.modelAngle = (ScreenWork.modelAngle + MODEL_TURN) & 4095;
        StepPhaseCounters();
        ScreenFunctionKeys();
        BeginMenuDrawing();
        DrawCourseSelect();
        if (FinishMenuDrawing()) return SCREEN_LOST;
        EndScreenFrame();
    }
}
