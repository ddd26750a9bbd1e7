/*
 * Plays the race's sound effects from a table of slots, each with one device buffer and a loaded
 * flag. InitDirectSound opens the first listed device, fills the slots through LoadSfx and then
 * applies the volume setting. PlaySfx splits an id into a one-shot or a looped slot, and the play
 * and stop calls reach their buffer through LoadedBuffer, so an empty slot or a missing device
 * makes them do nothing. PlaybackKind changes loop levels and the handling of the replay voice.
 */
#include "race/sound.h"

#include <cstdlib>
#include <cstring>

#include "core/app_state.h"
#include "core/cdaudio.h"
#include "core/random.h"
#include "core/settings_state.h"
#include "core/sound_state.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "platform/os/sound.h"
#include "race/wave.h"

namespace {

// The effects loaded at start-up, in slot order; the other slots stay empty. A name given twice
// is loaded twice, into buffers of its own.
struct SfxFile {
    SfxSlot slot;
    const char* path;
};
constexpr SfxFile kSfxFiles[] = {
    {0, "sound\\sfx\\pause.wav"},     {1, "sound\\sfx\\choose.wav"},      {2, "sound\\sfx\\select.wav"},
    {3, "sound\\sfx\\runleft.wav"},   {4, "sound\\sfx\\runright.wav"},    {5, "sound\\sfx\\ixa.wav"},
    {6, "sound\\sfx\\jet.wav"},       {7, "sound\\sfx\\jump.wav"},        {8, "sound\\sfx\\spin.wav"},
    {9, "sound\\sfx\\spingo.wav"},    {10, "sound\\sfx\\spinrev.wav"},    {11, "sound\\sfx\\pimlo.wav"},
    {13, "sound\\sfx\\jump.wav"},     {14, "sound\\sfx\\fire.wav"},       {15, "sound\\sfx\\explode.wav"},
    {16, "sound\\sfx\\ixaskid.wav"},  {17, "sound\\sfx\\ixawater.wav"},   {18, "sound\\sfx\\waterrun.wav"},
    {19, "sound\\sfx\\waterrun.wav"}, {20, "sound\\sfx\\bubble.wav"},     {21, "sound\\sfx\\splash.wav"},
    {22, "sound\\sfx\\pop.wav"},      {24, "sound\\sfx\\hitchar.wav"},    {26, "sound\\sfx\\bonus.wav"},
    {27, "sound\\sfx\\gettoken.wav"}, {28, "sound\\sfx\\getemerald.wav"}, {29, "sound\\sfx\\Ring1.wav"},
    {30, "sound\\sfx\\Ring1.wav"},    {31, "sound\\sfx\\warp.wav"},       {32, "sound\\sfx\\skid1.wav"},
    {33, "sound\\sfx\\door.wav"},     {34, "sound\\sfx\\record.wav"},     {35, "sound\\sfx\\gotall.wav"},
    {36, "sound\\sfx\\bonus.wav"},    {39, "sound\\sfx\\tag.wav"},        {45, "sound\\sfx\\thunder.wav"},
    {50, "sound\\sfx\\spring.wav"},   {51, "sound\\sfx\\bumper1.wav"},    {52, "sound\\sfx\\bumper2.wav"},
    {53, "sound\\sfx\\ready.wav"},    {54, "sound\\sfx\\set.wav"},        {55, "sound\\sfx\\go.wav"},
};

constexpr const char* kReplayVoiceFiles[6] = {
    "sound\\sfx\\replay1.wav", "sound\\sfx\\replay2.wav", "sound\\sfx\\replay3.wav",
    "sound\\sfx\\replay4.wav", "sound\\sfx\\replay5.wav", "sound\\sfx\\replay6.wav",
};

// The looped character sounds, in the order they are stopped.
constexpr SfxSlot kLoopingSlots[4] = {11, 5, 17, 6};

bool SlotInTable(int slot) {
    return slot >= 0 && slot < SFX_SLOTS;
}

// The slot's buffer when it holds a sample, else null.
plat::SoundBuffer* LoadedBuffer(int slot) {
    // A buffer can exist without samples when filling it failed; the flag keeps such a slot
    // silent, while ReleaseSlot can still free it.
    if (!SlotInTable(slot) || !SfxLoaded[slot]) return nullptr;
    return SfxBuffers[slot];
}

// Does no range check, so the slot must already be within the table.
void ReleaseSlot(int slot) {
    if (SfxBuffers[slot]) SfxBuffers[slot]->Release();
    SfxBuffers[slot] = nullptr;
    SfxLoaded[slot] = 0;
}

// The first device listed; a null identifier is the primary driver.
struct FirstDevice {
    plat::Guid guid;
    // Stays false when no device is listed, so the primary driver is tried in that case too.
    bool named = false;
};

bool FirstSoundDevice(const plat::Guid* guid, const char*, const char*, void* context) {
    auto* first = static_cast<FirstDevice*>(context);
    if (guid) first->guid = *guid;
    first->named = guid != nullptr;
    // False ends the enumeration after the first device.
    return false;
}

// Copies the samples into a locked buffer; a lost buffer is restored once and locked again.
bool FillBuffer(plat::SoundBuffer* b, const uint8_t* data, uint32_t size) {
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    int32_t r = b->Lock(0, size, &p1, &n1, &p2, &n2, 0);
    if (r == plat::SOUND_ERR_BUFFERLOST) {
        b->Restore();
        r = b->Lock(0, size, &p1, &n1, &p2, &n2, 0);
    }
    if (plat::SoundFailed(r)) return false;
    // A lock may hand back two regions if it wraps round the buffer. Both copies are limited so
    // that together they read no more than size bytes of data.
    if (n1 > size) n1 = size;
    std::memcpy(p1, data, n1);
    if (p2 && n2) std::memcpy(p2, data + n1, n2 < size - n1 ? n2 : size - n1);
    b->Unlock(p1, n1, p2, n2);
    return true;
}

} // namespace

