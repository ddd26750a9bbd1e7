/*
 * Builds WAV files in memory and checks what the reader hands back for sound and damaged ones.
 * Riff and Fmt assemble the bytes, with size fields that can be made wrong on purpose. Load passes
 * them to LoadWaveBytes, copies the returned blocks into a Loaded value and frees them, so the
 * tests compare plain vectors. One table holds files that must load, another holds files that must
 * fail with a given code and clear every output. The last test goes through LoadWaveFile and a
 * file on disk instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "race/wave.h"
#include "tests/support/harness.h"

namespace {

// Builds RIFF files chunk by chunk, padding odd chunks as the format asks.
struct Riff {
    // Holds the chunks only; Bytes puts the 12-byte RIFF header in front of them.
    plat::ByteWriter body;
    // Added to the RIFF size field alone. The bytes written stay the same, so the header can claim
    // more or less than the file holds.
    int32_t riffSizeDelta = 0;

    // sizeDelta falsifies only the size field: 10 bytes with a delta of 6 are written as 10 but
    // announced as 16. Turning pad off leaves an odd chunk without its filler byte.
    Riff& Chunk(const char* id, const std::vector<uint8_t>& bytes, int32_t sizeDelta = 0, bool pad = true) {
        body.Write(id, 4);
        body.U32(static_cast<uint32_t>(static_cast<int32_t>(bytes.size()) + sizeDelta));
        body.Write(bytes.data(), bytes.size());
        // The pad byte is not counted in the chunk's own size, but it is part of body and so
        // counts towards the RIFF size.
        if (pad && (bytes.size() & 1)) body.U8(0);
        return *this;
    }
    std::vector<uint8_t> Bytes(const char* form = "WAVE") const {
        plat::ByteWriter w;
        w.Write("RIFF", 4);
        // The size counts the form word and the chunks, not the 8 bytes before it. A 16-byte
        // format and 100 samples give 4 + 24 + 108 = 136 in a file of 144 bytes.
        w.U32(static_cast<uint32_t>(4 + static_cast<int32_t>(body.Size()) + riffSizeDelta));
        w.Write(form, 4);
        w.Write(body.Bytes().data(), body.Size());
        return w.Bytes();
    }
};

// A negative extra leaves cbSize out and gives the 16-byte format; zero or more writes it. It is
// not checked against extraBytes, so a test can announce 40 bytes and supply none.
std::vector<uint8_t> Fmt(uint16_t tag = 1, uint16_t channels = 1, uint32_t rate = 22050, uint16_t bits = 16,
                         int extra = -1, std::vector<uint8_t> extraBytes = {}) {
    plat::ByteWriter w;
    // Integer division: 16-bit mono gives 2, while 4-bit mono gives 0, so the 4-bit cases carry a
    // zero block size and byte rate.
    const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    w.U16(tag);
    w.U16(channels);
    w.U32(rate);
    w.U32(rate * block);
    w.U16(block);
    w.U16(bits);
    if (extra >= 0) w.U16(static_cast<uint16_t>(extra));
    w.Write(extraBytes.data(), extraBytes.size());
    return w.Bytes();
}

// The bytes run 1, 8, 15 and so on, modulo 256. They depend on n alone, so a test can rebuild the
// expected data, and data read from a shifted offset will not match.
std::vector<uint8_t> Samples(size_t n) {
    std::vector<uint8_t> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<uint8_t>(i * 7 + 1);
    return s;
}

struct Loaded {
    uint32_t result = 0;
    uint32_t size = 0;
    plat::WaveFormat format;
    std::vector<uint8_t> extra;
    std::vector<uint8_t> data;
    // Only a failed load can turn this false.
    bool nullsOnFailure = true;
};

Loaded Load(const std::vector<uint8_t>& file) {
    Loaded l;
    // The outputs start as a non-zero size and non-null pointers, so a failing load that leaves
    // them untouched is caught.
    uint32_t size = 123;
    plat::WaveFormat* format = reinterpret_cast<plat::WaveFormat*>(&l);
    uint8_t* data = reinterpret_cast<uint8_t*>(&l);
    l.result = LoadWaveBytes(file.data(), file.size(), &size, &format, &data);
    l.size = size;
    if (l.result == WAVE_OK) {
        l.format = *format;
        // The extra bytes lie straight after the structure in the same block, so they are copied
        // before the block is freed.
        const uint8_t* e = reinterpret_cast<const uint8_t*>(format) + sizeof(plat::WaveFormat);
        l.extra.assign(e, e + format->cbSize);
        l.data.assign(data, data + size);
        FreeWaveBlock(format);
        FreeWaveBlock(data);
    } else {
        l.nullsOnFailure = format == nullptr && data == nullptr && size == 0;
    }
    return l;
}

} // namespace

TEST(WaveReader, ReadsTheFormatAndSamplesOfWellFormedFiles) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint16_t tag, cbSize;
        std::vector<uint8_t> extra;
        size_t samples;
    };
    // The seven samples make an odd data chunk, which is followed by a pad byte that must not be
    // counted as a sample.
    const std::vector<uint8_t> s100 = Samples(100), s7 = Samples(7);
    const Case cases[] = {
        {"minimal PCM", Riff().Chunk("fmt ", Fmt()).Chunk("data", s100).Bytes(), 1, 0, {}, 100},
        {"chunks before, between and after",
         Riff()
             .Chunk("LIST", Samples(9))
             .Chunk("fmt ", Fmt())
             .Chunk("fact", Samples(4))
             .Chunk("JUNK", {})
             .Chunk("data", s100)
             .Chunk("cue ", Samples(3))
             .Bytes(),
         1,
         0,
         {},
         100},
        {"odd chunk padded before data",
         Riff().Chunk("fmt ", Fmt()).Chunk("odd ", Samples(5)).Chunk("data", s7).Bytes(),
         1,
         0,
         {},
         7},
        {"18-byte PCM format skips its cbSize",
         Riff().Chunk("fmt ", Fmt(1, 1, 22050, 16, 0)).Chunk("data", s100).Bytes(),
         1,
         0,
         {},
         100},
        {"non-PCM keeps its extra bytes",
         Riff().Chunk("fmt ", Fmt(2, 1, 22050, 4, 2, {0xAB, 0xCD})).Chunk("data", s100).Bytes(),
         2,
         2,
         {0xAB, 0xCD},
         100},
    };
    for (const Case& c : cases) {
        Loaded l = Load(c.file);
        // Stops the test at once, since the fields of a failed load hold nothing worth comparing.
        ASSERT_EQ(l.result, WAVE_OK) << c.what;
        EXPECT_EQ(l.format.formatTag, c.tag) << c.what;
        EXPECT_EQ(l.format.cbSize, c.cbSize) << c.what;
        EXPECT_EQ(l.extra, c.extra) << c.what;
        EXPECT_EQ(l.format.samplesPerSec, 22050u) << c.what;
        EXPECT_EQ(l.size, c.samples) << c.what;
        EXPECT_EQ(l.data, Samples(c.samples)) << c.what;
    }
}

TEST(WaveReaderBadInput, BrokenFilesFailWithTheirCodeAndNoBlocks) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint32_t result;
    };
    const std::vector<uint8_t> s100 = Samples(100);
    Riff riffTooLong;
    riffTooLong.Chunk("fmt ", Fmt()).Chunk("data", s100);
    // The header now claims 136 + 100000 bytes, far past the 144 bytes of the file.
    riffTooLong.riffSizeDelta = 100000;
    Riff riffTooShort;
    riffTooShort.Chunk("fmt ", Fmt()).Chunk("data", s100);
    // Takes off the data chunk's 8 + 100 bytes: 136 - 108 = 28, which ends the RIFF right after
    // the format chunk although the data still follows.
    riffTooShort.riffSizeDelta = -108;
    std::vector<uint8_t> truncated = Riff().Chunk("fmt ", Fmt()).Chunk("data", s100).Bytes();
    truncated.resize(truncated.size() - 1);
    // The same damage gets a different code by place: a format chunk running past the end is a
    // read error, a data chunk doing so is corrupt, and an overlong chunk between them hides the
    // data chunk, which is then not found.
    const Case cases[] = {
        {"empty file", {}, WAVE_ERR_CHUNKNOTFOUND},
        {"not RIFF", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, WAVE_ERR_FORMAT},
        {"RIFF of another form", Riff().Chunk("fmt ", Fmt()).Chunk("data", s100).Bytes("AVI "),
         WAVE_ERR_FORMAT},
        {"RIFF header only", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, WAVE_ERR_FORMAT},
        {"no fmt chunk", Riff().Chunk("data", s100).Bytes(), WAVE_ERR_CHUNKNOTFOUND},
        {"no data chunk", Riff().Chunk("fmt ", Fmt()).Bytes(), WAVE_ERR_CHUNKNOTFOUND},
        {"fmt under 16 bytes", Riff().Chunk("fmt ", std::vector<uint8_t>(14)).Chunk("data", s100).Bytes(),
         WAVE_ERR_FORMAT},
        {"zero-size fmt", Riff().Chunk("fmt ", {}).Chunk("data", s100).Bytes(), WAVE_ERR_FORMAT},
        {"fmt size past the end", Riff().Chunk("fmt ", Samples(10), 6, false).Bytes(), WAVE_ERR_READ},
        {"non-PCM without cbSize", Riff().Chunk("fmt ", Fmt(2)).Chunk("data", s100).Bytes(), WAVE_ERR_READ},
        {"cbSize past its chunk", Riff().Chunk("fmt ", Fmt(2, 1, 22050, 4, 40)).Chunk("data", s100).Bytes(),
         WAVE_ERR_FORMAT},
        {"data size past the end", Riff().Chunk("fmt ", Fmt()).Chunk("data", s100, 0x7FFFFF00).Bytes(),
         WAVE_ERR_CORRUPT},
        {"data cut short", truncated, WAVE_ERR_CORRUPT},
        {"empty data", Riff().Chunk("fmt ", Fmt()).Chunk("data", {}).Bytes(), WAVE_ERR_CORRUPT},
        {"chunk before data too long",
         Riff().Chunk("fmt ", Fmt()).Chunk("LIST", Samples(4), 5000).Chunk("data", s100).Bytes(),
         WAVE_ERR_CHUNKNOTFOUND},
        {"RIFF ends before data", riffTooShort.Bytes(), WAVE_ERR_CHUNKNOTFOUND},
    };
    for (const Case& c : cases) {
        Loaded l = Load(c.file);
        EXPECT_EQ(l.result, c.result) << c.what;
        EXPECT_TRUE(l.nullsOnFailure) << c.what;
    }
    // A RIFF size past the end of the file is read up to the file's end.
    EXPECT_EQ(Load(riffTooLong.Bytes()).result, WAVE_OK);
}

class WaveFileReading : public testing_support::HeadlessTest {};

// The file is written as Ring1.wav under forward slashes and opened in lower case with
// backslashes, so the load succeeds only if the path is matched without regard to case or
// separator.
TEST_F(WaveFileReading, ReadsThroughTheGamePathAndReportsAMissingFile) {
    testing_support::WriteBytes(HostPath("sound/sfx/Ring1.wav"),
                                Riff().Chunk("fmt ", Fmt(1, 2, 11025, 8)).Chunk("data", Samples(64)).Bytes());
    uint32_t size = 0;
    plat::WaveFormat* format = nullptr;
    uint8_t* data = nullptr;
    ASSERT_EQ(LoadWaveFile("sound\\sfx\\ring1.wav", &size, nullptr, &format, &data), WAVE_OK);
    EXPECT_EQ(size, 64u);
    EXPECT_EQ(format->channels, 2);
    EXPECT_EQ(format->bitsPerSample, 8);
    FreeWaveBlock(format);
    FreeWaveBlock(data);

    // The variables still hold 64 and the two freed addresses here, so the checks below show that
    // a failed open clears them.
    EXPECT_EQ(LoadWaveFile("sound\\sfx\\none.wav", &size, nullptr, &format, &data), WAVE_ERR_OPEN);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(format, nullptr);
    EXPECT_EQ(data, nullptr);
}
