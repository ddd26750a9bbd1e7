// Course geometry files: whatever the counts and indices say, the reader stays inside its
// tables, and every polygon it keeps names vertices that were loaded.
#include <cstdint>
#include <cstdlib>

#include "data/data_state.h"
#include "data/track.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/track_geometry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::AllocateTrackTablesOnce();
    Course = size > 0 ? 1 + data[size - 1] % 5 : 1;
    if (LoadTrack3FromBytes(data, size) != 0) {
        if (TRACKOBJECTCOUNT || TRACKVERTEXCOUNT || TRACKPOLYGONCOUNT || TRACKRINGCOUNT) std::abort();
        return 0;
    }
    UpdateObjectVertices();
    fuzz_support::CheckTrackGeometry(true);
    return 0;
}
