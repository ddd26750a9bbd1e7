// Counts the allocations the calling thread makes through operator new while a count is open, so
// that a test can show that a stretch of the game (a race frame) allocates nothing. The test
// program's operator new does the counting; under a sanitizer, whose allocator takes its place,
// nothing is counted and Available() is false.
#pragma once
#include <cstdint>

namespace testing_support {

class AllocationCount {
  public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    // Allocations since the count opened or was last taken; taking starts the next stretch.
    int64_t Take();

    static bool Available();

  private:
    int64_t* outer_;
    int64_t count_ = 0;
};

} // namespace testing_support
