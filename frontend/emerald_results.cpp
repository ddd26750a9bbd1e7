// The emerald results screen: the seven emerald slots of the progress record and the emeralds of
// this race. On a first place they join the owned set; otherwise they drop off the screen. It takes
// no input and leaves after a fixed time.
#include "core/cdaudio.h"
#include "core/frontend_words.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "core/tpage_state.h"
#include "data/data_state.h"
#include "frontend/input.h"
#include "frontend/results_screen.h"
#include "frontend/screen_frame.h"
#include "frontend/screens.h"
#include "platform/calllog.h"
#include "race/race_state.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "raster/screen_passes.h"
#include "scene/scene.h"

namespace {

constexpr int EMERALDS = PROGRESS_EMERALDS;
constexpr int32_t NO_EMERALD = -1;
// Heights are 24.8 fixed point in half-size units: 40 * 256 is height 40, which NewEmerald draws
// with its top at 2 * 40 - 64 = 16.
constexpr int32_t FALL_START = 40 * 256;
// Added to the speed each frame, a quarter unit. After 10 frames the fall is 64 * 55 = 3520, so y
// goes from 10240 to 13760, or height 53.
constexpr int32_t FALL_GRAVITY = 64;
// Whole seconds compared with >, so the falls begin when the count reaches 3 and 4, and the screen
// starts to leave at 7.
constexpr int32_t FIRST_FALLS_AFTER = 2, SECOND_FALLS_AFTER = 3, LEAVES_AFTER = 6;
constexpr int32_t EMERALD_FADE_STEP = 12;
constexpr int SHEET_A = 0, SHEET_B = 1;

// Emerald colours, 8.13 light levels.
struct Light {
    int32_t r, g, b;
};
constexpr Light EmeraldColour[EMERALDS] = {
    {0, 1600000, 1600000}, {0, 1600000, 0}, {1600000, 0, 1600000},       {1600000, 1600000, 0},
    {1600000, 800000, 0},  {1600000, 0, 0}, {1600000, 1600000, 1600000},
};

// Slot of each owned emerald; drawn at (2X + 256, 192 - 2Y).
constexpr int32_t OwnedSlot[EMERALDS][2] = {{-111, -25}, {-37, -25}, {37, -25}, {111, -25},
                                            {-75, -75},  {0, -75},   {75, -75}};

// The turning gem: eight cells on sheet A (owned, 64 x 48) and seven on sheet B (new, 80 x 64).
constexpr int OWNED_FRAMES = 8, NEW_FRAMES = 7;
constexpr int32_t OwnedCell[OWNED_FRAMES][2] = {{124, 0}, {124, 48}, {124, 96}, {124, 144},
                                                {188, 0}, {188, 48}, {188, 96}, {188, 144}};
constexpr int32_t NewCell[NEW_FRAMES][2] = {{0, 0},  {0, 64},  {0, 128}, {0, 192},
                                            {80, 0}, {80, 64}, {80, 128}};

constexpr int EMERALD_SPRITE_FLAGS = 0x49;
constexpr int OWNED_BUCKET = 2, NEW_BUCKET = 1, CAPTION_BUCKET = 32;
constexpr float OWNED_Z = 175.0f, NEW_Z = 150.0f, CAPTION_Z = 200.0f;
constexpr int32_t NEW_X_FIRST = 182, NEW_X_SECOND = 272;

// The 3D device's colour of an emerald: each level brightened, opaque.
uint32_t DeviceColour(int i) {
    auto channel = [](int32_t c) -> uint32_t {
        // 1600000 >> 13 is 195, and 195 + 64 = 259 is capped at 255; 800000 gives 97 + 64 = 161. A
        // level of 0 still gives 64, so no channel is fully dark.
        const int32_t v = (c >> 13) + 64;
        return static_cast<uint32_t>(v > 255 ? 255 : v);
    };
    const Light& l = EmeraldColour[i];
    return 0xFF000000u | channel(l.r) << 16 | channel(l.g) << 8 | channel(l.b);
}

// The software back end lights the cell with the raw colour levels and sorts by bucket, while the
// device takes one packed colour and sorts by z, so both orderings are passed in. Here w and h are
// screen sizes, tw and th texels.
void DrawEmeraldSprite(int32_t x, int32_t y, int32_t w, int32_t h, int sheet, const int32_t (&cell)[2],
                       int32_t tw, int32_t th, int i, int bucket, float z, bool soft) {
    const int page = EmeraldSheetPages[sheet];
    const Light& l = EmeraldColour[i];
    if (soft)
        S3D_AddSpriteGouraud(x, y, bucket, w, h, page, cell[0], cell[1], tw, th, EMERALD_SPRITE_FLAGS, l.r,
                             l.g, l.b);
    else
        D3D_AddSprite(x, y, z, w, h, page, cell[0], cell[1], tw, th, DeviceColour(i));
}

// Guards each table lookup by emerald number; NO_EMERALD is -1 and fails it.
bool EmeraldKnown(int i) {
    return i >= 0 && i < EMERALDS;
}

void OwnedEmerald(int i, bool soft) {
    if (!EmeraldKnown(i)) return;
    // Each cell lasts two frames, a turn of 16. The mask works only because OWNED_FRAMES is a
    // power of two.
    const int frame = (FrameCounter >> 1) & (OWNED_FRAMES - 1);
    // Slot 0 at (-111, -25) lands at x = 34, y = 242. The 64 x 48 cell is drawn at twice its size.
    DrawEmeraldSprite(2 * OwnedSlot[i][0] + 256, 192 - 2 * OwnedSlot[i][1], 128, 96, SHEET_A,
                      OwnedCell[frame], 64, 48, i, OWNED_BUCKET, OWNED_Z, soft);
}

void NewEmerald(int x, int y, int i, bool soft) {
    if (!EmeraldKnown(i)) return;
    // Seven cells are not a power of two, so this needs a remainder where the owned gem uses a
    // mask.
    const int frame = (FrameCounter >> 1) % NEW_FRAMES;
    // x and y are the gem's centre in half-size units, and 80 and 64 are half of the drawn size: x
    // = 182 puts the left edge at 284.
    DrawEmeraldSprite(2 * x - 80, 2 * y - 64, 160, 128, SHEET_B, NewCell[frame], 80, 64, i, NEW_BUCKET, NEW_Z,
                      soft);
}

// A caption cell of sheet A, drawn at twice its size.
void Caption(int32_t x, int32_t y, int32_t u, int32_t v, int32_t tw) {
    constexpr int32_t CAPTION_TH = 28;
    const int page = EmeraldSheetPages[SHEET_A];
    if (Soft())
        S3D_AddSprite(x, y, CAPTION_BUCKET, 2 * tw, 2 * CAPTION_TH, page, u, v, tw, CAPTION_TH, 0);
    else
        D3D_AddSprite(x, y, CAPTION_Z, 2 * tw, 2 * CAPTION_TH, page, u, v, tw, CAPTION_TH, 0xFFE0E0E0u);
}

void DrawEmeraldFrame(bool won) {
    const bool soft = Soft();
    BeginMenuDrawing();
    // Reads the working copy, so after a win the new emeralds already show in their slots as well
    // as in the larger gems above.
    for (int i = 0; i < EMERALDS; ++i)
        if (EmeraldWork[i] == EMERALD_OWNED) OwnedEmerald(i, soft);
    const EmeraldScreenState& f = EmeraldFall;
    if (f.first != NO_EMERALD) NewEmerald(NEW_X_FIRST, f.y1 >> 8, f.first, soft);
    // A second emerald without a first takes the first one's place and its height y1, so it also
    // falls at the earlier time.
    if (f.second != NO_EMERALD) {
        if (f.first == NO_EMERALD)
            NewEmerald(NEW_X_FIRST, f.y1 >> 8, f.second, soft);
        else
            NewEmerald(NEW_X_SECOND, f.y2 >> 8, f.second, soft);
    }
    Caption(32, 40, 0, 0, 58);
    Caption(164, 40, 0, 32, 58);
    if (!won) {
        Caption(320, 40, 0, 96, 48);
        constexpr int32_t WIDE_TW = 256, WIDE_TH = 32;
        const int page = EmeraldSheetPages[SHEET_A];
        if (soft)
            S3D_AddSprite(64, 128, CAPTION_BUCKET, 2 * WIDE_TW, 2 * WIDE_TH, page, 0, 192, WIDE_TW, WIDE_TH,
                          0);
        else
            D3D_AddSprite(64, 128, CAPTION_Z, 2 * WIDE_TW, 2 * WIDE_TH, page, 0, 192, WIDE_TW, WIDE_TH,
                          0xFFE0E0E0u);
    }
}

void SetUpEmeraldResults() {
    const ScreenTableEntry& screen = ScreenTable[SCREENID_EMERALD_RESULTS];
    plat::LogCall(screen.name);
    ResetFrontEndView();
    if (Soft() && SBPP == 8)
        InstallPalette(EmeraldScreenPalette.data(), PALETTE_BUILD_INVERSE | PALETTE_BUILD_LIGHT);
    EmeraldPaletteSet = 1;

    EmeraldScreenState& f = EmeraldFall;
    f = EmeraldScreenState{};
    // The reset above leaves 0, which is a valid emerald number, so "none" has to be written
    // explicitly.
    f.first = f.second = NO_EMERALD;
    if (CourseKnown()) {
        const int8_t* course = CourseEmeralds[Course - 1];
        // Bit 0 stands for the course's first emerald and bit 1 for its second; a clear bit leaves
        // NO_EMERALD.
        if (EmeraldFlags & 1) f.first = course[0];
        if (EmeraldFlags & 2) f.second = course[1];
    }
    // A copy, so that a win can mark emeralds as owned for display without this function writing
    // to the progress record.
    for (int i = 0; i < EMERALDS; ++i) EmeraldWork[i] = ProgressRecord.EmeraldStatus[i];
    const bool won = Players[0].position == 1;
    if (won) {
        if (EmeraldKnown(f.first)) EmeraldWork[f.first] = EMERALD_OWNED;
        if (EmeraldKnown(f.second)) EmeraldWork[f.second] = EMERALD_OWNED;
    }

    for (int k = 0; k < 3; ++k) BackdropTint[k] = screen.tintRGB[k];
    EmeraldSheetPages[SHEET_A] = TPageRoles[TPAGEROLE_BACKDROP] + 1;
    EmeraldSheetPages[SHEET_B] = TPageRoles[TPAGEROLE_BACKDROP] + 2;
    LoadScreenPictures(screen, BackdropTint);

    // The loop takes a level of -256 as a finished fade-out. FadeState must be 1 from the start so
    // that StepFade gets to move the level before that test.
    FadeLevel = -256, FadeStep = EMERALD_FADE_STEP, FadeState = 1;
    FrameCounter = 0;
    f.y1 = f.y2 = FALL_START;
    f.speed1 = f.speed2 = 0;
    FunctionKeyLatch = 1;
    ScreenWork = ScreenWorkState{};
    PendingResult = 1;
    // Remembered so the loop can notice when the drive is no longer on this track.
    f.track = won ? CD_EMERALD_WIN : CD_EMERALD_MISS;
    PlayCD(f.track);
    f.cdPlaying = 1;
    RestartIdleTime();
}

} // namespace

