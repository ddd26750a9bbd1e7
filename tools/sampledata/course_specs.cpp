// The five courses. Each one winds through the places the game code keeps by world position (the
// 17 balloon places of balloon hunt and, on the factory, the ring dispenser, the steam and the
// automatic door), so every mode can be played on it.
#include <cmath>

#include "race/balloon_table.h"
#include "tools/sampledata/course_layout.h"

namespace sampledata {
namespace {

// A balloon stands 75 units above the road that reaches it.
constexpr double kBalloonLift = 75.0;

// A control point: a balloon place (index >= 0) or a free waypoint.
struct Way {
    int place;
    double x = 0, z = 0, height = kNoHeight;
};
Way B(int i) {
    return {i};
}
Way W(double x, double z, double h = kNoHeight) {
    return {-1, x, z, h};
}

void AddRoute(CourseSpec& spec, const std::vector<Way>& ways) {
    const auto& places = BalloonTable[spec.course]; // x, height, z
    for (const Way& w : ways) {
        if (w.place >= 0) {
            const int16_t* p = places[w.place];
            spec.points.push_back({double(p[0]), double(p[2]), p[1] - kBalloonLift});
        } else {
            spec.points.push_back({w.x, w.z, w.height});
        }
    }
    for (int i = 0; i < BALLOONS; ++i) {
        const int16_t* p = places[i];
        spec.places.push_back(
            {double(p[0]), double(p[1]), double(p[2]), 128.0, false, "balloon place " + std::to_string(i)});
    }
}

// Ground-plane extents (x0, z1, x1, z0) from the stored plane values and their scale.
std::array<double, 4> Extents(double a, double b, double c, double d, double scale) {
    return {a * scale, b * scale, c * scale, d * scale};
}

std::vector<CourseSpec> MakeSpecs() {
    std::vector<CourseSpec> specs;

    CourseSpec island;
    island.course = 1;
    island.name = "island";
    island.trackPath = "island\\island_e.bin";
    island.terrainPath = "bin\\extras\\island.ter";
    island.routePath = "ai\\aistuffi.bin";
    island.startHeading = 3072;
    island.layer = 0;
    island.lineX = -2100, island.lineZ = -4850, island.lineHeight = 0;
    AddRoute(island, {B(15), B(1), B(2), B(3), B(4), B(12), B(16), B(5), B(6), B(7), B(14), B(8), B(13), B(9),
                      B(10), B(11), B(0)});
    island.groundExtents = Extents(-476.8025, 543.5865, 631.4084, -564.6245, 25.0);
    island.minObjectCount = 608;
    island.side.first = 60, island.side.last = 100, island.side.width = 0; // route 1 on the right half
    island.roadColour = {104, 103, 101};
    island.wallColour = {112, 92, 72};
    island.wallHeight = 70;
    specs.push_back(island);

    CourseSpec city;
    city.course = 2;
    city.name = "city";
    city.trackPath = "city\\city_b.bin";
    city.terrainPath = "bin\\extras\\city.ter";
    city.routePath = "ai\\aistuffc.bin";
    city.startHeading = 3648;
    city.layer = 2;
    city.lineX = -4843, city.lineZ = 7, city.lineHeight = 0;
    AddRoute(city,
             {B(0),  B(1),  B(11), B(15),           B(5), B(8), B(6),  W(1000, 2800),   B(16), B(7), B(9),
              B(10), B(14), B(12), W(-7000, -3800), B(3), B(4), B(13), W(-6300, -1700), B(2)});
    city.groundExtents = Extents(-476.8025, 543.4885, 631.4084, -564.7224, 25.0);
    city.minObjectCount = 1016;
    city.roadColour = {101, 102, 104};
    city.wallColour = {96, 100, 112};
    city.wallHeight = 90;
    specs.push_back(city);

    CourseSpec factory;
    factory.course = 3;
    factory.name = "factory";
    factory.trackPath = "factory\\factry_e.bin";
    factory.terrainPath = "bin\\extras\\factory.ter";
    factory.routePath = "ai\\aistufff.bin";
    factory.startHeading = 3072;
    factory.layer = 0;
    factory.lineX = -3500, factory.lineZ = -4700, factory.lineHeight = 0;
    AddRoute(factory, {B(1),  B(0), B(16), B(4),  B(2),  W(-7300, 3800),      B(3),  B(5),           B(6),
                       B(7),  B(8), B(9),  B(12), B(13), W(7309, -3829, 880), B(14), W(1800, -2800), B(10),
                       B(11), B(15)});
    factory.places.push_back({7309, 944, -3829, 665.0, false, "ring dispenser"});
    factory.places.push_back({556, 0, 5692, 1500.0, true, "steam"});
    factory.places.push_back({-7130, 0, 3514, 1086.0, true, "automatic door"});
    factory.groundExtents = Extents(-450.8096, 424.0889, 445.7539, -472.4747, 25.0);
    factory.minObjectCount = 985;
    factory.roadColour = {104, 102, 101};
    factory.wallColour = {120, 96, 64};
    factory.wallHeight = 110;
    specs.push_back(factory);

    CourseSpec ruin;
    ruin.course = 4;
    ruin.name = "ruin";
    ruin.trackPath = "ruin\\ruin_d.bin";
    ruin.terrainPath = "bin\\extras\\ruin.ter";
    ruin.routePath = "ai\\aistuffr.bin";
    ruin.startHeading = 0;
    ruin.layer = 0;
    ruin.lineX = -9500, ruin.lineZ = 3000, ruin.lineHeight = 0;
    AddRoute(ruin, {B(13), B(1), B(10), B(15), B(3), B(4), W(5300, 2600), B(14), B(8), B(7), B(11), B(6),
                    B(5), B(2), B(9), W(-1500, 1500), B(16), B(0), B(12)});
    ruin.groundExtents = Extents(-366.7468, 279.8381, 192.3922, -279.3009, 30.0);
    ruin.minObjectCount = 1007;
    ruin.roadColour = {102, 104, 101};
    ruin.wallColour = {88, 104, 80};
    ruin.wallHeight = 80;
    specs.push_back(ruin);

    CourseSpec emerald;
    emerald.course = 5;
    emerald.name = "emerald";
    emerald.trackPath = "emerald\\emrald_b.bin";
    emerald.terrainPath = "bin\\extras\\emerald.ter";
    emerald.routePath = "ai\\aistuffe.bin";
    emerald.startHeading = 2560;
    emerald.layer = 2;
    emerald.lineX = 2500, emerald.lineZ = 6300, emerald.lineHeight = 1875;
    // The road leaves place 9 on a gentle slope and steepens only past the bend, so a crest in the bend
    // does not throw a fast racer over the wall, and it turns into place 6 from the south, where a racer
    // keeps to the middle of the road; place 12 lies beside the start straight's approach, so the road
    // takes it in a wide loop of its own after place 13 and comes back to the line round place 11.
    AddRoute(emerald, {B(1),          B(13), W(944, 6441), B(12),         W(3066, 8987), W(2146, 9199),
                       B(4),          B(16), B(3),         B(5),          B(15),         B(2),
                       B(14),         B(0),  B(7),         B(8),          B(9),          W(2950, 1750, 850),
                       W(1450, 2750), B(6),  B(10),        W(6036, 7714), W(7520, 9482), W(7520, 10331),
                       B(11)});
    emerald.groundExtents = {0, 0, 0, 0};
    emerald.minObjectCount = 892;
    emerald.roadColour = {102, 102, 102};
    emerald.wallColour = {96, 96, 96};
    emerald.wallHeight = 100;
    specs.push_back(emerald);
    return specs;
}

} // namespace

const std::vector<CourseSpec>& CourseSpecs() {
    static const std::vector<CourseSpec> specs = MakeSpecs();
    return specs;
}

} // namespace sampledata
