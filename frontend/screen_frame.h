// The frame every front-end screen repeats. Each screen is one modal function with its own loop
// and calls these pieces in the same order every frame:
//
//     SetUpMenuScreen(...);
//     for (;;) {
//         BeginScreenFrame();                       // one message, frame start, idle seconds
//         KeepMenuMusic();
//         if (StepScreenFade()) return PendingResult;
//         ReadAnyPad();
//         if (FadeState == 0) MenuCursorInput(...);
//         SlideMenuCursor(speed);
//         SpinMenuModel();
//         ScreenFunctionKeys();
//         BeginMenuDrawing(); ...sprites and models...; if (FinishMenuDrawing()) return SCREEN_LOST;
//         EndScreenFrame();                         // counters and the 32 ms pacing
//     }
//
// It also holds the table of every screen's tint, sheets, music, idle limit and fade step, the
// sprite cells all menu sheets share and the menu 3D scene set-up.
#pragma once
#include <cstdint>

#include "frontend/frontend_state.h"

// The menus' sound effects.
constexpr int SFX_MENU_BACK = 0;
constexpr int SFX_MENU_MOVE = 1;
constexpr int SFX_MENU_ACCEPT = 2;

// Menu bits of AnyPad: either jump bit accepts, the accelerate bit goes back.
constexpr uint16_t PAD_MENU_ACCEPT = 0x0600;
constexpr uint16_t PAD_MENU_BACK = 0x0100;
constexpr uint16_t PAD_MENU_LEFT = 0x4000;
constexpr uint16_t PAD_MENU_RIGHT = 0x8000;

// The menu scene's backdrop page: its textures fill pages 0..16, the screens' sheets follow it.
constexpr int MENU_BACKDROP_PAGE = 17;

// --- The screen table ----------------------------------------------------------------------------

enum ScreenId : int {
    SCREENID_KOBU_LOGO,
    SCREENID_QUENWICK_LOGO,
    SCREENID_TITLE,
    SCREENID_MODE_SELECT,
    SCREENID_TIME_ATTACK_MODE,
    SCREENID_MULTIPLAYER_JOIN,
    SCREENID_MULTIPLAYER_MODE,
    SCREENID_CHARACTER_SELECT,
    SCREENID_COURSE_SELECT,
    SCREENID_LOAD_SAVE,
    SCREENID_TIME_RANKING,
    SCREENID_OPTIONS,
    SCREENID_NETWORK,
    SCREENID_RESULTS,
    SCREENID_EMERALD_RESULTS,
    SCREENID_ENDING,
    SCREENID_COUNT
};

enum class ScreenTint : uint8_t {
    None,   // a full-screen picture, no backdrop
    Fixed,  // the entry's tint
    ByRace, // the results screen picks it from the race
};

enum class ScreenMusic : uint8_t {
    Unchanged, // the screen leaves the CD alone
    Loops,     // started again whenever it is not the current track
    PlaysOnce, // started on entry and left to end
    Stopped,   // stopped on entry
    ByPlace,   // the emerald results: one track after a first place, another otherwise
};

constexpr int SCREEN_SHEETS_MAX = 3;
constexpr int32_t PENDING_NONE = -2; // the title sets no first result

struct ScreenTableEntry {
    const char* name;
    ScreenTint tint;
    int32_t tintRGB[3];
    const char* sheets[SCREEN_SHEETS_MAX]; // loaded from the page after the backdrop, null ends
    ScreenMusic music;
    int32_t cdTrack;
    int32_t idleLimit;   // whole seconds; 0 none
    int32_t idleResult;  // what the idle limit returns
    int32_t fadeStep;    // 0: the step the previous screen left
    int32_t cursorSpeed; // units a frame; 0 none
    int32_t firstPending;
};

extern const ScreenTableEntry ScreenTable[SCREENID_COUNT];

// --- Idle time -----------------------------------------------------------------------------------