// Maps pitch 0..255 linearly onto 100..100000 Hz: 128 gives 12787200 / 255 + 100 = 50245.
uint32_t SfxLoopFrequency(int pitch) {
    return static_cast<uint32_t>(pitch * 99900 / 255 + 100);
}

// Levels below 64 give full volume; from 64 on a higher level is quieter, down to SFX_MIN_VOLUME
// at 255. With a range of 3120, level 128 gives 127 * 3120 / 255 = 1553 above the minimum. In a
// replay the divisor of 300 caps loops at 85 percent of the range.
int32_t SfxLoopVolume(int level) {
    const int32_t v = level < 64 ? 255 : 255 - level;
    const int32_t d = PlaybackKind == PLAYBACK_REPLAY ? 300 : 255;
    const int32_t range = std::abs(SfxMasterVolume - SFX_MIN_VOLUME);
    return SFX_MIN_VOLUME + v * range / d;
}

// The slot's old pointer is overwritten, so an occupied slot must be released first. If the file
// can't be read, the slot is left as it was.
void LoadSfx(const char* path, SfxSlot slot) {
    if (!SoundDevice || !SlotInTable(slot)) return;
    uint32_t size = 0;
    plat::WaveFormat* format = nullptr;
    uint8_t* data = nullptr;
    if (LoadWaveFile(path, &size, nullptr, &format, &data) != WAVE_OK) return;

    plat::WaveFormat f = *format;
    f.cbSize = 0;
    plat::SoundBufferDesc desc;
    desc.size = plat::SOUND_BUFFER_DESC_SIZE;
    desc.flags =
        plat::SOUND_BUFFER_CTRLFREQUENCY | plat::SOUND_BUFFER_CTRLPAN | plat::SOUND_BUFFER_CTRLVOLUME;
    desc.bufferBytes = size;
    desc.format = &f;
    plat::SoundBuffer* b = nullptr;
    if (plat::SoundFailed(SoundDevice->CreateSoundBuffer(&desc, &b, nullptr))) b = nullptr;
    SfxBuffers[slot] = b;
    if (b && FillBuffer(b, data, size)) {
        // Applied whatever rate the file states; PlaySfxLoop may change it later.
        b->SetFrequency(22050);
        b->SetPan(0);
        b->SetVolume(SfxMasterVolume);
        SfxLoaded[slot] = 1;
    }
    // The samples now live in the device buffer, so the file's blocks can go whether or not
    // filling succeeded.
    FreeWaveBlock(format);
    FreeWaveBlock(data);
}

void InitDirectSound() {
    plat::LogCall("InitDirectSound");
    // Cleared before the device is opened, so a failed start leaves a table of empty slots for the
    // other calls to find.
    for (int32_t& loaded : SfxLoaded) loaded = 0;
    for (plat::SoundBuffer*& b : SfxBuffers) b = nullptr;
    SfxMasterVolume = 0;

    FirstDevice first;
    plat::EnumerateSoundDevices(FirstSoundDevice, &first);
    SoundDevice = nullptr;
    if (plat::SoundFailed(
            plat::CreateSoundDevice(first.named ? &first.guid : nullptr, &SoundDevice, nullptr)))
        SoundDevice = nullptr;
    if (!SoundDevice) return;
    SoundDevice->SetCooperativeLevel(GameWindow, plat::SOUND_COOP_NORMAL);
    for (const SfxFile& f : kSfxFiles) LoadSfx(f.path, f.slot);
    // Has to come after loading, because it sets the volume on buffers that exist; until then they
    // carry the master volume of 0, which is no attenuation.
    SetSfxVolume();
}

