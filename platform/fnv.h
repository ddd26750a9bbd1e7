// 64-bit FNV-1a: the one hash of pictures, recorded scenes and racer states.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat {

constexpr uint64_t FNV_OFFSET_BASIS = 14695981039346656037ull;
constexpr uint64_t FNV_PRIME = 1099511628211ull;

constexpr uint64_t FnvByte(uint64_t h, uint8_t b) {
    return (h ^ b) * FNV_PRIME;
}

inline uint64_t FnvBytes(uint64_t h, const void* data, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < count; ++i) h = FnvByte(h, p[i]);
    return h;
}

// The eight bytes of a word, low byte first, so a hash is the same on every machine.
constexpr uint64_t FnvWord(uint64_t h, uint64_t v) {
    for (int i = 0; i < 8; ++i) h = FnvByte(h, static_cast<uint8_t>(v >> (8 * i)));
    return h;
}

// The 32-bit form, for names (joystick products, sample-data seeds).
constexpr uint32_t Fnv32(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

} // namespace plat
