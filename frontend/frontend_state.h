// Globals of the front end: the words kept between screens, the title logo, the emerald results
// and the race results the screens show.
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

constexpr int FRONTENDSTATE_WORDS = 59;
extern int32_t FrontEndState[FRONTENDSTATE_WORDS];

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
// What the last records update found: per human player whether one of its times replaced a course
// record or a record of its character; in the grand prix whether player 0 reached the podium and
// whether every character and emerald is now open.
extern int32_t NewCourseRecord[4];
extern int32_t NewCharacterRecord[4];
extern int32_t PodiumFinish;
extern int32_t AllUnlocked;

// The ten save slots as the load and save screen read them when it opened: a copy of each slot
// file's record, or null for an empty slot. They exist only while that screen runs.
constexpr int SAVESLOTS = 10;
extern std::unique_ptr<ProgressRecordBlock> SaveSlotBuffers[SAVESLOTS];

// The multiplayer join screen: the controller of each joined player in join order (0 keyboard set 1,
// 1 keyboard set 2, 0x10000 + j joystick j).
extern int32_t JoinPadCodes[4];
