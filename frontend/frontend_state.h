// Globals of the front end: the words kept between screens, the title logo, the emerald results
// and the race results the screens show.
#pragma once
#include <cstdint>

// What a screen returns.
constexpr int SCREEN_LOST = -1;
constexpr int SCREEN_BACK = 0;
constexpr int SCREEN_IDLE = 12345;
constexpr int SCREEN_LOADSAVE = 10000;
constexpr int SCREEN_RANKING = 10001;
constexpr int SCREEN_QUIT = 99999;

constexpr int FRONTENDSTATE_WORDS = 59;
extern int32_t FrontEndState[FRONTENDSTATE_WORDS];

// The code the current screen returns once its fade-out has reached black.
extern int32_t PendingResult;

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
extern ScreenWorkState ScreenWork;

// Angle of the title logo, 0..4095; 2048 at start-up.
extern int32_t TitleLogoAngle;

// The emerald status after the emerald results screen (0 not owned, 2 owned), and whether that
// screen was shown since the results screen last ran.
extern int32_t EmeraldWork[7];
extern int32_t EmeraldResultsShown;

// The current screen's backdrop tint.
extern int32_t BackdropTint[3];

// Per human player: the three lap times and their sum, as the results screens show them.
extern int32_t LapTimes[4][3];
extern int32_t RaceTotals[4];

// The multiplayer join screen: the controller of each joined player in join order (0 keyboard set 1,
// 1 keyboard set 2, 0x10000 + j joystick j).
extern int32_t JoinPadCodes[4];