// These four entry points fix the back end by argument, whereas the screen itself passes on what
// Soft() says.
void S3D_DrawOwnedEmerald(int i) {
    OwnedEmerald(i, true);
}
void D3D_DrawOwnedEmerald(int i) {
    OwnedEmerald(i, false);
}
void S3D_DrawNewEmerald(int x, int y, int i) {
    NewEmerald(x, y, i, true);
}
void D3D_DrawNewEmerald(int x, int y, int i) {
    NewEmerald(x, y, i, false);
}

int EmeraldResultsScreen() {
    SetUpEmeraldResults();
    EmeraldScreenState& f = EmeraldFall;
    const bool won = Players[0].position == 1;
    for (;;) {
        BeginScreenFrame();
        const int32_t elapsed = ResultsElapsedSeconds();
        // The track plays once; it is stopped when it has run out.
        if (f.cdPlaying && CurrentCDTrack() != f.track) {
            StopCD();
            // Cleared so the stop happens once and not on each later frame.
            f.cdPlaying = 0;
        }
        if (FadeState != 0) StepFade();
        if (FadeLevel == -256) {
            StopCD();
            return 1;
        }
        // Waits for the fade-in to end, and does not fire again once the fade-out has begun.
        if (FadeState == 0 && elapsed > LEAVES_AFTER) FadeState = 2;
        FrontEndState[FE_INTERLACE] = GameSettings.Interlace;
        ReadAnyPad();
        if (!won) {
            // Speed grows before it is applied, so the first falling frame already moves by 64.
            // After a win neither gem moves.
            if (elapsed > FIRST_FALLS_AFTER) f.speed1 += FALL_GRAVITY, f.y1 += f.speed1;
            if (elapsed > SECOND_FALLS_AFTER) f.speed2 += FALL_GRAVITY, f.y2 += f.speed2;
        }
        ScreenFunctionKeys();
        DrawEmeraldFrame(won);
        if (FinishResultsDrawing()) return SCREEN_LOST;
        EndScreenFrame();
    }
}
