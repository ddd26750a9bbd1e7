// The options screen: seven pages of items editing the settings, the sound and music tests, the
// redefinition of the two key sets and of a joystick's buttons, and the exit confirmation. It
// leads to the load and save screen and the time ranking through its result.
#include "frontend/options_screen.h"

#include <algorithm>

#include "core/cd_state.h"
#include "core/cdaudio.h"
#include "core/core_state.h"
#include "core/frontend_words.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "core/sound_state.h"
#include "core/tpage_state.h"
#include "data/keys.h"
#include "frontend/display_modes.h"
#include "frontend/input.h"
#include "frontend/screen_frame.h"
#include "frontend/screens.h"
#include "platform/scancodes.h"
#include "race/racer_state.h"
#include "race/sound.h"
#include "raster/polygon_tables.h"
#include "raster/raster_state.h"
#include "scene/scene.h"

// Whole arrays are copied between the screen's work state and the key maps and pad records without
// a length check, so the sizes must agree.
static_assert(OPTIONS_KEYS == KEYMAP_KEYS);
static_assert(OPTIONS_BUTTONS == PADTYPE_BUTTONS);

namespace {

// The first and last item of each page; the empty page has none.
struct PageRange {
    // Both ends are inclusive and index ITEMS.
    int32_t first, last;
};
// Indexed by page number. Item 99 lies past the end of ITEMS, so the bound tests in the drawing
// code leave that page blank.
constexpr PageRange PAGES[OPTIONS_PAGES] = {{0, 7},   {8, 15},  {16, 22}, {23, 30},
                                            {99, 99}, {31, 31}, {32, 36}};

// Tells DrawOptionItem how to show the value: a picture cell chosen by the value, a digit with a
// picture for zero, two digits counted from 1, or the current mode's width and height.
enum ValueKind : uint8_t { KIND_NONE, KIND_PICTURES, KIND_VOLUME, KIND_NUMBER, KIND_MODE };

// Which sheet a cell lies on: the screen's first or second options sheet.
constexpr int SHEET_OPT00 = 1, SHEET_OPT01 = 2, SHEET_CTRL00 = 3;

// A row's position in ITEMS is its item number, which PAGES, the enum below and the switches on
// items rely on. Inserting a row renumbers everything after it.
struct OptionItem {
    int8_t page;
    int8_t labelSheet;
    int16_t labelU, labelV;
    int16_t hw; // half width of the label in 320-wide units
    ValueKind kind;
    int8_t valueSheet;
    int16_t valueU, valueV; // the cell of value 0; value n lies 16 texels lower
};

// clang-format off
constexpr OptionItem ITEMS[OPTION_ITEMS] = {
    {OPTIONS_MAIN, 1, 0, 64, 64, KIND_NONE, 0, 0, 0},       // time ranking
    {OPTIONS_MAIN, 1, 0, 80, 64, KIND_NONE, 0, 0, 0},       // load and save
    {OPTIONS_MAIN, 1, 0, 96, 64, KIND_NONE, 0, 0, 0},       // graphics page
    {OPTIONS_MAIN, 1, 0, 112, 64, KIND_NONE, 0, 0, 0},      // sound page
    {OPTIONS_MAIN, 1, 0, 128, 64, KIND_NONE, 0, 0, 0},      // controls page
    {OPTIONS_MAIN, 1, 0, 144, 64, KIND_NONE, 0, 0, 0},      // game page
    {OPTIONS_MAIN, 1, 0, 160, 64, KIND_NONE, 0, 0, 0},      // exit
    {OPTIONS_MAIN, 1, 0, 176, 64, KIND_NONE, 0, 0, 0},      // back to the menus
    {OPTIONS_GAME, 1, 128, 64, 136, KIND_PICTURES, 2, 0, 0},       // difficulty
    {OPTIONS_GAME, 1, 128, 80, 136, KIND_PICTURES, 1, 192, 224},   // ghost
    {OPTIONS_GAME, 1, 128, 96, 136, KIND_PICTURES, 1, 192, 0},     // weather
    {OPTIONS_GAME, 1, 128, 112, 136, KIND_PICTURES, 1, 192, 224},  // catch-up
    {OPTIONS_GAME, 1, 128, 128, 136, KIND_PICTURES, 1, 192, 224},  // track particles
    {OPTIONS_GAME, 1, 128, 144, 136, KIND_PICTURES, 1, 192, 224},  // mini-map
    {OPTIONS_GAME, 1, 128, 160, 136, KIND_PICTURES, 1, 192, 192},  // split mode
    {OPTIONS_GAME, 1, 128, 176, 136, KIND_NONE, 0, 0, 0},          // back
    {OPTIONS_SOUND, 2, 128, 0, 136, KIND_PICTURES, 1, 192, 224},   // word 20 of the settings
    {OPTIONS_SOUND, 2, 128, 16, 136, KIND_NUMBER, 0, 0, 0},        // effect test
    {OPTIONS_SOUND, 2, 128, 32, 136, KIND_NUMBER, 0, 0, 0},        // music test
    {OPTIONS_SOUND, 2, 128, 48, 136, KIND_PICTURES, 1, 192, 224},  // vocals
    {OPTIONS_SOUND, 2, 128, 64, 136, KIND_VOLUME, 0, 0, 0},        // effect volume
    {OPTIONS_SOUND, 2, 128, 80, 136, KIND_PICTURES, 1, 192, 224},  // CD music
    {OPTIONS_SOUND, 1, 128, 176, 136, KIND_NONE, 0, 0, 0},         // back
    {OPTIONS_GRAPHICS, 2, 128, 96, 136, KIND_MODE, 0, 0, 0},       // display mode
    {OPTIONS_GRAPHICS, 2, 128, 240, 136, KIND_PICTURES, 2, 0, 208}, // colour depth
    {OPTIONS_GRAPHICS, 2, 128, 112, 136, KIND_PICTURES, 1, 192, 224}, // interlace
    {OPTIONS_GRAPHICS, 2, 128, 128, 136, KIND_PICTURES, 2, 0, 48},  // draw distance
    {OPTIONS_GRAPHICS, 2, 128, 144, 136, KIND_PICTURES, 2, 0, 128}, // view size
    {OPTIONS_GRAPHICS, 2, 128, 160, 136, KIND_PICTURES, 1, 192, 224}, // lighting
    {OPTIONS_GRAPHICS, 1, 0, 208, 136, KIND_PICTURES, 1, 192, 224},   // translucency
    {OPTIONS_GRAPHICS, 1, 128, 176, 136, KIND_NONE, 0, 0, 0},         // back
    {OPTIONS_EXIT, 1, 0, 192, 136, KIND_PICTURES, 1, 128, 192},       // exit answer
    {OPTIONS_CONTROLS, 2, 128, 176, 64, KIND_NONE, 0, 0, 0},  // show both key sets
    {OPTIONS_CONTROLS, 2, 128, 192, 64, KIND_NONE, 0, 0, 0},  // redefine key set 1
    {OPTIONS_CONTROLS, 2, 128, 208, 64, KIND_NONE, 0, 0, 0},  // redefine key set 2
    {OPTIONS_CONTROLS, 2, 128, 224, 64, KIND_NONE, 0, 0, 0},  // redefine the joystick
    {OPTIONS_CONTROLS, 1, 0, 176, 64, KIND_NONE, 0, 0, 0},    // back
};
// clang-format on

// Items the code refers to by name.
enum : int32_t {
    // These must equal the row positions in ITEMS. Items 9 to 13 have no name here and appear as
    // bare numbers in ValueOf.
    ITEM_RANKING = 0,
    ITEM_LOADSAVE = 1,
    ITEM_GRAPHICS_PAGE = 2,
    ITEM_SOUND_PAGE = 3,
    ITEM_CONTROLS_PAGE = 4,
    ITEM_GAME_PAGE = 5,
    ITEM_EXIT_PAGE = 6,
    ITEM_LEAVE = 7,
    ITEM_DIFFICULTY = 8,
    ITEM_SPLITMODE = 14,
    ITEM_GAME_BACK = 15,
    ITEM_WORD20 = 16,
    ITEM_EFFECT_TEST = 17,
    ITEM_MUSIC_TEST = 18,
    ITEM_VOCALS = 19,
    ITEM_SFXVOLUME = 20,
    ITEM_CDMUSIC = 21,
    ITEM_SOUND_BACK = 22,
    ITEM_DISPLAYMODE = 23,
    ITEM_COLOURDEPTH = 24,
    ITEM_INTERLACE = 25,
    ITEM_DRAWDISTANCE = 26,
    ITEM_VIEWSIZE = 27,
    ITEM_LIGHTING = 28,
    ITEM_TRANSLUCENCY = 29,
    ITEM_GRAPHICS_BACK = 30,
    ITEM_EXIT_ANSWER = 31,
    ITEM_SHOW_KEYS = 32,
    ITEM_KEYS1 = 33,
    ITEM_KEYS2 = 34,
    ITEM_JOYSTICK = 35,
    ITEM_CONTROLS_BACK = 36,
};

constexpr int32_t ITEM_SPACING = 20; // 320 x 240 units a row
// In 240-high units a frame: a row of 20 takes five frames, and the list takes no further move
// until the cursor has arrived.
constexpr int32_t CURSOR_SPEED = 4;
constexpr int32_t IDLE_SECONDS = 60;
// The stored test numbers run from 0 to one less than these counts; the screen shows them from 1.
constexpr int32_t EFFECT_TESTS = 43, MUSIC_TESTS = 20;
// Music test 0, shown as 01, plays CD track 2.
constexpr int32_t FIRST_MUSIC_TEST_TRACK = 2;
constexpr int32_t EXIT_FADE_STEP = 3;
constexpr int SFX_EXIT = 14;
constexpr float ITEM_Z = 500.0f, TITLE_Z = 1000.0f, CURSOR_Z = 190.0f;
constexpr uint32_t SPRITE_COLOUR = 0xFFE0E0E0u;
constexpr int TITLE_FADE_STEP = 12, ITEM_FADE_STEP = 8;

// The effect slot each effect test number plays; the last is the replay voice.
constexpr int EFFECT_TEST_SLOTS[EFFECT_TESTS] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 14, 15,
                                                 16, 17, 18, 19, 20, 21, 22, 24, 26, 27, 28, 29, 30, 31, 32,
                                                 33, 34, 35, 36, 39, 45, 50, 51, 52, 53, 54, 55, 56};
