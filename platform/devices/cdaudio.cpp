/*
 * Plays a folder of WAV files as one continuous audio disc through the mixer's stream. The device
 * calls look an id up in a process-wide table, turn times into output frames laid end to end over
 * the tracks, and start or stop the stream under the mixer's lock. A feeder, run by its own thread
 * or by the mixer, works out from the stream's counters which disc frame comes next, resamples it
 * from the track file and writes it. A changed stream generation tells the feeder that what it
 * just made belongs to an earlier play.
 */
#include "platform/devices/cdaudio.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <strings.h>
#include <thread>

#include "platform/devices/wave_track.h"
#include "platform/mixer.h"
#include "platform/os/audio_output.h"
#include "platform/os/files.h"
#include "platform/os/peripheral_faults.h"

namespace plat {
namespace {

constexpr int FIRST_TRACK_FILE = 2;
constexpr int LAST_TRACK = 21;
constexpr int MAX_OPENS = 8;
constexpr int FEED_FRAMES = 4096;
// At 16-bit stereo, 4 bytes a frame, one refill covers 16384 source frames.
constexpr size_t WINDOW_BYTES = 64 * 1024;

// Two clocks meet here: info.frames counts at the file's own rate, length and start at the output
// rate. A gap in the track numbers keeps length 0, so it takes no room on the disc and starts
// where the next track starts.
struct Track {
    bool present = false;
    File file;
    WaveTrackInfo info;
    uint64_t length = 0; // output frames
    uint64_t start = 0;  // output frame of the disc where it starts
};

// Doubles as the callback ReadWaveTrackHeader reads through, hence the untyped context, which must
// be a File*. A failed seek counts as nothing read.
size_t ReadFileAt(void* context, uint64_t offset, void* dst, size_t n) {
    File* f = static_cast<File*>(context);
    if (!f->Seek(static_cast<long>(offset), SEEK_SET)) return 0;
    return f->Read(dst, n);
}

// The disc and its player. The track table is fixed once open; the feed cursor and the start of
// the current play are guarded by the mixer's lock; the read window belongs to the feeder.
class CdPlayer : public StreamFeeder {
  public:
    bool Load(int rate);
    void Start();
    void Shut();

    void FeedStreams() override;
    void Kick();

    int TrackCount() const { return count_; }
    uint64_t DiscLength() const { return disc_; }
    const Track& TrackAt(int t) const { return tracks_[t]; }
    int TrackOfPosition(uint64_t pos) const;
    int Rate() const { return rate_; }

    // Guarded by the mixer's lock.
    uint64_t playFrom = 0;
    // Game's thread only.
    uint32_t timeFormat = MEDIA_FORMAT_TMSF;
    bool shareable = false;

  private:
    int Produce(uint64_t from, int frames, int16_t* out);
    bool FrameAt(Track& t, uint64_t frame, int16_t& left, int16_t& right);
    void FeederLoop();

    // Indexed by track number, so slot 0 stays unused and slot 1 stays an empty track.
    Track tracks_[LAST_TRACK + 1];
    // Highest playable track number, not a count of files: with only tracks 02 and 05 present it
    // is 5.
    int count_ = 0;
    uint64_t disc_ = 0;
    int rate_ = 44100;

    int16_t scratch_[2 * FEED_FRAMES] = {};
    uint8_t window_[WINDOW_BYTES] = {};
    // The window holds windowFrames_ source frames of track windowTrack_ from windowStart_ on.
    // Track 0 is never played, so the first read is sure to refill.
    int windowTrack_ = 0;
    uint64_t windowStart_ = 0, windowFrames_ = 0;

