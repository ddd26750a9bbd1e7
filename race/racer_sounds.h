// The racers' looped character sounds, mixed once a race frame.
#pragma once

// Plays the pending one-shot sounds, then mixes the looped character sounds: the flight of
// character 1, character 3's running on land and over water, and the engine of 4, 5, 7 and 8.
// Each loop plays once at the highest pitch and the nearest level among the racers heard.
void UpdateRacerSounds();
// Stops the flight loop once no human racer flies.
void StopFlySound();
