// Sound effects.
#pragma once
#include <cstdint>

// A slot number of the effect table, 0..63.
using SfxSlot = int;
// PlaySfx ids from this value on loop the slot id & 0xFFFF.
constexpr int SFX_LOOP = 0x10000;

// Effects the race plays by slot, named after the file loaded into it.
constexpr SfxSlot SFX_FIRE = 14;          // fire.wav: an emerald flies out of its gate
constexpr SfxSlot SFX_BONUS = 26;         // bonus.wav
constexpr SfxSlot SFX_DOOR = 33;          // door.wav: a ring gate's door opens
constexpr SfxSlot SFX_GOT_ALL = 35;       // gotall.wav: the fifth token taken
constexpr SfxSlot SFX_BONUS_BARRIER = 36; // bonus.wav again: a ruin barrier lifts

// Opens the sound device and loads every effect; without a device the game runs silent.
void InitDirectSound();
void CloseDirectSound();
// Applies GameSettings.SfxVolume to every effect.
void SetSfxVolume();
// Loads a random replay voice into effect slot 56.
void PlayReplayVoice();
// Stops the four looped character sounds.
void StopLoopingSfx();

// Loads a wave file into a slot; a missing or bad file leaves the slot empty.
void LoadSfx(const char* path, SfxSlot slot);
// id below SFX_LOOP plays slot id once from its start; from SFX_LOOP on it loops slot
// id & 0xFFFF with a level (0..63 full, up to 255 quieter, 256 unchanged) and a pitch (0 unchanged,
// else pitch * 99900 / 255 + 100 Hz). The second argument has no effect.
int PlaySfx(int id, int unused, int level, int pitch);
int PlaySfxOnce(SfxSlot slot);
int PlaySfxLoop(SfxSlot slot, int level, int pitch);
void StopSfx(SfxSlot slot);
int IsSfxPlaying(SfxSlot slot);

// The formulas of a loop's frequency (Hz) and volume (hundredths of a decibel).
uint32_t SfxLoopFrequency(int pitch);
int32_t SfxLoopVolume(int level);