    std::thread thread_;
    std::mutex wakeLock_;
    std::condition_variable wake_;
    bool quit_ = false, kicked_ = false;
};

// Fills the track table and lays the tracks end to end. Lengths are rounded down to the output
// rate: 22050 frames at 22050 Hz become 44100 at 44100 Hz. The rate must be above 0, since later
// conversions divide by it.
bool CdPlayer::Load(int rate) {
    rate_ = rate;
    for (int n = FIRST_TRACK_FILE; n <= LAST_TRACK; ++n) {
        char path[32];
        std::snprintf(path, sizeof path, "cdaudio\\track%02d.wav", n);
        Track& t = tracks_[n];
        if (!FileExists(path) || !t.file.Open(path, "rb")) continue;
        long size = t.file.Size();
        if (size > 0 && ReadWaveTrackHeader(static_cast<uint64_t>(size), ReadFileAt, &t.file, t.info)) {
            t.present = true;
            t.length = t.info.frames * static_cast<uint64_t>(rate_) / t.info.rate;
            count_ = n;
        } else {
            t.file.Close(); // not a track we can play: silent, like a missing one
        }
    }
    uint64_t at = 0;
    for (int n = 1; n <= count_; ++n) {
        tracks_[n].start = at;
        at += tracks_[n].length;
    }
    disc_ = at;
    return count_ > 0;
}

// Load must have finished, because the feeder reads the track table without a lock.
void CdPlayer::Start() {
    if (AudioPullsOnOwnThread()) {
        thread_ = std::thread([this] { FeederLoop(); });
    } else {
        TheMixer().SetFeeder(this);
    }
}

// The order matters: the stream stops, the feeder is detached or joined, and only then are the
// files closed, since Produce may read them until the join. quit_ is set under wakeLock_ so the
// thread cannot miss it between testing its condition and going to sleep.
void CdPlayer::Shut() {
    {
        Mixer& m = TheMixer();
        std::lock_guard<std::mutex> g(m.Lock());
        m.StopStream();
    }
    TheMixer().SetFeeder(nullptr);
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> g(wakeLock_);
            quit_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    for (Track& t : tracks_) t.file.Close();
}

// Lets a new play sound without waiting out the feeder's 20 ms. The flag outlives the notify: a
// kick that comes while the thread is busy in FeedStreams makes its next wait return at once.
void CdPlayer::Kick() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> g(wakeLock_);
        kicked_ = true;
    }
    wake_.notify_one();
}

void CdPlayer::FeederLoop() {
    for (;;) {
        FeedStreams();
        std::unique_lock<std::mutex> l(wakeLock_);
        wake_.wait_for(l, std::chrono::milliseconds(20), [this] { return quit_ || kicked_; });
        if (quit_) return;
        kicked_ = false;
    }
}

// Takes the first non-empty track that ends after pos, so a position on a boundary belongs to the
// later track. At or past the end of the disc it gives the last track.
int CdPlayer::TrackOfPosition(uint64_t pos) const {
    for (int n = 1; n <= count_; ++n)
        if (tracks_[n].length > 0 && pos < tracks_[n].start + tracks_[n].length) return n;
    return count_;
}

// One frame of a track as 16-bit stereo, read through the window; false past its end.
bool CdPlayer::FrameAt(Track& t, uint64_t frame, int16_t& left, int16_t& right) {
    if (frame >= t.info.frames) return false;
    int trackNo = static_cast<int>(&t - tracks_);
    // A miss refills from the wanted frame onward, which suits forward play; a jump back or to
    // another track refills as well.
    if (windowTrack_ != trackNo || frame < windowStart_ || frame >= windowStart_ + windowFrames_) {
        uint64_t want = WINDOW_BYTES / t.info.blockAlign;
        if (want > t.info.frames - frame) want = t.info.frames - frame;
        size_t bytes = static_cast<size_t>(want) * t.info.blockAlign;
        size_t got = ReadFileAt(&t.file, t.info.dataOffset + frame * t.info.blockAlign, window_, bytes);
        // A file cut short while playing reads as silence.
        std::memset(window_ + got, t.info.bits == 8 ? 0x80 : 0, bytes - got);
        windowTrack_ = trackNo;
        windowStart_ = frame;
        windowFrames_ = want;
    }
    const uint8_t* p = window_ + (frame - windowStart_) * t.info.blockAlign;
    auto sample = [&](int ch) -> int16_t {
        // Unsigned 8-bit samples centre on 128: 0 becomes -32768 and 255 becomes 32512.
        if (t.info.bits == 8) return static_cast<int16_t>((p[ch] - 128) * 256);
        return static_cast<int16_t>(static_cast<uint16_t>(p[2 * ch] | p[2 * ch + 1] << 8));
    };
    left = sample(0);
    right = t.info.channels == 2 ? sample(1) : left;
    return true;
}

