/*
 * Binds a list of caller variables to a flat packet of eight header words followed by the items in
 * the order they were added. Pack reads the variables into the object's own buffer, and restore
 * writes them back from a received one. Both ends must register the same items in the same order,
 * because the packet carries no names and restore compares only sums, counts, sizes and the id.
 * The list keeps addresses, so bound variables must outlive it.
 */
#include "net/package.h"

#include <cstdio>
#include <cstring>

#include "platform/bytes.h"

namespace {

// Word positions in the packet as well as in header_. UserOf reads byte 4 directly, so HEADER_USER
// cannot move without it.
[[maybe_unused]] constexpr int HEADER_ID = 0, HEADER_USER = 1, HEADER_COUNTER = 2, HEADER_COUNT = 3,
                               HEADER_FIXED = 4, HEADER_STRINGS = 5, HEADER_DATASUM = 6,
                               HEADER_ELEMENTSUM = 7;

uint32_t Rotl1(uint32_t v) {
    return v << 1 | v >> 31;
}

// The rotation makes byte order count: bytes 1, 2 give 12 (1+1=2, 4, 4+2=6, 12), while 2, 1 give
// 14. An empty body gives 1.
uint32_t DataChecksum(const uint8_t* body, size_t n) {
    uint32_t sum = 1;
    for (size_t i = 0; i < n; ++i) sum = Rotl1(sum + body[i]);
    return sum;
}

// A received id may fill all four bytes, so the last is overwritten to end the text for printing.
void IdText(int32_t id, char out[4]) {
    std::memcpy(out, &id, 4);
    out[3] = 0;
}

} // namespace

// Clears the id, user word and send counter along with the items, so those are set after it, as
// RegisterPlayerPackages does. The buffer keeps its size.
void Package::Reset() {
    restoredCounter_ = 0;
    for (int32_t& w : header_) w = 0;
    count_ = 0;
    fixedSize_ = PACKAGE_HEADER_BYTES;
    stringBytes_ = 0;
    items_.clear();
}

// Keeps at most three characters; the fourth byte stays zero. Null text gives id 0.
void Package::SetId(const char* text) {
    char id[4] = {};
    if (text)
        for (int i = 0; i < 3 && text[i]; ++i) id[i] = text[i];
    std::memcpy(&header_[HEADER_ID], id, 4);
}

int Package::Add(const PackageItem& item) {
    if (count_ >= capacity_) return 0;
    if (items_.empty()) items_.reserve(static_cast<size_t>(capacity_));
    items_.push_back(item);
    ++count_;
    // A string has size 0 and adds nothing here, since its length is known only when packing.
    if (item.size > 0) fixedSize_ += item.base ? 4 : item.size;
    return 1;
}

int Package::AddData(const char* name, void* variable, int32_t size) {
    if (!variable || size <= 0) return 0;
    return Add({variable, size, name, nullptr, 0});
}

int Package::AddArray(const char* name, void* variable, int32_t elementSize, int32_t count) {
    // Dividing instead of multiplying avoids overflow and caps the array at 1 MiB: with count 3,
    // elementSize may be at most 349525. The array then counts as one item.
    if (!variable || elementSize <= 0 || count <= 0 || elementSize > (1 << 20) / count) return 0;
    return Add({variable, elementSize * count, name, nullptr, 0});
}

int Package::AddString(const char* name, const char** variable) {
    if (!variable) return 0;
    return Add({variable, 0, name, nullptr, 0});
}

// Sends a pointer as its distance from base, since addresses differ between machines. region is
// the largest offset restore accepts.
int Package::AddPointer(const char* name, const uint8_t** variable, int32_t size, const uint8_t* base,
                        int32_t region) {
    if (!base) {
        std::fprintf(stderr, "Error. Base can't be 0 (%s)\n", name ? name : "");
        return 0;
    }
    if (size != 4) {
        std::fprintf(stderr, "Error. Ptr not same size as int (%s)\n", name ? name : "");
        return 0;
    }
    if (!variable || region < 0) return 0;
    return Add({variable, 4, name, base, region});
}

