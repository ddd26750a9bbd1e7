/*
 * Implements sound effects as reference-counted devices and buffers on top of a shared mixer.
 * Creating a device acquires the audio output; each buffer made on it owns its PCM memory and
 * registers one voice that reads from it. Playing, stopping and tuning a buffer come down to
 * editing that voice under the mixer's lock. A device keeps its buffers in a doubly linked list
 * but neither side holds a reference to the other, so each must detach itself before it is freed.
 */
#include "platform/os/sound.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/os/audio_output.h"

namespace plat {
namespace {

// Creation rejects any flag outside this set as an invalid parameter. The primary and 3D flags are
// included so that they get past that test and receive the more telling unsupported result.
constexpr uint32_t kKnownBufferFlags =
    SOUND_BUFFER_PRIMARY | SOUND_BUFFER_STATIC | SOUND_BUFFER_LOCHARDWARE | SOUND_BUFFER_LOCSOFTWARE |
    SOUND_BUFFER_CTRL3D | SOUND_BUFFER_CTRLFREQUENCY | SOUND_BUFFER_CTRLPAN | SOUND_BUFFER_CTRLVOLUME |
    SOUND_BUFFER_CTRLPOSITIONNOTIFY | SOUND_BUFFER_STICKYFOCUS | SOUND_BUFFER_GLOBALFOCUS |
    SOUND_BUFFER_GETCURRENTPOSITION2;

// Device identifiers of the enumeration: the output's device index in the first word.
Guid SoundDeviceGuid(int index) {
    // Index 2 gives a first word of 0x534E4402. CreateSoundDevice rebuilds these identifiers to
    // find the index again, so both must keep using this function.
    return MakeGuid(0x534E4400u + static_cast<uint32_t>(index), 0x4155, 0x4449,
                    {'o', 'u', 't', 'p', 'u', 't', 0, 0});
}

} // namespace

// --- buffers --------------------------------------------------------------------------------------

SoundBuffer::~SoundBuffer() {
    delete[] data_;
}

uint32_t SoundBuffer::AddRef() {
    return ++refs_;
}

uint32_t SoundBuffer::Release() {
    if (--refs_ > 0) return refs_;
    {
        // The voice points into data_, so it has to leave the mixer before the destructor frees
        // that memory. The block ends the lock before the buffer is deleted.
        Mixer& m = TheMixer();
        std::lock_guard<std::mutex> g(m.Lock());
        m.RemoveVoice(&voice_);
    }
    // device_ is null here when the device was released first and has already unlinked this
    // buffer.
    if (device_) device_->Unlink(this);
    delete this;
    return 0;
}

// The common entry test of every buffer call: the device must still exist, and an injected fault
// fails the call (a lost-buffer fault also loses the buffer).
int32_t SoundBuffer::Check(PeripheralCall call) {
    if (!device_) return SOUND_ERR_UNINITIALIZED;
    // unit_ is the buffer's creation number on its device, which lets a fault be aimed at one
    // buffer.
    int32_t fault = InjectedFault(call, unit_);
    if (fault == SOUND_ERR_BUFFERLOST) {
        lost_ = true;
        Mixer& m = TheMixer();
        std::lock_guard<std::mutex> g(m.Lock());
        voice_.playing = false;
    }
    return fault;
}

int32_t SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                          uint32_t* bytes2, uint32_t flags) {
    if (!part1 || !bytes1 || (flags & ~(SOUND_LOCK_FROMWRITECURSOR | SOUND_LOCK_ENTIREBUFFER)))
        return SOUND_ERR_INVALIDPARAM;
    *part1 = nullptr;
    *bytes1 = 0;
    if (part2) *part2 = nullptr;
    if (bytes2) *bytes2 = 0;
    // The outputs are cleared before this point, so a caller whose lock fails here or later sees
    // null parts and zero sizes.
    if (int32_t fault = Check(PeripheralCall::SoundLock)) return fault;
    if (lost_) return SOUND_ERR_BUFFERLOST;
    if (locked_) return SOUND_ERR_INVALIDCALL;
    if (flags & SOUND_LOCK_FROMWRITECURSOR) {
        uint32_t play;
        // The write cursor replaces the caller's offset; the play cursor is not needed.
        Cursors(play, offset);
    }
    // The offset still counts: locking all of a 1000-byte buffer from 300 gives 700 bytes and then
    // 300 from the start.
    if (flags & SOUND_LOCK_ENTIREBUFFER) bytes = bytes_;
    if (offset >= bytes_ || bytes == 0 || bytes > bytes_) return SOUND_ERR_INVALIDPARAM;
    // The first part stops at the end of the buffer. With 1000 bytes, offset 900 and a request for
    // 300, it is 100 bytes and the second part is 200 bytes at the start. Subtracting, rather than
    // adding offset and bytes, avoids overflow.
    uint32_t first = bytes_ - offset < bytes ? bytes_ - offset : bytes;
    lockPart1_ = data_ + offset;
    lockBytes1_ = first;
    lockPart2_ = nullptr;
    lockBytes2_ = 0;
    // A caller that passes no place for the second part gets only the bytes up to the end.
    if (first < bytes && part2 && bytes2) {
        lockPart2_ = data_;
        lockBytes2_ = bytes - first;
    }
    *part1 = lockPart1_;
    *bytes1 = lockBytes1_;
    if (part2) *part2 = lockPart2_;
    if (bytes2) *bytes2 = lockBytes2_;
    locked_ = true;
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> g(m.Lock());
    // Silences the voice without touching its playing flag, so Unlock makes it audible again with
    // no new Play.
    voice_.silent = true;
    return SOUND_OK;
}

