#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "core/sound_state.h"
#include "data/data_state.h"
#include "platform/os/files.h"
#include "platform/os/sound.h"
#include "platform/os/window.h"
#include "race/sound.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"
#include "tests/support/sound_fixture.h"
#include "tests/support/wave_fixtures.h"

namespace {

// The sound effects on the headless output with the sample data tree; the mix is kept.
class SoundEffects : public testing_support::SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        PlaybackKind = PLAYBACK_LIVE;
        Backend().CaptureAudio(true);
    }
    void TearDown() override {
        SoundTest::TearDown();
        PlaybackKind = PLAYBACK_LIVE;
    }
    // Puts a constant-valued effect of our own into slot (replacing the sample's).
    void ConstantSlot(int slot, int value, uint32_t frames = 22050) {
        if (SfxBuffers[slot]) SfxBuffers[slot]->Release();
        SfxBuffers[slot] = nullptr;
        SfxLoaded[slot] = 0;
        testing_support::WriteBytes(HostPath("const.wav"),
                                    wave_fixtures::ConstantWave(1, 16, 22050, frames, value));
        LoadSfx("const.wav", slot);
        ASSERT_EQ(SfxLoaded[slot], 1);
    }
    // Runs the clock by ms; the largest left-channel sample of the last half of what was mixed.
    int Peak(uint32_t ms) {
        Backend().ClearCapturedAudio();
        Backend().AdvanceClock(ms);
        const std::vector<int16_t>& out = Backend().CapturedAudio();
        int peak = 0;
        for (size_t i = out.size() / 2 & ~size_t(1); i < out.size(); i += 2)
            peak = std::max(peak, std::abs(out[i]));
        return peak;
    }
    uint32_t PlayCursor(int slot) {
        uint32_t play = 0;
        SfxBuffers[slot]->GetCurrentPosition(&play, nullptr);
        return play;
    }
};

constexpr int kEmptySlots[] = {12, 23, 25, 37, 38, 40, 41, 42, 43, 44, 46,
                               47, 48, 49, 56, 57, 58, 59, 60, 61, 62, 63};

} // namespace

TEST_F(SoundEffects, StartUpLoadsEveryTableSlotAtTheEffectsLevel) {
    GameSettings.SfxVolume = 8;
    InitDirectSound();
    ASSERT_NE(SoundDevice, nullptr);
    EXPECT_EQ(SfxMasterVolume, -4);
    for (int slot = 0; slot < SFX_SLOTS; ++slot) {
        const bool empty =
            std::find(std::begin(kEmptySlots), std::end(kEmptySlots), slot) != std::end(kEmptySlots);
        EXPECT_EQ(SfxLoaded[slot], empty ? 0 : 1) << slot;
        if (empty) continue;
        int32_t volume = 1;
        uint32_t hz = 0;
        SfxBuffers[slot]->GetVolume(&volume);
        SfxBuffers[slot]->GetFrequency(&hz);
        EXPECT_EQ(volume, -4) << slot;
        EXPECT_EQ(hz, 22050u) << slot;
    }
    // A name listed twice is two buffers.
    EXPECT_NE(SfxBuffers[29], SfxBuffers[30]);
    // The level applies to every buffer again, at its ends.
    for (auto [level, master] : {std::pair{1, -2188}, std::pair{0, -2500}, std::pair{8, -4}}) {
        GameSettings.SfxVolume = level;
        SetSfxVolume();
        int32_t volume = 1;
        SfxBuffers[0]->GetVolume(&volume);
        EXPECT_EQ(SfxMasterVolume, master);
        EXPECT_EQ(volume, master);
    }
}

TEST_F(SoundEffects, NoDeviceMeansEveryCallDoesNothing) {
    Backend().SetAudioDeviceCount(0);
    InitDirectSound();
    EXPECT_EQ(SoundDevice, nullptr);
    for (int loaded : SfxLoaded) EXPECT_EQ(loaded, 0);
    EXPECT_EQ(PlaySfx(1, 0, 0, 0), 0);
    EXPECT_EQ(PlaySfx(SFX_LOOP | 5, 0, 0, 128), 0);
    EXPECT_EQ(IsSfxPlaying(1), 0);
    StopLoopingSfx();
    SetSfxVolume();
    PlayReplayVoice();
    EXPECT_EQ(SfxLoaded[SFX_REPLAY_VOICE_SLOT], 0);
}

