// The course arrays that start-up allocates, for tests that load course files without it.
#pragma once
#include "data/data_state.h"

namespace testing_support {

// The course arrays as start-up leaves them: their own blocks, allocated once.
inline void AllocateTrackTables() {
    AllocateCourseTables();
}

} // namespace testing_support