int32_t SoundBuffer::Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
    if (!device_) return SOUND_ERR_UNINITIALIZED;
    if (!locked_) return SOUND_ERR_INVALIDCALL;
    // The pointers must be the ones Lock handed out, while the sizes may be smaller. The caller
    // wrote straight into the sample memory, so nothing is copied here. A rejected call leaves the
    // buffer locked.
    if (part1 != lockPart1_ || bytes1 > lockBytes1_ || (part2 && part2 != lockPart2_) || bytes2 > lockBytes2_)
        return SOUND_ERR_INVALIDPARAM;
    locked_ = false;
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> g(m.Lock());
    voice_.silent = false;
    return SOUND_OK;
}

int32_t SoundBuffer::Restore() {
    if (int32_t fault = Check(PeripheralCall::SoundRestore)) return fault;
    // Only the flag is cleared. Check stopped the voice when the buffer was lost, so the caller
    // must also call Play again.
    lost_ = false;
    return SOUND_OK;
}

int32_t SoundBuffer::Play(uint32_t reserved, uint32_t priority, uint32_t flags) {
    if (reserved != 0 || priority != 0 || (flags & ~SOUND_PLAY_LOOPING)) return SOUND_ERR_INVALIDPARAM;
    if (int32_t fault = Check(PeripheralCall::SoundPlay)) return fault;
    if (lost_) return SOUND_ERR_BUFFERLOST;
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> g(m.Lock());
    voice_.looping = (flags & SOUND_PLAY_LOOPING) != 0;
    voice_.playing = true;
    return SOUND_OK;
}

int32_t SoundBuffer::Stop() {
    if (int32_t fault = Check(PeripheralCall::SoundStop)) return fault;
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> g(m.Lock());
    voice_.playing = false;
    return SOUND_OK;
}

int32_t SoundBuffer::SetCurrentPosition(uint32_t position) {
    if (int32_t fault = Check(PeripheralCall::SoundSetPosition)) return fault;
    if (position >= bytes_) return SOUND_ERR_INVALIDPARAM;
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> g(m.Lock());
    // The voice position is fixed point with the whole frame in the upper 32 bits. Byte 10 with
    // 4-byte frames rounds down to frame 2, and the cleared lower half drops any fraction.
    voice_.position = static_cast<uint64_t>(position / format_.blockAlign) << 32;
    return SOUND_OK;
}

int32_t SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
    if (int32_t fault = Check(PeripheralCall::SoundGetPosition)) return fault;
    uint32_t p, w;
    Cursors(p, w);
    if (play) *play = p;
    if (write) *write = w;
    return SOUND_OK;
}