// The last index of the table above, so it has to move if tests are added.
constexpr int32_t REPLAY_VOICE_TEST = 42;

// Pad bits each step of a joystick redefinition gives, by the joystick's button count.
constexpr int MAX_PAD_STEPS = 6;
// Entry k is the pad word given to the button pressed at step k. With four buttons, pressing
// button 2 at the second step gives that button 0x0800.
constexpr uint16_t ORDER3[] = {0x0600, 0x0800, 0x0100};
constexpr uint16_t ORDER4[] = {0x0600, 0x0800, 0x0100, 0x0004};
constexpr uint16_t ORDER5[] = {0x0600, 0x0800, 0x0100, 0x1100, 0x0004};
constexpr uint16_t ORDER6[] = {0x0600, 0x0800, 0x0100, 0x0008, 0x0080, 0x0040};
// The two ctrl00 cells (u, v) naming each step, by button count.
struct StepCells {
    // Texel positions of the left and right cell drawn on a step's row.
    int16_t lu, lv, ru, rv;
};
// Each CELLS table runs parallel to the ORDER table of the same count; an entry changed in one
// needs its partner changed too.
constexpr StepCells CELLS3[] = {{0, 72, 64, 72}, {0, 12, 64, 12}, {0, 84, 64, 84}};
constexpr StepCells CELLS4[] = {{0, 72, 64, 72}, {0, 12, 64, 12}, {0, 84, 64, 84}, {128, 24, 64, 96}};
constexpr StepCells CELLS5[] = {
    {0, 72, 64, 72}, {0, 12, 64, 12}, {0, 84, 64, 84}, {0, 96, 64, 96}, {128, 24, 64, 108}};
constexpr StepCells CELLS6[] = {{0, 72, 64, 72}, {0, 12, 64, 12},   {0, 84, 64, 84},
                                {0, 96, 64, 96}, {0, 108, 64, 108}, {0, 120, 64, 120}};

// Name rows 0 to 79 are found by arithmetic, the remaining ones through the small table below.
constexpr int KEY_NAME_GRID_ROWS = 80; // rows laid out eight to a line; the last three stand apart
constexpr int16_t KEY_NAME_LAST_U[KEY_NAME_ROWS - KEY_NAME_GRID_ROWS] = {160, 192, 224};
constexpr int16_t KEY_NAME_LAST_V = 120;
// The cell shown in place of a key's name while that key is being asked for.
constexpr int16_t KEY_BLINK_U = 128, KEY_BLINK_V = 120;

OptionsScreenState& W() {
    return OptionsWork;
}

// Sheets 1 to 3 lie directly after the backdrop page, in the order in which S3D_ReLoadOptionTPages
// loads them.
int SheetPage(int sheet) {
    return TPageRoles[TPAGEROLE_BACKDROP] + sheet;
}

