/*
 * Shares one audio output among several users by counting them: the first AcquireAudio opens it
 * and the ReleaseAudio that brings the count to zero closes it. The mixer learns the rate between
 * OpenAudio and ResumeAudio, so voice steps are right before pulling starts.
 */
#include "platform/os/audio_output.h"

#include <mutex>

#include "platform/mixer.h"
#include "platform/os/backend.h"

namespace plat {
namespace {

struct AudioSession {
    AudioOutput* output = nullptr; // the output that is open, while users > 0
    int users = 0;
    int rate = 0;
    bool ownThread = false;
};

AudioSession& Session() {
    static AudioSession session; // platform bookkeeping, not game state
    return session;
}

} // namespace

AudioOutput* CurrentAudioOutput() {
    if (!HasBackend()) return nullptr;
    return CurrentBackend().Audio();
}

int AcquireAudio(int device) {
    AudioSession& s = Session();
    // Once an output is open, the requested device is ignored and the caller gets the rate already
    // in force.
    if (s.output) {
        ++s.users;
        return s.rate;
    }
    AudioOutput* out = CurrentAudioOutput();
    if (!out) return 0;
    int rate = out->OpenAudio(device);
    if (rate <= 0) return 0;
    {
        Mixer& m = TheMixer();
        std::lock_guard<std::mutex> g(m.Lock());
        m.SetOutputRate(rate);
    }
    s.output = out;
    ++s.users; // users of an output that was forgotten still count until they let go
    s.rate = rate;
    s.ownThread = out->PullsOnOwnThread();
    out->ResumeAudio();
    return rate;
}

void ReleaseAudio() {
    AudioSession& s = Session();
    if (s.users <= 0) return;
    if (--s.users > 0) return;
    if (s.output) s.output->CloseAudio();
    s.output = nullptr;
    s.rate = 0;
}

bool AudioPullsOnOwnThread() {
    return Session().users > 0 && Session().ownThread;
}

void ForgetAudioOutput(AudioOutput* output) {
    AudioSession& s = Session();
    // The count stays, so users still pair their releases; with the pointer cleared, the last
    // release no longer calls CloseAudio on a destroyed output.
    if (s.output == output) s.output = nullptr;
}

} // namespace plat
