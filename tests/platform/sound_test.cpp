/*
 * Exercises the platform sound layer against the headless backend, where time moves only when a
 * test advances the virtual clock, so mixed samples and play cursors can be checked exactly. A
 * typical test makes a buffer filled with one constant sample value, starts it, runs the clock on
 * and compares the captured stereo output and the byte position with numbers worked out from the
 * sample rates. The fixture owns the window, the device and the listed buffers, and releases them
 * in a fixed order after each test. Other tests cover the rules of creation, locking and device
 * listing, where the result codes matter more than the sound.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/os/sound.h"
#include "platform/os/window.h"
#include "tests/support/harness.h"
#include "tests/support/wave_fixtures.h"

using namespace plat;
using wave_fixtures::Desc;
using wave_fixtures::Pcm;

namespace {

// A sound device on the headless output, with helpers to make constant-valued buffers and to run
// the virtual clock while keeping what was mixed.
class SoundTest : public testing_support::HeadlessTest {
  protected:
    // The base set-up must run first, since the window and the capture switch both need the
    // headless backend. Capture is turned on here because Run reads its result from the captured
    // audio.
    void SetUp() override {
        HeadlessTest::SetUp();
        window_ = CreateGameWindow("BackBuffer", "BackBuffer");
        Backend().CaptureAudio(true);
    }
    // Buffers go before the device that made them, and the window goes after the device, which was
    // given its handle. A test that releases the device itself must set device_ to null, or it
    // would be released a second time here.
    void TearDown() override {
        for (SoundBuffer* b : buffers_) b->Release();
        if (device_) device_->Release();
        DestroyGameWindow(window_);
        HeadlessTest::TearDown();
    }

    // The device is made on first use rather than in SetUp, so a test can still change the number
    // of audio devices beforehand. Later calls return the same device without taking another
    // reference, which is why a single Release brings its count to zero.
    SoundDevice* Device() {
        if (!device_) {
            EXPECT_EQ(CreateSoundDevice(nullptr, &device_, nullptr), SOUND_OK);
            if (device_) {
                EXPECT_EQ(device_->SetCooperativeLevel(window_, SOUND_COOP_NORMAL), SOUND_OK);
            }
        }
        return device_;
    }

    // A buffer of frames frames, each holding left (and right), filled through a lock.
    SoundBuffer* Constant(int left, uint32_t frames, uint32_t rate = 22050, int channels = 1, int bits = 16,
                          int right = 0) {
        std::vector<uint8_t> wave = wave_fixtures::ConstantWave(channels, bits, rate, frames, left, right);
        // The first 44 bytes are the wave file header. Only the sample data after it belongs in
        // the buffer.
        std::vector<uint8_t> samples(wave.begin() + 44, wave.end());
        WaveFormat f = Pcm(channels, bits, rate);
        SoundBufferDesc d = Desc(f, static_cast<uint32_t>(samples.size()));
        SoundBuffer* b = nullptr;
        EXPECT_EQ(Device()->CreateSoundBuffer(&d, &b, nullptr), SOUND_OK);
        if (!b) return nullptr;
        // Listed before the lock, so that TearDown releases the buffer even if a later step fails.
        buffers_.push_back(b);
        void *p1, *p2;
        uint32_t n1, n2;
        // The range starts at 0 and is exactly as long as the buffer, so it never wraps:
        // everything lies in the first part and the second needs no copy.
        EXPECT_EQ(b->Lock(0, static_cast<uint32_t>(samples.size()), &p1, &n1, &p2, &n2, 0), SOUND_OK);
        std::memcpy(p1, samples.data(), n1);
        EXPECT_EQ(b->Unlock(p1, n1, p2, n2), SOUND_OK);
        return b;
    }

    // Runs the clock on by ms and returns the stereo frames mixed meanwhile.
    std::vector<int16_t> Run(uint32_t ms) {
        // Clearing first means the result holds only what was mixed during this call. Samples are
        // interleaved left, right, so out[0] and out[1] are the first frame and out.size() / 2 is
        // the number of frames.
        Backend().ClearCapturedAudio();
        Backend().AdvanceClock(ms);
        return Backend().CapturedAudio();
    }

    uint32_t Position(SoundBuffer* b) {
        // Starts from a value no test expects, so a call that reported success without writing a
        // position would not pass for position 0.
        uint32_t play = 0xDEAD;
        EXPECT_EQ(b->GetCurrentPosition(&play, nullptr), SOUND_OK);
        return play;
    }
    bool Playing(SoundBuffer* b) {
        uint32_t status = 0;
        EXPECT_EQ(b->GetStatus(&status), SOUND_OK);
        // Tests the one bit, as the status word can carry others.
        return status & SOUND_STATUS_PLAYING;
    }

    WindowHandle window_ = nullptr;
    SoundDevice* device_ = nullptr;
    // Holds one reference for each buffer. A test that creates a buffer without Constant must
    // either add it here or release it itself.
    std::vector<SoundBuffer*> buffers_;
};

} // namespace

TEST_F(SoundTest, BuffersTakeOnlyPcmOfEightOrSixteenBitsMonoOrStereo) {
    struct Case {
        const char* what;
        uint16_t tag, channels, bits;
        uint32_t rate;
        // Added to the correct block align to spoil it: 16-bit stereo has 4 bytes a frame, so a
        // delta of 1 gives 5.
        int blockAlignDelta;
        uint32_t bytes, flags;
        int32_t result;
    };
    const uint32_t all = wave_fixtures::kAllControls;
    // Each refused row departs from a valid description in one respect. The 120-byte sizes, for
    // example, are whole numbers of frames for three 16-bit channels (6 bytes) and for 24-bit mono
    // (3 bytes), so only the format can be the cause.
    const Case cases[] = {
        {"16-bit mono", 1, 1, 16, 22050, 0, 4410, all, SOUND_OK},
        {"8-bit stereo", 1, 2, 8, 11025, 0, 100, all, SOUND_OK},
        {"16-bit stereo, no controls", 1, 2, 16, 44100, 0, 400, 0, SOUND_OK},
        {"compressed format", 2, 1, 16, 22050, 0, 100, all, SOUND_ERR_BADFORMAT},
        {"three channels", 1, 3, 16, 22050, 0, 120, all, SOUND_ERR_BADFORMAT},
        {"24-bit", 1, 1, 24, 22050, 0, 120, all, SOUND_ERR_BADFORMAT},
        {"rate below 100 Hz", 1, 1, 16, 99, 0, 100, all, SOUND_ERR_BADFORMAT},
        {"rate above 100 kHz", 1, 1, 16, 100001, 0, 100, all, SOUND_ERR_BADFORMAT},
        {"block align wrong", 1, 2, 16, 22050, 1, 100, all, SOUND_ERR_BADFORMAT},
        {"3 bytes", 1, 1, 8, 22050, 0, 3, all, SOUND_ERR_INVALIDPARAM},
        {"too big", 1, 1, 8, 22050, 0, 0x10000000, all, SOUND_ERR_INVALIDPARAM},
        {"primary buffer", 1, 1, 16, 22050, 0, 100, SOUND_BUFFER_PRIMARY, SOUND_ERR_UNSUPPORTED},
        {"unknown flag", 1, 1, 16, 22050, 0, 100, 0x80000000u, SOUND_ERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        WaveFormat f = Pcm(c.channels, c.bits, c.rate);
        f.formatTag = c.tag;
        f.blockAlign = static_cast<uint16_t>(f.blockAlign + c.blockAlignDelta);
        SoundBufferDesc d = Desc(f, c.bytes, c.flags);
        SoundBuffer* b = nullptr;
        EXPECT_EQ(Device()->CreateSoundBuffer(&d, &b, nullptr), c.result) << c.what;
        // A refused creation must leave the pointer null, and a successful one must set it.
        EXPECT_EQ(b != nullptr, c.result == SOUND_OK) << c.what;
        if (b) b->Release();
    }
    // The description must carry the size the game fills in.
    WaveFormat f = Pcm(1, 16, 22050);
    SoundBufferDesc d = Desc(f, 100);
    // Only the size field is changed, so the refusal cannot come from the format or the byte
    // count.
    d.size = 24;
    SoundBuffer* b = nullptr;
    EXPECT_EQ(Device()->CreateSoundBuffer(&d, &b, nullptr), SOUND_ERR_INVALIDPARAM);
}

TEST_F(SoundTest, LockHandsBackTwoPartsWhenTheRangeRunsPastTheEnd) {
    WaveFormat f = Pcm(1, 16, 22050);
    SoundBufferDesc d = Desc(f, 16);
    SoundBuffer* b = nullptr;
    ASSERT_EQ(Device()->CreateSoundBuffer(&d, &b, nullptr), SOUND_OK);
    buffers_.push_back(b);

    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(b->Lock(0, 16, &p1, &n1, &p2, &n2, 0), SOUND_OK);
    // Kept as the base address for the later locks, whose pointers are compared with it. This
    // relies on the buffer's memory staying in place between locks.
    uint8_t* start = static_cast<uint8_t*>(p1);
    EXPECT_EQ(n1, 16u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(n2, 0u);
    // One lock at a time; the unlock must name what the lock gave.
    void *q1, *q2;
    uint32_t m1, m2;
    EXPECT_EQ(b->Lock(0, 4, &q1, &m1, &q2, &m2, 0), SOUND_ERR_INVALIDCALL);
    // A wrong pointer is refused without ending the lock, so the correct unlock after it still
    // succeeds. Once that is done, a repeated unlock finds nothing locked.
    EXPECT_EQ(b->Unlock(start + 2, n1, p2, n2), SOUND_ERR_INVALIDPARAM);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), SOUND_OK);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), SOUND_ERR_INVALIDCALL);

    // 12 + 8 = 20 runs 4 bytes past the end of 16. The first part is bytes 12 to 15 and the second
    // continues at the start with bytes 0 to 3.
    ASSERT_EQ(b->Lock(12, 8, &p1, &n1, &p2, &n2, 0), SOUND_OK);
    EXPECT_EQ(p1, start + 12);
    EXPECT_EQ(n1, 4u);
    EXPECT_EQ(p2, start);
    EXPECT_EQ(n2, 4u);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), SOUND_OK);

    // Without room for a second part only the first is given.
    ASSERT_EQ(b->Lock(12, 8, &p1, &n1, nullptr, nullptr, 0), SOUND_OK);
    EXPECT_EQ(n1, 4u);
    EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), SOUND_OK);

    // With this flag the byte count of 0 is ignored and both parts together cover all 16 bytes,
    // even from an offset in the middle.
    ASSERT_EQ(b->Lock(6, 0, &p1, &n1, &p2, &n2, SOUND_LOCK_ENTIREBUFFER), SOUND_OK);
    EXPECT_EQ(n1 + n2, 16u);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), SOUND_OK);

    // The offset must lie below the size, the length may not exceed it, and a length of 0 is
    // refused when the whole-buffer flag is not given.
    EXPECT_EQ(b->Lock(16, 1, &p1, &n1, &p2, &n2, 0), SOUND_ERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 17, &p1, &n1, &p2, &n2, 0), SOUND_ERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, 0), SOUND_ERR_INVALIDPARAM);
}

TEST_F(SoundTest, OneShotPlaysToItsEndAndReportsPositionZero) {
    // 100 ms at 22050 Hz, mixed at the output's 44100 Hz.
    SoundBuffer* b = Constant(10000, 2205);
    // The expected positions and frame counts below are worked out from this output rate.
    ASSERT_EQ(Backend().AudioRate(), 44100);
    EXPECT_EQ(Position(b), 0u);
    ASSERT_EQ(b->Play(0, 0, 0), SOUND_OK);

    // Frame by frame, the play cursor moves with the clock: 22.05 sample frames (2 bytes each) a ms.
    uint32_t last = 0;
    for (int ms = 1; ms <= 10; ++ms) {
        std::vector<int16_t> out = Run(1);
        ASSERT_FALSE(out.empty());
        // A mono buffer is heard equally on both sides, and a constant value comes through the
        // rate conversion unchanged.
        EXPECT_EQ(out[0], 10000);
        EXPECT_EQ(out[1], 10000);
        uint32_t pos = Position(b);
        EXPECT_GT(pos, last);
        last = pos;
    }
    // 10 ms is 441 output frames, or 220 whole source frames, so the cursor stands at byte 440.
    // The half frame left over is not reported.
    EXPECT_EQ(Position(b), 2u * (10 * 44100 / 1000 / 2));
    Run(80);
    // After 90 ms, 3969 output frames make 1984 source frames, or byte 3968 of 4410, so the buffer
    // is still playing.
    EXPECT_EQ(Position(b), 2u * (90 * 44100 / 1000 / 2));
    EXPECT_TRUE(Playing(b));

    std::vector<int16_t> out = Run(20);
    EXPECT_FALSE(Playing(b));
    EXPECT_EQ(Position(b), 0u);
    // It sounded up to its last frame and then fell silent.
    size_t frames = out.size() / 2, heard = 0;
    while (heard < frames && out[2 * heard] == 10000) ++heard;
    // The whole sound lasts 4410 output frames, of which 3969 were mixed before this run. That
    // leaves 441 to be heard, and the rest of the 20 ms must be silent.
    EXPECT_EQ(heard, 4410u - 90u * 44100u / 1000u);
    for (size_t i = heard; i < frames; ++i) EXPECT_EQ(out[2 * i], 0) << i;

    // Playing again starts from the beginning.
    ASSERT_EQ(b->Play(0, 0, 0), SOUND_OK);
    EXPECT_EQ(Run(5)[0], 10000);
}

TEST_F(SoundTest, LoopChangesRateAndVolumeAtOnceWhilePlaying) {
    SoundBuffer* b = Constant(8000, 4410); // 200 ms at 22050 Hz
    ASSERT_EQ(b->SetFrequency(22050), SOUND_OK);
    ASSERT_EQ(b->Play(0, 0, SOUND_PLAY_LOOPING), SOUND_OK);
    Run(40);
    uint32_t p0 = Position(b);
    Run(20);
    uint32_t p1 = Position(b);
    // The plain subtraction holds because the cursor has not wrapped yet: it reaches only byte
    // 4410 of 8820 by the end of the next run.
    EXPECT_EQ(p1 - p0, 2u * 441u); // 20 ms of 22050 Hz

    // Twice the frequency, twice the pace, from the next mixed frame on.
    ASSERT_EQ(b->SetFrequency(44100), SOUND_OK);
    Run(20);
    uint32_t p2 = Position(b);
    EXPECT_EQ(p2 - p1, 2u * 882u);

    // The quieter volume is heard from the very first frame after the change.
    ASSERT_EQ(b->SetVolume(-600), SOUND_OK);
    std::vector<int16_t> out = Run(10);
    // -600 is 6 dB down, a factor of 10^(-600/2000) or about 0.501, so 8000 becomes about 4010.
    // The first and the last frame are both checked, to show that the level does not glide.
    EXPECT_NEAR(out[0], 8000 * std::pow(10.0, -0.3), 1.0);
    EXPECT_NEAR(out[out.size() - 2], 8000 * std::pow(10.0, -0.3), 1.0);

    // Looping wraps the position and never stops on its own.
    Run(1000);
    EXPECT_TRUE(Playing(b));
    EXPECT_LT(Position(b), 8820u);
    // Playing it again while it loops only changes whether it loops: it plays out and stops.
    ASSERT_EQ(b->Play(0, 0, 0), SOUND_OK);
    // At 44100 Hz one pass over the 4410 frames takes 100 ms, so 200 ms is enough to reach the end
    // from any position.
    Run(200);
    EXPECT_FALSE(Playing(b));
}

TEST_F(SoundTest, VolumeAndPanAttenuateInHundredthsOfDecibel) {
    struct Case {
        int32_t volume, pan;
        double left, right; // expected factors
    };
    // A factor is 10^(value/2000). Pan lowers only the side it moves away from and adds to the
    // volume: in the last row the left is 6 dB down and the right 12 dB.
    const Case cases[] = {
        {0, 0, 1.0, 1.0},
        {-2500, 0, 0.056234, 0.056234}, // 25 dB down
        {-600, 0, 0.501187, 0.501187},
        {-10000, 0, 0.0, 0.0},
        {0, -10000, 1.0, 0.0},   // hard left
        {0, 10000, 0.0, 1.0},    // hard right
        {0, 600, 0.501187, 1.0}, // right of centre: the left side 6 dB down
        {-600, -600, 0.501187, 0.251189},
    };
    SoundBuffer* b = Constant(16000, 22050);
    ASSERT_EQ(b->Play(0, 0, SOUND_PLAY_LOOPING), SOUND_OK);
    for (const Case& c : cases) {
        ASSERT_EQ(b->SetVolume(c.volume), SOUND_OK);
        ASSERT_EQ(b->SetPan(c.pan), SOUND_OK);
        // The buffer keeps looping while the settings change, so the first frame of each run must
        // already carry the new ones.
        std::vector<int16_t> out = Run(2);
        EXPECT_NEAR(out[0], 16000 * c.left, 1.0) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[1], 16000 * c.right, 1.0) << c.volume << " " << c.pan;
    }
    int32_t v = 1, p = 1;
    EXPECT_EQ(b->GetVolume(&v), SOUND_OK);
    EXPECT_EQ(b->GetPan(&p), SOUND_OK);
    // The getters return the settings of the last row, not the factors derived from them.
    EXPECT_EQ(v, -600);
    EXPECT_EQ(p, -600);
}

TEST_F(SoundTest, VoicesSumAndSaturateBelowFullScaleInsteadOfClipping) {
    // Sums up to three quarters of full scale are heard as they are; louder sums bend toward full
    // scale, keeping their order and sign, and do not reach it.
    struct Case {
        int a, b;
    };
    // Three quarters of full scale is 24576, so 24000 passes unchanged while 30000 is already
    // bent. The checks below index heard by the order of these rows.
    const Case cases[] = {{10000, 5000},  {12000, 12000},   {30000, -30000},  {20000, 10000},  {20000, 20000},
                          {32767, 32767}, {-20000, -10000}, {-20000, -20000}, {-32768, -32768}};
    std::vector<int> heard;
    for (const Case& c : cases) {
        SoundBuffer* x = Constant(c.a, 22050);
        SoundBuffer* y = Constant(c.b, 22050);
        ASSERT_EQ(x->Play(0, 0, SOUND_PLAY_LOOPING), SOUND_OK);
        ASSERT_EQ(y->Play(0, 0, SOUND_PLAY_LOOPING), SOUND_OK);
        std::vector<int16_t> out = Run(3);
        // Compares the first left sample with the last right one: both sides are equal and the
        // level holds for the whole run.
        EXPECT_EQ(out[0], out[out.size() - 1]) << c.a << " + " << c.b;
        heard.push_back(out[0]);
        // Both voices are stopped, or they would add to the next pair. The buffers themselves stay
        // alive until TearDown.
        x->Stop();
        y->Stop();
    }
    EXPECT_EQ(heard[0], 15000);
    EXPECT_EQ(heard[1], 24000);
    EXPECT_EQ(heard[2], 0);
    EXPECT_GT(heard[3], 24576);
    EXPECT_GT(heard[4], heard[3]);
    EXPECT_GT(heard[5], heard[4]);
    EXPECT_LT(heard[5], 32767);
    EXPECT_EQ(heard[6], -heard[3]);
    EXPECT_EQ(heard[7], -heard[4]);
    EXPECT_GT(heard[8], -32767);
}

TEST_F(SoundTest, EightBitAndStereoSamplesAreHeardAsStored) {
    SoundBuffer* eight = Constant(0xC0, 1000, 22050, 1, 8); // unsigned: 0x80 is silence
    ASSERT_EQ(eight->Play(0, 0, SOUND_PLAY_LOOPING), SOUND_OK);
    std::vector<int16_t> out = Run(2);
    // 0xC0 lies 0x40 above the silent level, and scaling to 16 bits multiplies by 256, which gives
    // 16384.
    EXPECT_EQ(out[0], 0x40 * 256);
    EXPECT_EQ(out[1], 0x40 * 256);
    eight->Stop();

    SoundBuffer* stereo = Constant(1000, 1000, 22050, 2, 16, -3000);
    ASSERT_EQ(stereo->Play(0, 0, SOUND_PLAY_LOOPING), SOUND_OK);
    out = Run(2);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], -3000);
}

TEST_F(SoundTest, StopKeepsThePositionAndSetPositionMovesIt) {
    SoundBuffer* b = Constant(5000, 22050);
    ASSERT_EQ(b->Play(0, 0, 0), SOUND_OK);
    Run(100);
    ASSERT_EQ(b->Stop(), SOUND_OK);
    uint32_t stopped = Position(b);
    // 100 ms at 22050 Hz is 2205 frames of 2 bytes.
    EXPECT_EQ(stopped, 2u * 2205u);
    EXPECT_EQ(Run(50)[0], 0);
    EXPECT_EQ(Position(b), stopped);
    // Playing again continues from there.
    ASSERT_EQ(b->Play(0, 0, 0), SOUND_OK);
    Run(10);
    // Another 10 ms is 220.5 frames, reported as 220 whole ones.
    EXPECT_EQ(Position(b), stopped + 2u * 220u);
    // Stop and set-position 0 reports 0, and an odd byte offset lands on its frame.
    ASSERT_EQ(b->Stop(), SOUND_OK);
    ASSERT_EQ(b->SetCurrentPosition(0), SOUND_OK);
    EXPECT_EQ(Position(b), 0u);
    ASSERT_EQ(b->SetCurrentPosition(101), SOUND_OK);
    EXPECT_EQ(Position(b), 100u);
    // The buffer is 22050 frames or 44100 bytes long, so this offset is the first one beyond its
    // end.
    EXPECT_EQ(b->SetCurrentPosition(44100), SOUND_ERR_INVALIDPARAM);
}

TEST_F(SoundTest, ControlsNeedTheirFlagsAndStayInRange) {
    SoundBuffer* b = Constant(1000, 100, 11025);
    EXPECT_EQ(b->SetFrequency(99), SOUND_ERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(100001), SOUND_ERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(100), SOUND_OK);
    EXPECT_EQ(b->SetFrequency(100000), SOUND_OK);
    EXPECT_EQ(b->SetFrequency(SOUND_FREQUENCY_ORIGINAL), SOUND_OK);
    uint32_t hz = 0;
    EXPECT_EQ(b->GetFrequency(&hz), SOUND_OK);
    // The original frequency is the rate the buffer was created with, not the last one set.
    EXPECT_EQ(hz, 11025u);
    EXPECT_EQ(b->SetVolume(1), SOUND_ERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(-10001), SOUND_ERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(10001), SOUND_ERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(-10001), SOUND_ERR_INVALIDPARAM);
    // Neither an unknown play flag nor a nonzero first argument is accepted.
    EXPECT_EQ(b->Play(0, 0, 2), SOUND_ERR_INVALIDPARAM);
    EXPECT_EQ(b->Play(1, 0, 0), SOUND_ERR_INVALIDPARAM);

    WaveFormat f = Pcm(1, 16, 22050);
    // Only the volume control is asked for. Setting frequency or pan then fails even with values
    // that are valid in themselves.
    SoundBufferDesc d = Desc(f, 100, SOUND_BUFFER_CTRLVOLUME);
    SoundBuffer* plain = nullptr;
    ASSERT_EQ(Device()->CreateSoundBuffer(&d, &plain, nullptr), SOUND_OK);
    buffers_.push_back(plain);
    EXPECT_EQ(plain->SetFrequency(22050), SOUND_ERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetPan(0), SOUND_ERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetVolume(-100), SOUND_OK);
}

TEST_F(SoundTest, NoSoundDeviceIsANormalCase) {
    Backend().SetAudioDeviceCount(0);
    int listed = 0;
    auto count = [](const Guid*, const char*, const char*, void* ctx) {
        ++*static_cast<int*>(ctx);
        return true;
    };
    // Having nothing to list is a success, and the callback is not called even for a primary
    // entry.
    EXPECT_EQ(EnumerateSoundDevices(count, &listed), SOUND_OK);
    EXPECT_EQ(listed, 0);
    SoundDevice* d = nullptr;
    EXPECT_EQ(CreateSoundDevice(nullptr, &d, nullptr), SOUND_ERR_NODRIVER);
    EXPECT_EQ(d, nullptr);
    EXPECT_FALSE(Backend().AudioOpen());
}

TEST_F(SoundTest, DevicesAreListedPrimaryFirstAndChosenByIdentifier) {
    Backend().SetAudioDeviceCount(2);
    struct Listed {
        std::vector<bool> isNull;
        std::vector<std::string> names;
        std::vector<Guid> guids;
    } listed;
    auto collect = [](const Guid* guid, const char* description, const char*, void* ctx) {
        Listed& l = *static_cast<Listed*>(ctx);
        l.isNull.push_back(guid == nullptr);
        l.names.push_back(description);
        // A null identifier is stored as a default Guid, so that the three vectors keep matching
        // indexes.
        l.guids.push_back(guid ? *guid : Guid{});
        return true;
    };
    ASSERT_EQ(EnumerateSoundDevices(collect, &listed), SOUND_OK);
    // Two outputs give three entries: the primary one with a null identifier, then each output
    // with its own.
    ASSERT_EQ(listed.names.size(), 3u);
    EXPECT_TRUE(listed.isNull[0]);
    EXPECT_EQ(listed.names[0], "Primary Sound Driver");
    EXPECT_EQ(listed.names[2], "Headless audio output 2");

    // Stored in device_ so that TearDown releases it.
    ASSERT_EQ(CreateSoundDevice(&listed.guids[2], &device_, nullptr), SOUND_OK);
    EXPECT_TRUE(Backend().AudioOpen());
    Guid unknown = MakeGuid(1, 2, 3, {});
    SoundDevice* other = nullptr;
    EXPECT_EQ(CreateSoundDevice(&unknown, &other, nullptr), SOUND_ERR_NODRIVER);
}

TEST_F(SoundTest, LostBufferIsRestoredAndFilledAgain) {
    SoundBuffer* b = Constant(7000, 1000);
    // The fault is set only after Constant has returned, because Constant locks the buffer itself
    // and would otherwise meet the failure.
    Backend().Faults().Fail(PeripheralCall::SoundLock, SOUND_ERR_BUFFERLOST);
    void *p1, *p2;
    uint32_t n1, n2;
    EXPECT_EQ(b->Lock(0, 2000, &p1, &n1, &p2, &n2, 0), SOUND_ERR_BUFFERLOST);
    // Lost until restored, whatever is tried meanwhile.
    EXPECT_EQ(b->Play(0, 0, 0), SOUND_ERR_BUFFERLOST);
    uint32_t status = 0;
    b->GetStatus(&status);
    EXPECT_TRUE(status & SOUND_STATUS_BUFFERLOST);
    ASSERT_EQ(b->Restore(), SOUND_OK);
    ASSERT_EQ(b->Lock(0, 2000, &p1, &n1, &p2, &n2, 0), SOUND_OK);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), SOUND_OK);
    EXPECT_EQ(b->Play(0, 0, 0), SOUND_OK);
    // Nothing is written between the lock and the unlock here, so the value heard is the one
    // Constant stored.
    EXPECT_EQ(Run(5)[0], 7000);
}

TEST_F(SoundTest, ABufferBeingWrittenIsNotHeard) {
    SoundBuffer* b = Constant(6000, 22050);
    ASSERT_EQ(b->Play(0, 0, SOUND_PLAY_LOOPING), SOUND_OK);
    void *p1, *p2;
    uint32_t n1, n2;
    // Playback has just started at byte 0, which lies inside the locked 100 bytes.
    ASSERT_EQ(b->Lock(0, 100, &p1, &n1, &p2, &n2, 0), SOUND_OK);
    uint32_t before = Position(b);
    EXPECT_EQ(Run(5)[0], 0);
    EXPECT_GT(Position(b), before); // it plays on while silent
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), SOUND_OK);
    EXPECT_EQ(Run(5)[0], 6000);
}

TEST_F(SoundTest, ReleasingTheDeviceSilencesItsBuffersAndClosesTheOutput) {
    SoundBuffer* b = Constant(9000, 22050);
    ASSERT_EQ(b->Play(0, 0, SOUND_PLAY_LOOPING), SOUND_OK);
    EXPECT_EQ(Run(2)[0], 9000);
    // A count of 0 shows that this was the last reference: the buffer still held by the test does
    // not keep the device alive.
    EXPECT_EQ(device_->Release(), 0u);
    device_ = nullptr;
    EXPECT_FALSE(Backend().AudioOpen());
    EXPECT_EQ(b->Play(0, 0, 0), SOUND_ERR_UNINITIALIZED);
    EXPECT_EQ(b->SetVolume(0), SOUND_ERR_UNINITIALIZED);
    // The buffer itself is still released normally (by TearDown).
}