// Copies the voice's values under the lock so that both cursors come from the same moment, then
// computes without holding up the mixer. It takes the lock itself, so callers must not already
// hold it.
void SoundBuffer::Cursors(uint32_t& play, uint32_t& write) {
    uint32_t frame, frequency;
    bool playing;
    {
        Mixer& m = TheMixer();
        std::lock_guard<std::mutex> g(m.Lock());
        frame = voice_.Frame();
        frequency = voice_.frequency;
        playing = voice_.playing;
    }
    play = frame * format_.blockAlign;
    // A frame at or past the end counts as the start, which keeps the cursor a valid offset.
    if (play >= bytes_) play = 0;
    // A playing buffer is safe to write only some 15 ms ahead of the play cursor.
    uint32_t ahead = playing ? (frequency * 15 / 1000 + 1) * format_.blockAlign : 0;
    // The sum is taken in 64 bits before it wraps round the end of the buffer.
    write = static_cast<uint32_t>((static_cast<uint64_t>(play) + ahead) % bytes_);
}

// Tests the creation flags without going through Check, so the getters that rely on it are not
// subject to injected faults.
int32_t SoundBuffer::Control(uint32_t flag) const {
    if (!device_) return SOUND_ERR_UNINITIALIZED;
    return (flags_ & flag) ? SOUND_OK : SOUND_ERR_CONTROLUNAVAIL;
}

int32_t SoundBuffer::SetFrequency(uint32_t hz) {
    if (int32_t r = Control(SOUND_BUFFER_CTRLFREQUENCY)) return r;
    if (hz != SOUND_FREQUENCY_ORIGINAL && (hz < SOUND_FREQUENCY_MIN || hz > SOUND_FREQUENCY_MAX))
        return SOUND_ERR_INVALIDPARAM;
    if (int32_t fault = Check(PeripheralCall::SoundSetFrequency)) return fault;
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> g(m.Lock());
    voice_.frequency = hz == SOUND_FREQUENCY_ORIGINAL ? format_.samplesPerSec : hz;
    // The mixer's step has to follow the new frequency, and doing it under the same lock keeps the
    // mixer from seeing one without the other.
    m.UpdateStep(voice_);
    return SOUND_OK;
}

int32_t SoundBuffer::GetFrequency(uint32_t* hz) {
    if (!hz) return SOUND_ERR_INVALIDPARAM;
    if (int32_t r = Control(SOUND_BUFFER_CTRLFREQUENCY)) return r;
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> g(m.Lock());
    *hz = voice_.frequency;
    return SOUND_OK;
}

// Pan only ever weakens the far side. A pan of 2000 passes -2000 for the left channel and leaves
// the right at the volume's gain; a negative pan does the reverse. Volume and pan multiply, so
// either setter recomputes both channels.
void SoundBuffer::ApplyGains() {
    float gain = AttenuationGain(volume_);
    float left = gain * (pan_ > 0 ? AttenuationGain(-pan_) : 1.0f);
    float right = gain * (pan_ < 0 ? AttenuationGain(pan_) : 1.0f);
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> g(m.Lock());
    voice_.gainLeft = left;
    voice_.gainRight = right;
}

int32_t SoundBuffer::SetVolume(int32_t hundredthsOfDecibel) {
    if (int32_t r = Control(SOUND_BUFFER_CTRLVOLUME)) return r;
    if (hundredthsOfDecibel < SOUND_VOLUME_MIN || hundredthsOfDecibel > SOUND_VOLUME_MAX)
        return SOUND_ERR_INVALIDPARAM;
    if (int32_t fault = Check(PeripheralCall::SoundSetVolume)) return fault;
    // Stored only after every test has passed, so a failed call leaves the old volume in force.
    volume_ = hundredthsOfDecibel;
    ApplyGains();
    return SOUND_OK;
}

int32_t SoundBuffer::GetVolume(int32_t* hundredthsOfDecibel) {
    if (!hundredthsOfDecibel) return SOUND_ERR_INVALIDPARAM;
    if (int32_t r = Control(SOUND_BUFFER_CTRLVOLUME)) return r;
    *hundredthsOfDecibel = volume_;
    return SOUND_OK;
}

int32_t SoundBuffer::SetPan(int32_t pan) {
    if (int32_t r = Control(SOUND_BUFFER_CTRLPAN)) return r;
    if (pan < SOUND_PAN_LEFT || pan > SOUND_PAN_RIGHT) return SOUND_ERR_INVALIDPARAM;
    if (int32_t fault = Check(PeripheralCall::SoundSetPan)) return fault;
    pan_ = pan;
    ApplyGains();
    return SOUND_OK;
}

