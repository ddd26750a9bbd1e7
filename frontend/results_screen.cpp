// The results screen: the human players' characters posing on a tinted backdrop in front of the
// course's landmark, the grand prix's place emblem, the race's times against the records, and a
// row of entries (action replay, race again, leave).
#include "frontend/results_screen.h"

#include "core/app_state.h"
#include "core/cdaudio.h"
#include "core/d3dapp.h"
#include "core/frontend_words.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "core/tpages.h"
#include "data/characters.h"
#include "data/data_state.h"
#include "data/palettes.h"
#include "data/shading.h"
#include "data/texture_readers.h"
#include "frontend/backdrop.h"
#include "frontend/frames.h"
#include "frontend/input.h"
#include "frontend/race_records.h"
#include "frontend/racer_anim.h"
#include "frontend/screen_frame.h"
#include "frontend/screens.h"
#include "platform/calllog.h"
#include "platform/devices/display.h"
#include "platform/os/timer.h"
#include "platform/os/window.h"
#include "race/animation.h"
#include "race/blinks.h"
#include "race/fixed.h"
#include "race/laps.h"
#include "race/net_game.h"
#include "race/race_state.h"
#include "race/racer_shading.h"
#include "race/scenery.h"
#include "race/sound.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "raster/screen_passes.h"
#include "scene/balloons.h"
#include "scene/emblems.h"
#include "scene/menu_character.h"
#include "scene/race_display.h"
#include "scene/scene.h"
#include "scene/section_models.h"

// The x of each entry, by the first entry offered (row) and the entry (column), in 320-wide units
// that are doubled when drawn. With row 1 the replay is missing and the other two entries stand at
// 80 and 176.
const int32_t ResultsMenuX[RESULTS_ENTRIES][RESULTS_ENTRIES] = {
    {32, 128, 224},
    {RESULTS_NOT_OFFERED, 80, 176},
    {RESULTS_NOT_OFFERED, RESULTS_NOT_OFFERED, 128},
};

