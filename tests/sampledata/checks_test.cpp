// The generator's own checks catch the faults they are there for: a wave file the game could not
// read, a picture whose key texels would turn transparent where it must stay opaque, a demo header
// the game would reject.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "tools/sampledata/checks.h"
#include "tools/sampledata/sounds.h"

namespace {

using sampledata::CheckWave;

// A sine of period 20 samples.
std::vector<uint8_t> Tone(size_t n) {
    // A period of 20 samples keeps neighbouring samples within about 3090 of each other (10000
    // times the sine of 18 degrees), and sample 0 is exactly 0. The loop test below relies on
    // both.
    std::vector<int16_t> samples(n);
    for (size_t i = 0; i < n; ++i)
        samples[i] = static_cast<int16_t>(std::lround(10000 * std::sin(i * 6.2831853 / 20)));
    return sampledata::WaveFile(samples, 22050, 16);
}

TEST(SampleDataChecksBadInput, WaveFilesTheGameCannotReadAreCaught) {
    std::vector<uint8_t> good = Tone(100);
    sampledata::WaveInfo wave;
    ASSERT_EQ(CheckWave(good, &wave), "");
    EXPECT_EQ(wave.Frames(), 100u);
    EXPECT_EQ(wave.rate, 22050);

    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    // Each case overwrites a few bytes in a fresh copy of the good file, so one field is wrong at
    // a time. Numbers are little-endian: the last case claims 65535 data bytes where 100 16-bit
    // samples take 200.
    const Case cases[] = {
        {"not RIFF", 0, {'R', 'I', 'F', 'X'}},
        {"not WAVE", 8, {'A', 'V', 'I', ' '}},
        {"format chunk too short", 16, {15, 0, 0, 0}},
        {"not PCM", 20, {3, 0}},
        {"12-bit samples", 34, {12, 0}},
        {"data chunk longer than the file", 40, {0xFF, 0xFF, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<long>(c.offset));
        EXPECT_NE(CheckWave(bad), "") << c.what;
    }
    // The cuts leave an empty file, a RIFF header one byte short of its 12, a format chunk broken
    // off in the middle, and sample data lacking its last byte.
    for (size_t cut : {size_t{0}, size_t{11}, size_t{30}, good.size() - 1}) {
        std::vector<uint8_t> shorter(good.begin(), good.begin() + static_cast<long>(cut));
        EXPECT_NE(CheckWave(shorter), "") << "cut at " << cut;
    }
}

TEST(SampleDataChecksBadInput, ChunksAroundTheFormatAreSkippedAsTheGameSkipsThem) {
    std::vector<uint8_t> good = Tone(10);
    // RIFF header, a "LIST" chunk of odd size (padded), then the rest of the file.
    plat::ByteWriter out;
    out.Write(good.data(), 12);
    // The chunk states a length of 3 but takes up 4 bytes after its header, so a reader that does
    // not round up to even misses the format chunk behind it.
    out.Write("LIST\x03\0\0\0abc\0", 12);
    out.Write(good.data() + 12, good.size() - 12);
    std::vector<uint8_t> file = out.Bytes();
    // The RIFF length counts what follows its own field, so the 12 inserted bytes have to be added
    // to it; it is stored lowest byte first.
    uint32_t riff = static_cast<uint32_t>(file.size() - 8);
    for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    sampledata::WaveInfo wave;
    EXPECT_EQ(CheckWave(file, &wave), "");
    EXPECT_EQ(wave.Frames(), 10u);
}

TEST(SampleDataChecksBadInput, ALoopWithAClickAtItsJoinIsCaught) {
    sampledata::WaveInfo smooth;
    ASSERT_EQ(CheckWave(Tone(400), &smooth), "");
    EXPECT_EQ(sampledata::CheckLoop(smooth), ""); // twenty whole periods: the join is an ordinary step
    sampledata::WaveInfo clicking;
    // 395 samples stop a quarter period early: the last is about -9511, and the jump from there
    // back to 0 is three times the largest step inside the tone.
    ASSERT_EQ(CheckWave(Tone(395), &clicking), "");
    EXPECT_NE(sampledata::CheckLoop(clicking), "");
}

TEST(SampleDataChecksBadInput, PicturesBreakingTheirKeyRuleAreCaught) {
    using sampledata::KeyUse;
    std::vector<uint8_t> opaque(4 * 4 * 3, 100);
    EXPECT_EQ(sampledata::CheckPicture(opaque, 4, 4, KeyUse::Opaque), "");
    EXPECT_NE(sampledata::CheckPicture(opaque, 4, 4, KeyUse::Required), "");
    // 4 by 3 texels need 36 bytes and 48 are given, which fails even where the key is allowed.
    EXPECT_NE(sampledata::CheckPicture(opaque, 4, 3, KeyUse::Allowed), "");
    // (7, 248, 7) is still the key to the page readers.
    std::vector<uint8_t> keyed = opaque;
    keyed[0] = 7, keyed[1] = 248, keyed[2] = 7;
    EXPECT_NE(sampledata::CheckPicture(keyed, 4, 4, KeyUse::Opaque), "");
    EXPECT_EQ(sampledata::CheckPicture(keyed, 4, 4, KeyUse::Required), "");
    keyed[1] = 247;
    EXPECT_EQ(sampledata::CheckPicture(keyed, 4, 4, KeyUse::Opaque), "");
}

TEST(SampleDataChecksBadInput, DemoHeadersTheGameWouldRejectAreCaught) {
    // The 15 header words take 30 bytes; the stream behind them must hold n words for each player,
    // so 2 players with n = 10 need 20.
    auto demo = [](uint16_t players, uint16_t course, uint16_t n, size_t streamWords) {
        plat::ByteWriter out;
        for (uint16_t w :
             {players, uint16_t{5}, uint16_t{1}, course, uint16_t{0}, uint16_t{0}, uint16_t{1}, uint16_t{0},
              uint16_t{1}, uint16_t{0}, uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{4}, n})
            out.U16(w);
        out.Fill(0, 2 * streamWords);
        return out.Bytes();
    };
    EXPECT_EQ(sampledata::CheckDemo(demo(1, 3, 10, 10)), "");
    EXPECT_EQ(sampledata::CheckDemo(demo(2, 3, 10, 20)), "");
    EXPECT_NE(sampledata::CheckDemo(demo(0, 3, 10, 0)), "");
    EXPECT_NE(sampledata::CheckDemo(demo(1, 6, 10, 10)), "");
    EXPECT_NE(sampledata::CheckDemo(demo(1, 3, 10, 9)), "");
    // The stream length matches here (2 times 20000 words), so it is the count itself that must be
    // refused.
    EXPECT_NE(sampledata::CheckDemo(demo(2, 3, 20000, 40000)), "");
    EXPECT_NE(sampledata::CheckDemo(std::vector<uint8_t>(29, 0)), "");
}

} // namespace