TEST_F(SoundEffects, LoopFormulasAtTheirEnds) {
    EXPECT_EQ(SfxLoopFrequency(1), 491u);
    EXPECT_EQ(SfxLoopFrequency(128), 50245u);
    EXPECT_EQ(SfxLoopFrequency(255), 100000u);
    SfxMasterVolume = -4; // level 8
    EXPECT_EQ(SfxLoopVolume(0), -4);
    EXPECT_EQ(SfxLoopVolume(63), -4);
    EXPECT_EQ(SfxLoopVolume(64), -2500 + 191 * 2496 / 255);
    EXPECT_EQ(SfxLoopVolume(255), -2500);
    PlaybackKind = PLAYBACK_REPLAY; // an action replay maps the full level to 255/300 of the range
    EXPECT_EQ(SfxLoopVolume(0), -2500 + 255 * 2496 / 300);
    EXPECT_EQ(SfxLoopVolume(255), -2500);
}

TEST_F(SoundEffects, OneShotRestartsFromItsStart) {
    InitDirectSound();
    ConstantSlot(7, 12000, 22050);
    EXPECT_EQ(PlaySfx(7, 0, 0, 0), 1);
    EXPECT_GT(Peak(200), 10000);
    const uint32_t later = PlayCursor(7);
    EXPECT_GT(later, 2u * 22050 / 10);
    EXPECT_EQ(IsSfxPlaying(7), 1);
    EXPECT_EQ(PlaySfxOnce(7), 1);
    EXPECT_EQ(PlayCursor(7), 0u);
    Peak(10);
    EXPECT_LT(PlayCursor(7), later / 4);
    // It ends on its own after a second and is no longer playing.
    Peak(1200);
    EXPECT_EQ(IsSfxPlaying(7), 0);
    StopSfx(7);
    EXPECT_EQ(PlayCursor(7), 0u);
}

TEST_F(SoundEffects, LoopChangesPitchAndLevelWhilePlaying) {
    GameSettings.SfxVolume = 8;
    InitDirectSound();
    ConstantSlot(5, 16000, 2205);
    ASSERT_EQ(PlaySfx(SFX_LOOP | 5, 0, 0, 0), 1);
    const int full = Peak(250); // mid-loop, so the play cursor is not at 0
    EXPECT_GT(full, 15000);
    EXPECT_EQ(IsSfxPlaying(5), 1);

    // Quieter at a higher level number, the pitch unchanged.
    ASSERT_EQ(PlaySfxLoop(5, 200, 0), 1);
    const int quiet = Peak(300);
    EXPECT_LT(quiet, full / 4);
    EXPECT_GT(quiet, 0);
    uint32_t hz = 0;
    SfxBuffers[5]->GetFrequency(&hz);
    EXPECT_EQ(hz, 22050u);

    // Level 256 and pitch 0 keep what the buffer has; a pitch sets its frequency.
    ASSERT_EQ(PlaySfxLoop(5, 256, 0), 1);
    EXPECT_NEAR(Peak(300), quiet, quiet / 10 + 1);
    ASSERT_EQ(PlaySfxLoop(5, 256, 255), 1);
    SfxBuffers[5]->GetFrequency(&hz);
    EXPECT_EQ(hz, 100000u);
    EXPECT_NEAR(Peak(300), quiet, quiet / 10 + 1);

    // The race end stops the four character loops and rewinds them.
    StopLoopingSfx();
    EXPECT_EQ(Peak(100), 0);
    EXPECT_EQ(IsSfxPlaying(5), 0);
}

TEST_F(SoundEffects, LevelZeroSilencesEveryEffect) {
    GameSettings.SfxVolume = 0;
    InitDirectSound();
    ConstantSlot(1, 12000);
    ConstantSlot(6, 12000);
    EXPECT_EQ(PlaySfx(1, 0, 0, 0), 1);
    EXPECT_EQ(PlaySfx(SFX_LOOP | 6, 0, 0, 100), 1);
    EXPECT_EQ(Peak(200), 0);
    EXPECT_EQ(IsSfxPlaying(1), 0);
    EXPECT_EQ(IsSfxPlaying(6), 0);
}

