// The five courses. Each one winds through the places the game code keeps by world position (the
// 17 balloon places of balloon hunt and, on the factory, the ring dispenser, the steam and the
// automatic door), so every mode can be played on it.
#include <cmath>

#include "tools/sampledata/course_layout.h"

namespace sampledata {
namespace {

struct Place3 {
    int x, height, z;
};

// Balloon places per course (x, height, z), as the balloon-hunt code places them.
const Place3 kBalloonPlaces[5][17] = {
    {{357, 75, -5580},
     {-8403, 75, -3111},
     {-8985, 740, 1261},
     {-7153, 75, 5042},
     {-5193, 216, 391},
     {1087, 75, 2350},
     {-591, 75, 5088},
     {6966, 228, 9447},
     {8556, 75, 1856},
     {3211, 75, -515},
     {6598, 75, -2861},
     {3429, 1072, -5158},
     {-3219, 75, -1436},
     {4226, 75, 2109},
     {8188, 212, 6683},
     {-4602, 75, -4131},
     {-1270, 93, 247}},
    {{-5654, 75, 1989},
     {-8551, 75, 2416},
     {-4033, 75, -1974},
     {-3895, 1076, -3388},
     {-2295, 499, -1990},
     {3437, 1403, 5050},
     {3707, 768, 3828},
     {6357, 75, 406},
     {7576, 1014, 4507},
     {8479, 1078, -1555},
     {4245, 75, -4686},
     {-7706, 1204, 6295},
     {-4153, 75, -5228},
     {-4342, 409, -2770},
     {1549, 719, -4549},
     {-3893, 75, 2749},
     {3871, 75, 2242}},
    {{-10693, 75, -5082},
     {-5849, 75, -3310},
     {-6131, 75, 2644},
     {-5944, 837, 3185},
     {-5007, 75, 1016},
     {-2057, 75, 1671},
     {160, 218, 6132},
     {4843, 75, 4002},
     {9645, 75, 3728},
     {7319, 75, 239},
     {3712, 75, -3901},
     {5208, 255, -5740},
     {10245, 662, -3780},
     {6951, 865, -1730},
     {4067, 957, -4418},
     {-1202, 75, -6016},
     {-5616, 75, 347}},
    {{-10353, 75, -477},
     {-7416, 273, 4120},
     {-4765, 75, -2775},
     {1653, 75, 3620},
     {2958, 75, 2466},
     {-2109, 75, -1445},
     {3007, 75, -5381},
     {4723, 1243, 1078},
     {3150, 735, 3001},
     {-4122, 272, 793},
     {-1807, 735, 7092},
     {5611, 1071, -334},
     {-9121, 75, 759},
     {-8436, 75, 7090},
     {3696, 1395, 5774},
     {-76, 75, 5256},
     {-2479, 1065, -152}},
    {{-3197, 1643, -3186},
     {2020, 1950, 4477},
     {-7627, 922, 571},
     {-12865, 1616, 4653},
     {-5092, 2633, 5821},
     {-5772, 1893, 2151},
     {1368, 147, 3540},
     {4335, 266, -1068},
     {1199, 1065, 812},
     {3377, 1200, 781},
     {4141, 1200, 6552},
     {6253, 1950, 9915},
     {2800, 1950, 7942},
     {117, 1950, 4525},
     {-4896, 1575, -5213},
     {-11871, 215, 1870},
     {-9106, 2313, 6979}},
};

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
    const Place3* places = kBalloonPlaces[spec.course - 1];
    for (const Way& w : ways) {
        if (w.place >= 0) {
            const Place3& p = places[w.place];
            spec.points.push_back({double(p.x), double(p.z), p.height - kBalloonLift});
        } else {
            spec.points.push_back({w.x, w.z, w.height});
        }
    }
    for (int i = 0; i < 17; ++i) {
        const Place3& p = places[i];
        spec.places.push_back(
            {double(p.x), double(p.height), double(p.z), 128.0, false, "balloon place " + std::to_string(i)});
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