// Output frames of the disc from position from, resampled from each track's own rate.
int CdPlayer::Produce(uint64_t from, int frames, int16_t* out) {
    int made = 0;
    while (made < frames && from < disc_) {
        int n = TrackOfPosition(from);
        Track& t = tracks_[n];
        uint64_t k = from - t.start;
        for (; made < frames && k < t.length; ++made, ++k, ++from) {
            // Integer maths finds the source frame and the remainder gives the blend. For a 22050
            // Hz track at 44100 Hz output, k = 3 gives 66150, so frame 1 with a fraction of 0.5.
            uint64_t src = k * t.info.rate;
            uint64_t frame = src / static_cast<uint64_t>(rate_);
            float frac = static_cast<float>(src % static_cast<uint64_t>(rate_)) / static_cast<float>(rate_);
            int16_t l0 = 0, r0 = 0, l1, r1;
            FrameAt(t, frame, l0, r0);
            // The last source frame has no successor, so it is held.
            if (!FrameAt(t, frame + 1, l1, r1)) l1 = l0, r1 = r0;
            out[2 * made] = static_cast<int16_t>(std::lrint(l0 + (l1 - l0) * frac));
            out[2 * made + 1] = static_cast<int16_t>(std::lrint(r0 + (r1 - r0) * frac));
        }
        if (k >= t.length && made < frames && from < disc_ && TrackOfPosition(from) == n) break;
    }
    return made;
}

// Loops until the stream is full, stopped or has been given all its frames. The lock is held for
// reading the counters and for writing, not during Produce, so file reads do not hold up the
// mixer.
void CdPlayer::FeedStreams() {
    Mixer& m = TheMixer();
    for (;;) {
        uint32_t generation;
        uint64_t next;
        int n;
        {
            std::lock_guard<std::mutex> g(m.Lock());
            uint64_t toWrite = m.StreamToWrite();
            if (!m.StreamPlaying() || toWrite == 0 || m.StreamSpace() == 0) return;
            generation = m.StreamGeneration();
            // Frames played plus frames still queued is what this play has been given so far. With
            // playFrom 1000, 500 played and 2000 queued, the next disc frame is 3500.
            next =
                playFrom + (m.StreamPlayed() + static_cast<uint64_t>(Mixer::STREAM_FRAMES - m.StreamSpace()));
            n = m.StreamSpace() < FEED_FRAMES ? m.StreamSpace() : FEED_FRAMES;
            if (static_cast<uint64_t>(n) > toWrite) n = static_cast<int>(toWrite);
        }
        int made = Produce(next, n, scratch_);
        if (made < n)
            std::memset(scratch_ + 2 * made, 0, sizeof(int16_t) * 2 * static_cast<size_t>(n - made));
        std::lock_guard<std::mutex> g(m.Lock());
        if (m.StreamGeneration() != generation) continue; // restarted or stopped meanwhile
        m.WriteStream(scratch_, n);
    }
}

// One player serves up to MAX_OPENS ids and exists while at least one is open. A 0 in ids marks a
// free slot.
struct MediaState {
    std::unique_ptr<CdPlayer> player;
    MediaDeviceId ids[MAX_OPENS] = {};
    MediaDeviceId nextId = 1;
};

MediaState& Media() {
    // Platform bookkeeping, not game state. Never destroyed, so a feeder thread of a device left
    // open runs until the process ends instead of being torn down under it.
    alignas(MediaState) static unsigned char storage[sizeof(MediaState)];
    static MediaState* state = new (storage) MediaState();
    return *state;
}

// Id 0 has to be refused first, as it would match the free slots.
CdPlayer* PlayerOf(MediaDeviceId id) {
    MediaState& s = Media();
    if (id == 0 || !s.player) return nullptr;
    for (MediaDeviceId open : s.ids)
        if (open == id) return s.player.get();
    return nullptr;
}

uint64_t MsToFrames(uint64_t ms, int rate) {
    return ms * static_cast<uint64_t>(rate) / 1000;
}
uint64_t FramesToMs(uint64_t frames, int rate) {
    return frames * 1000 / static_cast<uint64_t>(rate);
}

