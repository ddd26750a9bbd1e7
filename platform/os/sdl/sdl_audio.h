// The SDL audio output: SDL's audio thread pulls the mixer through its callback, under the mixer's
// lock. Stereo 16-bit at 44100 Hz unless the device insists on another rate.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/os/audio_output.h"

namespace plat::sdl {

class SdlAudio : public AudioOutput {
  public:
    ~SdlAudio() override;
    int AudioDeviceCount() override;
    bool AudioDeviceName(int index, char* name, size_t size) override;
    int OpenAudio(int device) override;
    void ResumeAudio() override;
    void CloseAudio() override;
    bool PullsOnOwnThread() const override { return true; }

  private:
    bool Initialise();
    bool initialised_ = false;
    bool failed_ = false;
    uint32_t device_ = 0;
};

} // namespace plat::sdl