// The software path takes its depth from bucket and uses flags; the 3D path takes it from z and
// uses colour. Callers pass both depths so that one call serves either renderer.
void Sprite(int x, int y, int w, int h, int sheet, int u, int v, int tw, int th, int bucket, float z,
            int flags = 0, uint32_t colour = SPRITE_COLOUR) {
    if (Soft())
        S3D_AddSprite(x, y, bucket, w, h, SheetPage(sheet), u, v, tw, th, flags);
    else
        D3D_AddSprite(x, y, z, w, h, SheetPage(sheet), u, v, tw, th, colour);
}

// Interlace can be edited only in software, and there only above 240 lines or with pixel doubling.
bool SoftInterlaceOffered() {
    return Soft() && (SHEIGHT > 240 || GameSettings.PixelDouble);
}

// The settings word an item edits, or null for the items without one.
int32_t* ValueOf(int32_t item) {
    GameSettingsBlock& g = GameSettings;
    switch (item) {
    case 8:
        return &g.Difficulty;
    case 9:
        return &g.GhostOn;
    case 10:
        return &g.WeatherMode;
    case 11:
        return &g.CatchUp;
    case 12:
        return &g.TrackParticles;
    case 13:
        return &g.MiniMap;
    case 14:
        return &g.SplitMode;
    case ITEM_WORD20:
        return &g.OptionItem16;
    // The two test numbers and the exit answer live in the screen's work state, so they start at 0
    // on each entry and are not settings.
    case ITEM_EFFECT_TEST:
        return &W().effectTest;
    case ITEM_MUSIC_TEST:
        return &W().musicTest;
    case ITEM_VOCALS:
        return &g.Vocals;
    case ITEM_SFXVOLUME:
        return &g.SfxVolume;
    case ITEM_CDMUSIC:
        return &g.CDMusic;
    case ITEM_INTERLACE:
        return &g.Interlace;
    case ITEM_DRAWDISTANCE:
        return &g.DrawDistance;
    case ITEM_VIEWSIZE:
        return &g.ViewSize;
    case ITEM_LIGHTING:
        return &g.SoftLighting;
    case ITEM_TRANSLUCENCY:
        return &g.Translucency;
    case ITEM_EXIT_ANSWER:
        return &W().exitAnswer;
    default:
        return nullptr;
    }
}

// The lowest value is 0 throughout. For picture items the maximum must match the cells on the
// sheet: weather's 3 means four cells, at v 0, 16, 32 and 48. Two-state items use the default.
int32_t MaximumOf(int32_t item) {
    switch (item) {
    case 8:
        return 2;
    case 10:
        return 3;
    case ITEM_EFFECT_TEST:
        return EFFECT_TESTS - 1;
    case ITEM_MUSIC_TEST:
        return MUSIC_TESTS - 1;
    case ITEM_SFXVOLUME:
        return 8;
    case ITEM_DRAWDISTANCE:
    case ITEM_VIEWSIZE:
        return 4;
    default:
        return 1;
    }
}

// The value an item shows: the 3D device shows interlace off and its lighting and blending on.
int32_t ShownValue(int32_t item) {
    // The depth is read from the screen itself, as ValueOf has no word for this item.
    if (item == ITEM_COLOURDEPTH) return SBPP != 8 ? 1 : 0;
    if (!Soft() && item == ITEM_INTERLACE) return 0;
    if (!Soft() && (item == ITEM_LIGHTING || item == ITEM_TRANSLUCENCY)) return 1;
    const int32_t* v = ValueOf(item);
    // A settings file can hold anything: a value off its range shows its nearest end.
    return v ? std::clamp(*v, 0, MaximumOf(item)) : 0;
}

// Fails, leaving padType alone, for a joystick number out of range. A stored type outside the
// table falls back to the joystick's own number, so the result can index PadTypes.
bool Joystick(int32_t j, int32_t& padType) {
    if (j < 0 || j >= JOYSTICKS) return false;
    const int32_t t = JoystickPadType[j];
    padType = t >= 0 && t < JOYSTICKS ? t : j;
    return true;
}

// The smallest of the record's button count, PADTYPE_BUTTONS and six, the length of the longest
// order table. This bound keeps the step number inside the tables.
int StepCount(const PadType& record) {
    const int n = record.nbuttons < PADTYPE_BUTTONS ? record.nbuttons : PADTYPE_BUTTONS;
    return n < MAX_PAD_STEPS ? n : MAX_PAD_STEPS;
}

// The assignment order and step cells of a joystick with n buttons; fewer than three use the
// order of three, cut to their count.
const uint16_t* OrderFor(int n) {
    // A stick with two buttons walks the first two entries of ORDER3, 0x0600 and 0x0800, because
    // StepCount ends it there.
    return n >= 6 ? ORDER6 : n == 5 ? ORDER5 : n == 4 ? ORDER4 : ORDER3;
}
// The thresholds must stay the same as in OrderFor, or the row drawn would not match the word
// assigned.
const StepCells* CellsFor(int n) {
    return n >= 6 ? CELLS6 : n == 5 ? CELLS5 : n == 4 ? CELLS4 : CELLS3;
}

// Only begins the fade. The main loop takes no list or redefinition input while FadeState is set,
// and returns PendingResult when the fade is done.
void FadeOut(int32_t result, int sound) {
    PlaySfx(sound, 0, 0, 0);
    PendingResult = result;
    FadeState = 2;
}

// This and the next three return references, so callers assign the shared front-end words through
// them.
int32_t& KeyMode() {
    return FrontEndState[FE_KEYMODE];
}
int32_t& NextKey() {
    return FrontEndState[FE_NEXTKEY];
}
int32_t& JoyMode() {
    return FrontEndState[FE_JOYMODE];
}
int32_t& NextStep() {
    return FrontEndState[FE_NEXTBUTTON];
}

// The key set a redefinition mode edits (mode 1 set 0, mode 2 set 1).
int RedefinedSet() {
    // Any mode but the second set's gives 0, so the answer has meaning only while a set is being
    // redefined.
    return KeyMode() == KEYMODE_SET2 ? 1 : 0;
}

// Must run before the key mode is switched off, because the mode tells which set the saved copy
// belongs to.
void RestoreSavedKeys() {
    std::copy(std::begin(W().savedKeys), std::end(W().savedKeys), KeyMaps[RedefinedSet()]);
}

// --- Input ---------------------------------------------------------------------------------------

