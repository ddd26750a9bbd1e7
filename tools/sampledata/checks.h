// The generator's own checks of what it writes, run on every file before it is written (and
// again by the tests on the files of the tree). Each returns an empty string when the bytes are
// sound, else what is wrong.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/sampledata/image.h"
#include "tools/sampledata/tree.h"

namespace sampledata {

// How a picture uses the colour key.
enum class KeyUse {
    Opaque,   // no texel may be taken for the key (full-screen pictures, panoramas)
    Allowed,  // pages that may hold transparent texels
    Required, // pictures that must hold some (overlays on the key, tile sheets with water)
};
std::string CheckPicture(const std::vector<uint8_t>& bytes, int width, int height, KeyUse key);

// An 8-bit substitute page: 768 bytes of palette, two 16-bit words, 65536 indices.
inline constexpr size_t kPaletteImageBytes = 768 + 4 + 65536;
std::string CheckPaletteImage(const std::vector<uint8_t>& bytes);

struct WaveInfo {
    int formatTag = 0, channels = 0, rate = 0, bits = 0;
    std::vector<uint8_t> data; // the bytes of the data chunk
    size_t Frames() const { return channels && bits ? data.size() / (channels * bits / 8) : 0; }
    // Sample i of channel 0, as a signed 16-bit value whatever the sample size.
    int Sample(size_t i) const;
};
// A RIFF WAVE file of PCM samples, 8 or 16 bits, read the way the game reads one: chunks before
// "fmt " and between "fmt " and "data" are passed over.
std::string CheckWave(const std::vector<uint8_t>& bytes, WaveInfo* info = nullptr);
// A looping sample joins its end to its start without a click: the step from the last sample to
// the first is no larger than the largest step inside the sample.
std::string CheckLoop(const WaveInfo& wave);

// A demo file: header in range, size 30 + 2 * N * PLAYERCOUNT.
std::string CheckDemo(const std::vector<uint8_t>& bytes);

// A tile map names tiles 0..119 only.
std::string CheckTileMap(const std::vector<uint8_t>& bytes);

// Writes a picture made by make() when the tree wants its path, after checking it; a failed
// check is reported through the tree.
void WritePicture(SampleTree& tree, const std::string& gamePath, int width, int height, KeyUse key,
                  const std::function<Image()>& make);
// Writes any file whose check is given.
void WriteChecked(SampleTree& tree, const std::string& gamePath,
                  const std::function<std::vector<uint8_t>()>& make,
                  const std::function<std::string(const std::vector<uint8_t>&)>& check);

} // namespace sampledata
