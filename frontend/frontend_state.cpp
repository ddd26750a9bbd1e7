#include "frontend/frontend_state.h"

#include <algorithm>
#include <iterator>

int32_t FrontEndState[FRONTENDSTATE_WORDS];
int32_t PendingResult = 0;
ScreenWorkState ScreenWork;
int32_t TitleLogoAngle = 2048;
int32_t EmeraldWork[7];
int32_t EmeraldResultsShown = 0;
int32_t BackdropTint[3];
ResultsScreenState ResultsWork;
int32_t EmeraldPaletteSet = 0;
int32_t EmeraldSheetPages[2];
EmeraldScreenState EmeraldFall;
int32_t LapTimes[4][3];
int32_t RaceTotals[4];
int32_t NewCourseRecord[4];
int32_t NewCharacterRecord[4];
int32_t PodiumFinish;
int32_t AllUnlocked;
std::unique_ptr<ProgressRecordBlock> SaveSlotBuffers[SAVESLOTS];
int32_t JoinPadCodes[4];
CharacterSelectState CharacterSelect;
int32_t CoursePreviewTilt = 0;
OptionsScreenState OptionsWork;
LoadSaveScreenState LoadSaveWork;
TimeRankingScreenState RankingWork;

void SetFrontEndDefaults() {
    int32_t* f = FrontEndState;
    f[FE_PLAYERCOUNT] = 1;
    f[FE_MODEMENU] = f[FE_TIMEATTACKMENU] = f[FE_MULTIPLAYERMENU] = 0;
    for (int i = 0; i < 4; ++i) f[FE_CHARCURSORS + i] = i;
    f[FE_COURSECURSOR] = 0;
    f[FE_TENTHCHARACTER] = 0;
    f[FE_RETURNMENU] = 3; // the mode menu
    f[FE_LOADSAVECURSOR] = f[FE_RANKINGROW] = f[FE_RANKINGCHARACTER] = f[FE_LOBBYFLAGS] = 0;
    f[FE_LOBBYCHARACTER] = f[FE_LOBBYCOURSE] = f[FE_LOBBYMODE] = 0;
    for (int i = 0; i < 4; ++i) f[FE_CHOSENCHARACTERS + i] = i;
}

void ResetFrontEndState() {
    std::fill(std::begin(FrontEndState), std::end(FrontEndState), 0);
    TitleLogoAngle = 2048;
    std::fill(std::begin(EmeraldWork), std::end(EmeraldWork), 0);
    EmeraldResultsShown = 0;
    ResultsWork = ResultsScreenState{};
    EmeraldPaletteSet = 0;
    EmeraldSheetPages[0] = EmeraldSheetPages[1] = 0;
    EmeraldFall = EmeraldScreenState{};
    std::fill(std::begin(BackdropTint), std::end(BackdropTint), 0);
    for (auto& laps : LapTimes) std::fill(std::begin(laps), std::end(laps), 0);
    std::fill(std::begin(RaceTotals), std::end(RaceTotals), 0);
    std::fill(std::begin(JoinPadCodes), std::end(JoinPadCodes), 0);
    CharacterSelect = CharacterSelectState{};
    CoursePreviewTilt = 0;
    OptionsWork = OptionsScreenState{};
    LoadSaveWork = LoadSaveScreenState{};
    RankingWork = TimeRankingScreenState{};
}