void ChangeValue(int32_t item, int32_t step) {
    // The two display items have no settings word to step; the idle time restarts only if their
    // adjuster reports success.
    if (item == ITEM_DISPLAYMODE) {
        if (AdjustResolution(step)) RestartIdleTime();
        return;
    }
    if (item == ITEM_COLOURDEPTH) {
        if (AdjustColourDepth(step)) RestartIdleTime();
        return;
    }
    int32_t* value = ValueOf(item);
    if (!value) return;
    bool editable = true;
    // Under the 3D device these items show fixed values, so the stored words are left untouched
    // for the software renderer.
    if (item == ITEM_LIGHTING || item == ITEM_TRANSLUCENCY) editable = Soft();
    if (item == ITEM_INTERLACE) editable = SoftInterlaceOffered();
    if (editable) {
        // With the volume at 8, a step of +1 gives 9 and is cut back to 8 without a sound. A
        // stored 20 stepped down gives 19 and also lands on 8.
        const int32_t max = MaximumOf(item);
        // The ends are silent: the value stays there.
        *value += step;
        if (*value < 0)
            *value = 0;
        else if (*value > max)
            *value = max;
        else {
            PlaySfx(SFX_MENU_MOVE, 0, 0, 0);
            RestartIdleTime();
        }
    }
    // These carry the new value into the running sound, CD and polygon code. They also run when
    // the value was stopped at its end or could not be edited.
    if (item == ITEM_SFXVOLUME) SetSfxVolume();
    if (item == ITEM_CDMUSIC) StopCDIfMusicOff();
    if (item == ITEM_TRANSLUCENCY) ResetPolygonFunctionPointers();
}

// The mode is stored first because RedefinedSet reads it to choose the map to save. New keys go
// straight into the live map, so this copy is what escape and the idle timeout bring back.
void StartKeyRedefinition(int32_t mode) {
    KeyMode() = mode;
    if (mode == KEYMODE_SHOW) {
        // No row has this number, so none is being asked for.
        NextKey() = -1;
    } else {
        std::copy(std::begin(KeyMaps[RedefinedSet()]), std::end(KeyMaps[RedefinedSet()]), W().savedKeys);
        NextKey() = 0;
    }
    PlaySfx(SFX_MENU_ACCEPT, 0, 0, 0);
    // WaitForNewKey uses the side latch as its key-held latch. Setting it here keeps the key that
    // accepted the item from being taken as the first new key.
    W().sideLatch = 1;
}

// The joystick whose accept buttons are down is redefined; accept from a key set starts nothing.
void StartJoystickRedefinition() {
    // The lowest-numbered joystick with an accept bit set wins. Its pad type goes into the work
    // state, where the input and drawing code find the record.
    for (int32_t j = 0; j < JOYSTICKS; ++j) {
        if (!(PadWords[PADWORD_FIRST_JOYSTICK + j] & PAD_MENU_ACCEPT)) continue;
        if (!Joystick(j, W().padType)) return;
        PlaySfx(SFX_MENU_ACCEPT, 0, 0, 0);
        NextStep() = 0;
        JoyMode() = 1;
        FrontEndState[FE_JOYSTICK] = j;
        // The accepting button counts as held, so it must be released before it can answer the
        // first step.
        FrontEndState[FE_BUTTONHELD] = 1;
        // Both arrays start clear: no button is used yet, and a button never pressed ends with an
        // empty pad word.
        std::fill(std::begin(W().buttonUsed), std::end(W().buttonUsed), 0);
        std::fill(std::begin(W().newPadWords), std::end(W().newPadWords), uint16_t{0});
        W().sideLatch = 1;
        return;
    }
}

// Cases that change the page break out to the shared sound and idle restart at the end. The others
// return after their own sound and fade, and items with nothing to accept fall to the default.
void AcceptItem(int32_t item) {
    switch (item) {
    case ITEM_RANKING:
        FadeOut(SCREEN_RANKING, SFX_MENU_ACCEPT);
        return;
    case ITEM_LOADSAVE:
        FadeOut(SCREEN_LOADSAVE, SFX_MENU_ACCEPT);
        return;
    case ITEM_GRAPHICS_PAGE:
        SetOptionsPage(OPTIONS_GRAPHICS, 0);
        break;
    case ITEM_SOUND_PAGE:
        SetOptionsPage(OPTIONS_SOUND, 0);
        break;
    case ITEM_CONTROLS_PAGE:
        SetOptionsPage(OPTIONS_CONTROLS, 0);
        break;
    case ITEM_GAME_PAGE:
        SetOptionsPage(OPTIONS_GAME, 0);
        break;
    case ITEM_EXIT_PAGE:
        SetOptionsPage(OPTIONS_EXIT, 0);
        // The answer starts from 0 on every visit, so quitting takes a deliberate side step before
        // accept.
        W().exitAnswer = 0;
        break;
    case ITEM_LEAVE:
        FadeOut(1, SFX_MENU_BACK);
        return;
    case ITEM_GAME_BACK:
        // The main page starts at item 0, so an item number there serves as the index too.
        SetOptionsPage(OPTIONS_MAIN, ITEM_GAME_PAGE);
        break;
    case ITEM_SOUND_BACK:
        SetOptionsPage(OPTIONS_MAIN, ITEM_SOUND_PAGE);
        break;
    case ITEM_GRAPHICS_BACK:
        SetOptionsPage(OPTIONS_MAIN, ITEM_GRAPHICS_PAGE);
        break;
    case ITEM_CONTROLS_BACK:
        SetOptionsPage(OPTIONS_MAIN, ITEM_CONTROLS_PAGE);
        break;
    case ITEM_EFFECT_TEST: {
        // The clamp protects the slot table from an index out of range.
        const int32_t n = std::clamp(W().effectTest, 0, EFFECT_TESTS - 1);
        // The last test starts the replay voice and then plays its slot from the table as well.
        if (n == REPLAY_VOICE_TEST) PlayReplayVoice();
        PlaySfx(EFFECT_TEST_SLOTS[n], 0, 0, 0);
        return;
    }
    case ITEM_MUSIC_TEST:
        // The wanted track is recorded along with the play call; the main loop compares it with
        // the disc's track and stops the CD when they differ.
        FrontEndState[FE_MUSICTRACK] = W().musicTest + FIRST_MUSIC_TEST_TRACK;
        PlayCD(W().musicTest + FIRST_MUSIC_TEST_TRACK);
        return;
    case ITEM_EXIT_ANSWER:
        // Quitting sets up the fade by hand because it uses its own sound and fade step. The state
        // is saved as the fade starts, not when it ends.
        if (W().exitAnswer == 1) {
            StopCD();
            PlaySfx(SFX_EXIT, 0, 0, 0);
            PendingResult = SCREEN_QUIT;
            FadeStep = EXIT_FADE_STEP;
            FadeState = 2;
            SaveGameState();
            return;
        }
        SetOptionsPage(OPTIONS_MAIN, ITEM_EXIT_PAGE);
        PlaySfx(SFX_MENU_BACK, 0, 0, 0);
        RestartIdleTime();
        return;
    case ITEM_SHOW_KEYS:
        StartKeyRedefinition(KEYMODE_SHOW);
        return;
    case ITEM_KEYS1:
        StartKeyRedefinition(KEYMODE_SET1);
        return;
    case ITEM_KEYS2:
        StartKeyRedefinition(KEYMODE_SET2);
        return;
    case ITEM_JOYSTICK:
        StartJoystickRedefinition();
        return;
    default:
        return;
    }
    // The page changes above.
    const bool back = item == ITEM_GAME_BACK || item == ITEM_SOUND_BACK || item == ITEM_GRAPHICS_BACK ||
                      item == ITEM_CONTROLS_BACK;
    // Reached only by the cases that broke out of the switch.
    PlaySfx(back ? SFX_MENU_BACK : SFX_MENU_ACCEPT, 0, 0, 0);
    RestartIdleTime();
}

