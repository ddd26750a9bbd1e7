#include "frontend/frontend_state.h"

int32_t FrontEndState[FRONTENDSTATE_WORDS];
int32_t PendingResult = 0;
ScreenWorkState ScreenWork;
int32_t TitleLogoAngle = 2048;
int32_t EmeraldWork[7];
int32_t EmeraldResultsShown = 0;
int32_t BackdropTint[3];
int32_t LapTimes[4][3];
int32_t RaceTotals[4];
int32_t NewCourseRecord[4];
int32_t NewCharacterRecord[4];
int32_t PodiumFinish;
int32_t AllUnlocked;
std::unique_ptr<ProgressRecordBlock> SaveSlotBuffers[SAVESLOTS];
int32_t JoinPadCodes[4];