// The whole seconds the millisecond clock has moved on since startMs, counted as the difference of
// the two whole-second counts, and across the 32-bit wrap of the clock.
int32_t WholeSecondsBetween(uint32_t startMs, uint32_t nowMs);
// ScreenWork's idle time starts again now.
void RestartIdleTime();

// --- Set-up and per-frame steps ------------------------------------------------------------------

// The pictures of a screen: the backdrop page tinted (for tinted screens) and the sheets after it,
// on the current back end; on the 3D device also uploaded.
void LoadScreenPictures(const ScreenTableEntry& screen, const int32_t tint[3]);
// Set-up of a menu: music word, tint and pictures, counters, fade-in, cursor and its x, first
// result, the function-key latch and the idle start.
void SetUpMenuScreen(const ScreenTableEntry& screen, int32_t cursor, int32_t cursorX);

// Removes one window message, notes the frame start and counts the idle seconds.
void BeginScreenFrame();
// Starts the menu track again whenever another one is current.
void KeepMenuMusic();
// Steps a running fade; true when the picture is black and the screen returns PendingResult.
bool StepScreenFade();

// The cursor rules of a menu whose entries lie side by side: lowest..highest, each entry's x in
// slotX, the FrontEndState word that keeps the cursor, the menu code for FE_RETURNMENU (0 none)
// and the idle limit and its result.
struct MenuCursorRules {
    int32_t lowest, highest;
    const int32_t* slotX;
    int32_t* keptCursor;
    int32_t returnCode;
    int32_t idleLimit;
    int32_t idleResult;
    int32_t skipped = -1;         // an entry the cursor steps over, -1 none
    bool movesRestartIdle = true; // false: the idle limit counts from the screen's entry
};
MenuCursorRules MenuRulesFor(const ScreenTableEntry& screen, int32_t lowest, int32_t highest,
                             const int32_t* slotX, int32_t* keptCursor, int32_t returnCode);
// Accept, back, idle and the moves of one frame, all tested in that order; call while FadeState
// is 0.
void MenuCursorInput(const MenuCursorRules& rules);
// The cursor's x moves toward its target by speed, never past it.
void SlideMenuCursor(int32_t speed);
void SpinMenuModel();
// F10, F11 and F12 while no fade runs.
void ScreenFunctionKeys();

// Drawing of a menu frame. BeginMenuDrawing empties the draw list and queues the backdrop
// (software), or clears the screen, draws the iris wipe and opens the scene (3D device); the screen
// then adds its sprites and models; FinishMenuDrawing presents: SCREEN_LOST after a failed flip
// (the game window is destroyed), else 0.
void BeginMenuDrawing();
int FinishMenuDrawing();
// The same without the backdrop, for screens that draw a picture of their own.
void BeginScreenDrawing();
int FinishScreenDrawing();
// The software frame's flip: SCREEN_LOST (the game window destroyed) when it fails, else 0.
int FlipSoftwareFrame();

// Frame counters, then the wait until the frame has lasted at least 32 ms.
void EndScreenFrame();

// --- Sprites every menu sheet carries ------------------------------------------------------------

// The two banner halves across the top of the screen.
void DrawMenuBanner();
// A cell of the screen's first sheet at (x, y, w, h) in the 640 x 480 space: software bucket or
// 3D device depth z, colour 0xFFE0E0E0.
void DrawSheetSprite(int32_t x, int32_t y, int32_t w, int32_t h, int32_t u, int32_t v, int32_t tw, int32_t th,
                     int bucket, float z);
// The caption row of entry `row`, taken from sheet column u; z for the 3D device.
void DrawMenuCaption(int32_t u, int32_t row, float z);

// --- The menu 3D scene ---------------------------------------------------------------------------

// Puts every object of the screen's model file upright at (0, 0, depth), shown as a plain model.
void PlaceScreenObjects(int32_t depth);
void InitOptionStuff();