int32_t SoundBuffer::GetPan(int32_t* pan) {
    if (!pan) return SOUND_ERR_INVALIDPARAM;
    if (int32_t r = Control(SOUND_BUFFER_CTRLPAN)) return r;
    *pan = pan_;
    return SOUND_OK;
}

int32_t SoundBuffer::GetStatus(uint32_t* status) {
    if (!status) return SOUND_ERR_INVALIDPARAM;
    if (!device_) return SOUND_ERR_UNINITIALIZED;
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> g(m.Lock());
    *status = (voice_.playing ? SOUND_STATUS_PLAYING : 0) | (lost_ ? SOUND_STATUS_BUFFERLOST : 0) |
              (voice_.playing && voice_.looping ? SOUND_STATUS_LOOPING : 0);
    return SOUND_OK;
}

// --- the device -----------------------------------------------------------------------------------

uint32_t SoundDevice::AddRef() {
    return ++refs_;
}

uint32_t SoundDevice::Release() {
    if (--refs_ > 0) return refs_;
    {
        Mixer& m = TheMixer();
        std::lock_guard<std::mutex> g(m.Lock());
        // All voices leave the mixer under one lock, before the output is released.
        for (SoundBuffer* b = buffers_; b; b = b->nextOnDevice_) m.RemoveVoice(&b->voice_);
    }
    while (buffers_) {
        SoundBuffer* b = buffers_;
        // The buffer is the head, so unlinking moves buffers_ to the next one and the loop ends.
        // Buffers are detached, not deleted: their holders still have references and free them
        // through their own Release.
        Unlink(b);
        b->device_ = nullptr;
    }
    ReleaseAudio();
    delete this;
    return 0;
}

void SoundDevice::Unlink(SoundBuffer* b) {
    if (b->prevOnDevice_)
        b->prevOnDevice_->nextOnDevice_ = b->nextOnDevice_;
    else if (buffers_ == b)
        buffers_ = b->nextOnDevice_;
    if (b->nextOnDevice_) b->nextOnDevice_->prevOnDevice_ = b->prevOnDevice_;
    b->prevOnDevice_ = b->nextOnDevice_ = nullptr;
}

int32_t SoundDevice::SetCooperativeLevel(WindowHandle window, uint32_t level) {
    if (!window || level < SOUND_COOP_NORMAL || level > SOUND_COOP_WRITEPRIMARY)
        return SOUND_ERR_INVALIDPARAM;
    if (int32_t fault = InjectedFault(PeripheralCall::SoundSetCooperativeLevel, ANY_UNIT)) return fault;
    level_ = level;
    return SOUND_OK;
}

