/*
 * Sums the linked voices and one queued stereo stream into 16-bit output frames. An output enters
 * through Pull or PullFed, and both reach Mix, which works in chunks through the float accumulator
 * acc_: voices first, then the stream, then the limiter. Voices form an intrusive linked list
 * whose nodes belong to the caller, so a voice must be removed before its memory goes away. Pull,
 * PullFed and SetFeeder take the non-recursive lock_ themselves; the other Mixer methods here
 * expect it to be held already.
 */
#include "platform/mixer.h"

#include <cmath>
#include <cstring>
#include <new>

namespace plat {
namespace {

// One channel of one frame as a float in the 16-bit range.
inline float SampleAt(const MixVoice& v, uint32_t frame, int channel) {
    const uint8_t* p = v.data + static_cast<size_t>(frame) * v.blockAlign;
    // 8-bit samples are unsigned with silence at 128, so 0 becomes -32768 and 255 becomes 32512.
    if (v.bits == 8) return static_cast<float>((static_cast<int>(p[channel]) - 128) * 256);
    const uint8_t* s = p + 2 * channel;
    return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(s[0] | s[1] << 8)));
}

// Voices are summed at the levels the game sets. Up to three quarters of full scale the sum passes
// unchanged; above it bends smoothly toward full scale instead of being cut off, so loud effects
// over music saturate softly rather than crackle.
constexpr float LIMIT_KNEE = 24576.0f;
constexpr float LIMIT_ROOM = 32767.0f - LIMIT_KNEE;

inline int16_t Limit(float v) {
    float a = std::fabs(v);
    if (a > LIMIT_KNEE) {
        // tanh has slope 1 at zero, so the curve leaves the knee without a kink, and the result
        // cannot pass 32767, which keeps the cast in range. A sum of 32767 is 8191 over the knee
        // and comes out near 24576 + 8191 * 0.762 = 30814.
        a = LIMIT_KNEE + LIMIT_ROOM * std::tanh((a - LIMIT_KNEE) / LIMIT_ROOM);
        v = v < 0.0f ? -a : a;
    }
    return static_cast<int16_t>(std::lrint(v));
}

} // namespace

Mixer& TheMixer() {
    // The platform's one mixer, not game state. Never destroyed: an audio thread may still pull it
    // while the process ends.
    alignas(Mixer) static unsigned char storage[sizeof(Mixer)];
    static Mixer* mixer = new (storage) Mixer();
    return *mixer;
}

float AttenuationGain(int32_t hundredthsOfDecibel) {
    if (hundredthsOfDecibel <= -10000) return 0.0f;
    if (hundredthsOfDecibel >= 0) return 1.0f;
    // 2000 is 100 steps per decibel times the 20 of amplitude decibels: -600 gives 10^-0.3, about
    // 0.5.
    return static_cast<float>(std::pow(10.0, hundredthsOfDecibel / 2000.0));
}

void Mixer::SetOutputRate(int rate) {
    rate_ = rate > 0 ? rate : 44100;
    // Steps depend on the output rate, so linked voices are recomputed here; an unlinked one gets
    // its step in AddVoice.
    for (MixVoice* v = voices_; v; v = v->next) UpdateStep(*v);
}

void Mixer::UpdateStep(MixVoice& voice) const {
    // Widened before the shift so no bits are lost. 22050 Hz at an output rate of 44100 gives
    // 0x80000000, half a source frame per output frame.
    voice.step = (static_cast<uint64_t>(voice.frequency) << 32) / static_cast<uint64_t>(rate_);
}

void Mixer::AddVoice(MixVoice* voice) {
    if (voice->linked) return;
    voice->prev = nullptr;
    voice->next = voices_;
    if (voices_) voices_->prev = voice;
    voices_ = voice;
    voice->linked = true;
    UpdateStep(*voice);
}

void Mixer::RemoveVoice(MixVoice* voice) {
    if (!voice->linked) return;
    if (voice->prev)
        voice->prev->next = voice->next;
    else
        voices_ = voice->next;
    if (voice->next) voice->next->prev = voice->prev;
    voice->prev = voice->next = nullptr;
    voice->linked = false;
}

