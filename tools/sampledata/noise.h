// Deterministic randomness for the generators. Every file seeds its own generator from its game
// path, so a file's bytes never depend on which other files were written or in what order.
#pragma once
#include <cstdint>
#include <string_view>

namespace sampledata {

// FNV-1a of a string (game paths, names).
uint32_t HashName(std::string_view name);
// A well-mixed hash of a few integers.
uint32_t Hash3(uint32_t a, uint32_t b, uint32_t c);

// Small generator (xorshift with a mixed seed).
class Rng {
  public:
    explicit Rng(uint32_t seed);
    explicit Rng(std::string_view name) : Rng(HashName(name)) {}
    uint32_t Next();
    // 0 .. n - 1 (n > 0).
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    // lo .. hi inclusive.
    int Range(int lo, int hi) { return lo + Below(hi - lo + 1); }

  private:
    uint32_t state_;
};

// Lattice value noise, 0..255, smooth over cells of `cell` texels. With a period (in cells) the
// noise wraps, so a texture made from it tiles.
int ValueNoise(int x, int y, int cell, uint32_t seed, int periodX = 0, int periodY = 0);
// A few octaves of value noise (cell, cell / 2, ...), 0..255.
int FractalNoise(int x, int y, int cell, int octaves, uint32_t seed, int periodX = 0, int periodY = 0);

} // namespace sampledata