// Back from a page: to the main page on the item that leads to it.
void BackFromPage() {
    const int32_t page = FrontEndState[FE_OPTIONSPAGE];
    if (page == OPTIONS_MAIN) {
        FadeOut(1, SFX_MENU_BACK);
        return;
    }
    // The empty page has no item leading to it, so it returns to the top of the main page.
    int32_t index = 0;
    switch (page) {
    case OPTIONS_GAME:
        index = ITEM_GAME_PAGE;
        break;
    case OPTIONS_SOUND:
        index = ITEM_SOUND_PAGE;
        break;
    case OPTIONS_GRAPHICS:
        index = ITEM_GRAPHICS_PAGE;
        break;
    case OPTIONS_EXIT:
        index = ITEM_EXIT_PAGE;
        break;
    case OPTIONS_CONTROLS:
        index = ITEM_CONTROLS_PAGE;
        break;
    default:
        break;
    }
    SetOptionsPage(OPTIONS_MAIN, index);
    PlaySfx(SFX_MENU_BACK, 0, 0, 0);
}

// The two arguments are the settings as they stood before this frame's input, so a change made
// below can be noticed. Movement comes first, then the side step, then accept or back.
void ListInput(int32_t interlaceBefore, int32_t viewSizeBefore) {
    OptionsScreenState& w = W();
    const bool up = AnyPad & PAD_UP, down = AnyPad & PAD_DOWN;
    const bool left = AnyPad & PAD_LEFT, right = AnyPad & PAD_RIGHT;
    // A new move waits until the cursor has arrived, so a held direction advances one row every
    // five frames, or ten when one item is skipped.
    const bool onTarget = w.cursorY == w.targetY;
    if (up && !down && onTarget && w.item > w.first) {
        // Item and target move together, and the skip that follows keeps them in step, since the
        // row's height is never recomputed from the item.
        w.item -= 1, w.targetY -= ITEM_SPACING;
        SkipUnavailableItemUp();
        PlaySfx(SFX_MENU_MOVE, 0, 0, 0);
        RestartIdleTime();
    } else if (down && !up && onTarget && w.item < w.last) {
        w.item += 1, w.targetY += ITEM_SPACING;
        SkipUnavailableItemDown();
        PlaySfx(SFX_MENU_MOVE, 0, 0, 0);
        RestartIdleTime();
    }

    int32_t step = 0;
    if (left || right) {
        // The position is compared afresh instead of reusing onTarget, because a move just above
        // may have shifted the target. The latch is set even when no step results, so a press made
        // while the cursor slides is spent until released.
        if (w.sideLatch == 0 && w.cursorY == w.targetY) step = left && !right ? -1 : right && !left ? 1 : 0;
        w.sideLatch = 1;
    } else {
        w.sideLatch = 0;
    }
    if (step != 0) ChangeValue(w.item, step);

    // Only the change from off to on asks for the fill.
    if (GameSettings.Interlace == 1 && interlaceBefore == 0) FrontEndState[FE_INTERLACEFILL] = 2;
    // The new size is applied first, then the viewport and the front-end view are set again. Only
    // a smaller value asks for two frames of clearing.
    if (GameSettings.ViewSize != viewSizeBefore) {
        SetViewSize();
        SetMainViewport();
        ResetFrontEndView();
        if (GameSettings.ViewSize < viewSizeBefore) ScreenClearFrames = 2;
    }

    const bool accept = AnyPad & PAD_MENU_ACCEPT, back = AnyPad & PAD_MENU_BACK;
    if (accept) {
        // The latch is not set while the cursor is still sliding, so accept held during a move
        // acts on arrival. Accept wins if both are down.
        if (w.cursorY == w.targetY && w.acceptLatch == 0) {
            w.acceptLatch = 1;
            AcceptItem(w.item);
        }
    } else if (back) {
        // Back does not wait for the cursor, only for the latch.
        if (w.acceptLatch == 0) BackFromPage();
        w.acceptLatch = 1;
    } else {
        w.acceptLatch = 0;
    }

    // The fade test keeps the timeout from replacing a result that was chosen this frame.
    if (ScreenWork.idleSeconds > IDLE_SECONDS && FadeState == 0) FadeOut(1, SFX_MENU_BACK);
}

// Handles escape, then the next key, then the idle timeout. Each part tests the mode again because
// the one before may have ended it.
void KeyModeInput() {
    OptionsScreenState& w = W();
    const bool escape = KeyState[plat::DIK_ESCAPE] != 0;
    if (escape && w.acceptLatch == 0) {
        PlaySfx(SFX_MENU_BACK, 0, 0, 0);
        const int32_t mode = KeyMode();
        // The old keys go back while the mode still names their set; showing the keys changed
        // nothing and has no copy to restore.
        if (mode != KEYMODE_SHOW) RestoreSavedKeys();
        const int32_t item = mode == KEYMODE_SET1   ? ITEM_KEYS1
                             : mode == KEYMODE_SET2 ? ITEM_KEYS2
                                                    : ITEM_SHOW_KEYS;
        KeyMode() = KEYMODE_OFF;
        // SetOptionsPage wants an index within the page: item 33 less the page's first item, 32,
        // gives 1.
        SetOptionsPage(OPTIONS_CONTROLS, item - PAGES[OPTIONS_CONTROLS].first);
    }
    // Escape has to be released before it acts again, and the press that left this mode stays
    // latched when the list takes over.
    w.acceptLatch = escape ? 1 : 0;

    if (KeyMode() == KEYMODE_SET1 || KeyMode() == KEYMODE_SET2) {
        const int key = WaitForNewKey();
        if (key != -1) {
            PlaySfx(SFX_MENU_ACCEPT, 0, 0, 0);
            const int32_t next = std::clamp(NextKey(), 0, KEYMAP_KEYS - 1);
            // Written to the live map at once, so the drawing shows it in the next picture and
            // WaitForNewKey counts it as taken.
            KeyMaps[RedefinedSet()][next] = key;
            NextKey() = next + 1;
            // The set is saved only when its last key is given; leaving earlier restores the old
            // one.
            if (NextKey() >= KEYMAP_KEYS) {
                SaveKeys();
                const int32_t item = KeyMode() == KEYMODE_SET1 ? ITEM_KEYS1 : ITEM_KEYS2;
                KeyMode() = KEYMODE_OFF;
                SetOptionsPage(OPTIONS_CONTROLS, item - PAGES[OPTIONS_CONTROLS].first);
            }
        }
    }

    // A half-finished set is undone before the timeout fades out. The mode stays on, so the key
    // picture remains during the fade.
    if (KeyMode() != KEYMODE_OFF && ScreenWork.idleSeconds > IDLE_SECONDS) {
        if (KeyMode() != KEYMODE_SHOW) RestoreSavedKeys();
        FadeOut(1, SFX_MENU_BACK);
    }
}

