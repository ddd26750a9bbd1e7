// Race set-up: the course, the racers on the grid and the race state.
#pragma once

// The whole set-up of one race is InitLevel (scene/scene.h), which also readies the scene; these
// are its race parts.

// Returns every race-state value to its start value.
void ResetRaceState();
// Puts racers 0..4 on their start places.
void PlaceStartGrid();
void InitRaceAI();
// Clears the end and podium state, starts the fade-in, sets the race type, resets the TV camera.
void InitRaceStart();
// The record targets of the race: the course's best lap and each character's, for the mode.
void SetBestLapTargets();
// Chooses the weather and light variant of the next race and counts it.
void ChooseWeather();
// Keeps the last stage number given; nothing reads it.
void SetGameStage(int stage);
