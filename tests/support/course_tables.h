// The course arrays that start-up allocates, for tests that load course files without it.
#pragma once
#include "data/data_state.h"

namespace testing_support {

// Allocates each course array once (zeroed) when start-up has not.
inline void AllocateTrackTables() {
    if (!VisObj) VisObj = new VisObjRecord[VISOBJ_CAPACITY]();
    if (!TrackVertices) TrackVertices = new SceneVertex[TRACKVERTEX_CAPACITY]();
    if (!TrackPolygons) TrackPolygons = new ScenePolygon[TRACKPOLYGON_CAPACITY]();
    if (!TrackRings) TrackRings = new TrackRing[TRACKRING_CAPACITY]();
    if (!TrackPoints) TrackPoints = new TrackPoint[TRACKPOINT_CAPACITY]();
}

} // namespace testing_support