// The new words gather in the work state and reach the record only after the last step. Leaving by
// escape or timeout therefore needs no restore.
void JoystickModeInput() {
    OptionsScreenState& w = W();
    const bool escape = KeyState[plat::DIK_ESCAPE] != 0;
    if (escape && w.acceptLatch == 0) {
        PlaySfx(SFX_MENU_BACK, 0, 0, 0);
        JoyMode() = 0;
        SetOptionsPage(OPTIONS_CONTROLS, ITEM_JOYSTICK - PAGES[OPTIONS_CONTROLS].first);
        return;
    }
    w.acceptLatch = escape ? 1 : 0;

    PadType& record = PadTypes[std::clamp(w.padType, 0, JOYSTICKS - 1)];
    RedefinePadStep(record);
    // The whole map is replaced, so buttons that were given no step lose their former words.
    if (NextStep() >= StepCount(record)) {
        std::copy(std::begin(w.newPadWords), std::end(w.newPadWords), record.map);
        JoyMode() = 0;
        // The button of the last step is still down and may mean accept under the new map; without
        // the latch it could start the joystick item again.
        w.acceptLatch = 1;
        return;
    }
    if (ScreenWork.idleSeconds > IDLE_SECONDS) FadeOut(1, SFX_MENU_BACK);
}

// --- Drawing -------------------------------------------------------------------------------------

void Digit(int x, int y, int32_t digit, int bucket) {
    Sprite(x, y, 24, 32, SHEET_OPT01, 12 * (digit % 10), 240, 12, 16, bucket, ITEM_Z);
}

// The table index advances by 64 a frame and returns to 0 after 64 frames, which gives the length
// of one pulse.
void PromptSprite(int x, int y, int w, int h, int u, int v, int tw, int th) {
    // A pulse of brightness on all three channels.
    const int32_t level = SinTable[64 * (FrameCounter & 63)] / 176 + 128;
    // The software sprite takes the level scaled up by 13 bits per channel; the 3D one packs it
    // into colour bytes, so it is held to 0..255 there.
    if (Soft()) {
        S3D_AddSpriteGouraud(x, y, DistanceFadeSteps[ITEM_FADE_STEP], w, h, SheetPage(SHEET_CTRL00), u, v, tw,
                             th, PRIM_QUAD | PRIM_KEY | PRIM_LIT, level << 13, level << 13, level << 13);
    } else {
        const uint32_t c = uint32_t(std::clamp(level, 0, 255));
        D3D_AddSprite(x, y, ITEM_Z, w, h, SheetPage(SHEET_CTRL00), u, v, tw, th,
                      0xFF000000u | c << 16 | c << 8 | c);
    }
}

void DrawColumnTitles(int xLeft, int xRight, int y, int bucket) {
    Sprite(xLeft, y, 128, 24, SHEET_CTRL00, 0, 0, 64, 12, bucket, ITEM_Z);
    Sprite(xRight, y, 128, 24, SHEET_CTRL00, 64, 0, 64, 12, bucket, ITEM_Z);
}

// The title is stored as two 160-texel halves, one below the other, and drawn at double size side
// by side across 640 pixels.
void DrawTitle() {
    const int bucket = DistanceFadeSteps[TITLE_FADE_STEP];
    Sprite(0, 24, 320, 64, SHEET_OPT00, 0, 0, 160, 32, bucket, TITLE_Z);
    Sprite(320, 24, 320, 64, SHEET_OPT00, 0, 32, 160, 32, bucket, TITLE_Z);
}

} // namespace

// The index counts from the page's first item. Ten units per item are taken off 144 to centre the
// rows: eight items start at 64, and index 5 stands at 164. Cursor and target are set alike, so
// the cursor jumps instead of sliding. Both latches are set so that input held from the previous
// page does nothing until released.
void SetOptionsPage(int32_t page, int32_t index) {
    OptionsScreenState& w = W();
    const int32_t p = std::clamp(page, 0, OPTIONS_PAGES - 1);
    FrontEndState[FE_OPTIONSPAGE] = p;
    w.first = PAGES[p].first, w.last = PAGES[p].last;
    w.item = w.first + index;
    w.count = w.last - w.first + 1;
    w.top = 144 - 10 * w.count;
    w.cursorY = w.targetY = w.top + ITEM_SPACING * index;
    w.sideLatch = w.acceptLatch = 1;
}

// Items refused here are stepped over by the cursor but still drawn. ChangeValue keeps its own
// tests for the items that depend on the renderer.
bool OptionItemAvailable(int32_t item) {
    switch (item) {
    // The page opens if either the CD or the sound device can be used, as it holds items for both.
    case ITEM_SOUND_PAGE:
        return CDAudioAvailable || SoundDevice;
    case ITEM_EFFECT_TEST:
    case ITEM_SFXVOLUME:
        return SoundDevice != nullptr;
    case ITEM_MUSIC_TEST:
    case ITEM_VOCALS:
    case ITEM_CDMUSIC:
        return CDAudioAvailable != 0;
    case ITEM_COLOURDEPTH:
    case ITEM_LIGHTING:
    case ITEM_TRANSLUCENCY:
        return Soft();
    case ITEM_INTERLACE:
        return SoftInterlaceOffered();
    case ITEM_JOYSTICK:
        return JoystickCount != 0;
    default:
        return true;
    }
}

// Stops at the page's first item without moving past it, so that item must be one that is always
// available. The target moves a row for each item skipped.
void SkipUnavailableItemUp() {
    OptionsScreenState& w = W();
    while (w.item > w.first && !OptionItemAvailable(w.item)) w.item -= 1, w.targetY -= ITEM_SPACING;
}

