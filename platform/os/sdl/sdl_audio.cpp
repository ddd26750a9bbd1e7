#include "platform/os/sdl/sdl_audio.h"

#include <SDL.h>
#include <cstdio>

#include "platform/mixer.h"

namespace plat::sdl {
namespace {

void PullMixer(void*, Uint8* stream, int bytes) {
    TheMixer().Pull(reinterpret_cast<int16_t*>(stream), bytes / 4);
}

} // namespace

SdlAudio::~SdlAudio() {
    ForgetAudioOutput(this);
    CloseAudio();
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::Initialise() {
    if (initialised_ || failed_) return initialised_;
    // A machine without a working audio driver has no sound device, which the game takes in stride.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failed_ = true;
        return false;
    }
    initialised_ = true;
    return true;
}

int SdlAudio::AudioDeviceCount() {
    if (!Initialise()) return 0;
    int n = SDL_GetNumAudioDevices(0);
    // Drivers that cannot list their devices still have the default one.
    return n > 0 ? n : 1;
}

bool SdlAudio::AudioDeviceName(int index, char* name, size_t size) {
    if (!Initialise() || !name || size == 0) return false;
    const char* sdlName = SDL_GetNumAudioDevices(0) > 0 ? SDL_GetAudioDeviceName(index, 0) : nullptr;
    if (!sdlName && index != 0) return false;
    std::snprintf(name, size, "%s", sdlName ? sdlName : "Default audio output");
    return true;
}

int SdlAudio::OpenAudio(int device) {
    if (!Initialise()) return 0;
    CloseAudio();
    const char* name =
        device >= 0 && SDL_GetNumAudioDevices(0) > 0 ? SDL_GetAudioDeviceName(device, 0) : nullptr;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512; // about 12 ms: volume and pitch changes are heard at once
    want.callback = PullMixer;
    device_ = SDL_OpenAudioDevice(name, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) return 0;
    return have.freq;
}

void SdlAudio::ResumeAudio() {
    if (device_) SDL_PauseAudioDevice(device_, 0);
}

void SdlAudio::CloseAudio() {
    // Closing waits for a callback in progress, so the mixer is not pulled after this.
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

} // namespace plat::sdl
