// Bounds-checked little- and big-endian readers and writers over memory. Every loader of outside
// input reads through ByteReader: a read past the end yields zeros and marks the reader short,
// so a caller checks Short() once after a record instead of after every field.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace plat {

class ByteReader {
  public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    explicit ByteReader(const std::vector<uint8_t>& v) : ByteReader(v.data(), v.size()) {}

    size_t Size() const { return size_; }
    size_t Tell() const { return pos_; }
    size_t Remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ >= size_; }
    // True once any read asked for more bytes than were left.
    bool Short() const { return short_; }
    const uint8_t* Data() const { return data_; }

    // Moves to an absolute offset; an offset past the end marks the reader short and parks it at the end.
    bool Seek(size_t pos) {
        if (pos > size_) {
            short_ = true;
            pos_ = size_;
            return false;
        }
        pos_ = pos;
        return true;
    }
    bool Skip(size_t n) { return n <= Remaining() ? Seek(pos_ + n) : Seek(size_ + 1); }

    // Copies up to n bytes; returns how many were there. Fewer than n marks the reader short and
    // zero-fills the rest of the destination.
    size_t Read(void* dst, size_t n) {
        size_t got = n <= Remaining() ? n : Remaining();
        if (got) std::memcpy(dst, data_ + pos_, got);
        if (got < n) {
            std::memset(static_cast<uint8_t*>(dst) + got, 0, n - got);
            short_ = true;
        }
        pos_ += got;
        return got;
    }

    uint8_t U8() { return static_cast<uint8_t>(Le(1)); }
    int8_t I8() { return static_cast<int8_t>(Le(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Le(2)); }
    int16_t I16() { return static_cast<int16_t>(Le(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Le(4)); }
    int32_t I32() { return static_cast<int32_t>(Le(4)); }
    uint16_t U16BE() { return static_cast<uint16_t>(Be(2)); }
    int16_t I16BE() { return static_cast<int16_t>(Be(2)); }
    uint32_t U32BE() { return static_cast<uint32_t>(Be(4)); }
    int32_t I32BE() { return static_cast<int32_t>(Be(4)); }
    float F32() {
        uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }

  private:
    uint64_t Le(int n) {
        uint8_t b[8] = {};
        Read(b, n);
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | b[i];
        return v;
    }
    uint64_t Be(int n) {
        uint8_t b[8] = {};
        Read(b, n);
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | b[i];
        return v;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool short_ = false;
};

// Appends fields to a growing byte buffer, little-endian unless the name says BE.
class ByteWriter {
  public:
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }
    size_t Size() const { return bytes_.size(); }
    void Clear() { bytes_.clear(); }

    void Write(const void* src, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(src);
        bytes_.insert(bytes_.end(), p, p + n);
    }
    void Fill(uint8_t value, size_t n) { bytes_.insert(bytes_.end(), n, value); }
    void U8(uint8_t v) { bytes_.push_back(v); }
    void I8(int8_t v) { U8(static_cast<uint8_t>(v)); }
    void U16(uint16_t v) { Le(v, 2); }
    void I16(int16_t v) { Le(static_cast<uint16_t>(v), 2); }
    void U32(uint32_t v) { Le(v, 4); }
    void I32(int32_t v) { Le(static_cast<uint32_t>(v), 4); }
    void U16BE(uint16_t v) { Be(v, 2); }
    void I16BE(int16_t v) { Be(static_cast<uint16_t>(v), 2); }
    void U32BE(uint32_t v) { Be(v, 4); }
    void I32BE(int32_t v) { Be(static_cast<uint32_t>(v), 4); }
    void F32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }

  private:
    void Le(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Be(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t> bytes_;
};

} // namespace plat
