/*
 * Defines the globals the game flow shares between races, starting as live play in mode 0 on
 * course 1, with one player among five racers and each racer index as its character.
 */
#include "race/race_flow_state.h"

Player Players[PLAYERS];

int32_t GameMode = 0;
int32_t SubMode = 0;
int32_t Course = 1;
int32_t PlaybackKind = 0;
int32_t RACERCOUNT = 5;
int32_t PLAYERCOUNT = 1;
int32_t VIEWCOUNT = 1;
int32_t RacerCharacters[PLAYERS] = {0, 1, 2, 3, 4};
int32_t GhostCharacter = 0;
int32_t Weather = 0;
int32_t LightVariant = 0;
int32_t RaceEndCode = 0;
int32_t PodiumCounter = 0;
int32_t TokenCount = 0;
int32_t EmeraldFlags = 0;
int32_t FrameCounter = 0;
int32_t PadStreamLength = 32768;
int32_t PadRecordCount = 0;
int32_t PadPlayPos = 0;
int32_t DemoIndex = -1;
int32_t SavedDifficulty = 1;