class SoundEffectsBadInput : public SoundEffects {};

TEST_F(SoundEffectsBadInput, SlotsOutsideTheTableEmptySlotsAndBadFilesAreIgnored) {
    InitDirectSound();
    for (int id : {-1, 12, 56, 64, 1000, 0xFFFF}) {
        EXPECT_EQ(PlaySfx(id, 0, 0, 0), 0) << id;
        EXPECT_EQ(PlaySfx(SFX_LOOP + (id & 0xFFFF), 0, 0, 0), 0) << id;
        EXPECT_EQ(IsSfxPlaying(id), 0) << id;
        StopSfx(id);
    }
    LoadSfx("sound\\sfx\\pop.wav", 64);
    LoadSfx("sound\\sfx\\pop.wav", -1);

    // A compressed format is read but no buffer takes it; a truncated file is not read at all.
    std::vector<uint8_t> adpcm = wave_fixtures::ConstantWave(1, 16, 22050, 100, 0);
    adpcm[20] = 2;
    testing_support::WriteBytes(HostPath("adpcm.wav"), adpcm);
    std::vector<uint8_t> cut = wave_fixtures::ConstantWave(1, 16, 22050, 100, 0);
    cut.resize(100);
    testing_support::WriteBytes(HostPath("cut.wav"), cut);
    for (const char* name : {"adpcm.wav", "cut.wav", "missing.wav"}) {
        LoadSfx(name, 40);
        EXPECT_EQ(SfxLoaded[40], 0) << name;
        EXPECT_EQ(PlaySfx(40, 0, 0, 0), 0) << name;
    }
}

TEST_F(SoundEffects, ABufferLostWhileFilledIsRestoredOnce) {
    InitDirectSound();
    Backend().Faults().Fail(plat::PeripheralCall::SoundLock, plat::SOUND_ERR_BUFFERLOST, 1);
    ConstantSlot(40, 9000);
    EXPECT_EQ(PlaySfx(40, 0, 0, 0), 1);
    EXPECT_GT(Peak(100), 8000);
    // Lost twice in a row: the slot stays empty.
    Backend().Faults().Fail(plat::PeripheralCall::SoundLock, plat::SOUND_ERR_BUFFERLOST, 2);
    testing_support::WriteBytes(HostPath("b.wav"), wave_fixtures::ConstantWave(1, 16, 22050, 100, 1));
    LoadSfx("b.wav", 41);
    EXPECT_EQ(SfxLoaded[41], 0);
}

TEST_F(SoundEffects, ReplayVoicesNeverStartWithTheFirstOrRepeat) {
    InitDirectSound();
    for (uint32_t seed : {1u, 19438u, 77u}) {
        SRand(seed);
        LastReplayVoice = 0;
        std::string previous = "sound\\sfx\\replay1.wav";
        for (int i = 0; i < 12; ++i) {
            plat::ClearOpenedPaths();
            PlayReplayVoice();
            ASSERT_EQ(SfxLoaded[SFX_REPLAY_VOICE_SLOT], 1);
            std::vector<std::string> opened = plat::OpenedPaths();
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_NE(opened[0], previous) << seed << " " << i;
            EXPECT_EQ(opened[0], "sound\\sfx\\replay" + std::to_string(LastReplayVoice + 1) + ".wav");
            previous = opened[0];
        }
    }
    // During a replay the voice keeps the level it was loaded with.
    GameSettings.SfxVolume = 8;
    SetSfxVolume();
    PlaybackKind = PLAYBACK_REPLAY;
    GameSettings.SfxVolume = 4;
    SetSfxVolume();
    int32_t voice = 0, other = 0;
    SfxBuffers[SFX_REPLAY_VOICE_SLOT]->GetVolume(&voice);
    SfxBuffers[0]->GetVolume(&other);
    EXPECT_EQ(voice, -4);
    EXPECT_EQ(other, -2500 + 312 * 4);
}
