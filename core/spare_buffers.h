// Buffers of one size kept after their owner lets them go, for the next owner that needs one: a
// course load frees and remakes dozens of texture pages, and clearing a kept buffer costs less than
// mapping fresh memory. A kept buffer is poisoned, so under the address sanitizer a stale pointer
// to it still faults.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sanitizer/asan_interface.h>

#include "core/tpage_state.h"

template <size_t Bytes, int Capacity> class SpareBuffers {
  public:
    // A zeroed buffer from std::malloc: a kept one, else a new one; null when none can be had.
    uint8_t* Take() {
        if (!count_) return static_cast<uint8_t*>(std::calloc(1, Bytes));
        uint8_t* buffer = kept_[--count_];
        kept_[count_] = nullptr;
        ASAN_UNPOISON_MEMORY_REGION(buffer, Bytes);
        std::memset(buffer, 0, Bytes);
        return buffer;
    }
    // Keeps a buffer of Bytes from std::malloc, or frees it when there is no room for it.
    void Keep(uint8_t* buffer) {
        if (!buffer) return;
        if (count_ == Capacity) {
            std::free(buffer);
            return;
        }
        ASAN_POISON_MEMORY_REGION(buffer, Bytes);
        kept_[count_++] = buffer;
    }
    void FreeAll() {
        while (count_) {
            uint8_t* buffer = kept_[--count_];
            kept_[count_] = nullptr;
            ASAN_UNPOISON_MEMORY_REGION(buffer, Bytes);
            std::free(buffer);
        }
    }

  private:
    uint8_t* kept_[Capacity] = {};
    int count_ = 0;
};

// The RGB sources of destroyed texture pages, and the separate 15/16-bit software pages.
inline SpareBuffers<TPAGE_RGB_BYTES, TPAGE_COUNT> SpareRGBPages;
inline SpareBuffers<TPAGE16_BYTES, SOFTTPAGE_COUNT> SpareSoftTPages;
