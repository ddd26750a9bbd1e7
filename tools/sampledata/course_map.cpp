#include "tools/sampledata/course_map.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/sampledata/checks.h"
#include "tools/sampledata/names.h"

namespace sampledata {
namespace {

// The race display's map scale by course: world x offset, z offset and world units per panel
// pixel.
struct MapScale {
    int xOffset, zOffset, divisor;
};
constexpr std::array<MapScale, 5> kMapScales{{{11575, 10475, 116},
                                              {11575, 10475, 116},
                                              {11575, 10475, 116},
                                              {13870, 12552, 139},
                                              {17362, 15712, 174}}};

// The road's first stretch past the finish line is marked.
constexpr double kStartMark = 400.0;

double SegmentDistance(double px, double pz, const Sample& a, const Sample& b) {
    const double ex = b.x - a.x, ez = b.z - a.z, len2 = ex * ex + ez * ez;
    const double t = len2 > 0 ? std::clamp(((px - a.x) * ex + (pz - a.z) * ez) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (a.x + ex * t), pz - (a.z + ez * t));
}

} // namespace

MapTexel MapTexelOf(int course, double x, double z) {
    const MapScale& s = kMapScales[std::clamp(course, 1, 5) - 1];
    // Whole units as the race takes them from 20.12, then its truncating divisions.
    const int ux = static_cast<int>(std::floor(x)), uz = static_cast<int>(std::floor(z));
    const int mx = (ux + s.xOffset) / s.divisor, my = (s.zOffset - uz) / s.divisor;
    return {mx / 2, my / 2};
}

Image CourseMap(int course, const CentreLine& line) {
    const MapScale& s = kMapScales[std::clamp(course, 1, 5) - 1];
    // The road band is as wide as the road; the dark edge one texel (two panel pixels) beyond it,
    // so every texel a racer on the road can be drawn in is part of the outline.
    const double road = kRoadHalfWidth, edge = road + 2.0 * s.divisor;
    const auto& samples = line.samples;
    const int n = static_cast<int>(samples.size());
    Image map(kMapWidth, kMapHeight, kKey);
    for (int ty = 0; ty < kMapHeight; ++ty)
        for (int tx = 0; tx < kMapWidth; ++tx) {
            // The middle of the texel in the world.
            const double x = (2.0 * tx + 1) * s.divisor - s.xOffset,
                         z = s.zOffset - (2.0 * ty + 1) * s.divisor;
            double best = 1e18;
            int nearest = 0;
            for (int i = 0; i < n; ++i) {
                const double d = SegmentDistance(x, z, samples[i], samples[(i + 1) % n]);
                if (d < best) best = d, nearest = i;
            }
            if (best > edge) continue;
            const bool start = samples[nearest].s < kStartMark;
            map.Set(tx, ty, best > road ? kMapEdge : start ? kMapStart : kMapRoad);
        }
    return map;
}

void WriteCourseMaps(SampleTree& tree, CentreLines& lines) {
    for (const CourseNames& course : kCourses) {
        const int n = course.number;
        WritePicture(tree, GamePath(course.folder, std::string("map_") + course.letter + ".raw"), kMapWidth,
                     kMapHeight, KeyUse::Required, [n, &lines] { return CourseMap(n, lines.Of(n)); });
    }
}

} // namespace sampledata
