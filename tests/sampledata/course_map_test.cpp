// The course maps of the race display: a racer driven round each course with the race's own
// physics has its marker, placed by the race display, on the drawn road all the way, and the map
// holds nothing but the road.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "race/fixed.h"
#include "race/nearest.h"
#include "race/racer.h"
#include "scene/race_display.h"
#include "tools/sampledata/course_build.h"
#include "tools/sampledata/course_drive.h"
#include "tools/sampledata/course_map.h"

namespace {

using namespace sampledata;

bool Road(const Image& map, int x, int y) {
    return map.Inside(x, y) && (map.At(x, y) == kMapRoad || map.At(x, y) == kMapStart);
}

class CourseMapTest : public ::testing::TestWithParam<int> {};

TEST_P(CourseMapTest, MarkersOfADrivenLapRunOnTheRoad) {
    const int course = GetParam();
    const CourseSpec& spec = CourseSpecs()[course - 1];
    const CentreLine line = BuildCentreLine(spec);
    const Image map = CourseMap(course, line);
    ASSERT_TRUE(LoadCourseForDriving(spec, BuildCourse(spec, line)));

    // Racer 0 from the finish line round one lap.
    Player& r = Players[0];
    const TrackPoint& p0 = PositionPoints[0];
    const TrackPoint& p1 = PositionPoints[1];
    r.x = p0.x * 4096, r.y = -p0.y * 4096, r.z = p0.z * 4096;
    r.heading = AngleOf(int64_t{p1.x} - p0.x, int64_t{p1.z} - p0.z);
    r.layer = spec.layer;
    ResetRacer(&r, 0);
    const int32_t n = positionnum;
    int32_t last = 0, along = 0, frames = 0, off = 0;
    for (; along < n && frames < 30 * 60 * 3; ++frames) {
        StepDrivenRacer(SteerAlongCourse(r, kBrisk));
        const int32_t now = FindNearest3D(PositionPoints, r.x >> 12, -r.y >> 12, r.z >> 12, n);
        along += ((now - last) % n + n + n / 2) % n - n / 2;
        last = now;
        int32_t mx = 0, my = 0;
        ASSERT_TRUE(MiniMapPoint(course, r.x, r.z, mx, my));
        // The panel shows the map at twice its size: the marker's middle lies on texel (mx, my) / 2,
        // which is drawn, with the road itself at most a texel away.
        const int tx = mx / 2, ty = my / 2;
        bool nearRoad = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) nearRoad = nearRoad || Road(map, tx + dx, ty + dy);
        if (!map.Inside(tx, ty) || IsKeyTexel(map.At(tx, ty)) || !nearRoad) {
            if (++off <= 5)
                ADD_FAILURE() << spec.name << ": frame " << frames << " racer at (" << (r.x >> 12) << ", "
                              << (r.z >> 12) << ") has its marker on texel (" << tx << ", " << ty
                              << "), off the drawn road";
        }
    }
    EXPECT_GE(along, n) << spec.name << ": the lap was not driven in " << frames << " frames";
    EXPECT_EQ(off, 0) << spec.name << " of " << frames << " frames";
}

TEST_P(CourseMapTest, HoldsTheRoadAndNothingElse) {
    const int course = GetParam();
    const CentreLine line = BuildCentreLine(CourseSpecs()[course - 1]);
    const Image map = CourseMap(course, line);
    // The texels the centre line runs through, every 10 units along it.
    std::vector<char> onLine(kMapWidth * kMapHeight, 0);
    const auto& s = line.samples;
    for (size_t i = 0; i < s.size(); ++i) {
        const Sample& a = s[i];
        const Sample& b = s[(i + 1) % s.size()];
        for (double t = 0; t < 1; t += 10 / line.step) {
            const MapTexel m = MapTexelOf(course, a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t);
            ASSERT_TRUE(map.Inside(m.x, m.y)) << "the road leaves the map at sample " << i;
            onLine[m.x + kMapWidth * m.y] = 1;
            EXPECT_TRUE(Road(map, m.x, m.y)) << "centre line texel (" << m.x << ", " << m.y << ")";
        }
    }
    // Whatever is drawn lies within the road's width and its edge of the line (three texels on
    // the map with the most world units a texel): no label, no made-up shape.
    int keyed = 0;
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x) {
            if (IsKeyTexel(map.At(x, y))) {
                ++keyed;
                continue;
            }
            bool near = false;
            for (int dy = -3; dy <= 3 && !near; ++dy)
                for (int dx = -3; dx <= 3 && !near; ++dx)
                    near = map.Inside(x + dx, y + dy) && onLine[x + dx + kMapWidth * (y + dy)];
            EXPECT_TRUE(near) << "texel (" << x << ", " << y << ") is drawn away from the road";
        }
    EXPECT_GT(keyed, kMapWidth * kMapHeight / 2) << "the map stands on the key";
}

INSTANTIATE_TEST_SUITE_P(AllCourses, CourseMapTest, ::testing::Values(1, 2, 3, 4, 5));

} // namespace
