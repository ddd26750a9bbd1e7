// The one software mixer behind the sound buffers and the CD audio. Platform-free: a backend's audio
// output pulls stereo 16-bit frames from it, either on its own thread (Pull) or on the game's thread
// as a virtual clock advances (PullFed). Everything is fixed storage: mixing never allocates.
#pragma once
#include <cstdint>
#include <mutex>

namespace plat {

// One sound buffer as the mixer plays it. Every field is guarded by the mixer's lock.
struct MixVoice {
    const uint8_t* data = nullptr;
    uint32_t frames = 0; // whole sample frames in the buffer
    uint16_t channels = 1;
    uint16_t bits = 16;
    uint16_t blockAlign = 2;
    uint32_t frequency = 22050; // playback rate in Hz
    uint64_t position = 0;      // frame << 32 | fraction
    uint64_t step = 0;          // frames advanced per output frame, 32.32 (from frequency)
    float gainLeft = 1.0f, gainRight = 1.0f;
    bool playing = false;
    bool looping = false;
    bool silent = false; // being written through a lock: it moves on but is not heard
    MixVoice* prev = nullptr;
    MixVoice* next = nullptr;
    bool linked = false;

    uint32_t Frame() const { return static_cast<uint32_t>(position >> 32); }
};

// Fills the mixer's stream ahead of playback, outside the mixer's lock.
class StreamFeeder {
  public:
    virtual ~StreamFeeder() = default;
    virtual void FeedStreams() = 0;
};

class Mixer {
  public:
    static constexpr int CHUNK_FRAMES = 1024;
    static constexpr int STREAM_FRAMES = 32768; // the CD stream's look-ahead, stereo frames

    std::mutex& Lock() { return lock_; }

    // --- with the lock held -------------------------------------------------------------------------
    void SetOutputRate(int rate);
    int OutputRate() const { return rate_; }
    void AddVoice(MixVoice* voice);
    void RemoveVoice(MixVoice* voice);
    // Recomputes a voice's step after its frequency (or the output rate) changed.
    void UpdateStep(MixVoice& voice) const;
    // Mixes every playing voice and the stream into frames stereo frames.
    void Mix(int16_t* out, int frames);

    // The stream: stereo frames at the output rate, written by a feeder and played once in order.
    // Starting or stopping it drops what was written and changes the generation, so a feeder that
    // read ahead for an older start throws its frames away.
    void StartStream(uint64_t frames);
    void StopStream();
    bool StreamPlaying() const { return streamPlaying_; }
    uint64_t StreamPlayed() const { return streamPlayed_; }
    uint32_t StreamGeneration() const { return streamGeneration_; }
    int StreamSpace() const { return STREAM_FRAMES - streamCount_; }
    // Frames the feeder still has to write for the current start.
    uint64_t StreamToWrite() const {
        return streamPlaying_ ? streamTotal_ - streamPlayed_ - streamCount_ : 0;
    }
    void WriteStream(const int16_t* stereo, int frames);

    // --- without the lock held -------------------------------------------------------------------
    // An output on its own thread: takes the lock and mixes.
    void Pull(int16_t* out, int frames);
    // An output on the game's thread: lets the feeder fill the stream, then mixes, chunk by chunk.
    void PullFed(int16_t* out, int frames);
    void SetFeeder(StreamFeeder* feeder);

  private:
    void MixVoiceInto(MixVoice& v, float* acc, int frames);
    void MixStreamInto(float* acc, int frames);

    std::mutex lock_;
    int rate_ = 44100;
    MixVoice* voices_ = nullptr;
    float acc_[2 * CHUNK_FRAMES] = {};
    StreamFeeder* feeder_ = nullptr;

    int16_t stream_[2 * STREAM_FRAMES] = {};
    int streamRead_ = 0;  // frame index of the oldest written frame
    int streamCount_ = 0; // frames written and not yet played
    bool streamPlaying_ = false;
    uint64_t streamTotal_ = 0;  // frames this start plays
    uint64_t streamPlayed_ = 0; // frames played since the start
    uint32_t streamGeneration_ = 0;
};

// The process's mixer.
Mixer& TheMixer();

// Hundredths of a decibel (0 and below) as an amplitude factor; -10000 and below is silence.
float AttenuationGain(int32_t hundredthsOfDecibel);

} // namespace plat
