// Race set-up: the course, the racers on the grid and the race state.
#pragma once

void InitLevel();
// Chooses the weather and light variant of the next race and counts it.
void ChooseWeather();
// Keeps the last stage number given; nothing reads it.
void SetGameStage(int stage);
