#include "tools/sampledata/noise.h"

#include "platform/fnv.h"

namespace sampledata {

uint32_t HashName(std::string_view name) {
    return plat::Fnv32(name);
}

uint32_t Hash3(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

Rng::Rng(uint32_t seed) : state_(Hash3(seed, 0x51ED270Bu, 17) | 1u) {}

uint32_t Rng::Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

namespace {
// v modulo a period of p > 0 (0 .. p - 1); no period leaves it as it is.
int Wrap(int v, int p) {
    if (p <= 0) return v;
    v %= p;
    return v < 0 ? v + p : v;
}
// The lattice value at a wrapped cell: Hash3 of (x, y, seed), from the products of its terms.
int Lattice(uint32_t xTerm, uint32_t yTerm, uint32_t seedTerm) {
    uint32_t h = xTerm ^ yTerm ^ seedTerm;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return static_cast<int>(h & 255);
}
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
} // namespace

int ValueNoise(int x, int y, int cell, uint32_t seed, int periodX, int periodY) {
    if (cell < 1) cell = 1;
    int cx = FloorDiv(x, cell), cy = FloorDiv(y, cell);
    int fx = (x - cx * cell) * 256 / cell, fy = (y - cy * cell) * 256 / cell;
    // Smoothstep weights keep the cell edges from showing.
    fx = fx * fx * (768 - 2 * fx) / 65536;
    fy = fy * fy * (768 - 2 * fy) / 65536;
    // The four corners, each wrapped once; the next cell of a wrapped one wraps to 0 at the period.
    const int x0 = Wrap(cx, periodX), y0 = Wrap(cy, periodY);
    const int x1 = periodX > 0 && x0 + 1 == periodX ? 0 : x0 + 1;
    const int y1 = periodY > 0 && y0 + 1 == periodY ? 0 : y0 + 1;
    const uint32_t ax0 = static_cast<uint32_t>(x0) * 0x9E3779B1u,
                   ax1 = static_cast<uint32_t>(x1) * 0x9E3779B1u;
    const uint32_t by0 = (static_cast<uint32_t>(y0) + 0x7F4A7C15u) * 0x85EBCA77u;
    const uint32_t by1 = (static_cast<uint32_t>(y1) + 0x7F4A7C15u) * 0x85EBCA77u;
    const uint32_t cs = (seed + 0x165667B1u) * 0xC2B2AE3Du;
    int a = Lattice(ax0, by0, cs), b = Lattice(ax1, by0, cs);
    int c = Lattice(ax0, by1, cs), d = Lattice(ax1, by1, cs);
    int top = a + (b - a) * fx / 256, bottom = c + (d - c) * fx / 256;
    return top + (bottom - top) * fy / 256;
}

int FractalNoise(int x, int y, int cell, int octaves, uint32_t seed, int periodX, int periodY) {
    int sum = 0, weight = 0, w = 256;
    for (int o = 0; o < octaves && cell >= 1; ++o) {
        sum += ValueNoise(x, y, cell, seed + static_cast<uint32_t>(o) * 7919u, periodX, periodY) * w;
        weight += w;
        w /= 2;
        cell /= 2;
        periodX *= 2;
        periodY *= 2;
    }
    return weight ? sum / weight : 0;
}

} // namespace sampledata
