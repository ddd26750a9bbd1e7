// What every harness that loads course geometry holds the loaded tables to, and the tables
// themselves, allocated once a process as start-up allocates them.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "data/data_state.h"
#include "data/track.h"

namespace fuzz_support {

inline void AllocateTrackTablesOnce() {
    if (!VisObj) AllocateCourseTables();
}

// Every polygon names a loaded vertex and every object's vertex and polygon runs lie inside the
// loaded ones; with `ownVertices`, an object's polygons also name only the object's own vertices.
// Aborts otherwise, so that the fuzzer keeps the input.
inline void CheckTrackGeometry(bool ownVertices) {
    for (int i = 0; i < TRACKPOLYGONCOUNT; ++i)
        for (uint16_t c : TrackPolygons[i].corners)
            if (c >= TRACKVERTEXCOUNT) std::abort();
    for (int i = 0; i < TRACKOBJECTCOUNT; ++i) {
        const VisObjRecord& o = VisObj[i];
        if (o.firstVertex + o.vertexCount > TRACKVERTEXCOUNT) std::abort();
        if (o.firstPolygon + o.polygonCount > TRACKPOLYGONCOUNT) std::abort();
        if (!ownVertices) continue;
        for (int p = o.firstPolygon; p < o.firstPolygon + o.polygonCount; ++p)
            for (uint16_t c : TrackPolygons[p].corners)
                if (c < o.firstVertex || c >= o.firstVertex + o.vertexCount) std::abort();
    }
}

} // namespace fuzz_support
