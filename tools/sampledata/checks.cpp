/*
 * Tests finished files in memory and answers with the first problem found as text, or with an
 * empty string. The picture, palette and tile map checks settle the size first, because their
 * loops then index the bytes without further bounds tests. CheckWave can also hand out the decoded
 * WaveInfo, which CheckLoop reads through Sample. WriteChecked ties a maker, a check and the tree
 * together, and WritePicture takes the same path with CheckPicture as the check.
 */
#include "tools/sampledata/checks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/bytes.h"

namespace sampledata {

std::string CheckPicture(const std::vector<uint8_t>& bytes, int width, int height, KeyUse key) {
    // Widened before multiplying, so the product is formed in size_t and not in int.
    size_t expected = static_cast<size_t>(width) * height * 3;
    if (bytes.size() != expected)
        return "picture of " + std::to_string(bytes.size()) + " bytes, expected " + std::to_string(expected);
    size_t keyTexels = 0;
    for (size_t i = 0; i < bytes.size(); i += 3)
        if (IsKeyTexel({bytes[i], bytes[i + 1], bytes[i + 2]})) ++keyTexels;
    if (key == KeyUse::Opaque && keyTexels) return std::to_string(keyTexels) + " texels on the colour key";
    if (key == KeyUse::Required && !keyTexels) return "no transparent texel";
    // Reached for Allowed and Required pages: some key texels are fine, a page made of nothing
    // else is not. A picture of no texels also ends here, as 0 equals 0.
    if (keyTexels == bytes.size() / 3) return "nothing but the colour key";
    return {};
}

std::string CheckPaletteImage(const std::vector<uint8_t>& bytes) {
    if (bytes.size() != kPaletteImageBytes)
        return "palette picture of " + std::to_string(bytes.size()) + " bytes";
    if (!IsKeyTexel({bytes[0], bytes[1], bytes[2]})) return "palette entry 0 is not the colour key";
    // Entry 0 alone may be the key colour. The two words and the indices behind the palette are
    // covered by the size test only.
    for (int i = 1; i < 256; ++i)
        if (IsKeyTexel({bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2]}))
            return "palette entry " + std::to_string(i) + " is the colour key";
    return {};
}

// The caller keeps i below Frames(); the index is not tested here.
int WaveInfo::Sample(size_t i) const {
    size_t step = static_cast<size_t>(channels) * (bits / 8);
    // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    if (bits == 8) return (static_cast<int>(data[i * step]) - 128) * 256;
    // Low byte first; the cast restores the sign, so FF FF gives -1 and not 65535.
    return static_cast<int16_t>(data[i * step] | data[i * step + 1] << 8);
}

std::string CheckWave(const std::vector<uint8_t>& bytes, WaveInfo* info) {
    plat::ByteReader in(bytes);
    char riff[4], form[4];
    in.Read(riff, 4);
    uint32_t riffSize = in.U32();
    in.Read(form, 4);
    if (in.Short() || std::memcmp(riff, "RIFF", 4) || std::memcmp(form, "WAVE", 4))
        return "not a RIFF WAVE file";
    // The RIFF size leaves out the tag and the size field itself, 8 bytes together.
    if (riffSize + 8 != bytes.size())
        return "RIFF size " + std::to_string(riffSize) + " does not match the file";
    WaveInfo wave;
    bool haveFormat = false, haveData = false;
    // Ends at the first data chunk, so chunks behind it are not looked at.
    while (!in.AtEnd() && !haveData) {
        char id[4];
        in.Read(id, 4);
        uint32_t size = in.U32();
        // Must come before the chunk is used: the copy of the data chunk relies on start + size
        // lying inside bytes.
        if (in.Short() || size > in.Remaining()) return "chunk runs past the end of the file";
        size_t start = in.Tell();
        if (!std::memcmp(id, "fmt ", 4)) {
            if (size < 16) return "format chunk of " + std::to_string(size) + " bytes";
            wave.formatTag = in.U16();
            wave.channels = in.U16();
            wave.rate = static_cast<int>(in.U32());
            uint32_t byteRate = in.U32();
            int blockAlign = in.U16();
            wave.bits = in.U16();
            if (wave.formatTag != 1) return "format tag " + std::to_string(wave.formatTag) + " is not PCM";
            if (wave.channels < 1 || (wave.bits != 8 && wave.bits != 16)) return "not 8- or 16-bit PCM";
            // For example 16-bit mono at 22050 Hz needs a block align of 2 and a byte rate of
            // 44100.
            if (blockAlign != wave.channels * wave.bits / 8 ||
                byteRate != static_cast<uint32_t>(wave.rate) * blockAlign)
                return "block align or byte rate does not match the format";
            haveFormat = true;
        } else if (!std::memcmp(id, "data", 4)) {
            if (!haveFormat) return "data chunk before the format chunk";
            wave.data.assign(bytes.begin() + static_cast<long>(start),
                             bytes.begin() + static_cast<long>(start + size));
            haveData = true;
        }
        // Seeks from the chunk's start, so extra bytes of a long format chunk are skipped. Chunks
        // are padded to even length: a size of 5 advances by 6.
        in.Seek(start + size + (size & 1));
    }
    if (!haveData) return "no data chunk";
    if (wave.data.size() % (wave.channels * wave.bits / 8)) return "data chunk ends inside a sample";
    if (wave.Frames() == 0) return "no samples";
    // Filled in on success only; after a failed check the caller's WaveInfo is unchanged.
    if (info) *info = std::move(wave);
    return {};
}

