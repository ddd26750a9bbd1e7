// What a backend offers the sound devices and the CD audio: an audio output that pulls stereo
// 16-bit frames from TheMixer(). The sound devices and the CD player share one session of it: the
// first to need it opens it, the last to let go closes it.
#pragma once
#include <cstddef>

namespace plat {

class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    // The playback devices there are (0: no sound at all) and their names.
    virtual int AudioDeviceCount() = 0;
    virtual bool AudioDeviceName(int index, char* name, size_t size) = 0;
    // Opens a device (-1: the default) without pulling yet; returns its rate in Hz, 0 on failure.
    virtual int OpenAudio(int device) = 0;
    // Starts pulling from the mixer, whose output rate is set by then.
    virtual void ResumeAudio() = 0;
    virtual void CloseAudio() = 0;
    // True when the mixer is pulled on a thread of the output's own; streams then read their files
    // on a thread of their own too.
    virtual bool PullsOnOwnThread() const = 0;
};

// The installed backend's audio output, or null.
AudioOutput* CurrentAudioOutput();

// The shared session: AcquireAudio returns the output rate (0 when there is no output) and must be
// paired with ReleaseAudio when it succeeded.
int AcquireAudio(int device);
void ReleaseAudio();
bool AudioPullsOnOwnThread();
// A backend's output is being destroyed: the session forgets it.
void ForgetAudioOutput(AudioOutput* output);

} // namespace plat
