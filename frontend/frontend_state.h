// Globals of the front end: the title logo, the emerald results and the race results the screens
// show. The words kept between screens (FrontEndState) are in core/frontend_words.h.
#pragma once
#include <cstdint>
#include <memory>

#include "data/data_state.h"

// What a screen returns.
constexpr int SCREEN_LOST = -1;
constexpr int SCREEN_BACK = 0;
constexpr int SCREEN_IDLE = 12345;
constexpr int SCREEN_LOADSAVE = 10000;
constexpr int SCREEN_RANKING = 10001;
constexpr int SCREEN_QUIT = 99999;

// The words start-up gives their start values: menu and character cursors, the menu character
// select returns to, the chosen characters.
void SetFrontEndDefaults();
// Every front-end global back to its value at program start (FrontEndState is ResetAppState's).
void ResetFrontEndState();

// The working state of one screen visit: the cursor, where it is drawn and where it slides to (in
// 320-wide units), the spinning model's angle, the millisecond the idle time started and the
// whole seconds counted since, and words each screen uses in its own way.
constexpr int SCREENWORK_EXTRA_WORDS = 32;
struct ScreenWorkState {
    int32_t cursor;
    int32_t cursorX, targetX;
    int32_t modelAngle;
    uint32_t idleStartMs;
    int32_t idleSeconds;
    int32_t extra[SCREENWORK_EXTRA_WORDS];
};

// Character select: per player the cursor slot, its x, the x it slides to and the x the marker
// is drawn at (320-wide units); the slot-0 switch between the first character and its super form
// (the portrait's texel row, 0 or 40) and the row it scrolls to; each racer's character as the
// frame began, to restart its pose when it changes.
constexpr int CHARSELECT_PLAYERS = 4;
struct CharacterSelectState {
    int32_t slot[CHARSELECT_PLAYERS];
    int32_t cursorX[CHARSELECT_PLAYERS], targetX[CHARSELECT_PLAYERS], drawnX[CHARSELECT_PLAYERS];
    int32_t switchValue, switchTarget;
    int32_t typeAtStart[CHARSELECT_PLAYERS];
};

// --- The title screen ----------------------------------------------------------------------------

// The logo card's four corner colours and the colour each channel moves to; they carry on from one
// title visit to the next.
struct LogoCornerColour {
    int32_t rgb[3];
    int32_t target[3];
};
constexpr int LOGO_CORNERS = 4;
// The emblem's colour pair, cycled by the camera button; kept for the whole run.
constexpr int EMBLEM_PRESETS = 7;
// One title visit: the objects' wave phase, the emblem's three angles, their speeds and its push
// counter, and the latches of the camera and accept buttons.
struct TitleWorkState {
    int32_t wavePhase;
    int32_t emblemAngle[3];
    int32_t emblemSpeed[3];
    int32_t emblemPush;
    int32_t cameraLatch, acceptLatch;
};

// --- The ending and the credits ------------------------------------------------------------------

// One glyph of a credits font: its texel in the font picture (u -1: no glyph) and width.
struct CreditsGlyph {
    int16_t u, v, width;
};
constexpr int CREDITS_FONTS = 3;
constexpr int CREDITS_GLYPHS = 256;

// The results screen: the row of entries it offers (row r offers entries r..2), the place
// emblem's three angles and their speeds, and whether its CD track still plays.
struct ResultsScreenState {
    int32_t row;
    int32_t emblemAngle[3];
    int32_t emblemSpeed[3];
    int32_t cdPlaying;
};

struct EmeraldScreenState {
    int32_t first, second;
    int32_t y1, y2, speed1, speed2;
    int32_t track;
    int32_t cdPlaying;
};

// The ten save slots as the load and save screen read them when it opened: a copy of each slot
// file's record, or null for an empty slot. They exist only while that screen runs.
constexpr int SAVESLOTS = 10;
extern std::unique_ptr<ProgressRecordBlock> SaveSlotBuffers[SAVESLOTS];

// The options screen: the item list of the current page in 320 x 240 units, its latches, the
// exit answer, the two test numbers, and what a redefinition works on: the ten keys of the set as
// they were, per joystick button whether a step took it and the pad bits it gets, and the button
// map being edited.
constexpr int OPTIONS_KEYS = 10;
constexpr int OPTIONS_BUTTONS = 10;
struct OptionsScreenState {
    int32_t item, first, last, count, top;
    int32_t cursorY, targetY;
    int32_t sideLatch; // left/right, also the key latch of a redefinition
    int32_t acceptLatch;
    int32_t exitAnswer, effectTest, musicTest;
    int32_t savedKeys[OPTIONS_KEYS];
    int32_t buttonUsed[OPTIONS_BUTTONS];
    uint16_t newPadWords[OPTIONS_BUTTONS];
    int32_t padType; // the PadTypes record being edited
};

// The load and save screen: action (0 save, 1 load, 2 reset), slot, the list scroll and its target
// (virtual units), the question (0 none, 1 asked, 2 answered yes), the yes/no cursor (0 yes, 1 no),
// the accept latch and the dimming flags while the question shows. The action cursor's x is
// ScreenWork's.
struct LoadSaveScreenState {
    int32_t action, slot;
    int32_t scroll, targetScroll;
    int32_t question, answer;
    int32_t acceptLatch;
    int32_t dim;
};

// The time ranking: character, course row and the two direction latches.
struct TimeRankingScreenState {
    int32_t character, row;
    int32_t sideLatch, upDownLatch;
};