// The same rule holds for the page's last item, which is the back item on the pages where items
// can be unavailable.
void SkipUnavailableItemDown() {
    OptionsScreenState& w = W();
    while (w.item < w.last && !OptionItemAvailable(w.item)) w.item += 1, w.targetY += ITEM_SPACING;
}

// Row 10 of the grid gives u = 64, v = 144; row 81 is the second of the separate cells, at u =
// 192. For a key without a name it returns false and leaves u and v alone.
bool FindKeyName(int dik, int& u, int& v) {
    const int n = KeyNameRow(dik);
    if (n < 0) return false;
    if (n < KEY_NAME_GRID_ROWS) {
        u = 32 * (n % 8), v = 132 + 12 * (n / 8);
    } else {
        u = KEY_NAME_LAST_U[n - KEY_NAME_GRID_ROWS], v = KEY_NAME_LAST_V;
    }
    return true;
}

// Returns a newly pressed key, or -1. After one is taken, or while a refused one is down, the
// latch stays set until a frame finds no key down, so one press cannot answer two steps.
int WaitForNewKey() {
    OptionsScreenState& w = W();
    const int set = RedefinedSet();
    const int taken = std::clamp(NextKey(), 0, KEYMAP_KEYS);
    bool anyDown = false;
    for (int dik = 0; dik < 256; ++dik) {
        if (!KeyState[dik]) continue;
        anyDown = true;
        // Only the first entries of this set, those already given, are checked; old keys not yet
        // asked for again may be reused. The other set is checked in full.
        if (!KeyFreeFor(KeyMaps[set], taken, dik) || KeyTaken(KeyMaps[1 - set], KEYMAP_KEYS, dik)) continue;
        if (w.sideLatch != 0) break;
        w.sideLatch = 1;
        return dik;
    }
    w.sideLatch = anyDown ? 1 : 0;
    return -1;
}

// Alternates between waiting for a press and waiting for release, kept in FE_BUTTONHELD. On a
// four-button stick, pressing button 2 at step 1 stores 0x0800 for it and moves on to step 2.
void RedefinePadStep(PadType& record) {
    OptionsScreenState& w = W();
    const int32_t j = std::clamp(FrontEndState[FE_JOYSTICK], 0, JOYSTICKS - 1);
    // Not cut to six as the steps are, so the steps can be placed on any buttons the record holds.
    const int buttons = record.nbuttons < PADTYPE_BUTTONS ? record.nbuttons : PADTYPE_BUTTONS;
    const int steps = StepCount(record);
    const plat::JoystickState& s = JoystickState[j];
    if (FrontEndState[FE_BUTTONHELD] == 0) {
        for (int b = 0; b < buttons; ++b) {
            // DirectInput sets the high bit of a button's byte while it is down.
            if (!(s.rgbButtons[b] & 0x80)) continue;
            FrontEndState[FE_BUTTONHELD] = 1;
            const int32_t step = NextStep();
            // A button that already has a step is ignored, but still has to be released before
            // another press counts.
            if (!w.buttonUsed[b] && step >= 0 && step < steps) {
                w.buttonUsed[b] = 1;
                w.newPadWords[b] = OrderFor(buttons)[step];
                NextStep() = step + 1;
                PlaySfx(SFX_MENU_ACCEPT, 0, 0, 0);
            }
            // One press a frame: the lowest-numbered button down is the one considered.
            return;
        }
        return;
    }
    // The next step waits until none of the buttons is down.
    bool down = false;
    for (int b = 0; b < buttons; ++b) down = down || (s.rgbButtons[b] & 0x80);
    if (!down) FrontEndState[FE_BUTTONHELD] = 0;
}

// Rows come in 240-high units and are doubled here. A half width of 64 centres the 256-pixel label
// at 192; 136 puts it at 48, so it ends at 304 and leaves room for the value at 328.
void DrawOptionItem(int32_t y, int32_t item) {
    if (item < 0 || item >= OPTION_ITEMS) return;
    const OptionItem& it = ITEMS[item];
    const int bucket = DistanceFadeSteps[ITEM_FADE_STEP];
    Sprite(320 - 2 * it.hw, 2 * y, 256, 32, it.labelSheet, it.labelU, it.labelV, 128, 16, bucket, ITEM_Z);
    const int32_t value = ShownValue(item);
    switch (it.kind) {
    case KIND_PICTURES:
        // Values lie 16 texels apart: weather 2 is read from v = 32. ShownValue has already
        // clamped the value, so the cell stays within the item's own.
        Sprite(328, 2 * y, 128, 32, it.valueSheet, it.valueU, it.valueV + 16 * value, 64, 16, bucket, ITEM_Z);
        break;
    case KIND_VOLUME:
        // Volume zero borrows the cell that the on/off items show for value 0.
        if (value == 0)
            Sprite(328, 2 * y, 128, 32, SHEET_OPT00, 192, 224, 64, 16, bucket, ITEM_Z);
        else
            Digit(328, 2 * y, value, bucket);
        break;
    case KIND_NUMBER:
        // Shown from 1: a stored 9 becomes 10 and is drawn as the digits 1 and 0.
        Digit(328, 2 * y, (value + 1) / 10, bucket);
        Digit(356, 2 * y, (value + 1) % 10, bucket);
        break;
    case KIND_MODE: {
        // The mode word holds the width in its upper 16 bits and the height in the lower. For 640
        // x 480 the digits come out as 6, 4, 0 and 4, 8, 0.
        const int32_t width = (GameSettings.CurrentMode >> 16) & 0xFFFF,
                      height = GameSettings.CurrentMode & 0xFFFF;
        // The step from 384 to 422 is wider than the others and separates width from height.
        const int xs[6] = {328, 356, 384, 422, 450, 478};
        const int32_t digits[6] = {width / 100, width / 10, width, height / 100, height / 10, height};
        for (int k = 0; k < 6; ++k) Digit(xs[k], 2 * y, digits[k] % 10, bucket);
        break;
    }
    default:
        break;
    }
}

// The rows start at 150 and lie 28 apart, which DrawKeyMap repeats to set the key names beside
// them; change both together.
void DrawKeyMapFrame() {
    const int bucket = DistanceFadeSteps[ITEM_FADE_STEP];
    DrawColumnTitles(188, 324, 110, bucket);
    Sprite(16, 104, 128, 36, SHEET_CTRL00, 192, 56, 64, 18, bucket, ITEM_Z);
    Sprite(496, 104, 128, 36, SHEET_CTRL00, 192, 74, 64, 18, bucket, ITEM_Z);
    PromptSprite(16, 442, 72, 26, 220, 107, 36, 13);
    for (int k = 0; k < KEYMAP_KEYS; ++k) {
        const int y = 150 + 28 * k;
        Sprite(188, y, 128, 24, SHEET_CTRL00, 0, 12 + 12 * k, 64, 12, bucket, ITEM_Z);
        Sprite(324, y, 128, 24, SHEET_CTRL00, 64, 12 + 12 * k, 64, 12, bucket, ITEM_Z);
    }
}

