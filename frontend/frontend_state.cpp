#include "frontend/frontend_state.h"
#include "core/frontend_words.h"

#include <algorithm>
#include <iterator>

int32_t PendingResult = 0;
ScreenWorkState ScreenWork;
int32_t TitleLogoAngle = 2048;
int32_t TitleLogoTarget = 2048;
int32_t TitleLogoWobble = 0;
// Red, green, blue and magenta until the first title visit moves them.
LogoCornerColour LogoCornerColours[LOGO_CORNERS] = {{{255, 0, 0}, {255, 0, 0}},
                                                    {{0, 255, 0}, {0, 255, 0}},
                                                    {{0, 0, 255}, {0, 0, 255}},
                                                    {{255, 0, 255}, {255, 0, 255}}};
int32_t EmblemColourPreset = 0;
TitleWorkState TitleWork;
CreditsGlyph CreditsGlyphs[CREDITS_FONTS][CREDITS_GLYPHS];
int32_t CreditsViewIndex = 0;
int32_t EndingMusicOn = 0;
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
    TitleLogoAngle = 2048;
    TitleLogoTarget = 2048;
    TitleLogoWobble = 0;
    const int32_t corners[LOGO_CORNERS][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 255}};
    for (int k = 0; k < LOGO_CORNERS; ++k)
        for (int c = 0; c < 3; ++c)
            LogoCornerColours[k].rgb[c] = LogoCornerColours[k].target[c] = corners[k][c];
    EmblemColourPreset = 0;
    TitleWork = TitleWorkState{};
    PendingResult = 0;
    ScreenWork = ScreenWorkState{};
    std::fill(std::begin(NewCourseRecord), std::end(NewCourseRecord), 0);
    std::fill(std::begin(NewCharacterRecord), std::end(NewCharacterRecord), 0);
    PodiumFinish = 0;
    AllUnlocked = 0;
    for (auto& font : CreditsGlyphs) std::fill(std::begin(font), std::end(font), CreditsGlyph{});
    CreditsViewIndex = 0;
    EndingMusicOn = 0;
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
