// The course maps of the race display: each course's road seen from above, drawn on the key with
// the scale and offsets by which the race display places the racers' markers on the map panel, so
// that the markers run along the drawn road.
#pragma once
#include "tools/sampledata/course_layout.h"
#include "tools/sampledata/image.h"
#include "tools/sampledata/tree.h"

namespace sampledata {

inline constexpr int kMapWidth = 96, kMapHeight = 80;
inline constexpr Rgb kMapRoad{240, 240, 240}, kMapEdge{20, 20, 30}, kMapStart{255, 60, 60};

// Map texel of a world point (whole units, z up the map) on course 1..5: the panel shows the map
// at twice its size, so a marker's panel pixel halved.
struct MapTexel {
    int x, y;
};
MapTexel MapTexelOf(int course, double x, double z);

// The 96 x 80 map of a course from its centre line: the road in light grey with a dark edge, its
// first stretch past the finish line in red, the rest on the key.
Image CourseMap(int course, const CentreLine& line);

// Writes "island\map_i.raw" and the other four.
void WriteCourseMaps(SampleTree& tree, CentreLines& lines);

} // namespace sampledata
