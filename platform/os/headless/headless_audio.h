// The headless audio output: the mixer is pulled on the game's thread as the virtual clock moves,
// so play positions and CD tracks advance with it. Tests can keep what was mixed; ZARVOR_AUDIO=FILE
// writes it to a WAVE file as well.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/os/audio_output.h"

namespace plat::headless {

class HeadlessAudio : public AudioOutput {
  public:
    HeadlessAudio();
    ~HeadlessAudio() override;

    // Devices offered (1 unless changed; 0 is a machine without sound) and the rate they run at.
    void SetAudioDeviceCount(int count) { deviceCount_ = count < 0 ? 0 : count; }
    void SetAudioRate(int rate) { requestedRate_ = rate; }
    bool AudioOpen() const { return open_; }
    int AudioRate() const { return open_ ? rate_ : 0; }

    // Keeps every mixed frame (stereo, interleaved) from now on, until switched off.
    void CaptureAudio(bool on);
    const std::vector<int16_t>& CapturedAudio() const { return captured_; }
    void ClearCapturedAudio() { captured_.clear(); }
    uint64_t AudioFramesPulled() const { return pulled_; }

    int AudioDeviceCount() override { return deviceCount_; }
    bool AudioDeviceName(int index, char* name, size_t size) override;
    int OpenAudio(int device) override;
    void ResumeAudio() override;
    void CloseAudio() override;
    bool PullsOnOwnThread() const override { return false; }

  protected:
    // The virtual clock moved to now: mixes the frames for the time that passed.
    void AudioClockTo(uint32_t now);
    // Brings the WAVE file's header up to date (once a presented frame).
    void FlushAudioFile();
    virtual uint32_t AudioClockNow() const = 0;

  private:
    int deviceCount_ = 1;
    int requestedRate_ = 44100;
    int rate_ = 0;
    bool open_ = false;
    bool pulling_ = false;
    uint32_t lastClock_ = 0;
    uint64_t elapsedMs_ = 0; // since the output was opened
    uint64_t pulled_ = 0;    // frames mixed since then
    bool capture_ = false;
    std::vector<int16_t> captured_;
    int16_t block_[2 * 1024] = {};
    std::string filePath_;
    FILE* file_ = nullptr;
    uint64_t fileFrames_ = 0;
};

} // namespace plat::headless
