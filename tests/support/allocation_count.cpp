#include "tests/support/allocation_count.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZARVOR_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZARVOR_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef ZARVOR_COUNT_ALLOCATIONS
#define ZARVOR_COUNT_ALLOCATIONS 1
#endif

namespace {
// The open count of this thread, or null.
thread_local int64_t* gCounting = nullptr;
} // namespace

#if ZARVOR_COUNT_ALLOCATIONS
// The program's operator new: the C library's allocation, counted while a count is open. The
// array and nothrow forms of the standard library come here too; delete frees what malloc gave.
void* operator new(std::size_t size) {
    if (gCounting) ++*gCounting;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace testing_support {

AllocationCount::AllocationCount() : outer_(gCounting) {
    gCounting = &count_;
}

AllocationCount::~AllocationCount() {
    gCounting = outer_;
}

int64_t AllocationCount::Take() {
    const int64_t n = count_;
    count_ = 0;
    return n;
}

bool AllocationCount::Available() {
    return ZARVOR_COUNT_ALLOCATIONS != 0;
}

} // namespace testing_support