// Set 0 stands left of the action columns and set 1 right of them; any other number draws nothing.
void DrawKeyMap(int set) {
    if (set < 0 || set > 1) return;
    const int bucket = DistanceFadeSteps[ITEM_FADE_STEP];
    const int x = set == 0 ? 48 : 528;
    const bool redefining = (KeyMode() == KEYMODE_SET1 || KeyMode() == KEYMODE_SET2) && RedefinedSet() == set;
    for (int k = 0; k < KEYMAP_KEYS; ++k) {
        int u = 0, v = 0;
        const bool asked = redefining && k == NextKey();
        // The asked row runs through 32 frames: eight blank, eight with the blink cell, eight
        // blank, eight with the present key's name.
        if (asked && (FrameCounter & 15) < 8) continue;
        if (asked && (FrameCounter & 31) < 16)
            u = KEY_BLINK_U, v = KEY_BLINK_V;
        else if (!FindKeyName(KeyMaps[set][k], u, v))
            continue;
        Sprite(x, 150 + 28 * k, 64, 24, SHEET_CTRL00, u, v, 32, 12, bucket, ITEM_Z);
    }
}

// Each step adds 32 pixels below and lifts the top by 16, so the block stays centred: four steps
// give a top of 184 and rows from 272.
void DrawPadMap(const PadType& record) {
    const int bucket = DistanceFadeSteps[ITEM_FADE_STEP];
    const int n = StepCount(record);
    const int top = 248 - 16 * n;
    const int32_t j = std::clamp(FrontEndState[FE_JOYSTICK], 0, JOYSTICKS - 1);
    // The joystick's name is chosen by its own number, not by its pad type.
    Sprite(256, top, 128, 32, SHEET_CTRL00, 128, 56 + 16 * j, 64, 16, bucket, ITEM_Z);
    DrawColumnTitles(176, 336, top + 48, bucket);
    PromptSprite(16, 442, 72, 26, 220, 107, 36, 13);
    const StepCells* cells = CellsFor(n);
    for (int k = 0; k < n; ++k) {
        // The step being asked for blinks, hidden for eight frames of every sixteen.
        if (k == NextStep() && (FrameCounter & 15) < 8) continue;
        const int y = top + 88 + 32 * k;
        Sprite(176, y, 128, 24, SHEET_CTRL00, cells[k].lu, cells[k].lv, 64, 12, bucket, ITEM_Z);
        Sprite(336, y, 128, 24, SHEET_CTRL00, cells[k].ru, cells[k].rv, 64, 12, bucket, ITEM_Z);
    }
}

// Sets the screen up, then runs a frame at a time: music check, fade, input, cursor, drawing. It
// returns the pending result when a fade ends, or SCREEN_LOST when the drawing cannot be finished.
int OptionsScreen() {
    const ScreenTableEntry& screen = ScreenTable[SCREENID_OPTIONS];
    SetUpMenuScreen(screen, 0, 0);
    // Clears the tests, latches and exit answer; it must come before SetOptionsPage, which fills
    // in the page fields.
    OptionsWork = OptionsScreenState{};
    SetOptionsPage(OPTIONS_MAIN, 0);
    KeyMode() = KEYMODE_OFF;
    JoyMode() = 0;
    W().sideLatch = 1;
    StopCD();
    // -1 means no music test is wanted.
    FrontEndState[FE_MUSICTRACK] = -1;
    FindCurrentMode();
    RestartIdleTime();

    for (;;) {
        BeginScreenFrame();
        // A test ends when the disc is no longer on the wanted track, so playback does not run on
        // into another one.
        if (CurrentCDTrack() != FrontEndState[FE_MUSICTRACK]) {
            FrontEndState[FE_MUSICTRACK] = -1;
            StopCD();
        }
        if (StepScreenFade()) return PendingResult;

        FrontEndState[FE_INTERLACE] = GameSettings.Interlace;
        // Taken before the input so that ListInput can tell what this frame changed.
        const int32_t interlaceBefore = GameSettings.Interlace, viewSizeBefore = GameSettings.ViewSize;
        ReadAnyPad();
        // A music test track that still plays keeps the screen awake. The track counter names the
        // last track started even after it was stopped, so the wanted track is what tells.
        if (FrontEndState[FE_MUSICTRACK] != -1) RestartIdleTime();
        if (FadeState == 0) {
            if (KeyMode() == KEYMODE_OFF && JoyMode() == 0)
                ListInput(interlaceBefore, viewSizeBefore);
            else if (KeyMode() != KEYMODE_OFF)
                KeyModeInput();
            else
                JoystickModeInput();
        }
        // The min and max land the cursor exactly on its target, which the equality tests in
        // ListInput depend on. It keeps sliding during a fade.
        if (KeyMode() == KEYMODE_OFF) {
            OptionsScreenState& w = W();
            if (w.cursorY < w.targetY)
                w.cursorY = std::min(w.cursorY + CURSOR_SPEED, w.targetY);
            else if (w.cursorY > w.targetY)
                w.cursorY = std::max(w.cursorY - CURSOR_SPEED, w.targetY);
        }
        ScreenFunctionKeys();

        BeginMenuDrawing();
        DrawTitle();
        if (KeyMode() != KEYMODE_OFF) {
            DrawKeyMapFrame();
            DrawKeyMap(0);
            DrawKeyMap(1);
        } else if (JoyMode() == 1) {
            DrawPadMap(PadTypes[std::clamp(W().padType, 0, JOYSTICKS - 1)]);
        } else {
            const OptionsScreenState& w = W();
            // The second bound keeps the empty page, whose first item is 99, from drawing rows.
            for (int32_t s = 0; s < w.count && w.first + s < OPTION_ITEMS; ++s)
                DrawOptionItem(w.top + ITEM_SPACING * s, w.first + s);
            // The items of a page share one label width, so the first item's serves the cursor on
            // every row. The bar starts four pixels left of and above the label and is drawn at a
            // nearer depth.
            if (w.first >= 0 && w.first < OPTION_ITEMS)
                Sprite(316 - 2 * ITEMS[w.first].hw, 2 * w.cursorY - 4, 264, 40, SHEET_OPT00, 0, 236, 132, 20,
                       DistanceFadeSteps[ITEM_FADE_STEP] - 1, CURSOR_Z);
        }
        // On this path the function leaves at once, without ending the frame.
        if (FinishMenuDrawing()) return SCREEN_LOST;
        EndScreenFrame();
    }
}
