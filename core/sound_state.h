// Sound effects: one static buffer a slot, the master volume and the replay voice.
#pragma once
#include <cstdint>

#include "platform/sound.h"

constexpr int SFX_SLOTS = 64;
constexpr int SFX_REPLAY_VOICE_SLOT = 56;
constexpr int32_t SFX_MIN_VOLUME = -2500; // hundredths of a decibel
extern plat::SoundDevice* SoundDevice;    // null when there is no sound device
extern plat::SoundBuffer* SfxBuffers[SFX_SLOTS];
extern int32_t SfxLoaded[SFX_SLOTS];
extern int32_t SfxMasterVolume; // hundredths of a decibel, 0 full
extern int32_t LastReplayVoice; // 0..5
