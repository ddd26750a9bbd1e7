// Sound effects, shaped like the sound calls the game makes: a sound device is created from the
// enumerated list (none at all is a normal case), static buffers are created on it from a PCM
// format (8 or 16 bits, mono or stereo), filled through a lock that may hand back two parts, and
// played once or looped with their own frequency (Hz), volume (hundredths of a decibel, 0 full,
// attenuation only) and pan (-10000 left .. 10000 right). Changes take effect at once. Results are
// 32-bit codes, negative on failure.
#pragma once
#include <cstdint>

#include "platform/devices/device_guid.h"
#include "platform/mixer.h"
#include "platform/os/peripheral_faults.h"
#include "platform/os/window.h"

namespace plat {

// Results.
constexpr int32_t SOUND_OK = 0;
constexpr int32_t SOUND_ERR_GENERIC = static_cast<int32_t>(0x80004005);
constexpr int32_t SOUND_ERR_UNSUPPORTED = static_cast<int32_t>(0x80004001);
constexpr int32_t SOUND_ERR_INVALIDPARAM = static_cast<int32_t>(0x80070057);
constexpr int32_t SOUND_ERR_OUTOFMEMORY = static_cast<int32_t>(0x8007000E);
constexpr int32_t SOUND_ERR_NOAGGREGATION = static_cast<int32_t>(0x80040110);
constexpr int32_t SOUND_ERR_ALLOCATED = static_cast<int32_t>(0x8878000A);
constexpr int32_t SOUND_ERR_CONTROLUNAVAIL = static_cast<int32_t>(0x8878001E);
constexpr int32_t SOUND_ERR_INVALIDCALL = static_cast<int32_t>(0x88780032);
constexpr int32_t SOUND_ERR_BADFORMAT = static_cast<int32_t>(0x88780064);
constexpr int32_t SOUND_ERR_NODRIVER = static_cast<int32_t>(0x88780078);
constexpr int32_t SOUND_ERR_BUFFERLOST = static_cast<int32_t>(0x88780096);
constexpr int32_t SOUND_ERR_UNINITIALIZED = static_cast<int32_t>(0x887800AA);
constexpr bool SoundFailed(int32_t result) {
    return result < 0;
}

// Cooperative levels.
constexpr uint32_t SOUND_COOP_NORMAL = 1;
constexpr uint32_t SOUND_COOP_PRIORITY = 2;
constexpr uint32_t SOUND_COOP_EXCLUSIVE = 3;
constexpr uint32_t SOUND_COOP_WRITEPRIMARY = 4;

// Buffer description flags. Frequency, pan and volume can be changed only on a buffer created with
// their control flag.
constexpr uint32_t SOUND_BUFFER_PRIMARY = 0x00001; // not offered
constexpr uint32_t SOUND_BUFFER_STATIC = 0x00002;
constexpr uint32_t SOUND_BUFFER_LOCHARDWARE = 0x00004;
constexpr uint32_t SOUND_BUFFER_LOCSOFTWARE = 0x00008;
constexpr uint32_t SOUND_BUFFER_CTRL3D = 0x00010; // not offered
constexpr uint32_t SOUND_BUFFER_CTRLFREQUENCY = 0x00020;
constexpr uint32_t SOUND_BUFFER_CTRLPAN = 0x00040;
constexpr uint32_t SOUND_BUFFER_CTRLVOLUME = 0x00080;
constexpr uint32_t SOUND_BUFFER_CTRLPOSITIONNOTIFY = 0x00100;
constexpr uint32_t SOUND_BUFFER_STICKYFOCUS = 0x04000;
constexpr uint32_t SOUND_BUFFER_GLOBALFOCUS = 0x08000;
constexpr uint32_t SOUND_BUFFER_GETCURRENTPOSITION2 = 0x10000;

constexpr uint32_t SOUND_PLAY_LOOPING = 0x1;
constexpr uint32_t SOUND_LOCK_FROMWRITECURSOR = 0x1;
constexpr uint32_t SOUND_LOCK_ENTIREBUFFER = 0x2;

constexpr uint32_t SOUND_STATUS_PLAYING = 0x1;
constexpr uint32_t SOUND_STATUS_BUFFERLOST = 0x2;
constexpr uint32_t SOUND_STATUS_LOOPING = 0x4;

constexpr int32_t SOUND_VOLUME_MIN = -10000;
constexpr int32_t SOUND_VOLUME_MAX = 0;
constexpr int32_t SOUND_PAN_LEFT = -10000;
constexpr int32_t SOUND_PAN_RIGHT = 10000;
constexpr uint32_t SOUND_FREQUENCY_ORIGINAL = 0; // back to the format's rate
constexpr uint32_t SOUND_FREQUENCY_MIN = 100;
constexpr uint32_t SOUND_FREQUENCY_MAX = 100000;
constexpr uint32_t SOUND_BUFFER_MIN_BYTES = 4;
constexpr uint32_t SOUND_BUFFER_MAX_BYTES = 0x0FFFFFFF;

constexpr uint16_t WAVE_FORMAT_PCM = 1;

// The wave format record, 18 bytes as stored (the extra bytes that cbSize counts follow it).
#pragma pack(push, 2)
struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t cbSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18);

