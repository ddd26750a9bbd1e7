// A small serialisation class: registered variables are packed behind a 32-byte header with two
// checksums, and restored from such a buffer once it has been checked to come from a package of
// the same layout. A buffer from the network is outside input: restore checks everything first and
// writes nothing unless every check passes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct PackageItem {
    void* data = nullptr; // the variable
    int32_t size = 0;     // its bytes; 0 marks a string item (data is a const char**)
    const char* name = "Not defined";
    const uint8_t* base = nullptr; // pointer items: the variable is a pointer sent as its offset from base
    int32_t region = 0;            // pointer items: bytes from base the pointer may designate
};

constexpr int PACKAGE_HEADER_BYTES = 32;

class Package {
  public:
    constexpr explicit Package(int capacity = 10) : capacity_(capacity > 0 ? capacity : 0) {}

    // Forgets every item and the header, as a new package.
    void Reset();
    // The id: the first three characters of text and a NUL.
    void SetId(const char* text);
    void SetIdValue(uint32_t id) { header_[0] = static_cast<int32_t>(id); }
    void SetUser(int32_t user) { header_[1] = user; }

    // Each registers an item at the end: 1, or 0 when the package is full or the item is refused.
    int AddData(const char* name, void* variable, int32_t size);
    int AddArray(const char* name, void* variable, int32_t elementSize, int32_t count);
    int AddString(const char* name, const char** variable);
    // size must be 4, the pointer's width on the wire; base must not be null.
    int AddPointer(const char* name, const uint8_t** variable, int32_t size, const uint8_t* base,
                   int32_t region);

    // Recounts the strings and grows the buffer to fixed size + string bytes; returns that total.
    int SizeBuffer();
    // Packs the variables; returns the fixed size.
    int Pack();
    // Checks a packed buffer of length bytes and writes its values; the fixed size, or 0 on failure.
    int restore(const uint8_t* buffer, size_t length);
    // The user word of a packed buffer, 0 for a null or short one.
    static int UserOf(const uint8_t* buffer, size_t length);
    int StringSize(int i) const;
    int PointerOffset(int i) const;

    const uint8_t* Buffer() const { return buffer_.data(); }
    int BufferSize() const { return static_cast<int>(fixedSize_ + stringBytes_); }
    int32_t Count() const { return count_; }
    int32_t FixedSize() const { return fixedSize_; }
    int32_t RestoredCounter() const { return restoredCounter_; }
    int32_t PackCounter() const { return header_[2]; }
    uint32_t ElementsChecksum() const;

  private:
    int Add(const PackageItem& item);

    int32_t restoredCounter_ = 0;
    int32_t header_[8] = {};
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t fixedSize_ = PACKAGE_HEADER_BYTES;
    int32_t stringBytes_ = 0;
    std::vector<uint8_t> buffer_;
    std::vector<PackageItem> items_;
};

// The header word that ids the racer packages and their messages.
constexpr uint32_t PLAYERPACKAGE_ID = 0xFFF0001Fu;
constexpr int PLAYERPACKAGES = 4;