// Needs at least one frame, which CheckWave guarantees. Samples 0, 100, 250, 120 have a largest
// inner step of 150 and a join of 120, so they pass. A single frame passes with 0 against 0.
std::string CheckLoop(const WaveInfo& wave) {
    size_t n = wave.Frames();
    int largest = 0;
    for (size_t i = 1; i < n; ++i) largest = std::max(largest, std::abs(wave.Sample(i) - wave.Sample(i - 1)));
    int join = std::abs(wave.Sample(0) - wave.Sample(n - 1));
    if (join > largest)
        return "loop joins with a step of " + std::to_string(join) + ", inside at most " +
               std::to_string(largest);
    return {};
}

std::string CheckDemo(const std::vector<uint8_t>& bytes) {
    plat::ByteReader in(bytes);
    int players = in.U16(), racers = in.U16(), views = in.U16(), course = in.U16(), mode = in.U16();
    in.U16(); // sub-mode
    in.U16(); // difficulty
    int weather = in.U16(), light = in.U16();
    // Five character slots are stored and tested whatever the racer count says.
    for (int i = 0; i < 5; ++i) {
        int type = in.I16();
        if (type < 0 || type > 9)
            return "racer " + std::to_string(i) + " has character " + std::to_string(type);
    }
    size_t n = in.U16();
    if (in.Short()) return "header shorter than 30 bytes";
    if (players < 1 || players > 4 || racers < 1 || racers > 5 || views < 1 || views > 4)
        return "player, racer or view count out of range";
    if (course < 1 || course > 5) return "course " + std::to_string(course);
    if (!(mode <= 4 || (mode >= 100 && mode <= 103))) return "game mode " + std::to_string(mode);
    if (weather > 2 || light > 3) return "weather or light variant out of range";
    // Tested after the player range. n counts 16-bit words for one player, so two players with n =
    // 1000 need 30 + 4000 bytes.
    if (players * n > 32768) return "pad streams longer than the pad buffer";
    if (bytes.size() != 30 + 2 * n * players) return "file size does not match its header";
    return {};
}

std::string CheckTileMap(const std::vector<uint8_t>& bytes) {
    if (bytes.size() != 65536) return "tile map of " + std::to_string(bytes.size()) + " bytes";
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] >= 120) return "cell " + std::to_string(i) + " names tile " + std::to_string(bytes[i]);
    return {};
}

void WriteChecked(SampleTree& tree, const std::string& gamePath,
                  const std::function<std::vector<uint8_t>()>& make,
                  const std::function<std::string(const std::vector<uint8_t>&)>& check) {
    // Asked first, so that an unwanted file costs no call of make().
    if (!tree.Wanted(gamePath)) return;
    std::vector<uint8_t> bytes = make();
    std::string problem = check(bytes);
    if (!problem.empty()) tree.Fail(gamePath, problem);
    tree.WriteFile(gamePath, bytes);
}

void WritePicture(SampleTree& tree, const std::string& gamePath, int width, int height, KeyUse key,
                  const std::function<Image()>& make) {
    WriteChecked(
        tree, gamePath, [&] { return make().Bytes(); },
        [&](const std::vector<uint8_t>& bytes) { return CheckPicture(bytes, width, height, key); });
}

} // namespace sampledata
