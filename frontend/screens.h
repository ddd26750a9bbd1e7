// The front-end screens: each runs its own frame loop and returns a screen result.
#pragma once

#include "frontend/frontend_state.h"
#include "frontend/race_records.h"
#include "frontend/screen_frame.h"

int KobuLogoScreen();
int QuenwickLogoScreen();
void InitTitleStuff();
int TitleScreen();
// The title's logo card, drawn with the current view.
void S3D_DrawTitleLogo();
void D3D_DrawTitleLogo();
int ModeSelectScreen();
int TimeAttackModeSelectScreen();
int MultiPlayerScreen();
// The join screen's label of a controller code (0, 1 key sets, 0x10000 + j joystick j) at (x, y) in
// the 640 x 480 space; nothing for any other code.
void DrawPadTypeLabel(int x, int y, int32_t code);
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
// The ending pictures and the credits; returns 1.
int EndCreditsSequence();
