/*
 * Tests the CD audio device that plays numbered wave files from a cdaudio folder in place of a
 * disc. The tracks have constant levels, so a single sample from the captured mix tells which
 * track is sounding. Time passes only when a test advances the headless clock, which makes
 * positions and track changes exact. Further down the header reader is fed from memory with
 * damaged files, and the last test reads back the wave file the backend writes of its mix.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/devices/cdaudio.h"
#include "platform/devices/wave_track.h"
#include "platform/os/files.h"
#include "platform/os/window.h"
#include "tests/support/harness.h"
#include "tests/support/wave_fixtures.h"

using namespace plat;
using wave_fixtures::ConstantWave;

namespace {

// A program folder with a cdaudio/ folder of constant-level tracks, and the headless clock to play
// them with.
class CdAudioTest : public testing_support::HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // Capturing is a setting of the backend, so it comes after the base set-up; Run depends on
        // it.
        Backend().CaptureAudio(true);
    }
    void TearDown() override {
        // Ids a test left open are closed before the base class tears down. An id that is already
        // closed merely gets an error back, which is ignored here.
        for (MediaDeviceId id : opened_) CloseMedia(id);
        HeadlessTest::TearDown();
    }
    void WriteTrack(int n, const std::vector<uint8_t>& bytes) {
        char name[32];
        std::snprintf(name, sizeof name, "cdaudio/track%02d.wav", n);
        testing_support::WriteBytes(HostPath(name), bytes);
    }
    MediaDeviceId Open(uint32_t flags = MEDIA_OPEN_TYPE | MEDIA_OPEN_SHAREABLE) {
        MediaDeviceId id = 0;
        EXPECT_EQ(OpenMediaDevice("cdaudio", flags, &id), MEDIA_OK);
        if (id) opened_.push_back(id);
        return id;
    }
    uint32_t Status(MediaDeviceId id, uint32_t item) {
        // Starts from a value no test expects, so a call that reports success without writing a
        // result is noticed.
        uint32_t v = 0xDEAD;
        EXPECT_EQ(GetMediaStatus(id, item, &v), MEDIA_OK);
        return v;
    }
    // Runs the clock on by ms; returns the left channel of the last frame mixed.
    int16_t Run(uint32_t ms) {
        // Earlier samples are dropped first, so the result comes from this step alone.
        Backend().ClearCapturedAudio();
        Backend().AdvanceClock(ms);
        const std::vector<int16_t>& out = Backend().CapturedAudio();
        // Left and right alternate, so the last frame's left sample is the second from the end.
        // With 50 ms at 44100 Hz there are 4410 values and the index is 4408. An empty capture
        // counts as silence.
        return out.empty() ? 0 : out[out.size() - 2];
    }

    std::vector<MediaDeviceId> opened_;
};

} // namespace

TEST_F(CdAudioTest, DeviceExistsOnlyWithTrackFiles) {
    // Starts non-zero, so that the failed open is seen to clear it.
    MediaDeviceId id = 7;
    EXPECT_EQ(OpenMediaDevice("cdaudio", MEDIA_OPEN_TYPE | MEDIA_OPEN_SHAREABLE, &id),
              MEDIAERR_INVALID_DEVICE_NAME);
    EXPECT_EQ(id, 0u);
    // A folder without a usable track changes the error: the device is now known but not ready. A
    // track file that is no wave file gives the same answer.
    testing_support::WriteBytes(HostPath("cdaudio/readme.txt"), {'h', 'i'});
    EXPECT_EQ(OpenMediaDevice("cdaudio", MEDIA_OPEN_TYPE, &id), MEDIAERR_DEVICE_NOT_READY);
    WriteTrack(2, {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'});
    EXPECT_EQ(OpenMediaDevice("cdaudio", MEDIA_OPEN_TYPE, &id), MEDIAERR_DEVICE_NOT_READY);
    EXPECT_FALSE(Backend().AudioOpen());

    WriteTrack(2, ConstantWave(1, 16, 22050, 2205, 1000));
    EXPECT_EQ(OpenMediaDevice("waveaudio", MEDIA_OPEN_TYPE, &id), MEDIAERR_INVALID_DEVICE_NAME);
    EXPECT_EQ(OpenMediaDevice("cdaudio", 0, &id), MEDIAERR_MISSING_PARAMETER);
    id = Open();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(Status(id, MEDIA_STATUS_NUMBER_OF_TRACKS), 2u); // the data track and one audio track
    EXPECT_EQ(Status(id, MEDIA_STATUS_MODE), MEDIA_MODE_STOP);
}

TEST_F(CdAudioTest, PlaysOnIntoTheFollowingTracksAndStopsAtTheEndOfTheDisc) {
    // Three tracks of different formats and levels: 100 ms, 200 ms, 100 ms.
    WriteTrack(2, ConstantWave(1, 16, 22050, 2205, 8000));
    WriteTrack(3, ConstantWave(2, 16, 44100, 8820, -8000, -8000));
    WriteTrack(4, ConstantWave(1, 8, 11025, 1102, 0xA0));
    MediaDeviceId id = Open();
    ASSERT_EQ(SetMediaTimeFormat(id, MEDIA_FORMAT_TMSF), MEDIA_OK);
    ASSERT_EQ(PlayMedia(id, MEDIA_FROM, MakeTmsf(2, 0, 0, 0), 0), MEDIA_OK);
    EXPECT_EQ(Status(id, MEDIA_STATUS_MODE), MEDIA_MODE_PLAY);

    // The steps add up to 50, 150, 350 and 450 ms. With track ends at 100, 300 and about 400 ms
    // they land in track 2, track 3, track 4 and past the end of the disc.
    EXPECT_EQ(Run(50), 8000);
    EXPECT_EQ(Status(id, MEDIA_STATUS_CURRENT_TRACK), 2u);
    EXPECT_EQ(Run(100), -8000);
    EXPECT_EQ(Status(id, MEDIA_STATUS_CURRENT_TRACK), 3u);
    EXPECT_EQ(Status(id, MEDIA_STATUS_POSITION), MakeTmsf(3, 0, 0, 3)); // 50 ms into track 3
    // Eight-bit samples are unsigned around 0x80, so 0xA0 is 0x20 above the middle and is scaled
    // by 256 to 8192.
    EXPECT_EQ(Run(200), 0x20 * 256);
    EXPECT_EQ(Status(id, MEDIA_STATUS_CURRENT_TRACK), 4u);
    EXPECT_EQ(Run(100), 0);
    EXPECT_EQ(Status(id, MEDIA_STATUS_MODE), MEDIA_MODE_STOP);
    EXPECT_EQ(Run(100), 0);

    // A play from the middle of a track, in milliseconds from the start of the disc.
    ASSERT_EQ(SetMediaTimeFormat(id, MEDIA_FORMAT_MILLISECONDS), MEDIA_OK);
    // Track 2 takes the first 100 ms, so 250 ms on the disc is 150 ms into track 3, which has the
    // level -8000.
    ASSERT_EQ(PlayMedia(id, MEDIA_FROM | MEDIA_TO, 250, 300), MEDIA_OK);
    EXPECT_EQ(Run(20), -8000);
    EXPECT_EQ(Status(id, MEDIA_STATUS_POSITION), 270u);
    // This would reach 310 ms, but the play was given an end at 300 ms; the position must stay
    // there and not run past it.
    Run(40);
    EXPECT_EQ(Status(id, MEDIA_STATUS_MODE), MEDIA_MODE_STOP);
    EXPECT_EQ(Status(id, MEDIA_STATUS_POSITION), 300u);
}

TEST_F(CdAudioTest, StopSilencesAndAPlayWithoutAStartResumes) {
    WriteTrack(2, ConstantWave(1, 16, 22050, 22050, 3000));
    WriteTrack(3, ConstantWave(1, 16, 22050, 22050, -3000));
    MediaDeviceId id = Open();
    ASSERT_EQ(PlayMedia(id, MEDIA_FROM, MakeTmsf(3, 0, 0, 0), 0), MEDIA_OK);
    EXPECT_EQ(Run(100), -3000);
    ASSERT_EQ(StopMedia(id), MEDIA_OK);
    EXPECT_EQ(Run(100), 0);
    EXPECT_EQ(Status(id, MEDIA_STATUS_MODE), MEDIA_MODE_STOP);
    EXPECT_EQ(Status(id, MEDIA_STATUS_POSITION), MakeTmsf(3, 0, 0, 7)); // 100 ms: 7 frames of 75
    ASSERT_EQ(PlayMedia(id, 0, 0, 0), MEDIA_OK);
    EXPECT_EQ(Run(100), -3000);
    // 200 ms are exactly 15 frames. Resuming from the reported frame 7 instead of the exact place
    // would lose half a frame and give 14.
    EXPECT_EQ(Status(id, MEDIA_STATUS_POSITION), MakeTmsf(3, 0, 0, 15));
    // A second start, one second into track 2, which then runs on into track 3.
    ASSERT_EQ(PlayMedia(id, MEDIA_FROM, MakeTmsf(2, 0, 0, 60), 0), MEDIA_OK);
    // 60 frames of 75 are 800 ms. This run ends at 900 ms, and the next one crosses the track's
    // end at 1000 ms and stops 100 ms into track 3.
    EXPECT_EQ(Run(100), 3000);
    EXPECT_EQ(Run(200), -3000);
}

TEST_F(CdAudioTest, AMissingTrackIsPassedOverAndPositionsOffTheDiscAreRefused) {
    WriteTrack(2, ConstantWave(1, 16, 22050, 2205, 1111));
    WriteTrack(4, ConstantWave(1, 16, 22050, 2205, 4444));
    MediaDeviceId id = Open();
    // The count follows the highest track number, so the gap at 3 is included.
    EXPECT_EQ(Status(id, MEDIA_STATUS_NUMBER_OF_TRACKS), 4u);
    ASSERT_EQ(PlayMedia(id, MEDIA_FROM, MakeTmsf(3, 0, 0, 0), 0), MEDIA_OK);
    // A start in the missing track goes to the next one that exists. The same holds when track 2
    // runs out below: track 4 follows at once, with no silence for the gap.
    EXPECT_EQ(Run(50), 4444);
    EXPECT_EQ(Status(id, MEDIA_STATUS_CURRENT_TRACK), 4u);
    ASSERT_EQ(PlayMedia(id, MEDIA_FROM, MakeTmsf(2, 0, 0, 0), 0), MEDIA_OK);
    EXPECT_EQ(Run(50), 1111);
    EXPECT_EQ(Run(100), 4444);

    EXPECT_EQ(PlayMedia(id, MEDIA_FROM, MakeTmsf(5, 0, 0, 0), 0), MEDIAERR_OUTOFRANGE);
    EXPECT_EQ(PlayMedia(id, MEDIA_FROM, MakeTmsf(0, 0, 0, 0), 0), MEDIAERR_OUTOFRANGE);
    EXPECT_EQ(PlayMedia(id, MEDIA_FROM, MakeTmsf(2, 0, 1, 0), 0), MEDIAERR_OUTOFRANGE); // past its 100 ms
    EXPECT_EQ(PlayMedia(id, MEDIA_FROM, MakeTmsf(2, 0, 0, 75), 0), MEDIAERR_OUTOFRANGE);
    EXPECT_EQ(PlayMedia(id, MEDIA_FROM | MEDIA_WAIT, MakeTmsf(2, 0, 0, 0), 0), MEDIAERR_UNSUPPORTED_FUNCTION);
    EXPECT_EQ(SetMediaTimeFormat(id, 2), MEDIAERR_BAD_TIME_FORMAT);
    // A refused play leaves the music as it was.
    EXPECT_EQ(Status(id, MEDIA_STATUS_MODE), MEDIA_MODE_PLAY);
}

TEST_F(CdAudioTest, SharedOpensUseOneDiscUntilTheLastCloses) {
    WriteTrack(2, ConstantWave(1, 16, 22050, 22050, 2000));
    MediaDeviceId a = Open();
    MediaDeviceId b = Open();
    // Every open has its own id, but they share one player: what is started through a is seen
    // through b, and the music outlasts the closing of a.
    EXPECT_NE(a, b);
    MediaDeviceId c = 0;
    EXPECT_EQ(OpenMediaDevice("cdaudio", MEDIA_OPEN_TYPE, &c), MEDIAERR_MUST_USE_SHAREABLE);
    ASSERT_EQ(PlayMedia(a, MEDIA_FROM, MakeTmsf(2, 0, 0, 0), 0), MEDIA_OK);
    EXPECT_EQ(Status(b, MEDIA_STATUS_MODE), MEDIA_MODE_PLAY);
    EXPECT_EQ(CloseMedia(a), MEDIA_OK);
    EXPECT_EQ(Run(10), 2000);
    EXPECT_EQ(CloseMedia(a), MEDIAERR_INVALID_DEVICE_ID);
    EXPECT_EQ(CloseMedia(b), MEDIA_OK);
    // Both ids are closed by now, so TearDown has nothing left to do for them.
    opened_.clear();
    EXPECT_EQ(Run(10), 0);
    EXPECT_EQ(StopMedia(b), MEDIAERR_INVALID_DEVICE_ID);
    EXPECT_FALSE(Backend().AudioOpen());
}

TEST_F(CdAudioTest, FailedCommandsChangeNothing) {
    WriteTrack(2, ConstantWave(1, 16, 22050, 22050, 2500));
    Backend().Faults().Fail(PeripheralCall::MediaOpen, static_cast<int32_t>(MEDIAERR_HARDWARE));
    MediaDeviceId id = 0;
    EXPECT_EQ(OpenMediaDevice("cdaudio", MEDIA_OPEN_TYPE, &id), MEDIAERR_HARDWARE);
    // The injected fault is used up by the one open above, so this one succeeds.
    id = Open();
    Backend().Faults().Fail(PeripheralCall::MediaPlay, static_cast<int32_t>(MEDIAERR_DEVICE_NOT_READY));
    EXPECT_EQ(PlayMedia(id, MEDIA_FROM, MakeTmsf(2, 0, 0, 0), 0), MEDIAERR_DEVICE_NOT_READY);
    EXPECT_EQ(Status(id, MEDIA_STATUS_MODE), MEDIA_MODE_STOP);
    EXPECT_EQ(Run(10), 0);
}

// --- the track file header --------------------------------------------------------------------------

namespace {

// Stands in for an open track file as the context that ReadMemory gets back.
struct Memory {
    const std::vector<uint8_t>* bytes;
};
size_t ReadMemory(void* ctx, uint64_t offset, void* dst, size_t n) {
    const std::vector<uint8_t>& b = *static_cast<Memory*>(ctx)->bytes;
    // Tested before the subtraction below, which is unsigned and would wrap for an offset past the
    // end. A read that reaches over the end returns the bytes there are, so 8 wanted at 4 before
    // the end give 4.
    if (offset >= b.size()) return 0;
    size_t got = b.size() - offset < n ? static_cast<size_t>(b.size() - offset) : n;
    std::memcpy(dst, b.data() + offset, got);
    return got;
}
bool Header(const std::vector<uint8_t>& bytes, WaveTrackInfo& info) {
    Memory m{&bytes};
    return ReadWaveTrackHeader(bytes.size(), ReadMemory, &m, info);
}
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

TEST(CdTrackReaderBadInput, HeadersAreCheckedAgainstTheFile) {
    std::vector<uint8_t> good = ConstantWave(2, 16, 44100, 100, 1, 2);
    WaveTrackInfo info;
    ASSERT_TRUE(Header(good, info));
    EXPECT_EQ(info.frames, 100u);
    EXPECT_EQ(info.dataOffset, 44u);
    EXPECT_EQ(info.rate, 44100u);

    // A data chunk that claims more than the file holds is cut at the end of the file.
    std::vector<uint8_t> cut(good.begin(), good.end() - 41);
    // The file is 444 bytes, 44 of header and 100 frames of 4. Without the last 41 bytes 359
    // remain for samples, and the 3 left over after 89 frames are not counted.
    ASSERT_TRUE(Header(cut, info));
    EXPECT_EQ(info.frames, 89u); // 359 bytes of samples: 89 whole frames
    // Offset 40 is the size of the data chunk. The largest possible value must be cut to the file
    // like any other and not overflow when added to an offset.
    PutU32(cut, 40, 0xFFFFFFFFu);
    ASSERT_TRUE(Header(cut, info));
    EXPECT_EQ(info.frames, 89u);

    // Chunks before and between are skipped, odd sizes padded; the format may follow the data.
    std::vector<uint8_t> extra(good.begin(), good.begin() + 12);
    // The chunk says 3 bytes but takes up 4 with its padding, 12 in all with its header. The
    // samples therefore begin at 12 + 12 + 8 = 32.
    const uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    extra.insert(extra.end(), list, list + sizeof list);
    extra.insert(extra.end(), good.begin() + 36, good.end()); // data chunk first
    extra.insert(extra.end(), good.begin() + 12, good.begin() + 36);
    ASSERT_TRUE(Header(extra, info));
    EXPECT_EQ(info.dataOffset, 12u + sizeof list + 8u);
    EXPECT_EQ(info.frames, 100u);
    EXPECT_EQ(info.channels, 2);

    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        int width;
    };
    // Each row spoils one field of a header that is otherwise good, so a refusal can be put down
    // to that field. The block align, for example, should be 4 for two 16-bit channels.
    const Case refused[] = {
        {"not RIFF", 0, 0x46464952u + 1, 4},
        {"not WAVE", 8, 0x45564157u + 1, 4},
        {"format chunk too short", 16, 14, 4},
        {"compressed", 20, 2, 2},
        {"three channels", 22, 3, 2},
        {"24-bit", 34, 24, 2},
        {"rate too low", 24, 999, 4},
        {"block align wrong", 32, 3, 2},
        {"huge format chunk hides the data", 16, 0xFFFFFFF0u, 4},
    };
    for (const Case& c : refused) {
        std::vector<uint8_t> bad = good;
        for (int i = 0; i < c.width; ++i) bad[c.at + i] = static_cast<uint8_t>(c.value >> (8 * i));
        EXPECT_FALSE(Header(bad, info)) << c.what;
    }
    // The lengths stop at telling places: 11 is inside the RIFF header, 12 just after it, 20 after
    // the format chunk's own header, 36 before the data chunk and 43 one byte short of the
    // samples.
    for (size_t n : {0, 11, 12, 20, 36, 43}) {
        std::vector<uint8_t> shortFile(good.begin(), good.begin() + n);
        EXPECT_FALSE(Header(shortFile, info)) << n << " bytes";
    }
}

TEST_F(CdAudioTest, ATrackCutShortPlaysWhatItHas) {
    std::vector<uint8_t> track = ConstantWave(1, 16, 22050, 22050, 5000);
    // The header still claims a full second. The track must count as 100 ms, so that 150 ms of
    // playing ends in track 3.
    track.resize(44 + 2 * 2205); // 100 ms left of a second
    WriteTrack(2, track);
    WriteTrack(3, ConstantWave(1, 16, 22050, 2205, -5000));
    MediaDeviceId id = Open();
    ASSERT_EQ(PlayMedia(id, MEDIA_FROM, MakeTmsf(2, 0, 0, 0), 0), MEDIA_OK);
    EXPECT_EQ(Run(50), 5000);
    EXPECT_EQ(Run(100), -5000);
}

TEST(HeadlessAudioFile, WritesWhatWasMixedAsAWaveFile) {
    testing_support::TempFolder folder;
    testing_support::WriteBytes(folder / "cdaudio/track02.wav", ConstantWave(1, 16, 22050, 2205, 1200));
    testing_support::WriteBytes(folder / "cdaudio/track03.wav", ConstantWave(1, 16, 22050, 22050, -1200));
    std::string out = folder / "mixed.wav";
    {
        // The file name is needed while the backend is created; the run configuration is put back
        // at the end of this block.
        testing_support::ScopedRunConfig audio([&](RunConfig& c) { c.audioFile = out; });
        InstallBackend(headless::CreateHeadlessBackend());
    }
    SetProgramFolder(folder.Path());
    MediaDeviceId id = 0;
    ASSERT_EQ(OpenMediaDevice("cdaudio", MEDIA_OPEN_TYPE, &id), MEDIA_OK);
    ASSERT_EQ(PlayMedia(id, MEDIA_FROM, MakeTmsf(2, 0, 0, 0), 0), MEDIA_OK);
    headless::Headless()->AdvanceClock(300);
    uint32_t px = 0;
    PresentFrame(&px, 1, 1); // the header is brought up to date once a frame
    std::vector<uint8_t> bytes = testing_support::ReadBytes(out);
    ASSERT_EQ(bytes.size(), 44u + 4u * 13230u); // 300 ms of stereo frames at 44100 Hz
    ByteReader r(bytes);
    // The channel count is at offset 22 of the header with the sample rate right after it.
    r.Skip(22);
    EXPECT_EQ(r.U16(), 2);
    EXPECT_EQ(r.U32(), 44100u);
    r.Seek(40);
    EXPECT_EQ(r.U32(), 4u * 13230u);
    // Frame 100 lies in track 2, which ends at frame 4410, and frame 13000 in track 3, so both the
    // order and the levels are checked in the file.
    r.Seek(44 + 4 * 100);
    EXPECT_EQ(r.I16(), 1200);
    r.Seek(44 + 4 * 13000);
    EXPECT_EQ(r.I16(), -1200);
    // The device is closed while its backend is still installed. Backend and program folder are
    // shared by the whole process and this test has no fixture, so it puts them back itself.
    EXPECT_EQ(CloseMedia(id), MEDIA_OK);
    InstallBackend(nullptr);
    SetProgramFolder(".");
}