// Fingerprint of the layout, not of the values. Three 4-byte items give 1+4=5, 10, then 10+5=15,
// 30, then 30+6=36, 72. A pointer adds one more than plain data of its size.
uint32_t Package::ElementsChecksum() const {
    uint32_t sum = 1;
    for (int i = 0; i < count_; ++i) {
        const PackageItem& it = items_[static_cast<size_t>(i)];
        uint32_t add = static_cast<uint32_t>(it.size) + static_cast<uint32_t>(i) + (it.base ? 1 : 0);
        sum = Rotl1(sum + add);
    }
    return sum;
}

// Measures the strings as they are now, so it must run before each Pack. A null string takes one
// byte, like an empty one. The buffer only grows, and growing may move it.
int Package::SizeBuffer() {
    stringBytes_ = 0;
    for (const PackageItem& it : items_)
        if (it.size == 0) {
            const char* s = *static_cast<const char**>(it.data);
            stringBytes_ += static_cast<int32_t>((s ? std::strlen(s) : 0) + 1);
        }
    size_t total = static_cast<size_t>(fixedSize_ + stringBytes_);
    if (buffer_.size() < total) buffer_.assign(total, 0);
    return static_cast<int>(total);
}

int Package::Pack() {
    if (!SizeBuffer()) return 0;
    header_[HEADER_COUNT] = count_;
    header_[HEADER_COUNTER] += 1;
    header_[HEADER_ELEMENTSUM] = static_cast<int32_t>(ElementsChecksum());
    header_[HEADER_FIXED] = fixedSize_;
    uint8_t* at = buffer_.data() + PACKAGE_HEADER_BYTES;
    int32_t strings = 0;
    for (const PackageItem& it : items_) {
        if (it.base) {
            const uint8_t* p = *static_cast<const uint8_t**>(it.data);
            int32_t offset = static_cast<int32_t>(p - it.base);
            // Low byte first: a pointer 40 bytes past base is written as 40, 0, 0, 0.
            for (int k = 0; k < 4; ++k)
                *at++ = static_cast<uint8_t>(static_cast<uint32_t>(offset) >> (8 * k));
        } else if (it.size == 0) {
            const char* s = *static_cast<const char**>(it.data);
            size_t n = (s ? std::strlen(s) : 0) + 1;
            if (s) std::memcpy(at, s, n - 1);
            at[n - 1] = 0;
            at += n;
            strings += static_cast<int32_t>(n);
        } else {
            std::memcpy(at, it.data, static_cast<size_t>(it.size));
            at += it.size;
        }
    }
    header_[HEADER_STRINGS] = strings;
    const size_t body = static_cast<size_t>(fixedSize_ - PACKAGE_HEADER_BYTES + strings);
    header_[HEADER_DATASUM] = static_cast<int32_t>(DataChecksum(buffer_.data() + PACKAGE_HEADER_BYTES, body));
    // The header goes in last because its string size and data sum are known only after the body
    // is written.
    plat::ByteWriter w;
    for (int32_t h : header_) w.I32(h);
    std::memcpy(buffer_.data(), w.Bytes().data(), PACKAGE_HEADER_BYTES);
    // String bytes are not in this result; they are counted in stringBytes_.
    return fixedSize_;
}