// A position of the current time format as an output frame of the disc.
bool DiscPosition(const CdPlayer& p, uint32_t value, uint64_t& frame) {
    if (p.timeFormat == MEDIA_FORMAT_MILLISECONDS) {
        frame = MsToFrames(value, p.Rate());
        return frame <= p.DiscLength();
    }
    // Track 3, 1 minute, 30 seconds, 37 frames becomes 90000 + 493 = 90493 ms, which at 44100 Hz
    // is 3990741 frames after the track's start.
    uint32_t track = value & 0xFF, minutes = value >> 8 & 0xFF, seconds = value >> 16 & 0xFF,
             frames = value >> 24;
    if (track < 1 || static_cast<int>(track) > p.TrackCount() || seconds > 59 || frames > 74) return false;
    uint64_t ms = (static_cast<uint64_t>(minutes) * 60 + seconds) * 1000 + frames * 1000 / 75;
    uint64_t offset = MsToFrames(ms, p.Rate());
    const Track& t = p.TrackAt(static_cast<int>(track));
    // An offset equal to the length is accepted and lands where the next track starts.
    if (offset > t.length) return false;
    frame = t.start + offset;
    return true;
}

// Both values are read under one lock so that they belong to the same play.
uint64_t CurrentPosition(const CdPlayer& p) {
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> g(m.Lock());
    return p.playFrom + m.StreamPlayed();
}

} // namespace

// The first open loads the disc; later ones only take a slot, and both the first and the later
// open must have asked for sharing.
uint32_t OpenMediaDevice(const char* deviceType, uint32_t flags, MediaDeviceId* id) {
    if (!id) return MEDIAERR_MISSING_PARAMETER;
    *id = 0;
    if (!(flags & MEDIA_OPEN_TYPE) || !deviceType) return MEDIAERR_MISSING_PARAMETER;
    if (strcasecmp(deviceType, "cdaudio") != 0) return MEDIAERR_INVALID_DEVICE_NAME;
    if (uint32_t fault = static_cast<uint32_t>(InjectedFault(PeripheralCall::MediaOpen, ANY_UNIT)))
        return fault;
    MediaState& s = Media();
    int slot = -1;
    for (int i = 0; i < MAX_OPENS && slot < 0; ++i)
        if (s.ids[i] == 0) slot = i;
    if (s.player) {
        if (!(flags & MEDIA_OPEN_SHAREABLE) || !s.player->shareable) return MEDIAERR_MUST_USE_SHAREABLE;
        if (slot < 0) return MEDIAERR_OUT_OF_MEMORY;
    } else {
        if (!FileExists("cdaudio")) return MEDIAERR_INVALID_DEVICE_NAME;
        // Audio is claimed once per player: given back here if loading fails, otherwise by the
        // CloseMedia that ends the last id.
        int rate = AcquireAudio(-1);
        if (rate <= 0) return MEDIAERR_HARDWARE;
        std::unique_ptr<CdPlayer> p(new (std::nothrow) CdPlayer());
        if (!p || !p->Load(rate)) {
            ReleaseAudio();
            return p ? MEDIAERR_DEVICE_NOT_READY : MEDIAERR_OUT_OF_MEMORY;
        }
        p->shareable = (flags & MEDIA_OPEN_SHAREABLE) != 0;
        p->Start();
        s.player = std::move(p);
        slot = 0;
    }
    s.ids[slot] = s.nextId++;
    // 0 means no device, so the counter skips it when it wraps.
    if (s.nextId == 0) s.nextId = 1;
    *id = s.ids[slot];
    return MEDIA_OK;
}

// The format lives in the player, so a change through one shared id applies to the others too.
uint32_t SetMediaTimeFormat(MediaDeviceId id, uint32_t format) {
    CdPlayer* p = PlayerOf(id);
    if (!p) return MEDIAERR_INVALID_DEVICE_ID;
    if (format != MEDIA_FORMAT_MILLISECONDS && format != MEDIA_FORMAT_TMSF) return MEDIAERR_BAD_TIME_FORMAT;
    if (uint32_t fault = static_cast<uint32_t>(InjectedFault(PeripheralCall::MediaSetTimeFormat, ANY_UNIT)))
        return fault;
    p->timeFormat = format;
    return MEDIA_OK;
}

