// The front-end screens: each runs its own frame loop and returns a screen result.
#pragma once

#include "frontend/frontend_state.h"
#include "frontend/race_records.h"
#include "frontend/screen_frame.h"

int KobuLogoScreen();
int QuenwickLogoScreen();
void InitTitleStuff();
int TitleScreen();
int ModeSelectScreen();
int TimeAttackModeSelectScreen();
int MultiPlayerScreen();
int MultiPlayerModeSelectScreen();
int CharacterSelectScreen();
int CourseSelectScreen();
int OptionsScreen();
int LoadSaveScreen();
int TimeRankingScreen();
// kind 0 grand prix, 1 and 2 multiplayer race and balloon hunt, 3..6 time attack forward,
// reverse, balloon hunt and tag.
int ResultsScreen(int kind);
int EmeraldResultsScreen();
void EndCreditsSequence();