// Returns 0 when the packet is refused, otherwise the fixed size. The user word and the counter
// are not compared with this object's own.
int Package::restore(const uint8_t* buffer, size_t length) {
    if (!buffer || length < PACKAGE_HEADER_BYTES) return 0;
    plat::ByteReader r(buffer, length);
    int32_t h[8];
    for (int32_t& v : h) v = r.I32();
    // Stored before the checks, so a refused packet with a full header changes it too.
    restoredCounter_ = h[HEADER_COUNTER];
    if (static_cast<uint32_t>(h[HEADER_ELEMENTSUM]) != ElementsChecksum()) {
        std::fprintf(stderr, "Elements Checksums different.\n");
        return 0;
    }
    if (h[HEADER_COUNT] != count_) {
        std::fprintf(stderr, "Num elements different. Expected %d found %d\n", count_, h[HEADER_COUNT]);
        return 0;
    }
    if (h[HEADER_FIXED] != fixedSize_) {
        std::fprintf(stderr, "Size different. Expected %d found %d\n", fixedSize_, h[HEADER_FIXED]);
        return 0;
    }
    if (h[HEADER_ID] != header_[HEADER_ID]) {
        char own[4], found[4];
        IdText(header_[HEADER_ID], own);
        IdText(h[HEADER_ID], found);
        std::fprintf(stderr, "Id's different. Expected %s found %s\n", own, found);
        return 0;
    }
    // Walk the items without writing: every item inside the buffer, every string ended, every
    // pointer inside its region.
    size_t at = PACKAGE_HEADER_BYTES;
    int32_t strings = 0;
    for (const PackageItem& it : items_) {
        if (it.size == 0) {
            // After the last byte is used up, at equals length and no search is made; a string
            // still due then is refused.
            const void* end = at < length ? std::memchr(buffer + at, 0, length - at) : nullptr;
            if (!end) {
                std::fprintf(stderr, "String size different. Expected %d found %d\n", strings,
                             h[HEADER_STRINGS]);
                return 0;
            }
            size_t n = static_cast<size_t>(static_cast<const uint8_t*>(end) - (buffer + at)) + 1;
            strings += static_cast<int32_t>(n);
            at += n;
            continue;
        }
        size_t n = it.base ? 4 : static_cast<size_t>(it.size);
        // at never passes length, so the unsigned subtraction cannot wrap.
        if (length - at < n) return 0;
        if (it.base) {
            plat::ByteReader p(buffer + at, 4);
            int32_t offset = p.I32();
            // An offset equal to region passes, so a pointer just past the end can be restored.
            if (offset < 0 || offset > it.region) return 0;
        }
        at += n;
    }
    if (strings != h[HEADER_STRINGS]) {
        std::fprintf(stderr, "String size different. Expected %d found %d\n", strings, h[HEADER_STRINGS]);
        return 0;
    }
    // The body ends where the walk stopped; bytes after it are neither summed nor refused.
    const size_t body = at - PACKAGE_HEADER_BYTES;
    if (DataChecksum(buffer + PACKAGE_HEADER_BYTES, body) != static_cast<uint32_t>(h[HEADER_DATASUM])) {
        std::fprintf(stderr, "Data Checksums different.\n");
        return 0;
    }
    // Every check passed: now the writes.
    at = PACKAGE_HEADER_BYTES;
    for (const PackageItem& it : items_) {
        if (it.size == 0) {
            // The variable points into the caller's buffer, so the buffer must stay alive and
            // unchanged while the string is in use.
            const char* s = reinterpret_cast<const char*>(buffer + at);
            *static_cast<const char**>(it.data) = s;
            at += std::strlen(s) + 1;
        } else if (it.base) {
            plat::ByteReader p(buffer + at, 4);
            *static_cast<const uint8_t**>(it.data) = it.base + p.I32();
            at += 4;
        } else {
            std::memcpy(it.data, buffer + at, static_cast<size_t>(it.size));
            at += static_cast<size_t>(it.size);
        }
    }
    stringBytes_ = strings;
    return fixedSize_;
}

// Reads the user word without validating the packet. Too short a buffer gives 0, which no racer
// package uses, as theirs start at 1.
int Package::UserOf(const uint8_t* buffer, size_t length) {
    if (!buffer || length < 8) return 0;
    plat::ByteReader r(buffer + 4, 4);
    return r.I32();
}

// Counts the ending zero, so an empty or null string gives 1, and 0 means the index is not a
// string item.
int Package::StringSize(int i) const {
    if (i < 0 || i >= count_ || items_[static_cast<size_t>(i)].size != 0) return 0;
    const char* s = *static_cast<const char**>(items_[static_cast<size_t>(i)].data);
    return static_cast<int>((s ? std::strlen(s) : 0) + 1);
}

// 0 stands both for a pointer at its base and for an index that is not a pointer item.
int Package::PointerOffset(int i) const {
    if (i < 0 || i >= count_ || !items_[static_cast<size_t>(i)].base) return 0;
    const PackageItem& it = items_[static_cast<size_t>(i)];
    return static_cast<int>(*static_cast<const uint8_t**>(it.data) - it.base);
}