namespace {

constexpr int ROLE_PLACE_PICTURE = TPAGEROLE_MODELS; // the emblem reflects its corner
constexpr int ROLE_ICONS = TPAGEROLE_RACEDISPLAY2;   // reloaded with the icon page on the 3D device
constexpr int32_t RESULTS_IDLE_SECONDS = 180;
constexpr int32_t RESULTS_CURSOR_SPEED = 4;
constexpr int32_t INPUT_AFTER_FRAMES = 8;
constexpr int PLACES_SHOWN = 5;
constexpr int HUMANS_MAX = 4;

struct ViewPoint {
    int32_t x, y, z;
};

// View-space position of human player i, by PLAYERCOUNT 1..4.
constexpr ViewPoint ResultsRacerLayout[HUMANS_MAX][HUMANS_MAX] = {
    {{-144, 96, 384}},
    {{-144, 96, 384}, {144, 96, 384}},
    {{-200, 150, 512}, {200, 150, 512}, {-200, -30, 512}},
    {{-200, 150, 512}, {200, 150, 512}, {-200, -30, 512}, {200, -30, 512}},
};

// The course landmark: a course object drawn small behind the racers, by Course 1..5.
constexpr int32_t LandmarkObject[COURSES] = {596, 1006, 946, 864, 848};
// Goes with LandmarkObject: Course - 1 picks both the object and the divisor passed to its
// drawing.
constexpr int32_t LandmarkDivisor[COURSES] = {7, 12, 5, 4, 10};
// By number of human players less 1. With one or three players the landmark stands to the right,
// where the racer layout leaves a place free; with two or four it stands in the middle.
constexpr ViewPoint LandmarkAt[HUMANS_MAX] = {{128, 50, 352}, {0, 0, 352}, {128, -65, 352}, {0, 0, 352}};

// The item ring's radius by character.
constexpr int32_t ItemRingRadius[CHARACTERS] = {64, 64, 64, 80, 96, 64, 64, 64, 72, 80};

constexpr ViewPoint EMBLEM_AT = {0, 80, 300};
constexpr int32_t EmblemStartSpeed[3] = {28, 39, 17};
constexpr int32_t MODEL_PITCH = 3840;
constexpr int32_t RAISE_CHEERING_9 = 75, RAISE_CHARACTER_4 = 90;

// Results-sheet cells.
struct Cell {
    int32_t u, v, tw, th;
};
constexpr Cell CURSOR_CELL = {0, 24, 72, 40};
constexpr int32_t ENTRY_LABEL_W = 64, ENTRY_LABEL_H = 24;
constexpr int32_t GHOST_BANNER_U = 120, GHOST_BANNER_W = 136, GHOST_BANNER_H = 14;
constexpr Cell LAP_LABEL = {0, 64, 40, 16}; // lap k at v + 16k
constexpr Cell TOTAL_LABEL_ONE = {0, 112, 100, 16};
constexpr Cell TOTAL_LABEL_MANY = {0, 160, 40, 16};
constexpr Cell BEST_LAP_LABEL = {0, 128, 100, 16};
constexpr Cell BEST_TOTAL_LABEL = {0, 144, 100, 16};
constexpr Cell BALLOON_WINNER_LABEL = {0, 192, 100, 16};

constexpr int LINE_BUCKET = 32;
constexpr float LINE_Z = 10.0f;
constexpr float BANNER_Z = 500.0f, CURSOR_Z = 190.0f, LABEL_Z = 200.0f;
constexpr int CURSOR_BUCKET = 64, LABEL_BUCKET = 65;
constexpr int NOTICE_Y = 452; // under the entry row, free in every layout

// PLAYERCOUNT held to 0..4, because the layouts and times here have room for four players.
int HumanCount() {
    return PLAYERCOUNT < 0 ? 0 : PLAYERCOUNT > HUMANS_MAX ? HUMANS_MAX : PLAYERCOUNT;
}

bool CharacterKnown(int32_t type) {
    return type >= 0 && type < CHARACTERS;
}

// --- Time lines ----------------------------------------------------------------------------------

// The record a line compares with, from the racer's character block; null when the character or
// the course is unknown.
const int32_t* CharacterRecord(int racer, int table) {
    const int32_t type = Players[racer].type;
    if (!CharacterKnown(type) || !CourseKnown()) return nullptr;
    // The same layout that the records update writes: one run of PROGRESS_COURSES entries per
    // table. CourseKnown above guards the Course - 1.
    return &ProgressRecord.CharacterRecords[type][PROGRESS_COURSES * table + Course - 1];
}

// Selectors other than the race and forward time attack get the reverse table, so this is meant
// for kinds of race that have lap lines.
const int32_t* LapRecord(int racer, int selector) {
    const int table = selector == LINES_RACE         ? CHAR_LAPBEST
                      : selector == LINES_TA_FORWARD ? CHAR_TALAPBEST
                                                     : CHAR_TA1LAPBEST;
    return CharacterRecord(racer, table);
}

const int32_t* TotalRecord(int racer, int selector) {
    switch (selector) {
    case LINES_TA_FORWARD:
        return CharacterRecord(racer, CHAR_TARACEBEST);
    case LINES_TA_REVERSE:
        return CharacterRecord(racer, CHAR_TA1RACEBEST);
    case LINES_BALLOONS:
        return CharacterRecord(racer, CHAR_BALLOONBEST);
    case LINES_TAG:
        return CharacterRecord(racer, CHAR_TAGBEST);
    default:
        return CharacterRecord(racer, CHAR_RACEBEST);
    }
}

bool Finished(int racer) {
    return Players[racer].laps == RACE_LAPS;
}

// After a live race the records are already updated when this runs, so a new best equals the
// stored record and is drawn in the record style. A time that merely ties the record is drawn that
// way too.
int StyleAgainst(int32_t t, const int32_t* record) {
    return record && t == *record ? TIMESTYLE_RECORD : TIMESTYLE_NORMAL;
}

// A label cell drawn at twice its size and a time, both at 320 x 240 units scaled to 640 x 480.
void DrawLine(bool soft, int x, int y, int labelX, const Cell& label, int32_t t, int style) {
    // Label cells are doubled like the positions: a 40 x 16 cell covers 80 x 32 pixels. labelX is
    // already in pixels, while x and y are not.
    const int32_t w = 2 * label.tw, h = 2 * label.th;
    DrawSheetSprite(labelX, 2 * y, w, h, label.u, label.v, label.tw, label.th, LINE_BUCKET, LINE_Z);
    if (soft)
        S3D_DrawTime(2 * x, 2 * y, LINE_BUCKET, t, style);
    else
        D3D_DrawTime(2 * x, 2 * y, LINE_Z, t, style);
}

// Ends the doubled label 8 pixels left of the time. For x 56 and a cell 40 wide this gives 112 -
// 80 - 8 = 24, so the label covers 24 to 104 and the time starts at 112.
int LabelX(int x, const Cell& label) {
    return 2 * x - 2 * label.tw - 8;
}

void LapLine(bool soft, int x, int y, int racer, int lap, int selector) {
    if (racer < 0 || racer >= HUMANS_MAX || lap < 0 || lap >= RACE_LAPS) return;
    const int32_t t = LapTimes[racer][lap];
    // A lap not completed shows dashes: with laps at 1, lap 0 shows its time and the later ones do
    // not.
    const int style =
        Players[racer].laps <= lap ? TIMESTYLE_DASHES : StyleAgainst(t, LapRecord(racer, selector));
    // The lap cells are stacked 16 apart, so lap 2 is taken from v 64 + 32 = 96.
    const Cell label = {LAP_LABEL.u, LAP_LABEL.v + 16 * lap, LAP_LABEL.tw, LAP_LABEL.th};
    DrawLine(soft, x, y, LabelX(x, label), label, t, style);
}

void TotalLine(bool soft, int x, int y, int racer, int selector) {
    if (racer < 0 || racer >= HUMANS_MAX) return;
    const int32_t t = RaceTotals[racer];
    const int style = !Finished(racer) ? TIMESTYLE_DASHES : StyleAgainst(t, TotalRecord(racer, selector));
    // The wide label fits the solo layout, where the total has its own column. With more players
    // the total stands under the laps and uses a cell as wide as theirs, so the labels line up.
    const Cell& label = PLAYERCOUNT == 1 ? TOTAL_LABEL_ONE : TOTAL_LABEL_MANY;
    DrawLine(soft, x, y, LabelX(x, label), label, t, style);
}

// A best line shows the record itself; without one it shows dashes.
void BestLapLine(bool soft, int x, int y, int racer, int selector) {
    if (racer < 0 || racer >= HUMANS_MAX) return;
    const int32_t* record = LapRecord(racer, selector);
    int style = TIMESTYLE_DASHES;
    if (record) {
        style = TIMESTYLE_NORMAL;
        // The record style needs a finished race with a lap equal to the record; otherwise the
        // record is shown in the normal style.
        if (Finished(racer))
            for (int k = 0; k < RACE_LAPS; ++k)
                if (LapTimes[racer][k] == *record) style = TIMESTYLE_RECORD;
    }
    DrawLine(soft, x, y, LabelX(x, BEST_LAP_LABEL), BEST_LAP_LABEL, record ? *record : 0, style);
}

void BestTotalLine(bool soft, int x, int y, int racer, int selector) {
    if (racer < 0 || racer >= HUMANS_MAX) return;
    const int32_t* record = TotalRecord(racer, selector);
    int style = TIMESTYLE_DASHES;
    // Without a record the style stays dashes and 0 is passed as the time.
    if (record) style = Finished(racer) && RaceTotals[racer] == *record ? TIMESTYLE_RECORD : TIMESTYLE_NORMAL;
    DrawLine(soft, x, y, LabelX(x, BEST_TOTAL_LABEL), BEST_TOTAL_LABEL, record ? *record : 0, style);
}

// The total of the first human player who finished, against that player's record.
void BalloonWinnerLine(bool soft, int x, int y, int selector) {
    // If no player finished, these values stand and the line shows dashes.
    int32_t t = 0;
    int style = TIMESTYLE_DASHES;
    for (int i = 0; i < HumanCount(); ++i)
        if (Finished(i)) {
            t = RaceTotals[i];
            style = StyleAgainst(t, TotalRecord(i, selector));
            break;
        }
    DrawLine(soft, x, y, LabelX(x, BALLOON_WINNER_LABEL), BALLOON_WINNER_LABEL, t, style);
}

// Lap, total, best-lap and best-total lines of player 0, in two columns.
void DrawSoloRace(bool soft, int selector) {
    for (int k = 0; k < RACE_LAPS; ++k) LapLine(soft, 56, 108 + 20 * k, 0, k, selector);
    TotalLine(soft, 244, 108, 0, selector);
    BestLapLine(soft, 244, 128, 0, selector);
    BestTotalLine(soft, 244, 148, 0, selector);
}

void DrawResultTimes(bool soft, int kind) {
    switch (kind) {
    case RESULTS_GRANDPRIX:
        DrawSoloRace(soft, LINES_RACE);
        break;
    case RESULTS_MULTI_RACE:
        if (PLAYERCOUNT == 2) {
            for (int i = 0; i < 2; ++i) {
                // Two players get a column each, with laps at y 96, 116 and so on, and the total
                // at 156.
                const int x = i == 0 ? 68 : 232;
                for (int k = 0; k < RACE_LAPS; ++k) LapLine(soft, x, 96 + 20 * k, i, k, LINES_RACE);
                TotalLine(soft, x, 156, i, LINES_RACE);
            }
        } else {
            // One block per player in the four quarters of the screen; z is not used. Player 2
            // starts at y 100, so its total is at 160, which is pixel row 320.
            constexpr ViewPoint base[HUMANS_MAX] = {{60, 8, 0}, {240, 8, 0}, {60, 100, 0}, {240, 100, 0}};
            for (int i = 0; i < HumanCount(); ++i) {
                for (int k = 0; k < RACE_LAPS; ++k)
                    LapLine(soft, base[i].x, base[i].y + 20 * k, i, k, LINES_RACE);
                TotalLine(soft, base[i].x, base[i].y + 60, i, LINES_RACE);
            }
        }
        break;
    case RESULTS_MULTI_BALLOONS:
        BalloonWinnerLine(soft, 164, 152, LINES_BALLOONS);
        break;
    case RESULTS_TA_FORWARD:
    case RESULTS_TA_REVERSE:
        DrawSoloRace(soft, kind == RESULTS_TA_FORWARD ? LINES_TA_FORWARD : LINES_TA_REVERSE);
        break;
    case RESULTS_TA_BALLOONS:
    case RESULTS_TA_TAG: {
        // These two kinds have no lap times, so just the total and its record are drawn.
        const int selector = kind == RESULTS_TA_BALLOONS ? LINES_BALLOONS : LINES_TAG;
        TotalLine(soft, 164, 108, 0, selector);
        BestTotalLine(soft, 164, 140, 0, selector);
        break;
    }
    default:
        break;
    }
}

// --- Set-up --------------------------------------------------------------------------------------

// The course's own palette again after the emerald screen's (snow when it snows; course 5 has one).
void RestoreCoursePalette() {
    static constexpr const CoursePaletteBytes* normal[COURSES] = {
        &IslandPalette, &CityPalette, &FactoryPalette, &RuinPalette, &EmeraldPalette};
    static constexpr const CoursePaletteBytes* snow[COURSES] = {
        &IslandSnowPalette, &CitySnowPalette, &FactorySnowPalette, &RuinSnowPalette, &EmeraldPalette};
    if (!CourseKnown()) return;
    // Both palette tables are indexed by this, so the course must be known first.
    const int c = Course - 1;
    const CoursePaletteBytes* p = Weather == 2 ? snow[c] : normal[c];
    InstallPalette(p->data(), PALETTE_BUILD_INVERSE | PALETTE_BUILD_LIGHT);
}

void BackdropTintOfRace(int32_t tint[3]) {
    struct Rgb {
        int32_t r, g, b;
    };
    constexpr Rgb PURPLE = {192, 0, 192}, BLUE = {0, 0, 192};
    constexpr Rgb TimeAttack[4] = {{0, 192, 0}, {192, 0, 0}, {192, 192, 0}, {0, 0, 192}};
    // Purple stays for the grand prix and the multiplayer race, and for a time attack whose
    // SubMode is outside the table.
    Rgb t = PURPLE;
    if (GameMode == MODE_MULTIPLAYER && SubMode != SUB_RACE)
        t = BLUE;
    else if (GameMode == MODE_TIMEATTACK && SubMode >= 0 && SubMode < 4)
        t = TimeAttack[SubMode];
    tint[0] = t.r, tint[1] = t.g, tint[2] = t.b;
}

// 0 stands for a place without an emblem. The same value decides whether the place picture is
// loaded and whether the emblem is drawn, so the two agree.
int PlaceShown() {
    const int place = Players[0].position;
    return place >= 1 && place <= PLACES_SHOWN ? place : 0;
}

// The place must be 1..5, as PlaceShown returns it; 0 would index before the table.
const char* PlacePicture(int place) {
    static constexpr const char* names[PLACES_SHOWN] = {"bin\\emap\\no1.raw", "bin\\emap\\no2.raw",
                                                        "bin\\emap\\no3.raw", "bin\\emap\\no4.raw",
                                                        "bin\\emap\\no5.raw"};
    return names[place - 1];
}

// BackdropTint must be set before this call, because the tint is applied to the backdrop page
// right after it is loaded. The results sheet goes into the page after the backdrop.
void LoadResultsPictures(bool grandPrix) {
    const ScreenTableEntry& screen = ScreenTable[SCREENID_RESULTS];
    const int backdrop = TPageRoles[TPAGEROLE_BACKDROP];
    const int place = grandPrix ? PlaceShown() : 0;
    const int placePage = TPageRoles[ROLE_PLACE_PICTURE];
    if (Soft()) {
        LoadTPageRAW(backdrop, "general\\zarvor.raw");
        S3D_TintBackdropPage(BackdropTint[0], BackdropTint[1], BackdropTint[2]);
        LoadTPageRAW(backdrop + 1, screen.sheets[0]);
        // The place picture is written into a page that already exists, so the page number and the
        // pointer are both checked before it is used.
        if (place && placePage >= 0 && placePage < SOFTTPAGE_COUNT && SoftTPages[placePage])
            S3D_LoadTextureIntoTPageRAW(PlacePicture(place), SoftTPages[placePage], 128, 128, 0, 0);
        return;
    }
    const int icons = TPageRoles[ROLE_ICONS];
    const bool iconsKnown = icons >= 0 && icons < TPAGE_COUNT;
    // The icon page is marked before the level pages are destroyed and is loaded with the icon
    // picture further down. Other kinds of result leave it alone.
    if (grandPrix && iconsKnown) d3dappi.TPageStatus[icons] = D3DTEXTURE_STATUS_DESTROY;
    DestroyLevelTPages();
    D3D_LoadTPageRGB(backdrop, "general\\zarvor.raw");
    D3D_TintBackdropPage(BackdropTint[0], BackdropTint[1], BackdropTint[2]);
    D3D_LoadTPageRGB(backdrop + 1, screen.sheets[0]);
    if (grandPrix) {
        if (iconsKnown) D3D_LoadTPageRGB(icons, "general\\icon01.raw");
        if (place && placePage >= 0 && placePage < TPAGE_COUNT && TPage[placePage])
            D3D_LoadTextureIntoTPageRGB(PlacePicture(place), TPage[placePage], 128, 128, 0, 0);
    }
    // Comes after the last picture is loaded, so the update and the materials cover all the new
    // pages.
    UpdateTPages();
    D3DGenerateMaterials();
}

// Reads PodiumFinish and NewCourseRecord, which the records update sets, and the position and
// laps, which a replay restores. It therefore has to run after either of them.
int PoseOf(int kind, int i) {
    const Player& p = Players[i];
    switch (kind) {
    case RESULTS_GRANDPRIX:
        return PodiumFinish ? POSE_CHEER : POSE_SULK;
    case RESULTS_MULTI_RACE:
        return p.position == 1 ? POSE_CHEER : POSE_SULK;
    case RESULTS_MULTI_BALLOONS:
        return p.laps == RACE_LAPS ? POSE_CHEER : POSE_SULK;
    default:
        // For the time attack kinds the ghost's result decides first; a new course record matters
        // only when GhostResult is neither 1 nor 2.
        if (GhostResult == 2) return POSE_CHEER;
        if (GhostResult == 1) return POSE_SULK;
        return NewCourseRecord[0] ? POSE_CHEER : POSE_STAND;
    }
}

// The order matters: the race's times and places come first, since pictures and poses depend on
// them, then the tint before the pictures that use it, and last the menu, the fade and the music.
void SetUpResults(int kind) {
    plat::LogCall(ScreenTable[SCREENID_RESULTS].name);
    // The flag is cleared in every display mode, but the palette is installed again only for 8-bit
    // software drawing.
    if (EmeraldPaletteSet == 1) {
        EmeraldPaletteSet = 0;
        if (Soft() && SBPP == 8) RestoreCoursePalette();
    }
    for (int type : {5, 7, 8}) SetFlipBookColumn(type, 160);

    // Only a live race may change the records. After a playback the saved result is put back for
    // player 0, so the screen shows the original times and place and the same race is not counted
    // again.
    if (PlaybackKind == PLAYBACK_LIVE) {
        UpdateRaceRecords();
    } else {
        for (int k = 0; k < RACE_LAPS; ++k) LapTimes[0][k] = ReplayResultSave.LapTimes[k];
        RaceTotals[0] = ReplayResultSave.RaceTotal;
        Players[0].laps = static_cast<int16_t>(ReplayResultSave.laps);
        Players[0].position = static_cast<int16_t>(ReplayResultSave.position);
    }

    ResetFrontEndView();
    BackdropTintOfRace(BackdropTint);
    LoadResultsPictures(kind == RESULTS_GRANDPRIX);
    LoadCharacterGouraudTables();
    TintCharacterGouraudTables(0, 0, 0);

    // Clears the angles and the rest of the state, so the start speeds have to be set after it.
    ResultsWork = ResultsScreenState{};
    for (int k = 0; k < 3; ++k) ResultsWork.emblemSpeed[k] = EmblemStartSpeed[k];

    // The racer keeps its character; what changes is the sequence, which starts from the first
    // entry of its list.
    for (int i = 0; i < HumanCount(); ++i) SetRacerAnim(&Players[i], Players[i].type, PoseOf(kind, i));

    // Starts at the level that ResultsScreen takes as the end of the screen. FadeState 1 makes the
    // first StepFade run before that test.
    FadeLevel = -256, FadeStep = 8, FadeState = 1;
    FrameCounter = 0;

    // The first entry offered. It serves as the row of ResultsMenuX, the lower limit of the cursor
    // and the start of the label loop. After a network race leaving is the only entry.
    ResultsWork.row = AfterNetworkRace            ? RESULTS_LEAVE
                      : kind == RESULTS_GRANDPRIX ? RESULTS_REPLAY
                                                  : RESULTS_AGAIN;
    ScreenWork = ScreenWorkState{};
    ScreenWork.cursor = ResultsWork.row;
    // Equal positions mean that the cursor is at rest; otherwise the first press would be refused
    // until a slide had ended.
    ScreenWork.cursorX = ScreenWork.targetX = ResultsMenuX[ResultsWork.row][ScreenWork.cursor];

    PendingResult = SCREEN_IDLE;
    FunctionKeyLatch = 1;
    PlayCD(CD_RESULTS);
    ResultsWork.cdPlaying = 1;
    RestartIdleTime();
}

// --- Each frame ----------------------------------------------------------------------------------

void ResultsInput(int32_t elapsed) {
    ScreenWorkState& w = ScreenWork;
    // Accepting and moving both wait until the cursor has reached its entry, so a press during the
    // slide is ignored.
    const bool atRest = w.cursorX == w.targetX;
    if ((AnyPad & PAD_MENU_ACCEPT) && atRest) {
        PlaySfx(SFX_MENU_ACCEPT, 0, 0, 0);
        FadeState = 2;
        // Taken at once, so a move handled later in this call does not change the result.
        // FadeState 2 then keeps the loop from calling this function again.
        PendingResult = w.cursor;
    }
    // Also works while the cursor slides. It stands after the accept test, so if both happen on
    // one frame the screen is left.
    if (elapsed > RESULTS_IDLE_SECONDS) {
        PlaySfx(SFX_MENU_BACK, 0, 0, 0);
        PendingResult = RESULTS_LEAVE;
        FadeState = 2;
    }
    if (!atRest) return;
    const bool left = AnyPad & PAD_MENU_LEFT, right = AnyPad & PAD_MENU_RIGHT;
    if (left && !right && w.cursor > ResultsWork.row) {
        --w.cursor;
        PlaySfx(SFX_MENU_MOVE, 0, 0, 0);
    } else if (right && !left && w.cursor < RESULTS_LEAVE) {
        ++w.cursor;
        PlaySfx(SFX_MENU_MOVE, 0, 0, 0);
    }
    // Sets only the goal; SlideMenuCursor moves cursorX, and until the two are equal no further
    // move is taken.
    w.targetX = ResultsMenuX[ResultsWork.row][w.cursor];
}

void AnimateCourseTextures() {
    switch (Course) {
    case COURSE_ISLAND:
        AnimateIslandTextures();
        break;
    case COURSE_CITY:
        AnimateCityTextures();
        break;
    case COURSE_FACTORY:
        AnimateFactoryTextures();
        break;
    case COURSE_RUIN:
        AnimateRuinTextures();
        break;
    case COURSE_EMERALD:
        AnimateEmeraldTextures();
        break;
    default:
        break;
    }
    // Runs on every call, also for a course without a case above.
    StepPhaseCounters();
}

// Swings each angle around 0, a full turn being 4096: up to half a turn the speed falls, beyond it
// the speed rises. From angle 0 and speed 28 the steps are 27, 26 and so on down to 0, so the
// angle peaks at 378 and then turns back. Passing below 0 wraps to just under 4096, where the
// speed grows again.
void WobbleEmblem() {
    for (int k = 0; k < 3; ++k) {
        int32_t& speed = ResultsWork.emblemSpeed[k];
        int32_t& angle = ResultsWork.emblemAngle[k];
        speed += angle > 2048 ? 1 : -1;
        angle = (angle + speed) & 0xFFF;
    }
}

// --- Drawing -------------------------------------------------------------------------------------

void DrawSheetCell(int32_t x, int32_t y, int32_t w, int32_t h, const Cell& c, int bucket, float z) {
    DrawSheetSprite(x, y, w, h, c.u, c.v, c.tw, c.th, bucket, z);
}

void DrawRacersAndLandmark(int32_t spin) {
    const int humans = HumanCount();
    for (int i = 0; i < humans; ++i) {
        Player& p = Players[i];
        // A copy, so the raises below do not add up from frame to frame.
        ViewPoint at = ResultsRacerLayout[humans - 1][i];
        if (p.type == 9 && p.animSequence == POSE_CHEER) at.y += RAISE_CHEERING_9;
        if (p.type == 4) at.y += RAISE_CHARACTER_4;
        // Racers on the right turn the opposite way to those on the left, so each pair moves as a
        // mirror image.
        const int32_t facing = i % 2 == 0 ? spin : 4095 - spin;
        ShadeModelFixedLight(&p);
        if (Soft())
            S3D_DrawMenuCharacter(at.x, at.y, at.z, MODEL_PITCH, facing, 0, &p, 0);
        else
            D3D_DrawMenuCharacter(at.x, at.y, at.z, MODEL_PITCH, facing, 0, &p);
        if (SubMode == SUB_BALLOONS) DrawItemRing(at.x, at.y, at.z, i);
    }
    // With no human players LandmarkAt would be indexed with -1.
    if (!CourseKnown() || humans == 0) return;
    const int32_t object = LandmarkObject[Course - 1];
    // The object numbers are fixed in the table, so they are checked against the capacity of
    // VisObj before one is used.
    if (object >= VISOBJ_CAPACITY) return;
    const ViewPoint at = LandmarkAt[humans - 1];
    const int32_t divisor = LandmarkDivisor[Course - 1];
    if (Soft())
        S3D_DrawSectionModel(at.x, at.y, at.z, MODEL_PITCH, 4095 - spin, 0, &VisObj[object], 0, 0, divisor);
    else
        D3D_DrawSectionModel(at.x, at.y, at.z, MODEL_PITCH, 4095 - spin, 0, &VisObj[object], 0, 0, divisor);
}

// A session lost in the race: what became of it, in the label font of the race display page that
// the times are drawn from.
bool SessionNoticeShown() {
    return AfterNetworkRace && NetRaceNoticeEndedSession;
}

void DrawSessionNotice(bool soft) {
    // Centres the text on the 640-pixel width: a text 200 pixels wide starts at 220.
    const int x = 320 - LabelTextWidth(NetRaceNotice, NOTICE_GLYPHS) / 2;
    if (soft)
        S3D_DrawLabelText(x, NOTICE_Y, LINE_BUCKET, NetRaceNotice, NOTICE_GLYPHS);
    else
        D3D_DrawLabelText(x, NOTICE_Y, LINE_Z, NetRaceNotice, NOTICE_GLYPHS);
}

// The software path draws the racers and the landmark before the sheet pictures, the 3D path after
// the times. Both share the calls for the cursor, the labels and the banner.
void DrawResultsFrame(int kind, int32_t spin) {
    const bool soft = Soft();
    BeginScreenDrawing();
    if (soft) S3D_DrawMenuBackdrop();
    const bool timeAttack = kind == RESULTS_TA_FORWARD || kind == RESULTS_TA_REVERSE;
    // The banner blinks, shown for 8 frames of every 16. Its cell depends on the ghost's result: v
    // is 24 for result 1 and 38 for result 2.
    if (timeAttack && (GhostResult == 1 || GhostResult == 2) && (FrameCounter & 15) < 8)
        DrawSheetCell(184, 8, 2 * GHOST_BANNER_W, 2 * GHOST_BANNER_H,
                      {GHOST_BANNER_U, 14 * GhostResult + 10, GHOST_BANNER_W, GHOST_BANNER_H},
                      DistanceFadeSteps[8], BANNER_Z);
    const ResultsScreenState& r = ResultsWork;
    if (kind == RESULTS_GRANDPRIX && PlaceShown()) {
        if (soft)
            S3D_DrawEmblemModel(EMBLEM_AT.x, EMBLEM_AT.y, EMBLEM_AT.z, r.emblemAngle[0], r.emblemAngle[1],
                                r.emblemAngle[2], PlaceShown(), 0);
        else
            D3D_DrawEmblemModel(EMBLEM_AT.x, EMBLEM_AT.y, EMBLEM_AT.z, r.emblemAngle[0], r.emblemAngle[1],
                                r.emblemAngle[2], PlaceShown(), 0);
    }
    if (soft) DrawRacersAndLandmark(spin);
    // The cursor reaches 8 pixels past the label on either side. For the entry at 224 the label
    // covers x 448 to 576 and the cursor 440 to 584.
    DrawSheetCell(2 * ScreenWork.cursorX - 8, 368, 144, 80, CURSOR_CELL, CURSOR_BUCKET, CURSOR_Z);
    // Starting at the row skips the entries that are not offered, whose table value is no usable
    // position.
    for (int e = r.row; e < RESULTS_ENTRIES; ++e)
        DrawSheetCell(2 * ResultsMenuX[r.row][e], 392, 128, 48,
                      {ENTRY_LABEL_W * e, 0, ENTRY_LABEL_W, ENTRY_LABEL_H}, LABEL_BUCKET, LABEL_Z);
    if (SessionNoticeShown()) DrawSessionNotice(soft);
    if (soft) {
        S3D_DrawResultTimes(kind);
    } else {
        D3D_DrawResultTimes(kind);
        DrawRacersAndLandmark(spin);
    }
}

} // namespace