void CloseDirectSound() {
    plat::LogCall("CloseDirectSound");
    if (SoundDevice) {
        // Buffers belong to the device and are released before it. The CD is stopped even when
        // there was no device.
        for (int slot = 0; slot < SFX_SLOTS; ++slot) ReleaseSlot(slot);
        SoundDevice->Release();
        SoundDevice = nullptr;
    }
    StopCD();
}

void SetSfxVolume() {
    plat::LogCall("SetSfxVolume");
    if (!SoundDevice) return;
    // Each step of the setting adds 312, so 10 gives SFX_MIN_VOLUME + 3120. This also overwrites a
    // running loop's own level until PlaySfxLoop sets it again.
    SfxMasterVolume = SFX_MIN_VOLUME + 312 * GameSettings.SfxVolume;
    for (int slot = 0; slot < SFX_SLOTS; ++slot) {
        if (!SfxBuffers[slot]) continue;
        // The replay voice keeps the level it was loaded with while a demo or replay runs.
        if (slot == SFX_REPLAY_VOICE_SLOT && PlaybackKind != PLAYBACK_LIVE) continue;
        SfxBuffers[slot]->SetVolume(SfxMasterVolume);
    }
}

// Picks and loads a voice line but doesn't start it; the slot still has to be played.
void PlayReplayVoice() {
    plat::LogCall("PlayReplayVoice");
    if (!SoundDevice) return;
    // Testing the buffer as well as the flag also frees one whose filling failed.
    if (SfxLoaded[SFX_REPLAY_VOICE_SLOT] || SfxBuffers[SFX_REPLAY_VOICE_SLOT])
        ReleaseSlot(SFX_REPLAY_VOICE_SLOT);
    int n;
    do {
        // Gives an index of 0..5 for the six files as long as Rand() stays below 32772. The loop
        // draws again until the line differs from the last one.
        n = Rand() / 5462;
    } while (n == LastReplayVoice);
    LastReplayVoice = n;
    LoadSfx(kReplayVoiceFiles[n], SFX_REPLAY_VOICE_SLOT);
}

int PlaySfxOnce(SfxSlot slot) {
    plat::SoundBuffer* b = LoadedBuffer(slot);
    if (!b) return 0;
    // Muted effects report success without playing, so 0 means a missing sample or a device error.
    if (GameSettings.SfxVolume == 0) return 1;
    // Rewinding restarts a sound that is still playing; a slot can't overlap itself.
    if (plat::SoundFailed(b->SetCurrentPosition(0))) return 0;
    return plat::SoundFailed(b->Play(0, 0, 0)) ? 0 : 1;
}

int PlaySfxLoop(SfxSlot slot, int level, int pitch) {
    plat::SoundBuffer* b = LoadedBuffer(slot);
    if (!b) return 0;
    if (GameSettings.SfxVolume == 0) return 1;
    // Pitch 0 and level 256 mean leave unchanged. There is no rewind, so repeated calls adjust a
    // running loop without restarting it.
    if (pitch != 0) b->SetFrequency(SfxLoopFrequency(pitch));
    if (level != 256) b->SetVolume(SfxLoopVolume(level));
    return plat::SoundFailed(b->Play(0, 0, plat::SOUND_PLAY_LOOPING)) ? 0 : 1;
}

int PlaySfx(int id, int, int level, int pitch) {
    plat::LogCall("PlaySfx", id);
    // Ids from SFX_LOOP up carry the slot in their low 16 bits; below it the id is the slot, and
    // level and pitch are ignored.
    if (id < SFX_LOOP) return PlaySfxOnce(id);
    return PlaySfxLoop(id & 0xFFFF, level, pitch);
}

void StopSfx(SfxSlot slot) {
    plat::SoundBuffer* b = LoadedBuffer(slot);
    if (!b) return;
    b->Stop();
    // The rewind makes IsSfxPlaying report 0, since it judges by position.
    b->SetCurrentPosition(0);
}

void StopLoopingSfx() {
    for (SfxSlot slot : kLoopingSlots) StopSfx(slot);
}

int IsSfxPlaying(SfxSlot slot) {
    plat::SoundBuffer* b = LoadedBuffer(slot);
    if (!b) return 0;
    uint32_t play = 0;
    if (plat::SoundFailed(b->GetCurrentPosition(&play, nullptr))) return 0;
    // A sound counts as playing once its position has left the start, so one that has only just
    // begun may still read as 0.
    return play != 0 ? 1 : 0;
}
