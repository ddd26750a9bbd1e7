// Sound effects.
#pragma once

// Opens the sound device and loads every effect; without a device the game runs silent.
void InitDirectSound();
void CloseDirectSound();
// Applies GameSettings.SfxVolume to every effect.
void SetSfxVolume();
// Loads a random replay voice into effect slot 56.
void PlayReplayVoice();
void StopLoopingSfx();