uint32_t PlayMedia(MediaDeviceId id, uint32_t flags, uint32_t from, uint32_t to) {
    CdPlayer* p = PlayerOf(id);
    if (!p) return MEDIAERR_INVALID_DEVICE_ID;
    if (flags & MEDIA_WAIT) return MEDIAERR_UNSUPPORTED_FUNCTION;
    if (flags & ~(MEDIA_NOTIFY | MEDIA_FROM | MEDIA_TO)) return MEDIAERR_FLAGS_NOT_COMPATIBLE;
    // Defaults for a play without MEDIA_FROM or MEDIA_TO. The later start >= end test refuses a
    // play that would begin at the end of the disc.
    uint64_t start = CurrentPosition(*p), end = p->DiscLength();
    if ((flags & MEDIA_FROM) && !DiscPosition(*p, from, start)) return MEDIAERR_OUTOFRANGE;
    if ((flags & MEDIA_TO) && (!DiscPosition(*p, to, end) || end <= start)) return MEDIAERR_OUTOFRANGE;
    if (start >= end) return MEDIAERR_OUTOFRANGE;
    if (uint32_t fault = static_cast<uint32_t>(InjectedFault(PeripheralCall::MediaPlay, ANY_UNIT)))
        return fault;
    {
        Mixer& m = TheMixer();
        // The start and the stream change under one lock, or the feeder could add the old stream's
        // counters to the new start.
        std::lock_guard<std::mutex> g(m.Lock());
        p->playFrom = start;
        m.StartStream(end - start);
    }
    p->Kick();
    return MEDIA_OK;
}

uint32_t StopMedia(MediaDeviceId id) {
    CdPlayer* p = PlayerOf(id);
    if (!p) return MEDIAERR_INVALID_DEVICE_ID;
    if (uint32_t fault = static_cast<uint32_t>(InjectedFault(PeripheralCall::MediaStop, ANY_UNIT)))
        return fault;
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> g(m.Lock());
    m.StopStream();
    return MEDIA_OK;
}

// Closing an id that is not the last leaves the play running, and an injected fault leaves the id
// open. Shut must come before reset, since destroying a std::thread that is still joinable ends
// the process.
uint32_t CloseMedia(MediaDeviceId id) {
    MediaState& s = Media();
    if (!PlayerOf(id)) return MEDIAERR_INVALID_DEVICE_ID;
    if (uint32_t fault = static_cast<uint32_t>(InjectedFault(PeripheralCall::MediaClose, ANY_UNIT)))
        return fault;
    bool last = true;
    for (MediaDeviceId& open : s.ids) {
        if (open == id)
            open = 0;
        else if (open != 0)
            last = false;
    }
    if (last) {
        s.player->Shut();
        s.player.reset();
        ReleaseAudio();
    }
    return MEDIA_OK;
}

uint32_t GetMediaStatus(MediaDeviceId id, uint32_t item, uint32_t* value) {
    CdPlayer* p = PlayerOf(id);
    if (!p) return MEDIAERR_INVALID_DEVICE_ID;
    if (!value) return MEDIAERR_MISSING_PARAMETER;
    uint64_t pos = CurrentPosition(*p);
    switch (item) {
    case MEDIA_STATUS_MODE: {
        Mixer& m = TheMixer();
        std::lock_guard<std::mutex> g(m.Lock());
        *value = m.StreamPlaying() ? MEDIA_MODE_PLAY : MEDIA_MODE_STOP;
        return MEDIA_OK;
    }
    case MEDIA_STATUS_NUMBER_OF_TRACKS:
        *value = static_cast<uint32_t>(p->TrackCount());
        return MEDIA_OK;
    case MEDIA_STATUS_CURRENT_TRACK:
        *value = static_cast<uint32_t>(p->TrackOfPosition(pos));
        return MEDIA_OK;
    case MEDIA_STATUS_TIME_FORMAT:
        *value = p->timeFormat;
        return MEDIA_OK;
    case MEDIA_STATUS_POSITION: {
        if (p->timeFormat == MEDIA_FORMAT_MILLISECONDS) {
            *value = static_cast<uint32_t>(FramesToMs(pos, p->Rate()));
            return MEDIA_OK;
        }
        // Times round down: 3991050 frames into a track at 44100 Hz are 90500 ms, so 1 minute, 30
        // seconds, 37 frames. The clamp covers a position beyond the last track's end.
        int track = p->TrackOfPosition(pos);
        const Track& t = p->TrackAt(track);
        uint64_t into = pos > t.start ? pos - t.start : 0;
        if (into > t.length) into = t.length;
        uint64_t ms = FramesToMs(into, p->Rate());
        *value =
            MakeTmsf(static_cast<uint32_t>(track), static_cast<uint32_t>(ms / 60000),
                     static_cast<uint32_t>(ms / 1000 % 60), static_cast<uint32_t>(ms % 1000 * 75 / 1000));
        return MEDIA_OK;
    }
    default:
        return MEDIAERR_UNSUPPORTED_FUNCTION;
    }
}

} // namespace plat