// --- Interfaces ----------------------------------------------------------------------------------

void S3D_DrawResultTimes(int kind) {
    DrawResultTimes(true, kind);
}
void D3D_DrawResultTimes(int kind) {
    DrawResultTimes(false, kind);
}
// Spreads the balloons a racer holds evenly on a level circle around the given point and turns the
// circle with the frame counter. An unknown character has no radius, and a racer without balloons
// gets no ring.
void DrawItemRing(int x, int y, int z, int racer) {
    if (racer < 0 || racer >= HUMANS_MAX || !CharacterKnown(Players[racer].type)) return;
    int32_t n = Players[racer].balloons;
    if (n <= 0) return;
    if (n > COLLECTEDBALLOONS) n = COLLECTEDBALLOONS; // a sixth can show for one frame
    // The angle between neighbours: three balloons stand 1365 apart, of 4096 in a full turn.
    const int32_t step = 4096 / n;
    const int32_t r = ItemRingRadius[Players[racer].type];
    // One turn takes 256 frames, since 256 * 16 is 4096.
    int32_t phase = (FrameCounter & 0xFF) * 16;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t b = CollectedBalloons[racer][j];
        if (b >= 0 && b < BALLOONS) {
            const BalloonRecord& balloon = Balloons[b];
            // The shift by 14 removes the scale of the fixed-point sine and cosine, leaving an
            // offset of at most the radius.
            const int32_t bx = x + ((r * Cos(phase)) >> 14), bz = z - ((r * Sin(phase)) >> 14);
            if (Soft())
                S3D_DrawBalloon(bx, y, bz, 0, 0, 0, 0, 3, balloon.red, balloon.green, balloon.blue);
            else
                D3D_DrawBalloon(bx, y, bz, 0, 0, 0, 0, 3, balloon.red, balloon.green, balloon.blue);
        }
        // Advances also for an entry that was not drawn, so the other balloons keep their places
        // and a gap shows.
        phase = (phase + step) & 0xFFF;
    }
}