int32_t SoundDevice::CreateSoundBuffer(const SoundBufferDesc* desc, SoundBuffer** buffer, void* outer) {
    if (!buffer) return SOUND_ERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer) return SOUND_ERR_NOAGGREGATION;
    if (!desc || desc->size != SOUND_BUFFER_DESC_SIZE || (desc->flags & ~kKnownBufferFlags) || !desc->format)
        return SOUND_ERR_INVALIDPARAM;
    if (desc->flags & (SOUND_BUFFER_PRIMARY | SOUND_BUFFER_CTRL3D)) return SOUND_ERR_UNSUPPORTED;
    const WaveFormat& f = *desc->format;
    // The block size must match the other fields, 4 bytes for 16-bit stereo, because frame counts
    // and cursors are computed from it.
    if (f.formatTag != WAVE_FORMAT_PCM || (f.channels != 1 && f.channels != 2) ||
        (f.bitsPerSample != 8 && f.bitsPerSample != 16) || f.samplesPerSec < SOUND_FREQUENCY_MIN ||
        f.samplesPerSec > SOUND_FREQUENCY_MAX || f.blockAlign != f.channels * f.bitsPerSample / 8)
        return SOUND_ERR_BADFORMAT;
    if (desc->bufferBytes < SOUND_BUFFER_MIN_BYTES || desc->bufferBytes > SOUND_BUFFER_MAX_BYTES)
        return SOUND_ERR_INVALIDPARAM;
    // created_ is the number the new buffer would get. It advances only on success, so a failed
    // creation uses up no number.
    if (int32_t fault = InjectedFault(PeripheralCall::SoundCreateBuffer, created_)) return fault;

    uint8_t* data = new (std::nothrow) uint8_t[desc->bufferBytes];
    SoundBuffer* b = data ? new (std::nothrow) SoundBuffer() : nullptr;
    if (!b) {
        // Covers both failures: data is null if the first allocation failed, and deleting null
        // does nothing.
        delete[] data;
        return SOUND_ERR_OUTOFMEMORY;
    }
    // A new buffer holds silence.
    std::memset(data, f.bitsPerSample == 8 ? 0x80 : 0, desc->bufferBytes);
    b->device_ = this;
    b->unit_ = created_++;
    b->flags_ = desc->flags;
    b->bytes_ = desc->bufferBytes;
    b->data_ = data;
    b->format_ = f;
    // The extra bytes that may follow the caller's format are not copied, so the copy must not
    // claim to have them.
    b->format_.cbSize = 0;
    b->voice_.data = data;
    // Bytes that do not fill a whole frame are left out: 1003 bytes with 4-byte frames give 250
    // frames.
    b->voice_.frames = desc->bufferBytes / f.blockAlign;
    b->voice_.channels = f.channels;
    b->voice_.bits = f.bitsPerSample;
    b->voice_.blockAlign = f.blockAlign;
    b->voice_.frequency = f.samplesPerSec;
    b->nextOnDevice_ = buffers_;
    if (buffers_) buffers_->prevOnDevice_ = b;
    buffers_ = b;
    {
        Mixer& m = TheMixer();
        std::lock_guard<std::mutex> g(m.Lock());
        // The voice is added last, since the mixer may read it as soon as the lock is released.
        m.AddVoice(&b->voice_);
    }
    *buffer = b;
    return SOUND_OK;
}

// --- enumeration and creation ---------------------------------------------------------------------

int32_t EnumerateSoundDevices(SoundDeviceCallback callback, void* context) {
    if (!callback) return SOUND_ERR_INVALIDPARAM;
    AudioOutput* out = CurrentAudioOutput();
    int count = out ? out->AudioDeviceCount() : 0;
    if (count <= 0) return SOUND_OK;
    // The null identifier stands for the primary driver. A callback that returns false here ends
    // the listing, which still counts as success.
    if (!callback(nullptr, "Primary Sound Driver", "", context)) return SOUND_OK;
    for (int i = 0; i < count; ++i) {
        char name[256];
        // A device without a readable name is still listed, numbered from 1.
        if (!out->AudioDeviceName(i, name, sizeof name))
            std::snprintf(name, sizeof name, "Audio output %d", i + 1);
        Guid guid = SoundDeviceGuid(i);
        if (!callback(&guid, name, "", context)) break;
    }
    return SOUND_OK;
}

int32_t CreateSoundDevice(const Guid* guid, SoundDevice** device, void* outer) {
    if (!device) return SOUND_ERR_INVALIDPARAM;
    *device = nullptr;
    if (outer) return SOUND_ERR_NOAGGREGATION;
    AudioOutput* out = CurrentAudioOutput();
    int count = out ? out->AudioDeviceCount() : 0;
    // Stays -1 when no identifier is given, which asks AcquireAudio for the primary driver.
    int index = -1;
    if (guid) {
        for (int i = 0; i < count && index < 0; ++i)
            if (SoundDeviceGuid(i) == *guid) index = i;
        if (index < 0) return SOUND_ERR_NODRIVER;
    }
    // Reached without devices only for the primary driver, as an identifier would already have
    // failed to match.
    if (count <= 0) return SOUND_ERR_NODRIVER;
    if (int32_t fault = InjectedFault(PeripheralCall::SoundCreate, ANY_UNIT)) return fault;
    SoundDevice* d = new (std::nothrow) SoundDevice();
    if (!d) return SOUND_ERR_OUTOFMEMORY;
    if (AcquireAudio(index) <= 0) {
        // Deleted directly because Release would also release the audio output, which was not
        // acquired.
        delete d;
        return SOUND_ERR_ALLOCATED;
    }
    *device = d;
    return SOUND_OK;
}

} // namespace plat
