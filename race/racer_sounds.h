// The racers' looped character sounds, mixed once a race frame.
#pragma once

// Plays the pending one-shot sounds, then mixes the looped character sounds.
void UpdateRacerSounds();
void StopFlySound();
