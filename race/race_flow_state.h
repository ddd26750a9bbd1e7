// Race-state globals that the game flow sets and reads between races, and the few racer fields it
// looks at. Temporary header: these declarations move into race/race_state.h, with the full racer
// record, when the race subsystem's own state header lands.
#pragma once
#include <cstdint>

struct Player {
    int32_t lapTimes[3]; // 1/60 s in bits 0..23; bit 24 marks a record lap
    int16_t position;    // race position 1..RACERCOUNT
    int16_t laps;        // laps completed
    int16_t type;        // character 0..9
};

constexpr int PLAYERS = 5;
extern Player Players[PLAYERS];

extern int32_t GameMode; // 0 grand prix, 1 multiplayer, 2 time attack, 3 and 4 hidden character
extern int32_t SubMode;
extern int32_t Course;       // 1..5, 0 in the front end
extern int32_t PlaybackKind; // 0 live, 1 attract demo, 2 action replay
extern int32_t RACERCOUNT;
extern int32_t PLAYERCOUNT;
extern int32_t VIEWCOUNT;
extern int32_t RacerCharacters[PLAYERS];
extern int32_t GhostCharacter;
extern int32_t Weather;
extern int32_t LightVariant;
extern int32_t RaceEndCode;
extern int32_t PodiumCounter;
extern int32_t TokenCount;
extern int32_t EmeraldFlags;
extern int32_t FrameCounter;
extern int32_t PadStreamLength;
extern int32_t PadRecordCount;
extern int32_t PadPlayPos;
extern int32_t DemoIndex;
extern int32_t SavedDifficulty;