// The buffer description; size must be SOUND_BUFFER_DESC_SIZE.
struct SoundBufferDesc {
    uint32_t size = 0;
    uint32_t flags = 0;
    uint32_t bufferBytes = 0;
    uint32_t reserved = 0;
    const WaveFormat* format = nullptr;
};
constexpr uint32_t SOUND_BUFFER_DESC_SIZE = 20;

class SoundDevice;

class SoundBuffer {
  public:
    uint32_t AddRef();
    // Stops the buffer and frees it with its last reference; returns the references left.
    uint32_t Release();

    // Locks bytes from offset for writing. A range that runs past the end continues at the start as
    // the second part (part2 may be null when the caller wants only the first). While locked the
    // buffer is not heard. One lock at a time.
    int32_t Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                 uint32_t* bytes2, uint32_t flags);
    int32_t Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);
    // Gives a lost buffer its memory back (its contents must be written again).
    int32_t Restore();
    // Plays from the current position: once (then it stops and its position goes back to 0) or
    // looped. Playing a buffer that already plays only changes whether it loops.
    int32_t Play(uint32_t reserved, uint32_t priority, uint32_t flags);
    // Stops where it is; the position stays.
    int32_t Stop();
    int32_t SetCurrentPosition(uint32_t position);
    // Play and write cursors in bytes; either may be null.
    int32_t GetCurrentPosition(uint32_t* play, uint32_t* write);
    int32_t SetFrequency(uint32_t hz);
    int32_t GetFrequency(uint32_t* hz);
    int32_t SetVolume(int32_t hundredthsOfDecibel);
    int32_t GetVolume(int32_t* hundredthsOfDecibel);
    int32_t SetPan(int32_t pan);
    int32_t GetPan(int32_t* pan);
    int32_t GetStatus(uint32_t* status);

  private:
    friend class SoundDevice;
    SoundBuffer() = default;
    ~SoundBuffer();
    int32_t Check(PeripheralCall call);
    int32_t Control(uint32_t flag) const;
    void Cursors(uint32_t& play, uint32_t& write);
    void ApplyGains();

    uint32_t refs_ = 1;
    SoundDevice* device_ = nullptr; // null once the device is gone
    int unit_ = 0;
    uint32_t flags_ = 0;
    uint32_t bytes_ = 0;
    uint8_t* data_ = nullptr;
    WaveFormat format_;
    int32_t volume_ = 0;
    int32_t pan_ = 0;
    bool lost_ = false;
    bool locked_ = false;
    void* lockPart1_ = nullptr;
    uint32_t lockBytes1_ = 0;
    void* lockPart2_ = nullptr;
    uint32_t lockBytes2_ = 0;
    MixVoice voice_;
    SoundBuffer* prevOnDevice_ = nullptr;
    SoundBuffer* nextOnDevice_ = nullptr;
};

class SoundDevice {
  public:
    uint32_t AddRef();
    // With its last reference the device stops and lets go of every buffer made on it (those
    // buffers then only report SOUND_ERR_UNINITIALIZED) and closes the audio output.
    uint32_t Release();
    int32_t SetCooperativeLevel(WindowHandle window, uint32_t level);
    int32_t CreateSoundBuffer(const SoundBufferDesc* desc, SoundBuffer** buffer, void* outer);

  private:
    friend class SoundBuffer;
    friend int32_t CreateSoundDevice(const Guid*, SoundDevice**, void*);
    SoundDevice() = default;
    ~SoundDevice() = default;
    void Unlink(SoundBuffer* buffer);

    uint32_t refs_ = 1;
    uint32_t level_ = 0;
    int created_ = 0;
    SoundBuffer* buffers_ = nullptr;
};

// Lists the playback devices: first the primary driver (a null identifier), then each device by
// name. Nothing at all when there is no sound. Return true from the callback to go on.
using SoundDeviceCallback = bool (*)(const Guid* guid, const char* description, const char* module,
                                     void* context);
int32_t EnumerateSoundDevices(SoundDeviceCallback callback, void* context);
// Creates a device: null for the primary driver, else an identifier from the list.
int32_t CreateSoundDevice(const Guid* guid, SoundDevice** device, void* outer);

} // namespace plat