void Mixer::MixVoiceInto(MixVoice& v, float* acc, int frames) {
    if (!v.playing || v.frames == 0 || !v.data) return;
    const uint64_t length = static_cast<uint64_t>(v.frames) << 32;
    for (int i = 0; i < frames; ++i) {
        // Tested before reading, because the last step may have left the position past the end. A
        // one-shot that finishes exactly with a chunk therefore still counts as playing until the
        // next mix.
        if (v.position >= length) {
            if (!v.looping) {
                // A one-shot that reached its end stops and goes back to the start.
                v.playing = false;
                v.position = 0;
                return;
            }
            // The remainder keeps the overshoot and its fraction, so a loop stays in time even
            // when one step spans more than the whole buffer.
            v.position %= length;
        }
        if (!v.silent) {
            uint32_t f = v.Frame();
            // The last frame blends into frame 0 when looping and into itself otherwise, so no
            // read goes past the data.
            uint32_t g = f + 1 < v.frames ? f + 1 : (v.looping ? 0 : f);
            float t = static_cast<float>(v.position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
            float l0 = SampleAt(v, f, 0), l1 = SampleAt(v, g, 0);
            float left = l0 + (l1 - l0) * t, right = left;
            if (v.channels == 2) {
                float r0 = SampleAt(v, f, 1), r1 = SampleAt(v, g, 1);
                right = r0 + (r1 - r0) * t;
            }
            acc[2 * i] += left * v.gainLeft;
            acc[2 * i + 1] += right * v.gainRight;
        }
        v.position += v.step;
    }
}

void Mixer::MixStreamInto(float* acc, int frames) {
    if (!streamPlaying_) return;
    uint64_t left = streamTotal_ - streamPlayed_;
    int n = frames < streamCount_ ? frames : streamCount_;
    // If the feeder has fallen behind, n is short and the rest of the chunk gets no stream;
    // streamPlayed_ counts only frames really played, so playback later resumes without a gap in
    // the material.
    if (static_cast<uint64_t>(n) > left) n = static_cast<int>(left);
    for (int i = 0; i < n; ++i) {
        int at = (streamRead_ + i) % STREAM_FRAMES;
        acc[2 * i] += stream_[2 * at];
        acc[2 * i + 1] += stream_[2 * at + 1];
    }
    streamRead_ = (streamRead_ + n) % STREAM_FRAMES;
    streamCount_ -= n;
    streamPlayed_ += static_cast<uint64_t>(n);
    if (streamPlayed_ >= streamTotal_) StopStream();
}

void Mixer::Mix(int16_t* out, int frames) {
    while (frames > 0) {
        int n = frames < CHUNK_FRAMES ? frames : CHUNK_FRAMES;
        std::memset(acc_, 0, sizeof(float) * 2 * static_cast<size_t>(n));
        for (MixVoice* v = voices_; v; v = v->next) MixVoiceInto(*v, acc_, n);
        MixStreamInto(acc_, n);
        for (int i = 0; i < 2 * n; ++i) out[i] = Limit(acc_[i]);
        out += 2 * n;
        frames -= n;
    }
}

void Mixer::StartStream(uint64_t frames) {
    ++streamGeneration_;
    streamRead_ = streamCount_ = 0;
    streamPlayed_ = 0;
    streamTotal_ = frames;
    streamPlaying_ = frames > 0;
}

void Mixer::StopStream() {
    ++streamGeneration_;
    streamRead_ = streamCount_ = 0;
    streamPlaying_ = false;
}

void Mixer::WriteStream(const int16_t* stereo, int frames) {
    // Frames beyond the free space are dropped without notice, so a writer checks StreamSpace
    // first.
    if (frames > StreamSpace()) frames = StreamSpace();
    for (int i = 0; i < frames; ++i) {
        int at = (streamRead_ + streamCount_ + i) % STREAM_FRAMES;
        stream_[2 * at] = stereo[2 * i];
        stream_[2 * at + 1] = stereo[2 * i + 1];
    }
    streamCount_ += frames;
}

void Mixer::Pull(int16_t* out, int frames) {
    std::lock_guard<std::mutex> g(lock_);
    Mix(out, frames);
}

void Mixer::PullFed(int16_t* out, int frames) {
    while (frames > 0) {
        int n = frames < CHUNK_FRAMES ? frames : CHUNK_FRAMES;
        StreamFeeder* feeder;
        {
            // The pointer is copied under the lock but FeedStreams runs after it is released,
            // which leaves the feeder free to lock the mixer itself. Feeding before each chunk
            // keeps long requests from outrunning the ring.
            std::lock_guard<std::mutex> g(lock_);
            feeder = feeder_;
        }
        if (feeder) feeder->FeedStreams();
        Pull(out, n);
        out += 2 * n;
        frames -= n;
    }
}

void Mixer::SetFeeder(StreamFeeder* feeder) {
    std::lock_guard<std::mutex> g(lock_);
    feeder_ = feeder;
}

} // namespace plat