// The front end's state from process start, put back by a reset: the screens' work, the title
// logo, the results and records the screens show.
struct FrontEndScreensState {
    // The code the current screen returns once its fade-out has reached black.
    int32_t PendingResult = 0;
    ScreenWorkState ScreenWork = {};
    CharacterSelectState CharacterSelect = {};
    // Course select: the tilt of the course preview, 1..672.
    int32_t CoursePreviewTilt = 0;
    // Angle of the title logo, 0..4095; 2048 at start-up.
    int32_t TitleLogoAngle = 2048;
    // The facing the logo card turns to (TitleLogoAngle follows it) and the card's wobble phase.
    int32_t TitleLogoTarget = 2048;
    int32_t TitleLogoWobble = 0;
    // Red, green, blue and magenta until the first title visit moves them.
    LogoCornerColour LogoCornerColours[LOGO_CORNERS] = {{{255, 0, 0}, {255, 0, 0}},
                                                        {{0, 255, 0}, {0, 255, 0}},
                                                        {{0, 0, 255}, {0, 0, 255}},
                                                        {{255, 0, 255}, {255, 0, 255}}};
    int32_t EmblemColourPreset = 0;
    TitleWorkState TitleWork = {};
    CreditsGlyph CreditsGlyphs[CREDITS_FONTS][CREDITS_GLYPHS] = {};
    // The next course view of a credits page, 0..9, and whether the ending track has been started.
    int32_t CreditsViewIndex = 0;
    int32_t EndingMusicOn = 0;
    // The emerald status after the emerald results screen (0 not owned, 2 owned), and whether that
    // screen was shown since the results screen last ran.
    int32_t EmeraldWork[7] = {};
    int32_t EmeraldResultsShown = 0;
    ResultsScreenState ResultsWork = {};
    // The emerald results screen: 1 once it has installed its own palette (the results screen puts
    // the course palette back), its two sheet pages, the two emeralds of the race (-1 none) and the
    // fall of those that drop off the screen (1/256 units).
    int32_t EmeraldPaletteSet = 0;
    int32_t EmeraldSheetPages[2] = {};
    EmeraldScreenState EmeraldFall = {};
    // The current screen's backdrop tint.
    int32_t BackdropTint[3] = {};
    // Per human player: the three lap times and their sum, as the results screens show them.
    int32_t LapTimes[4][3] = {};
    int32_t RaceTotals[4] = {};
    // What the last records update found: per human player whether one of its times replaced a course
    // record or a record of its character; in the grand prix whether player 0 reached the podium and
    // whether every character and emerald is now open.
    int32_t NewCourseRecord[4] = {};
    int32_t NewCharacterRecord[4] = {};
    int32_t PodiumFinish = 0;
    int32_t AllUnlocked = 0;
    OptionsScreenState OptionsWork = {};
    LoadSaveScreenState LoadSaveWork = {};
    TimeRankingScreenState RankingWork = {};
    // The multiplayer join screen: the controller of each joined player in join order (0 keyboard set 1,
    // 1 keyboard set 2, 0x10000 + j joystick j).
    int32_t JoinPadCodes[4] = {};
};
extern FrontEndScreensState screensState;

inline constexpr auto& PendingResult = screensState.PendingResult;
inline constexpr auto& ScreenWork = screensState.ScreenWork;
inline constexpr auto& CharacterSelect = screensState.CharacterSelect;
inline constexpr auto& CoursePreviewTilt = screensState.CoursePreviewTilt;
inline constexpr auto& TitleLogoAngle = screensState.TitleLogoAngle;
inline constexpr auto& TitleLogoTarget = screensState.TitleLogoTarget;
inline constexpr auto& TitleLogoWobble = screensState.TitleLogoWobble;
inline constexpr auto& LogoCornerColours = screensState.LogoCornerColours;
inline constexpr auto& EmblemColourPreset = screensState.EmblemColourPreset;
inline constexpr auto& TitleWork = screensState.TitleWork;
inline constexpr auto& CreditsGlyphs = screensState.CreditsGlyphs;
inline constexpr auto& CreditsViewIndex = screensState.CreditsViewIndex;
inline constexpr auto& EndingMusicOn = screensState.EndingMusicOn;
inline constexpr auto& EmeraldWork = screensState.EmeraldWork;
inline constexpr auto& EmeraldResultsShown = screensState.EmeraldResultsShown;
inline constexpr auto& ResultsWork = screensState.ResultsWork;
inline constexpr auto& EmeraldPaletteSet = screensState.EmeraldPaletteSet;
inline constexpr auto& EmeraldSheetPages = screensState.EmeraldSheetPages;
inline constexpr auto& EmeraldFall = screensState.EmeraldFall;
inline constexpr auto& BackdropTint = screensState.BackdropTint;
inline constexpr auto& LapTimes = screensState.LapTimes;
inline constexpr auto& RaceTotals = screensState.RaceTotals;
inline constexpr auto& NewCourseRecord = screensState.NewCourseRecord;
inline constexpr auto& NewCharacterRecord = screensState.NewCharacterRecord;
inline constexpr auto& PodiumFinish = screensState.PodiumFinish;
inline constexpr auto& AllUnlocked = screensState.AllUnlocked;
inline constexpr auto& OptionsWork = screensState.OptionsWork;
inline constexpr auto& LoadSaveWork = screensState.LoadSaveWork;
inline constexpr auto& RankingWork = screensState.RankingWork;
inline constexpr auto& JoinPadCodes = screensState.JoinPadCodes;
