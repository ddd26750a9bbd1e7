#include "frontend/screens.h"

#include "platform/calllog.h"
#include "shell/frames.h"

// Not yet built: the screens. Until they are, each one shows black frames for half a second and
// returns the result that walks the flow on toward the attract demo.
namespace {
constexpr int PLACEHOLDER_FRAMES = 15;

int ShowPlaceholderScreen(const char* name, int result) {
    plat::LogCall(name);
    ShowBlankFrames(PLACEHOLDER_FRAMES);
    return result;
}
} // namespace

int KobuLogoScreen() { return ShowPlaceholderScreen("KobuLogoScreen", 1); }
int QuenwickLogoScreen() { return ShowPlaceholderScreen("QuenwickLogoScreen", 1); }
void InitTitleStuff() { plat::LogCall("InitTitleStuff"); }
int TitleScreen() { return ShowPlaceholderScreen("TitleScreen", 2); }
void InitOptionStuff() { plat::LogCall("InitOptionStuff"); }
int ModeSelectScreen() { return ShowPlaceholderScreen("ModeSelectScreen", SCREEN_BACK); }
int TimeAttackModeSelectScreen() { return ShowPlaceholderScreen("TimeAttackModeSelectScreen", SCREEN_BACK); }
int MultiPlayerScreen() { return ShowPlaceholderScreen("MultiPlayerScreen", SCREEN_BACK); }
int MultiPlayerModeSelectScreen() { return ShowPlaceholderScreen("MultiPlayerModeSelectScreen", SCREEN_BACK); }
int CharacterSelectScreen() { return ShowPlaceholderScreen("CharacterSelectScreen", SCREEN_BACK); }
int CourseSelectScreen() { return ShowPlaceholderScreen("CourseSelectScreen", SCREEN_BACK); }
int OptionsScreen() { return ShowPlaceholderScreen("OptionsScreen", SCREEN_BACK); }
int LoadSaveScreen() { return ShowPlaceholderScreen("LoadSaveScreen", SCREEN_BACK); }
int TimeRankingScreen() { return ShowPlaceholderScreen("TimeRankingScreen", SCREEN_BACK); }
int ResultsScreen(int) { return ShowPlaceholderScreen("ResultsScreen", 2); }
int EmeraldResultsScreen() { return ShowPlaceholderScreen("EmeraldResultsScreen", 1); }
void UpdateRaceRecords() { plat::LogCall("UpdateRaceRecords"); }
void EndCreditsSequence() { ShowPlaceholderScreen("EndCreditsSequence", 0); }
void S3D_TintBackdropPage(int, int, int) {}
