// Race set-up: the course, the racers on the grid and the race state.
#pragma once

// The whole set-up of one race, from the set-up the game flow or a demo chose.
void InitLevel();
// Returns every race-state value to its start value.
void ResetRaceState();
// Puts racers 0..4 on their start places.
void PlaceStartGrid();
void InitRaceAI();
// Clears the end and podium state, starts the fade-in, sets the race type, resets the TV camera.
void InitRaceStart();
// Chooses the weather and light variant of the next race and counts it.
void ChooseWeather();
// Keeps the last stage number given; nothing reads it.
void SetGameStage(int stage);