// Nonzero makes ResultsScreen stop with SCREEN_LOST. The 3D path uses the common menu ending; the
// software path renders its own frame and then flips it.
int FinishResultsDrawing() {
    if (!Soft()) return FinishMenuDrawing();
    S3D_RenderResultsFrame();
    return FlipSoftwareFrame();
}

int32_t ResultsElapsedSeconds() {
    return WholeSecondsBetween(ScreenWork.idleStartMs, plat::TimeGetTime());
}

// Runs the screen until it has faded out and returns the chosen entry, or SCREEN_LOST when a frame
// could not be finished. Accepting or idling only sets PendingResult and starts the fade, so the
// screen goes on animating until the fade ends.
int ResultsScreen(int kind) {
    SetUpResults(kind);
    if (SessionNoticeShown()) plat::LogCall("ResultsNotice");
    for (;;) {
        BeginScreenFrame();
        const int32_t elapsed = ResultsElapsedSeconds();
        if (FadeState != 0) StepFade();
        // Once another track is current the CD is stopped, and clearing the flag makes this happen
        // a single time, so the results music plays through once.
        if (ResultsWork.cdPlaying && CurrentCDTrack() != CD_RESULTS) {
            StopCD();
            ResultsWork.cdPlaying = 0;
        }
        // Must come after StepFade: set-up leaves the level at -256, and testing it before the
        // first step would end the screen at once.
        if (FadeLevel == -256) {
            StopCD();
            return PendingResult;
        }
        FrontEndState[FE_INTERLACE] = GameSettings.Interlace;
        ReadAnyPad();
        // Input waits until the fade-in is over and more than 8 frames have passed; during the
        // fade-out it stays shut, so the choice cannot change.
        if (FrameCounter > INPUT_AFTER_FRAMES && FadeState == 0) ResultsInput(elapsed);
        SlideMenuCursor(RESULTS_CURSOR_SPEED);
        AnimateCourseTextures();
        WobbleEmblem();
        UpdateBlinkTimers();
        for (int i = 0; i < HumanCount(); ++i) StepRacerAnim(&Players[i]);
        ScreenFunctionKeys();
        // The counter's low 9 bits times 8 give a full turn of 4096 in 512 frames; frame 128 is a
        // quarter turn, 1024.
        const int32_t spin = (FrameCounter & 0x1FF) * 8;
        DrawResultsFrame(kind, spin);
        if (FinishResultsDrawing()) return SCREEN_LOST;
        TickRaceCounters(TICK_NOT_RACING);
        TotalFrames += 1;
        // Holds the loop to the frame rate, measured from the start of this frame, so the work
        // above is part of the frame's time.
        WaitFrameEnd(FrameStartTime);
    }
}
