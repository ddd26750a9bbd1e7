// Course geometry files: whatever the counts and indices say, the reader stays inside its
// tables, and every polygon it keeps names vertices that were loaded.
#include <cstdint>
#include <cstdlib>

#include "data/data_state.h"
#include "data/track.h"
#include "race/race_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!VisObj) {
        VisObj = new VisObjRecord[VISOBJ_CAPACITY]();
        TrackVertices = new SceneVertex[TRACKVERTEX_CAPACITY]();
        TrackPolygons = new ScenePolygon[TRACKPOLYGON_CAPACITY]();
        TrackRings = new TrackRing[TRACKRING_CAPACITY]();
        TrackPoints = new TrackPoint[TRACKPOINT_CAPACITY]();
    }
    Course = size > 0 ? 1 + data[size - 1] % 5 : 1;
    if (LoadTrack3FromBytes(data, size) != 0) {
        if (TRACKOBJECTCOUNT || TRACKVERTEXCOUNT || TRACKPOLYGONCOUNT || TRACKRINGCOUNT) std::abort();
        return 0;
    }
    UpdateObjectVertices();
    for (int i = 0; i < TRACKPOLYGONCOUNT; ++i)
        for (uint16_t c : TrackPolygons[i].corners)
            if (c >= TRACKVERTEXCOUNT) std::abort();
    for (int i = 0; i < TRACKOBJECTCOUNT; ++i) {
        const VisObjRecord& o = VisObj[i];
        if (o.firstVertex + o.vertexCount > TRACKVERTEXCOUNT) std::abort();
        if (o.firstPolygon + o.polygonCount > TRACKPOLYGONCOUNT) std::abort();
        for (int p = o.firstPolygon; p < o.firstPolygon + o.polygonCount; ++p)
            for (uint16_t c : TrackPolygons[p].corners)
                if (c < o.firstVertex || c >= o.firstVertex + o.vertexCount) std::abort();
    }
    return 0;
}
