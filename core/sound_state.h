// Sound effects: one static buffer a slot, the master volume and the replay voice.
#pragma once
#include <cstdint>

#include "platform/os/sound.h"

constexpr int SFX_SLOTS = 64;
constexpr int SFX_REPLAY_VOICE_SLOT = 56;
constexpr int32_t SFX_MIN_VOLUME = -2500; // hundredths of a decibel

// From process start, put back by a reset.
struct SoundState {
    int32_t SfxMasterVolume = 0; // hundredths of a decibel, 0 full
    int32_t LastReplayVoice = 0; // 0..5
};
extern SoundState soundState;

// Kept by a reset on purpose: the device and its buffers, which closing the sound device releases.
struct SoundKeptState {
    plat::SoundDevice* SoundDevice = nullptr; // null when there is no sound device
    plat::SoundBuffer* SfxBuffers[SFX_SLOTS] = {};
    int32_t SfxLoaded[SFX_SLOTS] = {};
};
extern SoundKeptState soundKeptState;

inline constexpr auto& SoundDevice = soundKeptState.SoundDevice;
inline constexpr auto& SfxBuffers = soundKeptState.SfxBuffers;
inline constexpr auto& SfxLoaded = soundKeptState.SfxLoaded;
inline constexpr auto& SfxMasterVolume = soundState.SfxMasterVolume;
inline constexpr auto& LastReplayVoice = soundState.LastReplayVoice;
